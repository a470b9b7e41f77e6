// The HUD library of a test build whose first navigation is the local start
// page, as the program makes it when it has no HUD address: the one way a
// page of local content, which alone hears the page bridge, comes to be
// shown. The scripted runtime shows it and follows no forward, so that a
// scenario raises the start page's calls and then its forward to the HUD page.
#include <array>

#include "config/app_context.hpp"
#include "config/assets.hpp"
#include "generated/start_page.hpp"

namespace qv {
namespace {

const std::array embedded{
    StoredAsset{start_page_path, generated::start_page_brotli},
};

}  // namespace

std::string_view hud_address_text() { return "http://qv.localhost/index.html"; }

const AssetTable& embedded_assets() {
    static const AssetTable table(embedded);
    return table;
}

}  // namespace qv
