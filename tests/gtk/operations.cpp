// Prints every operation the page bridge knows, one a line, so that the
// hostile HUD page of the end-to-end tests tries exactly the catalogue.
#include <iostream>

#include "config/access_grant.hpp"

int main() {
    for (const qv::OperationFamily& family : qv::operation_catalogue()) {
        for (auto set : {family.default_set, family.others}) {
            for (const std::string_view operation : set) std::cout << operation << '\n';
        }
    }
}
