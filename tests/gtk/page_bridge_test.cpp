// The page bridge with the real web view: a local page of the program calls
// every operation the bridge knows, and the answers show which were granted.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "answered_operations.hpp"
#include "config/access_grant.hpp"
#include "config/app_context.hpp"
#include "input/shortcuts.hpp"
#include "platform/gtk/gtk_shell.hpp"

namespace qv {
namespace {

std::vector<std::uint8_t> brotli(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// Calls each operation and, once all have answered, puts "done:" and one
// letter per operation into the title: "r" refused, "u" allowed but
// unsupported on this platform, "a" allowed and answered. (WebKit cuts
// titles at 1000 characters.)
std::string calling_page(const std::vector<std::string>& operations) {
    std::string list = "[";
    for (const std::string& operation : operations) list += "\"" + operation + "\",";
    list += "]";
    return R"(<!doctype html><title>waiting</title><script>
const operations = )" +
           list + R"(;
const answers = {};
window.addEventListener('message', (event) => {
  const reply = event.data;
  if (!reply || reply.qv !== 'reply') return;
  const error = typeof reply.error === 'string' ? reply.error : '';
  answers[reply.id] = error.startsWith('refused:') ? 'r' : error.startsWith('unsupported on this platform') ? 'u' : 'a';
  if (Object.keys(answers).length === operations.length) {
    document.title = 'done:' + operations.map((op, id) => answers[id]).join('');
  }
});
window.addEventListener('load', () => operations.forEach((operation, id) =>
  window.postMessage({qv: 'call', id, operation, args: {event: 'x', id: 1, x: 0, y: 0}}, '*')));
</script>)";
}

// One shell for the whole run, as the program has (GTK is set up once per
// process); each page in turn is the one asset of the local content. Never
// destroyed: the run ends with the tests.
struct Harness {
    std::vector<std::uint8_t> page;
    std::array<StoredAsset, 1> assets{StoredAsset{"/index.html", {}}};
    AssetTable table{assets};
    AppContext context = build_app_context([] { return std::nullopt; }).value();
    gtk::GtkShell shell;
};

Harness& harness() {
    static Harness* const made = [] {
        auto* fresh = new Harness;
        fresh->context.assets = &fresh->table;
        EXPECT_TRUE(fresh->shell.build(fresh->context, make_shortcut_handler(dispatch_table)));
        return fresh;
    }();
    return *made;
}

// Shows `html` as the local start page of a window labelled `label` and
// returns its title once that begins with "done" (empty if it never does).
std::string run_local_page(const std::string& label, const std::string& html) {
    Harness& run = harness();
    run.page = brotli(html);
    run.assets[0].brotli = run.page;
    WindowSettings settings = run.context.windows.front();
    settings.label = label;
    settings.first_address.reset();  // the local start page: here, the calling page

    EXPECT_TRUE(run.shell.create_window(settings));
    gtk::OverlayWindow* window = run.shell.overlay_window(label);

    std::string title;
    const gint64 deadline = g_get_monotonic_time() + 30 * G_TIME_SPAN_SECOND;
    while (g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        const char* now = webkit_web_view_get_title(window->web_view());
        if (now != nullptr && std::string_view(now).starts_with("done")) {
            title = now;
            break;
        }
    }
    run.shell.clean_up();
    return title;
}

std::map<std::string, std::string> run_page_in_window(const std::string& label,
                                                      const std::vector<std::string>& operations) {
    const std::string title = run_local_page(label, calling_page(operations));
    std::map<std::string, std::string> answers;
    const std::string letters = title.empty() ? "" : title.substr(std::string_view("done:").size());
    for (std::size_t i = 0; i < letters.size() && i < operations.size(); ++i) {
        answers[operations[i]] = letters[i] == 'a' ? "answered" : letters[i] == 'u' ? "unsupported" : "refused";
    }
    return answers;
}

std::vector<std::string> every_operation() {
    std::vector<std::string> all{"no.such_operation", "window"};
    for (const OperationFamily& family : operation_catalogue()) {
        for (auto set : {family.default_set, family.others}) {
            for (const std::string_view operation : set) all.emplace_back(operation);
        }
    }
    return all;
}

bool granted(std::string_view operation) {
    for (const OperationFamily& family : operation_catalogue()) {
        for (const std::string_view name : family.default_set) {
            if (name == operation) return true;
        }
    }
    return false;
}

TEST(PageBridge, ALocalPageInMainGetsExactlyTheGrantedOperations) {
    const auto operations = every_operation();
    const auto answers = run_page_in_window("main", operations);
    ASSERT_EQ(answers.size(), operations.size()) << "not every call was answered";
    std::size_t allowed = 0;
    std::set<std::string> answered;
    for (const std::string& operation : operations) {
        EXPECT_EQ(answers.at(operation) == "refused", !granted(operation)) << operation;
        allowed += answers.at(operation) != "refused" ? 1 : 0;
        if (answers.at(operation) == "answered") answered.insert(operation);
    }
    EXPECT_EQ(allowed, 92U);
    // What this backend carries is what every backend carries.
    EXPECT_EQ(answered, testing::answered_operations);
}

TEST(PageBridge, ALocalPageInAnotherWindowIsRefusedEverything) {
    const auto operations = every_operation();
    const auto answers = run_page_in_window("mainx", operations);
    ASSERT_EQ(answers.size(), operations.size()) << "not every call was answered";
    for (const std::string& operation : operations) EXPECT_EQ(answers.at(operation), "refused") << operation;
}

// The page's values travel as JSON text and come back to it as it gave
// them; what the host cannot use is answered with an error.
TEST(PageBridge, ArgumentsReachTheHostAsThePageGaveThem) {
    const std::string page = R"(<!doctype html><title>waiting</title><script>
let next = 0;
const pending = {};
let delivered;
const arrived = new Promise((resolve) => { delivered = resolve; });
const call = (operation, args) => new Promise((resolve) => {
  const id = next++;
  pending[id] = resolve;
  window.postMessage({qv: 'call', id, operation, args}, '*');
});
window.addEventListener('message', (event) => {
  const data = event.data;
  if (data && data.qv === 'reply') pending[data.id](data.error !== undefined ? 'error' : 'value');
  if (data && data.qv === 'event' && data.event === 'hud') delivered(data.payload);
});
const payload = {yes: true, list: [1, -2.5e-7, 'caf\u00e9 \u2028 \ud83d\ude00 "q" \\ \n'], none: null, nested: {a: {b: []}}};
window.addEventListener('load', async () => {
  const answers = [];
  answers.push(await call('event.listen', {event: 'hud'}));
  answers.push(await call('event.emit', {event: 'hud', payload}));
  const events = [await arrived];
  answers.push(await call('window.monitor_from_point', {x: 1e300, y: 0}));
  answers.push(await call('window.monitor_from_point', {x: 0.5, y: 0}));
  answers.push(await call('event.unlisten', {id: -1}));
  answers.push(await call('app.version', {big: 1n}));
  answers.push(await call('app.version', {deep: JSON.parse('['.repeat(40) + ']'.repeat(40))}));
  answers.push(await call('app.version', {lone: '\ud800'}));
  answers.push(await call('window.monitor_from_point', {x: 0, y: 0}));
  document.title = 'done:' + JSON.stringify({answers, events});
});
</script>)";
    const std::string title = run_local_page("main", page);
    ASSERT_FALSE(title.empty()) << "the page never finished";
    // Members come back in name order: the host holds them in a map.
    EXPECT_EQ(title, R"(done:{"answers":["value","value","error","error","error","error","error","error","value"],)"
                     R"("events":[{"list":[1,-2.5e-7,"caf)"
                     "\u00e9 \u2028 \U0001F600"
                     R"( \"q\" \\ \n"],"nested":{"a":{"b":[]}},"none":null,"yes":true}]})");
}

TEST(PageBridge, AFrameInsideALocalPageCannotReachTheBridge) {
    // The frame posts a call to the page that holds it, as the page itself
    // would; only the page's own calls are answered.
    const std::string page = R"(<!doctype html><title>waiting</title><script>
const replies = [];
window.addEventListener('message', (event) => {
  if (event.data && event.data.qv === 'reply') replies.push(event.data.id);
});
window.addEventListener('load', () => {
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,<script>parent.postMessage({qv: "call", id: "frame", operation: "app.version", ' +
              'args: null}, "*")</scr' + 'ipt>';
  frame.onload = () => setTimeout(() => {
    window.postMessage({qv: 'call', id: 'page', operation: 'app.version', args: null}, '*');
    setTimeout(() => { document.title = 'done:' + JSON.stringify(replies); }, 500);
  }, 500);
  document.body.appendChild(frame);
});
</script><body></body>)";
    EXPECT_EQ(run_local_page("main", page), R"(done:["page"])");
}

}  // namespace
}  // namespace qv
