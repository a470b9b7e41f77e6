#!/usr/bin/python3
"""End-to-end scenarios of the Windows program under Wine, in an X session.

Run inside tests/gtk/session.sh:

    wine_scenarios.py NAME

The environment names the programs: QV_WINE_RUN (the Wine runner),
QV_OVERLAY_EXE (the program), QV_OVERLAY_STUB_EXE (the program with a web
view that shows nothing, since Wine has no WebView2 Runtime),
QV_OVERLAY_START_PAGE_FIRST_EXE (the program with the local start page as its
first navigation, whose page bridge a scenario calls), QV_WPROBE_EXE,
QV_SCRIPTED_LOADER (the scripted WebView2Loader.dll, which a scenario copies
beside a copy of the program) and QV_OPERATIONS_EXE (prints the bridge's
operations). Every process a scenario starts is ended by its PID.
"""
import contextlib
import json
import re
import shutil
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import scenario_support  # noqa: E402
from scenario_support import Failure, check, run_scenario, start, started  # noqa: E402

WINE = os.environ["QV_WINE_RUN"]
WORK = tempfile.mkdtemp(prefix="qv-wine-scenario.")


def wait_until(predicate, what, timeout=20.0, on_timeout=lambda: ""):
    """Wine starts slower than a native program: longer waits, polled less often."""
    return scenario_support.wait_until(predicate, what, timeout, interval=0.1, on_timeout=on_timeout)


def probe(*args):
    out = subprocess.run([WINE, os.environ["QV_WPROBE_EXE"]] + list(args), capture_output=True, text=True,
                         timeout=30).stdout
    return dict(line.strip().split("=", 1) for line in out.splitlines() if "=" in line)


def keys(*combination):
    subprocess.run(["xdotool", "key"] + list(combination), check=True)


class Overlay:
    def __init__(self, program=None):
        self.stderr_path = os.path.join(WORK, "overlay-%d.stderr" % len(started))
        self.process = start([WINE, program or os.environ["QV_OVERLAY_STUB_EXE"]],
                             stderr=open(self.stderr_path, "w"))

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def exit_code(self, timeout=20):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")


def wine_path(path):
    """Wine's drive Z: is the Unix root."""
    return "Z:" + path.replace("/", "\\")


class ScriptedOverlay(Overlay):
    """The real program with the scripted WebView2 runtime beside it: its log
    tells what the host called, its command file raises the page's events.
    `runtime` sets the scripted runtime's QV_SCRIPTED_WEBVIEW2_* variables
    (MISSING, HOST_NAVIGATION_FAILS, OLDEST_RUNTIME) for this start."""

    def __init__(self, program=None, **runtime):
        folder = tempfile.mkdtemp(prefix="scripted.", dir=WORK)
        self.program = os.path.join(folder, "quorvane-overlay.exe")
        shutil.copy(program or os.environ["QV_OVERLAY_EXE"], self.program)
        shutil.copy(os.environ["QV_SCRIPTED_LOADER"], os.path.join(folder, "WebView2Loader.dll"))
        self.log_path = os.path.join(folder, "runtime.log")
        self.commands_path = os.path.join(folder, "commands")
        open(self.commands_path, "w").close()
        self.commands = 0
        os.environ["QV_SCRIPTED_WEBVIEW2_LOG"] = wine_path(self.log_path)
        os.environ["QV_SCRIPTED_WEBVIEW2_COMMANDS"] = wine_path(self.commands_path)
        for name in ("MISSING", "HOST_NAVIGATION_FAILS", "OLDEST_RUNTIME"):
            os.environ.pop("QV_SCRIPTED_WEBVIEW2_" + name, None)
        for name, value in runtime.items():
            os.environ["QV_SCRIPTED_WEBVIEW2_" + name.upper()] = value
        super().__init__(self.program)

    def log(self):
        return scenario_support.read(self.log_path).splitlines()

    def wait_for(self, line, what):
        return wait_until(lambda: line in self.log(), what)

    def run(self, command):
        """Runs one command of the runtime's; gives the log lines it wrote."""
        self.commands += 1
        with open(self.commands_path, "a", encoding="utf-8") as f:
            f.write(command + "\n")
        done = "done %d" % self.commands
        log = wait_until(lambda: done in self.log() and self.log(), "the runtime to run: " + command[:80])
        return log[log.index("command %d" % self.commands) + 1:log.index(done)]


def started_scripted_overlay(**runtime):
    overlay = ScriptedOverlay(**runtime)
    overlay.wait_for("navigation succeeded " + HUD_PAGE, "the HUD page's navigation")
    return overlay


def started_on_the_start_page():
    """The program whose first navigation is the local start page, shown: the
    scripted runtime follows no forward until a scenario raises it."""
    overlay = ScriptedOverlay(os.environ["QV_OVERLAY_START_PAGE_FIRST_EXE"])
    overlay.wait_for("navigation succeeded " + START_PAGE, "the start page's navigation")
    return overlay


def closed(overlay):
    """Closes the window; the program ends with 0 and says nothing."""
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")
    check(overlay.stderr() == "", "stderr: " + overlay.stderr())


HUD_PAGE = "https://overlay.quorvane.gg/overlay?app=1.2.1"
START_PAGE = "http://qv.localhost/index.html"
REMOTE = "https://overlay.quorvane.gg/overlay"


def playing():
    return probe("state").get("transparent") == "1"


def mouse_on():
    state = probe("state")
    return state.get("transparent") == "0" and state.get("foreground") == "1"


def started_overlay():
    overlay = Overlay()
    wait_until(lambda: probe("state").get("width") == "1600", "the overlay laid over the 1600x900 monitor")
    return overlay


def x_focus(name):
    """Wine delivers WM_HOTKEY only while one of its windows has the X keyboard focus."""
    found = wait_until(lambda: subprocess.run(["xdotool", "search", "--name", "^%s$" % name], capture_output=True,
                                              text=True).stdout.split(), "the window %s on the X side" % name)
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=False)


def started_probe_window(command, *args):
    """A window of wprobe's, running until its process is ended."""
    errors = tempfile.TemporaryFile("w+", dir=WORK)
    window = start([WINE, os.environ["QV_WPROBE_EXE"], command] + list(args), stdout=subprocess.PIPE,
                   stderr=errors, text=True)
    said = window.stdout.readline().strip()
    if said != "ready":
        errors.seek(0)
        check(False, "wprobe %s did not start: %r, exit %s, %r" % (command, said, window.wait(5), errors.read()))
    return window


def focus_holder():
    holder = started_probe_window("focus-window")
    subprocess.run(["xdotool", "mousemove", "30", "30"], check=True)
    x_focus("probe focus")
    return holder


# ---- scenarios ----

RUNTIME_KEY = "HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"


def runtime_missing_cases():
    """Each way the web view finds no runtime: how the overlay is started."""
    def stale_registry():
        # A runtime recorded in the registry whose files are gone.
        subprocess.run([WINE, "reg", "add", RUNTIME_KEY, "/v", "pv", "/d", "131.0.2903.70", "/f"], check=True,
                       capture_output=True)
        return Overlay(os.environ["QV_OVERLAY_EXE"])

    return {
        "none": lambda: Overlay(os.environ["QV_OVERLAY_EXE"]),
        "stale_registry": stale_registry,
        "loader_at_call": lambda: ScriptedOverlay(missing="at-call"),
        "loader_at_completion": lambda: ScriptedOverlay(missing="at-completion"),
    }


def shown_windows():
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], capture_output=True,
                         text=True).stdout.split()
    return [subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
            for window in ids]


def check_runtime_missing_path(overlay):
    """The "Error" dialog, dismissed; then the report and 101."""
    def what_there_is():
        running = "still running" if overlay.process.poll() is None else "ended with %d" % overlay.process.returncode
        return "the program %s, stderr %r; windows shown: %s" % (running, overlay.stderr(), shown_windows())

    # The first scenario in a new prefix: once, on a busy machine, the
    # dialog had not shown 20 s after the start, where it takes 2.
    dialog = wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Error$"],
                                               capture_output=True, text=True).stdout.split(),
                        "the task dialog \"Error\"", timeout=60, on_timeout=what_there_is)
    # On a prefix's first run the dialog may be mapped before it can take
    # the keyboard: focused and answered until the program ends.
    for _ in range(10):
        subprocess.run(["xdotool", "windowactivate", "--sync", dialog[0]], check=False, capture_output=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog[0]], check=False, capture_output=True)
        keys("Return")
        try:
            overlay.process.wait(2)
            break
        except subprocess.TimeoutExpired:
            continue
    code = overlay.exit_code()
    check(code == 101, "exit code %d" % code)
    check(overlay.stderr() == "Failed to setup app: the WebView2 Runtime is not installed\n",
          "stderr: " + overlay.stderr())


def scenario_runtime_missing(case="none"):
    try:
        check_runtime_missing_path(runtime_missing_cases()[case]())
    finally:
        if case == "stale_registry":
            subprocess.run([WINE, "reg", "delete", RUNTIME_KEY, "/f"], capture_output=True)


def scenario_start():
    overlay = started_overlay()
    state = probe("state")
    check((state["x"], state["y"], state["height"]) == ("0", "0", "900"), str(state))
    check(state["transparent"] == "1" and state["layered"] == "1", "not click-through: " + str(state))
    check(state["topmost"] == "1", "not topmost: " + str(state))
    check(state["title"] == "Quorvane HUD", "title: " + state["title"])
    # (Whether the game keeps the focus only real Windows shows: the window
    # manager under Wine focuses every new window.) Wine hands the window's
    # icon to X, where the 32-pixel image shows.
    icon = subprocess.run(["xprop", "-name", "Quorvane HUD", "_NET_WM_ICON"], capture_output=True, text=True).stdout
    check("Icon (32 x 32)" in icon, "window icon: " + icon[:60])
    check(probe("notification-area") == {"present": "1", "icon": "1"}, "the tray icon is not in the notification area")
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_shortcuts():
    overlay = started_overlay()
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    keys("ctrl+alt+m")
    wait_until(playing, "PLAYING after Ctrl+Alt+M")
    focus_holder()
    # Held past the auto-repeat delay, with Wine repeating the hotkey: one toggle.
    subprocess.run(["xdotool", "keydown", "grave"], check=True)
    time.sleep(1.5)
    subprocess.run(["xdotool", "keyup", "grave"], check=True)
    wait_until(lambda: probe("state").get("transparent") == "0", "MOUSE ON after holding the backquote key")
    time.sleep(0.5)
    check(probe("state").get("transparent") == "0", "a hold toggled more than once")
    focus_holder()
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def tray_menus():
    """Wine shows the tray menu as a nameless window of the program's class."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "quorvane-overlay-stub.exe"],
                           capture_output=True, text=True).stdout.split()
    return [window for window in found if not subprocess.run(["xdotool", "getwindowname", window],
                                                             capture_output=True, text=True).stdout.strip()]


def choose_from_tray_menu(position, of_items=2, gesture=("rbuttonup",)):
    """Opens the tray menu with the icon's messages of `gesture` and clicks its item at `position` (0 first)."""
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", *gesture)
    menu = wait_until(tray_menus, "the tray menu")[-1]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", menu], capture_output=True,
                              text=True).stdout
    at = dict(line.split("=") for line in geometry.split())
    x = int(at["X"]) + int(at["WIDTH"]) // 2
    y = int(at["Y"]) + int(int(at["HEIGHT"]) * (position + 0.5) / of_items)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def scenario_tray():
    overlay = started_overlay()
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", "lbuttondown")
    time.sleep(0.3)
    check(playing(), "pressing the left button toggled")
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", "lbuttonup")
    wait_until(lambda: probe("state").get("transparent") == "0", "MOUSE ON after a left click")
    # The right-button release opens the menu: its first item toggles, its second quits.
    choose_from_tray_menu(0)
    wait_until(playing, "PLAYING after the menu's toggle")
    choose_from_tray_menu(1)
    check(overlay.exit_code() == 0, "Quit overlay did not end with 0")


def scenario_tray_then_backquote():
    """MOUSE ON from a click on the tray icon, for which the taskbar took the foreground from the game, then back
    with the backquote key: the game has the foreground again, not the taskbar."""
    overlay = started_overlay()
    started_probe_window("topmost-game")

    def foreground():
        return probe("z-order").get("foreground")

    wait_until(lambda: foreground() == "probe game", "the game to have the foreground")
    subprocess.run([WINE, os.environ["QV_WPROBE_EXE"], "tray", "lbuttondown", "lbuttonup", "select"], check=True,
                   env=dict(os.environ, QV_WPROBE_TASKBAR_TAKES_FOREGROUND="1"))
    wait_until(mouse_on, "MOUSE ON after a click on the tray icon")
    keys("grave")
    wait_until(playing, "PLAYING after the backquote key")
    wait_until(lambda: foreground() == "probe game", "the game to have the foreground back", on_timeout=foreground)
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_no_notification_area():
    # Wine's explorer shows the notification area; with it gone the icon
    # cannot be added, and the overlay runs on its shortcuts alone. A window
    # holds Wine's desktop meanwhile: on a desktop that nothing holds, the
    # overlay's start would start another explorer.
    started_probe_window("focus-window")
    check(subprocess.run([WINE, os.environ["QV_WPROBE_EXE"], "end-notification-area"]).returncode == 0,
          "could not end the notification area")
    overlay = started_overlay()
    check(probe("notification-area") == {"present": "0", "icon": "0"}, "a notification area at start")
    check(playing(), "not click-through: " + str(probe("state")))
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    focus_holder()
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")
    check(overlay.stderr() == "", "stderr: " + overlay.stderr())


PLAYING_TOOLTIP = "Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse."
MOUSE_ON_TOOLTIP = "Quorvane HUD \u2014 MOUSE ON. Click to return to game."


def in_mode(is_playing):
    """The overlay in the mode, and the tray icon's tooltip saying it."""
    return (probe("state").get("transparent") == ("1" if is_playing else "0") and
            probe("tray-tooltip").get("tooltip") == (PLAYING_TOOLTIP if is_playing else MOUSE_ON_TOOLTIP))


# What the shell sends a version-4 icon for each gesture, and whether the
# gesture toggles on the icon or through its menu: each toggles once.
TRAY_GESTURES = [
    # Enter on the focused icon selects it twice. Space after it: within a
    # double click's time of Space's one selection, Enter's first would be
    # taken for that selection's second.
    ("Enter", ["keyselect", "keyselect"], "icon"),
    ("Space", ["keyselect"], "icon"),
    # A left click's release is followed by a selection.
    ("a left click", ["lbuttondown", "lbuttonup", "select"], "icon"),
    ("Shift+F10", ["contextmenu"], "menu"),
    # A right click's release is followed by the request for the menu.
    ("a right click", ["rbuttondown", "rbuttonup", "contextmenu"], "menu"),
]


def scenario_tray_gestures():
    overlay = started_overlay()
    is_playing = True
    for name, gesture, through in TRAY_GESTURES:
        if through == "menu":
            choose_from_tray_menu(0, gesture=gesture)
        else:
            wine_output(os.environ["QV_WPROBE_EXE"], "tray", *gesture)
        is_playing = not is_playing
        wait_until(lambda: in_mode(is_playing), "%s to toggle" % name)
        # A second toggle, or a second menu, would show by now.
        time.sleep(0.5)
        check(in_mode(is_playing) and not tray_menus(), "%s toggled twice or opened a second menu" % name)
    closed(overlay)


def scenario_taskbar_created():
    """Explorer tells every top-level window that its taskbar was created: after a restart, which loses its icons,
    and when only the pixel density changed, its icons kept. After each the icon is there, with the mode's tooltip.
    Wine's notification area cannot restart under a running program: the icon is taken out as a restart loses it."""
    overlay = started_overlay()
    check(subprocess.run([WINE, os.environ["QV_WPROBE_EXE"], "remove-icon"]).returncode == 0, "the icon stayed")
    # The mode changes while the icon is out.
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    wine_output(os.environ["QV_WPROBE_EXE"], "taskbar-created")
    wait_until(lambda: probe("notification-area").get("icon") == "1", "the icon back in the notification area")
    check(in_mode(False), "the icon came back without the mode's tooltip: " + str(probe("tray-tooltip")))
    # With the icon still there, it goes on following the mode.
    wine_output(os.environ["QV_WPROBE_EXE"], "taskbar-created")
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", "keyselect")
    wait_until(lambda: in_mode(True), "PLAYING, and its tooltip, after a selection on the icon")
    closed(overlay)


def lines_of(process):
    """What a process says on its output, gathered as it comes."""
    said = []

    def gather():
        for line in process.stdout:
            said.append(line.strip())
    threading.Thread(target=gather, daemon=True).start()
    return said


def scenario_notification_area_after_start():
    """No notification area when the overlay starts (Explorer not started yet, or restarting): the icon goes in
    when the taskbar is created, with the tooltip of the mode by then. Wine starts no second notification area under
    a running program: wprobe's stand-in comes in its place, and says its taskbar was created, as Explorer does."""
    # A window holds Wine's desktop while its explorer is gone: on a desktop
    # that nothing holds, the overlay's start would start another explorer.
    started_probe_window("focus-window")
    check(subprocess.run([WINE, os.environ["QV_WPROBE_EXE"], "end-notification-area"]).returncode == 0,
          "could not end the notification area")
    overlay = started_overlay()
    check(probe("notification-area") == {"present": "0", "icon": "0"}, "a notification area at start")
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    said = lines_of(started_probe_window("stand-in-notification-area"))
    wait_until(lambda: said, "the icon in the notification area")
    check(said == ["added=" + MOUSE_ON_TOOLTIP], "the notification area was told: " + str(said))
    # In the notification area, the icon follows the mode.
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", "keyselect")
    wait_until(playing, "PLAYING after a selection on the icon")
    wait_until(lambda: len(said) == 2, "the tooltip of PLAYING")
    check(said[1] == "modified=" + PLAYING_TOOLTIP, "the notification area was told: " + str(said))
    closed(overlay)


def scenario_second_instance():
    # The second start ends at once with 0; the first runs on, its shortcuts and its window as they were.
    first = started_overlay()
    second = Overlay()
    check(second.exit_code() == 0, "the second copy did not end with 0")
    check(second.stderr() == "", "stderr of the second copy: " + second.stderr())
    check(probe("count") == {"windows": "1", "taking_the_mouse": "0"}, "the windows: " + str(probe("count")))
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    keys("ctrl+alt+m")
    wait_until(playing, "PLAYING after Ctrl+Alt+M")
    focus_holder()
    keys("ctrl+shift+q")
    check(first.exit_code() == 0, "Ctrl+Shift+Q did not end the first copy with 0")


def scenario_shortcut_held():
    # Another program took the backquote key first: the overlay runs without it.
    started_probe_window("hold-backquote")
    overlay = started_overlay()
    focus_holder()
    keys("grave")
    time.sleep(0.5)
    check(playing(), "the backquote key held by another program toggled")
    keys("ctrl+alt+m")
    wait_until(mouse_on, "MOUSE ON after Ctrl+Alt+M")
    focus_holder()
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")
    check(overlay.stderr() == "", "stderr: " + overlay.stderr())


def foreground():
    return probe("z-order").get("foreground")


def scenario_topmost_game():
    # A game that makes its window topmost and takes the foreground: the
    # overlay goes back above it, and the game keeps the foreground.
    overlay = started_overlay()
    started_probe_window("topmost-game")
    def overlay_above_game():
        order = probe("z-order")
        return order if order.get("overlay_above_game") == "1" else None

    order = wait_until(overlay_above_game, "the overlay above the topmost game window")
    check(order.get("foreground") == "probe game", "the game lost the foreground: " + str(order))
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_exclusive_full_screen(case):
    """A game in exclusive full screen, before the overlay starts or after: the player is told once, through the
    tray icon's balloon; a toggle still changes the mode, the window stays click-through, and the game keeps the
    foreground and stays on top."""
    game_title = "probe exclusive game"
    if case == "at_start":
        started_probe_window("topmost-game", game_title)
        x_focus(game_title)
    overlay = Overlay(os.environ["QV_OVERLAY_EXCLUSIVE_GAME_EXE"])
    wait_until(lambda: probe("state").get("width") == "1600", "the overlay laid over the 1600x900 monitor")
    if case == "after_start":
        started_probe_window("topmost-game", game_title)
        x_focus(game_title)
    wait_until(lambda: probe("balloon").get("shown") == "1", "the balloon")
    keys("grave")
    wait_until(lambda: probe("tray-tooltip").get("tooltip") == MOUSE_ON_TOOLTIP, "MOUSE ON after the backquote key")
    check(playing(), "MOUSE ON took the mouse over the game: " + str(probe("state")))
    # Wine's window manager gives a new window the foreground: a game started before the overlay has lost it.
    if case == "after_start":
        order = probe("z-order")
        check(order == {"overlay_above_game": "0", "foreground": game_title}, "the game lost its place: " + str(order))
    keys("grave")
    wait_until(lambda: in_mode(True), "PLAYING after the backquote key")
    # Another change of the foreground while the game holds the screen: no second balloon.
    wine_output(os.environ["QV_WPROBE_EXE"], "dismiss-balloon")
    started_probe_window("topmost-game", "probe second window")
    # Wine's notification area shows a balloon 2 s after it is asked for.
    time.sleep(3)
    check(probe("balloon").get("shown") == "0", "a second balloon")
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_web_view_windows_left_alone():
    """A topmost window of the web view's browser process takes the foreground: the overlay stays beneath it. The
    same window of another process is a game, and the overlay goes back above it."""
    overlay = started_scripted_overlay()
    game = start([WINE, os.environ["QV_WPROBE_EXE"], "game-on-cue"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                 text=True)
    process = game.stdout.readline().strip()
    check(process.startswith("pid="), "wprobe game-on-cue said: " + process)
    overlay.run("browser-process " + process[len("pid="):])
    game.stdin.write("\n")
    game.stdin.flush()
    check(game.stdout.readline().strip() == "ready", "the game window did not start")
    time.sleep(1)
    order = probe("z-order")
    check(order == {"overlay_above_game": "0", "foreground": "probe game"},
          "the overlay rose over the web view's window: " + str(order))
    overlay.run("browser-process 0")
    game.stdin.write("\n")
    game.stdin.flush()
    check(game.stdout.readline().strip() == "again", "the game window did not take the foreground again")
    wait_until(lambda: probe("z-order").get("overlay_above_game") == "1", "the overlay above the game window")
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_focus_given_back():
    # The game has the keyboard: MOUSE ON takes it, and PLAYING gives it back.
    overlay = started_overlay()
    started_probe_window("topmost-game")
    x_focus("probe game")
    wait_until(lambda: foreground() == "probe game", "the game in the foreground")
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    keys("grave")
    wait_until(lambda: playing() and foreground() == "probe game", "the game in the foreground again, in PLAYING")
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def laid_over(width, height, x=0, y=0):
    state = probe("state")
    return (state.get("x"), state.get("y"), state.get("width"), state.get("height")) == (str(x), str(y), str(width),
                                                                                          str(height))


def x_geometry(name):
    """Where the X server has the window of that name: "X,Y WxH", or None."""
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % name], capture_output=True, text=True).stdout.split()
    if not found:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return "%s,%s %sx%s" % (fields.get("X"), fields.get("Y"), fields.get("WIDTH"), fields.get("HEIGHT"))


def scenario_display_change():
    # A game switches the screen to a lower resolution and back; Wine carries
    # each switch to the X server and tells every window. The overlay follows,
    # and stays in the mode the player left it in. Before each change it is
    # moved off its place: Wine maps a window that covers the screen as full
    # screen, and the window manager would lay it over the new size by itself.
    # Xvfb offers only the mode it started with; the game's is added to it.
    subprocess.run(["xrandr", "--newmode", "1280x720", "74.25", "1280", "1390", "1430", "1650", "720", "725", "730",
                    "750"], check=True)
    subprocess.run(["xrandr", "--addmode", "screen", "1280x720"], check=True)
    overlay = started_overlay()

    def changed(*change):
        wine_output(os.environ["QV_WPROBE_EXE"], "move-away")
        # The X server's word of the move comes back to Wine later, and
        # would undo the overlay's new place if it came after it.
        wait_until(lambda: x_geometry("Quorvane HUD") == "100,100 400x300", "the overlay moved away on the X side")
        subprocess.run([WINE, os.environ["QV_WPROBE_EXE"]] + list(change), check=True)

    changed("change-resolution", "1280", "720")
    wait_until(lambda: laid_over(1280, 720), "the overlay laid over the 1280x720 monitor")
    check(playing(), "PLAYING did not stay: " + str(probe("state")))
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", "lbuttonup")
    wait_until(lambda: probe("state").get("transparent") == "0", "MOUSE ON after a left click")
    # A new scale: the monitor's rectangle, not the one the message suggests.
    changed("dpi-changed")
    wait_until(lambda: laid_over(1280, 720), "the overlay laid over its monitor after the new scale")
    changed("change-resolution", "1600", "900")
    wait_until(lambda: laid_over(1600, 900), "the overlay laid over the 1600x900 monitor again")
    check(probe("state").get("transparent") == "0", "MOUSE ON did not stay: " + str(probe("state")))
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


# The settings the host applies before its first navigation, as the runtime
# holds them: the engine's furniture off, no error page, no zoom control or
# developer tools, scripts on and the bridge off until local content starts.
SETTINGS = {
    "AreDefaultScriptDialogsEnabled": "0", "IsStatusBarEnabled": "0", "AreDefaultContextMenusEnabled": "0",
    "AreBrowserAcceleratorKeysEnabled": "0", "IsPinchZoomEnabled": "0", "IsSwipeNavigationEnabled": "0",
    "IsBuiltInErrorPageEnabled": "0", "IsZoomControlEnabled": "0", "AreDevToolsEnabled": "0",
    "IsScriptEnabled": "1", "IsWebMessageEnabled": "0",
}


# A page's window with just enough of the DOM for the script the view runs
# in every document: print() and the pickers as the runtime would answer
# them, a click listener's registration, and input fields of two types.
DOCUMENT_SCRIPT_HARNESS = r"""
class HTMLInputElement {
  constructor(type) { this.type = type; }
  showPicker() { return 'shown'; }
}
globalThis.HTMLInputElement = HTMLInputElement;
const window = globalThis;
const clickListeners = [];
window.addEventListener = (type, listener, capture) => { if (type === 'click' && capture) clickListeners.push(listener); };
window.print = () => 'print preview';
for (const name of ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker']) {
  window[name] = () => Promise.resolve('picked');
}
eval(process.env.QV_DOCUMENT_SCRIPT);
const clicked = (type) => {
  const event = {target: new HTMLInputElement(type), defaultPrevented: false, preventDefault() { this.defaultPrevented = true; }};
  clickListeners.forEach((listener) => listener(event));
  return event.defaultPrevented ? 'nothing opened' : 'opened';
};
const picker = (type) => { try { return new HTMLInputElement(type).showPicker(); } catch (error) { return error.name; } };
window.print = () => 'the page put it back';
Promise.allSettled(['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker'].map((name) => window[name]()))
  .then((pickers) => console.log(JSON.stringify({
    print: String(window.print()), pickers: pickers.map((p) => p.status === 'rejected' ? p.reason.name : p.value),
    file_field: clicked('file'), colour_field: clicked('color'), text_field: clicked('text'),
    file_show_picker: picker('file'), text_show_picker: picker('text')})));
"""
DOCUMENT_SCRIPT_ANSWERS = {"print": "undefined", "pickers": ["AbortError"] * 3, "file_field": "nothing opened",
                           "colour_field": "nothing opened", "text_field": "opened",
                           "file_show_picker": "AbortError", "text_show_picker": "shown"}


def document_script_answers(script):
    done = subprocess.run(["node", "-e", DOCUMENT_SCRIPT_HARNESS], capture_output=True, text=True,
                          env=dict(os.environ, QV_DOCUMENT_SCRIPT=script), timeout=30)
    check(done.returncode == 0, "the script did not run: " + done.stderr)
    return json.loads(done.stdout)


def scenario_two_monitors():
    # A borderless full-screen game on the second of two monitors has the
    # foreground as the overlay starts: the overlay is laid over that one.
    # The game moved to the first, the overlay follows it there, and back,
    # in the mode the player left it in.
    monitors = [line.split("=", 1)[1] for line in wine_output(os.environ["QV_WPROBE_EXE"], "monitors").split()]
    check(monitors == ["0,0,1600,900", "1600,0,2880,720"], "Wine's monitors: %s" % monitors)
    game = started_probe_window("game-on-monitor", "1")
    overlay = Overlay()
    wait_until(lambda: laid_over(1280, 720, 1600, 0), "the overlay laid over the game's monitor, the second",
               on_timeout=lambda: str(probe("state")))
    check(playing(), "not PLAYING at start: " + str(probe("state")))
    first = started_probe_window("game-on-monitor", "0")
    wait_until(lambda: laid_over(1600, 900), "the overlay laid over the game's monitor, the first",
               on_timeout=lambda: str(probe("state")))
    wine_output(os.environ["QV_WPROBE_EXE"], "tray", "lbuttonup")
    wait_until(lambda: probe("state").get("transparent") == "0", "MOUSE ON after a left click")
    first.kill()
    first.wait()
    again = started_probe_window("game-on-monitor", "1")
    wait_until(lambda: laid_over(1280, 720, 1600, 0), "the overlay laid over the second monitor again",
               on_timeout=lambda: str(probe("state")))
    check(probe("state").get("transparent") == "0", "MOUSE ON did not stay: " + str(probe("state")))
    for window in (again, game):
        window.kill()
        window.wait()
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_web_view():
    # The player's environment asks for an opaque white background.
    os.environ["WEBVIEW2_DEFAULT_BACKGROUND_COLOR"] = "FFFFFFFF"
    overlay = started_scripted_overlay()
    log = overlay.log()
    # The runtime reads a transparent background from the environment as it
    # starts, before there is a view to paint white.
    transparent_from_start = "environment WEBVIEW2_DEFAULT_BACKGROUND_COLOR=0"
    check(transparent_from_start in log and
          log.index(transparent_from_start) < log.index("CreateCoreWebView2Controller"),
          "no transparent background before the view was made: " + str(log))
    # Set up before the first navigation: transparent, no drops, every setting.
    before = ["put_DefaultBackgroundColor 0 0 0 0", "put_AllowExternalDrop 0",
              "AddWebResourceRequestedFilter http://qv.localhost/*"] + ["put_%s %s" % item for item in SETTINGS.items()]
    for line in before:
        check(line in log and log.index(line) < log.index("Navigate " + HUD_PAGE), "not before Navigate: " + line)
    document_script = [line for line in log if line.startswith("AddScriptToExecuteOnDocumentCreated ")]
    first_navigation = next(line for line in log if line.startswith("Navigate "))
    check(len(document_script) == 1 and log.index(document_script[0]) < log.index(first_navigation),
          "no script for every document before the first navigation: " + str(document_script))
    answers = document_script_answers(document_script[0].split(" ", 1)[1])
    check(answers == DOCUMENT_SCRIPT_ANSWERS, "what the page's requests got: %s" % answers)
    held = dict(line.split()[1:] for line in overlay.run("settings"))
    check({name: held.get(name) for name in SETTINGS} == SETTINGS, "the settings as the runtime holds them: %s" % held)
    check("put_Bounds 0 0 1600 900" in log, "the view does not fill the monitor: " + str(log))
    # The window laid over its monitor moved: the runtime is told.
    check("NotifyParentWindowPositionChanged" in log, "no NotifyParentWindowPositionChanged: " + str(log))
    # The HUD page is remote: its navigation leaves the bridge off.
    started_at = log.index("Navigate " + HUD_PAGE)
    check(log[started_at:].count("put_IsWebMessageEnabled 1") == 0, "the bridge is on for the HUD page")
    check(overlay.run("message %s %s" % (REMOTE, json.dumps({"operation": "app.version", "args": {}}))) ==
          ["not delivered: web messages are off"], "the HUD page reached the host")

    # MOUSE ON hands the keyboard to the page.
    focus_moves = overlay.log().count("MoveFocus 0")
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    wait_until(lambda: overlay.log().count("MoveFocus 0") > focus_moves, "the focus moved into the page")

    closed(overlay)
    check(overlay.log()[-1] == "Close", "the controller was not closed last: " + str(overlay.log()[-3:]))


def scenario_start_page():
    # The program's own first navigation may go to its local start page, over
    # plain http; the page may call the bridge, a remote frame in it may not.
    overlay = started_on_the_start_page()
    log = overlay.log()
    started_at = log.index("Navigate " + START_PAGE)
    check("put_Cancel 1" not in log, "the program's own navigation was refused: " + str(log))
    check("put_IsWebMessageEnabled 1" in log[started_at:], "the bridge is off for the start page: " + str(log))
    served = [line for line in log if line.startswith("response ")]
    check(len(served) == 1 and served[0].startswith("response 200 Content-Type: text/html")
          and not served[0].endswith(" 0 bytes"), "the start page was not served: " + str(log))
    # A remote frame loading in it leaves the bridge to the start page.
    check(overlay.run("frame-navigate " + REMOTE) == ["frame navigation succeeded " + REMOTE],
          "a frame's navigation in the start page")
    ran = overlay.run("message %s %s" % (START_PAGE, json.dumps({"operation": "app.version", "args": {}})))
    check(ran == ["get_Source", "get_WebMessageAsJson", 'PostWebMessageAsJson {"qv":"reply","value":"1.2.1"}'],
          "the start page's call: " + str(ran))
    ran = overlay.run("message %s %s" % (REMOTE, json.dumps({"operation": "app.version", "args": {}})))
    check(ran == ["get_Source"], "a remote frame's message was read or answered: " + str(ran))
    # The start page forwards to the HUD page; the HUD page cannot come back to
    # local content: its navigation there is refused, and the bridge stays off.
    check("put_IsWebMessageEnabled 0" in overlay.run("navigate " + HUD_PAGE), "the bridge stayed on for the HUD page")
    ran = overlay.run("navigate " + START_PAGE)
    check(ran == ["put_Cancel 1", "navigation cancelled " + START_PAGE], "back to local content: " + str(ran))
    check(overlay.run("message %s {}" % START_PAGE) == ["not delivered: web messages are off"],
          "a message reached the host after the refused navigation")
    closed(overlay)


# What the host answers each request of the page, once the HUD page is shown:
# each command with the lines it must log (the answer written on the event's
# arguments), by the SDK's numbers.
PAGE_REQUESTS = {
    "window.open": ("new-window https://example.com/popup", ["NewWindowRequested handled=1 new_window=0"]),
    "alert": ("script-dialog 0", ["ScriptDialogOpening accepted=0 result_text=none"]),
    "confirm": ("script-dialog 1", ["ScriptDialogOpening accepted=0 result_text=none"]),
    "prompt": ("script-dialog 2", ["ScriptDialogOpening accepted=0 result_text=none"]),
    # The navigation a beforeunload handler holds goes on.
    "beforeunload": ("script-dialog 3", ["ScriptDialogOpening accepted=1 result_text=none"]),
    "microphone": ("permission 1 " + REMOTE, ["PermissionRequested state=2 saves_in_profile=0 handled=0"]),
    "camera": ("permission 2 " + REMOTE, ["PermissionRequested state=2 saves_in_profile=0 handled=0"]),
    "geolocation": ("permission 3 " + REMOTE, ["PermissionRequested state=2 saves_in_profile=0 handled=0"]),
    "notifications": ("permission 4 " + REMOTE, ["PermissionRequested state=2 saves_in_profile=0 handled=0"]),
    "clipboard read": ("permission 6 " + REMOTE, ["PermissionRequested state=2 saves_in_profile=0 handled=0"]),
    "a permission newer than the declarations":
        ("permission 12 " + REMOTE, ["PermissionRequested state=2 saves_in_profile=0 handled=0"]),
    "client certificate": ("client-certificate overlay.quorvane.gg",
                           ["ClientCertificateRequested cancel=0 handled=1 certificate=0"]),
    "HTTP authentication": ("basic-authentication " + REMOTE, ["BasicAuthenticationRequested cancel=1 credentials=0"]),
    "another program's scheme": ("external-scheme steam://run/440", ["LaunchingExternalUriScheme cancel=1"]),
    # getDisplayMedia() is refused and no screen picker shows.
    "screen capture": ("screen-capture", ["ScreenCaptureStarting cancel=1"]),
    # No warning page over the game: the request is cancelled.
    "a certificate the runtime cannot trust": ("certificate-error https://untrusted.example/frame",
                                               ["ServerCertificateErrorDetected cancel"]),
    # An iframe's navigation goes only to https, as the page's own does;
    # refused, the frame stays as it is. None of them touches the bridge.
    "a frame to another program's scheme": ("frame-navigate steam://run/440",
                                            ["put_Cancel 1", "frame navigation cancelled steam://run/440"]),
    "a frame to a file": ("frame-navigate file:///C:/windows/win.ini",
                          ["put_Cancel 1", "frame navigation cancelled file:///C:/windows/win.ini"]),
    "a frame over plain http": ("frame-navigate http://overlay.quorvane.gg/frame",
                                ["put_Cancel 1", "frame navigation cancelled http://overlay.quorvane.gg/frame"]),
    "a frame over https": ("frame-navigate https://elsewhere.example/frame",
                           ["frame navigation succeeded https://elsewhere.example/frame"]),
    # The file is never written, no flyout shows, and the navigation the page
    # started ends as failed: the page stays.
    "download": ("download https://overlay.quorvane.gg/files/setup.exe",
                 ["put_IsWebMessageEnabled 0", "DownloadStarting cancel=1 handled=1 path=0",
                  "navigation failed https://overlay.quorvane.gg/files/setup.exe"]),
}


def scenario_page_requests():
    overlay = started_scripted_overlay()
    for name, (command, answer) in PAGE_REQUESTS.items():
        ran = overlay.run(command)
        check(ran == answer, "%s: %s" % (name, ran))
    check("put_IsVisible 0" not in overlay.log(), "a request of the page hid the view: " + str(overlay.log()))
    closed(overlay)


# Where a page's own navigation may go: only https (and an empty page, about:blank).
REFUSED_ADDRESSES = ["http://overlay.quorvane.gg/overlay", "http://qv.localhost/index.html",
                     "file:///C:/windows/win.ini", "steam://run/440", "data:text/html,x", "edge://settings/",
                     "ftp://example.com/"]


def scenario_page_navigations():
    overlay = started_scripted_overlay()
    for address in REFUSED_ADDRESSES:
        ran = overlay.run("navigate " + address)
        check(ran == ["put_Cancel 1", "navigation cancelled " + address], "%s: %s" % (address, ran))
    elsewhere = "https://elsewhere.example/page"
    ran = overlay.run("navigate " + elsewhere)
    check(ran == ["put_IsWebMessageEnabled 0", "navigation succeeded " + elsewhere], "an https page: " + str(ran))
    # After a good load, a navigation the page started that fails leaves the view.
    ran = overlay.run("fail https://unreachable.example/ 12")
    check(ran == ["put_IsWebMessageEnabled 0", "navigation failed https://unreachable.example/"],
          "a failed page navigation: " + str(ran))
    check("put_IsVisible 0" not in overlay.log(), "a navigation of the page hid the view: " + str(overlay.log()))
    closed(overlay)


# ProcessFailed by kind: which leave the view without its page (hidden for the
# rest of the run) and which the runtime recovers from by itself.
PROCESS_FAILURES = {
    "browser_process_exited": (0, True),
    "render_process_exited": (1, True),
    "render_process_unresponsive": (2, False),
    "frame_render_process_exited": (3, False),
    "utility_process_exited": (4, False),
    "sandbox_helper_process_exited": (5, False),
    "gpu_process_exited": (6, False),
    "ppapi_plugin_process_exited": (7, False),
    "ppapi_broker_process_exited": (8, False),
    "unknown_process_exited": (9, False),
    "a kind newer than the declarations": (10, False),
}


def scenario_process_failures_kept():
    overlay = started_scripted_overlay()
    for name, (kind, clears) in PROCESS_FAILURES.items():
        if not clears:
            ran = overlay.run("process-failed %d" % kind)
            check(ran == [], "%s: %s" % (name, ran))
    check(overlay.log().count("put_IsVisible 0") == 0, "the view was hidden: " + str(overlay.log()))
    closed(overlay)


def hud_page_that_fails():
    """The program's own navigation to the HUD page fails (connection refused)."""
    overlay = ScriptedOverlay(host_navigation_fails="12")  # COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT
    overlay.wait_for("navigation failed " + HUD_PAGE, "the HUD page's navigation")
    return overlay


def start_page_forward_that_fails():
    """The start page's forward to the HUD page, the program's own navigation still, fails."""
    overlay = started_on_the_start_page()
    overlay.run("fail %s 12" % HUD_PAGE)
    return overlay


def process_that_ends(kind):
    def started():
        overlay = started_scripted_overlay()
        overlay.run("process-failed %d" % kind)
        return overlay
    return started


# What leaves the view hidden for the rest of the run: the program's own
# navigation failing, and the end of the processes that held the page.
VIEW_ENDINGS = {
    "navigation_failure": hud_page_that_fails,
    "start_page_forward_failure": start_page_forward_that_fails,
    **{name: process_that_ends(kind) for name, (kind, clears) in PROCESS_FAILURES.items() if clears},
}


def scenario_view_hidden(case):
    overlay = VIEW_ENDINGS[case]()
    check("put_IsVisible 0" in overlay.log(), "the view was not hidden: " + str(overlay.log()))
    # Nothing shows it again, whatever loads next.
    overlay.run("navigate " + HUD_PAGE)
    check(overlay.log().count("put_IsVisible 1") == 1, "the view was shown again: " + str(overlay.log()))
    # The program goes on: the shortcuts and the tray work, and it quits.
    focus_holder()
    keys("grave")
    wait_until(mouse_on, "MOUSE ON after the backquote key")
    check(probe("notification-area").get("icon") == "1", "the tray icon is gone")
    focus_holder()
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_oldest_runtime():
    # The oldest runtime the program takes (1.0.1185) lacks ICoreWebView2_18
    # and the permission's SavesInProfile: the program runs without them.
    overlay = started_scripted_overlay(oldest_runtime="1")
    check(overlay.run("external-scheme steam://run/440") == ["LaunchingExternalUriScheme unheard"],
          "the host listened for external schemes")
    # Before ICoreWebView2_27 (1.0.2903) the runtime shows its screen picker.
    check(overlay.run("screen-capture") == ["ScreenCaptureStarting unheard"], "the host listened for screen capture")
    check(overlay.run("permission 2 " + REMOTE) == ["PermissionRequested state=2 saves_in_profile=1 handled=0"],
          "the camera was not refused")
    # Before ICoreWebView2_14 (1.0.1245) the runtime shows its own warning page.
    check(overlay.run("certificate-error https://untrusted.example/frame") ==
          ["ServerCertificateErrorDetected the runtime's warning page"], "the host answered a certificate error")
    closed(overlay)


def hostile_messages():
    """The hostile page's calls: every operation, then malformed and oversized messages."""
    operations = wine_output(os.environ["QV_OPERATIONS_EXE"]).split()
    check(len(operations) > 10, "no operation list: " + str(operations))
    calls = [json.dumps({"operation": operation, "args": {}}) for operation in operations + ["", "close"]]
    return calls + [
        "{", "[]", "null", '"app.version"', '{"operation":"app.version"}', '{"operation":"app.version","args":[]}',
        '{"operation":"app.version","operation":"app.name","args":{}}',
        '{"operation":"app.version","args":' + "[" * 40 + "]" * 40 + "}",
        json.dumps({"operation": "app.version", "args": {"padding": "x" * 70000}}),
    ]


def scenario_hostile_remote():
    # From a remote frame of the local start page, with the bridge on: none is
    # read, none answered.
    overlay = started_on_the_start_page()
    messages = hostile_messages()
    for message in messages:
        ran = overlay.run("message %s %s" % (REMOTE, message))
        check(ran == ["get_Source"], "read or answered: " + message[:60] + " " + str(ran))
    # From the HUD page itself, once the start page has forwarded to it: the bridge is off.
    overlay.run("navigate " + HUD_PAGE)
    for message in messages:
        ran = overlay.run("message %s %s" % (REMOTE, message))
        check(ran == ["not delivered: web messages are off"], "delivered: " + message[:60] + " " + str(ran))
    check(not any(line.startswith("PostWebMessageAsJson") for line in overlay.log()), "a remote call was answered")
    closed(overlay)


def answered_everywhere():
    """The granted operations every backend answers, as the core's and the Linux backend's tests hold them."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "answered_operations.hpp")) as f:
        return set(re.findall(r'"([a-z_]+\.[a-z_]+)"', f.read()))


def scenario_answered_operations():
    # Every operation the bridge knows, from the local start page: the ones
    # this backend answers are the ones the Linux backend answers.
    overlay = started_on_the_start_page()
    operations = wine_output(os.environ["QV_OPERATIONS_EXE"]).split()
    answered = set()
    for operation in operations:
        call = {"operation": operation, "args": {"event": "x", "id": 1, "x": 0, "y": 0, "target": "main"}}
        ran = overlay.run("message %s %s" % (START_PAGE, json.dumps(call)))
        posted = [json.loads(line[len("PostWebMessageAsJson "):]) for line in ran
                  if line.startswith("PostWebMessageAsJson ")]
        replies = [message for message in posted if message.get("qv") == "reply"]
        check(len(replies) == 1, "%s: %s" % (operation, ran))
        error = replies[0].get("error", "")
        if not error.startswith(("refused:", "unsupported on this platform")):
            answered.add(operation)
    check(answered == answered_everywhere(), "answered here and not everywhere: %s; everywhere and not here: %s"
          % (sorted(answered - answered_everywhere()), sorted(answered_everywhere() - answered)))
    wine_output(os.environ["QV_WPROBE_EXE"], "close")
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\app.quorvane.overlay"


def wine_output(*argv):
    """What a Wine program printed; one that fails says what it printed on its error stream."""
    done = subprocess.run([WINE] + list(argv), capture_output=True, text=True)
    check(done.returncode == 0, "%s ended with %d: %s" % (" ".join(argv), done.returncode,
                                                         (done.stderr + done.stdout).strip()))
    return done.stdout


def unix_path(windows_path):
    return wine_output("winepath.exe", "-u", windows_path).strip()


def known_folder(variable):
    """%LOCALAPPDATA% and the like, as Windows names it."""
    return wine_output("cmd.exe", "/c", "echo", "%" + variable + "%").strip()


def registry_values(key):
    """{name: data} of a key, or None where there is no such key."""
    out = subprocess.run([WINE, "reg.exe", "query", key], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    found = {}
    for line in out.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            found[parts[0]] = parts[2] if len(parts) == 3 else ""
    return found


def built_installer():
    out = os.path.join(WORK, "installer")
    subprocess.run(["cpack", "-G", "NSIS", "--config", os.environ["QV_CPACK_CONFIG"], "-B", out], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(out, "quorvane-overlay-%s-windows-x64-setup.exe" % os.environ["QV_VERSION"])


def scenario_installer():
    """An older version in a folder of the player's choosing, upgraded in place by a silent install without
    administrator rights; the shortcut, the uninstall entry, the installed program's start without a runtime;
    then the uninstall, after which nothing is left."""
    version = os.environ["QV_VERSION"]
    installer = built_installer()
    older_folder = known_folder("LOCALAPPDATA") + "\\Games\\QV"
    older = unix_path(older_folder)
    os.makedirs(older, exist_ok=True)
    with open(os.path.join(older, "quorvane-overlay.exe"), "wb") as f:
        f.write(b"the older version")
    for name, data in (("DisplayVersion", "1.0.0"), ("InstallLocation", older_folder)):
        subprocess.run([WINE, "reg.exe", "add", UNINSTALL_KEY, "/v", name, "/d", data, "/f"], check=True,
                       capture_output=True)
    default_folder = unix_path(known_folder("LOCALAPPDATA") + "\\Programs\\Quorvane Overlay")
    shortcut = unix_path(known_folder("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvane Overlay.lnk")

    code = subprocess.run([WINE, installer, "/S"], timeout=120).returncode
    check(code == 0, "the installer ended with %d" % code)
    program = os.path.join(older, "quorvane-overlay.exe")
    with open(program, "rb") as f:
        check(f.read(2) == b"MZ", "the older program was not replaced")
    check(sorted(os.listdir(older)) == ["quorvane-overlay.exe", "uninstall.exe"], "installed: %s" % os.listdir(older))
    check(not os.path.exists(default_folder), "a second copy went to " + default_folder)
    with open(shortcut, "rb") as f:
        link = f.read()
    check("quorvane-overlay.exe".encode("utf-16-le") in link or b"quorvane-overlay.exe" in link,
          "the shortcut does not start the program")
    entry = registry_values(UNINSTALL_KEY) or {}
    expected = {"DisplayName": "Quorvane Overlay", "DisplayVersion": version, "Publisher": "quorvane",
                "InstallLocation": older_folder, "DisplayIcon": older_folder + "\\quorvane-overlay.exe",
                "UninstallString": '"%s\\uninstall.exe"' % older_folder}
    check({name: entry.get(name) for name in expected} == expected, "uninstall entry: %s" % entry)

    check_runtime_missing_path(Overlay(program))

    subprocess.run([WINE, os.path.join(older, "uninstall.exe"), "/S"], timeout=60)
    # The uninstaller runs on from a copy of itself, so that it can remove its own file; the entry is the last
    # thing it removes.
    wait_until(lambda: registry_values(UNINSTALL_KEY) is None, "the uninstall entry to go", timeout=60)
    check(not os.path.exists(older), "the install folder is left")
    check(not os.path.exists(shortcut), "the shortcut is left")


RUNTIME_VERSION = "131.0.2903.70"


@contextlib.contextmanager
def scripted_runtime_installed(version=RUNTIME_VERSION):
    """The scripted runtime where a per-user WebView2 Runtime keeps its library, recorded in the registry as
    that runtime's installer records it; taken away again at the end."""
    root = known_folder("LOCALAPPDATA") + "\\Microsoft\\EdgeWebView"
    library = unix_path(root + "\\Application\\%s\\EBWebView\\x64" % version)
    os.makedirs(library, exist_ok=True)
    shutil.copy(os.environ["QV_SCRIPTED_LOADER"], os.path.join(library, "EmbeddedBrowserWebView.dll"))
    subprocess.run([WINE, "reg", "add", RUNTIME_KEY, "/v", "pv", "/d", version, "/f"], check=True,
                   capture_output=True)
    try:
        yield
    finally:
        subprocess.run([WINE, "reg", "delete", RUNTIME_KEY, "/f"], capture_output=True)
        shutil.rmtree(unix_path(root), ignore_errors=True)


def environment_started_through(overlay):
    """The entry point the host started the environment through, and the library that had it."""
    log = overlay.log()
    entry_points = [line.split()[0] for line in log if line.startswith("Create") and "Environment" in line]
    libraries = [line.split(" ", 1)[1].lower() for line in log if line.startswith("library ")]
    return list(zip(entry_points, libraries))


def scenario_installed_runtime_first():
    # A runtime installed, and a WebView2Loader.dll beside the program: the
    # installed runtime's library starts the web view, and the loader is left alone.
    with scripted_runtime_installed():
        overlay = started_scripted_overlay()
        started_through = [entry_point for entry_point, _ in environment_started_through(overlay)]
        check(started_through == ["CreateWebViewEnvironmentWithOptionsInternal"],
              "the environment was started through: %s" % started_through)
        closed(overlay)


def scenario_runtime_before_known_entry_point():
    # The installed runtime's own entry point is known from 86.0.616.0 on. An
    # older one is started only through a WebView2Loader.dll in System32,
    # never through one beside the program.
    with scripted_runtime_installed("85.0.564.44"):
        overlay = ScriptedOverlay()
        code = overlay.exit_code()
        check(code == 101, "exit code %d" % code)
        check(overlay.stderr() == "Failed to setup app: the WebView2 Runtime 85.0.564.44 is older than 86.0.616.0, "
              "the first one the program can start, and System32 has no WebView2Loader.dll to start it\n",
              "stderr: " + overlay.stderr())
        check(environment_started_through(overlay) == [], "the environment was started: %s" % overlay.log())
        system_loader = unix_path("C:\\windows\\system32\\WebView2Loader.dll")
        shutil.copy(os.environ["QV_SCRIPTED_LOADER"], system_loader)
        try:
            overlay = started_scripted_overlay()
            started = environment_started_through(overlay)
            check(started == [("CreateCoreWebView2EnvironmentWithOptions", "c:\\windows\\system32\\webview2loader.dll")],
                  "the environment was started through: %s" % started)
            closed(overlay)
        finally:
            os.remove(system_loader)


def running_installed_copy(program):
    """The installed program, started where it is, on the scripted runtime installed as the WebView2 Runtime."""
    log = os.path.join(tempfile.mkdtemp(prefix="installed.", dir=WORK), "runtime.log")
    os.environ["QV_SCRIPTED_WEBVIEW2_LOG"] = wine_path(log)
    copy = Overlay(program)
    wait_until(lambda: "navigation succeeded " + HUD_PAGE in scenario_support.read(log).splitlines(),
               "the installed copy's HUD page")
    return copy


def install_state(folder, shortcut, data_folder):
    """What an install is made of, to tell whether a setup run changed it."""
    with open(os.path.join(folder, "quorvane-overlay.exe"), "rb") as f:
        program = f.read()
    return {"files": sorted(os.listdir(folder)), "program": program, "entry": registry_values(UNINSTALL_KEY),
            "shortcut": os.path.exists(shortcut), "data": sorted(os.listdir(data_folder))}


# The setup programs over a running copy of the installed program: which one
# runs, and whether the copy quits when asked.
SETUP_OVER_RUNNING_COPY = {
    "install": ("installer", True),
    "uninstall": ("uninstaller", True),
    "install_refused": ("installer", False),
    "uninstall_refused": ("uninstaller", False),
}


def scenario_setup_over_running_copy(case):
    """The installer and the uninstaller ask a running copy to quit, and wait for it, before they change
    anything: the copy ends with 0. A copy that will not quit (a window of the program's host class that
    ignores WM_CLOSE) makes them end with exit code 2 and leave the install as it was."""
    setup, copy_quits = SETUP_OVER_RUNNING_COPY[case]
    installer = built_installer()
    # A folder without spaces, since the uninstaller's _?= takes no quotes.
    folder_name = known_folder("LOCALAPPDATA") + "\\Games\\QuorvaneOverlay"
    folder = unix_path(folder_name)
    program = os.path.join(folder, "quorvane-overlay.exe")
    shortcut = unix_path(known_folder("APPDATA") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvane Overlay.lnk")
    data_folder = unix_path(known_folder("LOCALAPPDATA") + "\\app.quorvane.overlay")
    subprocess.run([WINE, "reg.exe", "delete", UNINSTALL_KEY, "/f"], capture_output=True)
    with scripted_runtime_installed():
        try:
            check(subprocess.run([WINE, installer, "/S", "/D=" + folder_name], timeout=120).returncode == 0,
                  "the first install failed")
            with open(program, "rb") as f:
                shipped = f.read()
            # The install as an older version left it: another version in the
            # uninstall entry, and a program file told apart from the shipped one
            # (the loader ignores bytes after the image).
            subprocess.run([WINE, "reg.exe", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "1.0.0", "/f"],
                           check=True, capture_output=True)
            with open(program, "ab") as f:
                f.write(b"the running copy")
            copy = running_installed_copy(program) if copy_quits else started_probe_window("host-that-stays")
            os.makedirs(data_folder, exist_ok=True)
            with open(os.path.join(data_folder, "Local State"), "w") as f:
                f.write("{}")
            before = install_state(folder, shortcut, data_folder)

            if setup == "installer":
                code = subprocess.run([WINE, installer, "/S"], timeout=120).returncode
            elif copy_quits:
                code = subprocess.run([WINE, os.path.join(folder, "uninstall.exe"), "/S"], timeout=120).returncode
            else:
                # Run in place, so that the exit code is the uninstaller's own
                # and not that of the launcher that hands over to its copy.
                code = subprocess.run([WINE, os.path.join(folder, "uninstall.exe"), "/S", "_?=" + folder_name],
                                      timeout=120).returncode

            if not copy_quits:
                check(code == 2, "the %s ended with %d over a copy that did not quit" % (setup, code))
                check(copy.poll() is None, "the copy that will not quit has ended")
                check(install_state(folder, shortcut, data_folder) == before, "the %s changed the install" % setup)
                return
            check(copy.exit_code() == 0, "the running copy did not end with 0")
            check(copy.stderr() == "", "stderr of the running copy: " + copy.stderr())
            check(code == 0, "the %s ended with %d" % (setup, code))
            if setup == "installer":
                with open(program, "rb") as f:
                    check(f.read() == shipped, "the running copy's program was not replaced")
                entry = registry_values(UNINSTALL_KEY) or {}
                check(entry.get("DisplayVersion") == os.environ["QV_VERSION"], "uninstall entry: %s" % entry)
            else:
                wait_until(lambda: registry_values(UNINSTALL_KEY) is None, "the uninstall entry to go", timeout=60)
                for left, what in ((folder, "the install folder"), (shortcut, "the shortcut"),
                                   (data_folder, "the web view's data")):
                    check(not os.path.exists(left), what + " is left")
        finally:
            scenario_support.end_all()
            subprocess.run([WINE, "reg.exe", "delete", UNINSTALL_KEY, "/f"], capture_output=True)
            for left in (folder, data_folder):
                shutil.rmtree(left, ignore_errors=True)
            if os.path.exists(shortcut):
                os.remove(shortcut)


def main():
    # Wine's desktop belongs to the display it started on: each scenario's
    # display gets its own.
    def end_wine():
        subprocess.run([WINE, "--shutdown"], check=True)

    return run_scenario(globals(), sys.argv, before=end_wine, after=end_wine)


if __name__ == "__main__":
    sys.exit(main())
