#include "main/startup.hpp"

#include <optional>
#include <utility>

#include "config/app_context.hpp"
#include "input/tray.hpp"
#include "main/exit.hpp"
#include "mode/placement.hpp"

namespace qv {

Status run_setup_hook(App& app, const ShortcutTable& registrations) {
    register_shortcuts(app, registrations);
    if (auto tray = build_tray(app); !tray) return tray;
    return place_overlay_window(app);
}

std::int32_t run_overlay(Shell& shell) {
    const auto fatal = [&shell](FatalFailure failure, std::string_view cause) {
        shell.write_error_report(fatal_report(failure, cause));
        return exit_fatal;
    };

    ShortcutHandler on_shortcut = make_shortcut_handler(dispatch_table);
    const SetupHook setup_hook = [registrations = registration_list](App& app) {
        return run_setup_hook(app, registrations);
    };

    // The main thread waits; the context passes to it when the thread ends.
    Result<AppContext> built = failure("the context was not built");
    const Status thread = shell.run_on_thread({context_thread_name, context_thread_stack}, [&] {
        // A fault on the thread becomes the context's failure: nothing may
        // unwind out of a thread's entry point, where it would end the process
        // with no report.
        call_handler(
            "the application context",
            [&] { built = build_app_context([&shell] { return shell.load_default_window_icon(); }); },
            [&built](std::string report) {
                report.pop_back();  // the context's report adds its own line after the cause
                built = failure(std::move(report));
            });
    });
    if (!thread) return fatal(FatalFailure::context_thread, thread.error().description);
    if (!built) return fatal(FatalFailure::context, built.error().description);
    const AppContext& context = *built;

    if (auto app = shell.build(context, std::move(on_shortcut)); !app) {
        return fatal(FatalFailure::shell_build, app.error().description);
    }
    // One overlay per session: a second start ends here, having shown and
    // taken nothing. A claim that cannot be made is dropped: this copy runs.
    if (const Result<bool> claimed = shell.claim_session(); claimed && !*claimed) return exit_orderly;
    // The event loop's first act, before it takes any message: the windows
    // marked for start, then the setup hook, once.
    for (const WindowSettings& settings : context.windows) {
        if (!settings.created_at_start) continue;
        if (auto window = shell.create_window(settings); !window) {
            return fatal(FatalFailure::window_creation, window.error().description);
        }
    }
    Status setup;
    std::optional<std::string> fault;
    call_handler(
        "the setup hook", [&] { setup = setup_hook(shell.app()); },
        [&fault](std::string report) { fault = std::move(report); });
    if (fault) {
        shell.write_error_report(*fault);
        return exit_fatal;
    }
    if (!setup) return fatal(FatalFailure::setup_hook, setup.error().description);

    const std::int32_t exit_code = shell.run_event_loop();
    shell.app().clean_up();
    return exit_code;
}

}  // namespace qv
