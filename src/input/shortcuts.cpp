#include "input/shortcuts.hpp"

#include "mode/interaction_mode.hpp"
#include "shell/exit_request.hpp"

namespace qv {

ShortcutHandler make_shortcut_handler(const ShortcutTable& table) {
    return [table](App& app, const ShortcutRecord& record, const ShortcutEvent& event) {
        if (event.state == KeyState::released) return;
        if (record == table[0]) {
            request_exit(app, exit_orderly);
        } else if (record == table[1] || record == table[2]) {
            toggle_interaction_mode(app);
        }
    };
}

void register_shortcuts(App& app, std::span<const ShortcutRecord> records) {
    for (const ShortcutRecord& record : records) {
        // Dropped: a combination another program holds stays inactive for
        // this run, and the other shortcuts still work.
        (void)app.register_shortcut(record);
    }
}

}  // namespace qv
