#!/usr/bin/python3
"""End-to-end scenarios of the overlay in a real X session.

Run inside session.sh (Xvfb, openbox, a session bus, a private HOME):

    scenarios.py NAME

    scenarios.py NAME.CASE       (a scenario of cases, such as shortcut_taken.all)

The environment names the programs: QV_OVERLAY (the overlay built against
the loopback HUD server), QV_OVERLAY_SHIPPED, QV_XPROBE, QV_OPERATIONS (which
prints the bridge's operations), QV_CERT, QV_KEY, QV_HUD_PORT, QV_GAME_PORT
(the real game's server); QV_SOAK_TOGGLES sets the soak's length. Every process a scenario starts is ended by its PID.
"""
import itertools
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from scenario_support import Failure, check, read, run_scenario, start, started, wait_until  # noqa: E402
PROBE = os.environ["QV_XPROBE"]
TITLE = "Quorvane HUD"
PLAYING = "Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse."
MOUSE_ON = "Quorvane HUD \u2014 MOUSE ON. Click to return to game."
TOGGLE_ITEM = "Toggle mouse control (`)"
HUD = "https://localhost:%s/overlay" % os.environ.get("QV_HUD_PORT", "")
WORK = tempfile.mkdtemp(prefix="qv-scenario.")


# ---- the pieces of the desktop ----

def hud_server(page="hud_page.html", extra=()):
    """Serves PAGE (a file of this folder, or a path) as the HUD page."""
    log = os.path.join(WORK, "hud.log")
    server = start(["/usr/bin/python3", os.path.join(HERE, "hud_server.py"), "--cert", os.environ["QV_CERT"],
                    "--key", os.environ["QV_KEY"], "--port", os.environ["QV_HUD_PORT"],
                    "--page", os.path.join(HERE, page), "--log", log, *extra], stdout=subprocess.PIPE, text=True)
    check(server.stdout.readline().strip() == "ready", "the HUD server did not start")
    return log


def reports(hud_log):
    return [json.loads(line[len("REPORT "):]) for line in read(hud_log).splitlines() if line.startswith("REPORT ")]


def requests(hud_log):
    return [line[len("GET "):] for line in read(hud_log).splitlines() if line.startswith("GET ")]


def tray_watcher():
    log = os.path.join(WORK, "watcher.log")
    open(log, "w").close()
    start(["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py"), "--log", log])
    wait_until(lambda: bus_has("org.kde.StatusNotifierWatcher"), "the tray watcher")
    return log


class Holder:
    """An xprobe (or PROGRAM) that holds something (a key grab, a backdrop, a game) until its stdin closes."""

    def __init__(self, argv, program=PROBE):
        self.output_path = os.path.join(WORK, "xprobe-%d.out" % len(started))
        self.process = start([program] + argv, stdin=subprocess.PIPE, stdout=open(self.output_path, "w"))
        wait_until(lambda: "ready" in self.output() or self.process.poll() is not None, "xprobe " + " ".join(argv))
        check(self.process.poll() is None, "xprobe " + " ".join(argv) + " did not start")

    def output(self):
        return read(self.output_path)


class Game(Holder):
    """A full-screen window that has the focus, as a game the player runs."""

    def __init__(self, colour="ff0000", monitor=(0, 0, 1600, 900)):
        super().__init__(["game", colour])
        self.window = self.output().split()[1]
        self.full_screen_on(monitor)

    def full_screen_on(self, monitor):
        """Full screen on the monitor at x, y of width and height, with the focus."""
        x, y, width, height = monitor
        subprocess.run(["wmctrl", "-i", "-r", self.window, "-b", "remove,fullscreen"], check=True)
        subprocess.run(["wmctrl", "-i", "-r", self.window, "-e", "0,%d,%d,400,300" % (x + 50, y + 50)], check=True)
        wait_until(lambda: int(self.state().get("x", -1)) in range(x, x + width), "the game on its monitor",
                   on_timeout=lambda: str(self.state()))
        # Asked for again once mapped: sway may tile a window that asked only before.
        subprocess.run(["wmctrl", "-i", "-r", self.window, "-b", "add,fullscreen"], check=True)
        wait_until(lambda: [self.state().get(key) for key in ("x", "y", "width", "height")] ==
                   [str(value) for value in monitor], "the game full screen", on_timeout=lambda: str(self.state()))
        self.activate()

    def state(self):
        out = subprocess.run([PROBE, "state", self.window], capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def activate(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window], check=True, timeout=10)
        wait_until(lambda: self.state().get("focused") == "1", "the game to have the focus")

    def events(self, kind):
        return [line for line in self.output().splitlines() if line.startswith(kind + " ")]


class SdlGame(Holder):
    """The tests' own SDL2 game, full screen with SDL's defaults: it asks the
    compositor to step aside, and minimises itself when it loses the focus."""

    def __init__(self, grab_keyboard=False):
        super().__init__(["ff0000"] + (["--grab-keyboard"] if grab_keyboard else []),
                         program=os.environ["QV_SDL_GAME"])
        self.window = self.output().split()[1]
        wait_until(lambda: "focus gained" in self.output(), "the SDL game to have the focus",
                   on_timeout=self.output)

    def events(self, kind):
        return [line for line in self.output().splitlines() if line.startswith(kind + " ")]

    def typed(self):
        return "".join(line.split(" ", 1)[1] for line in self.output().splitlines() if line.startswith("key "))


def desktop_beneath():
    """What a player has beneath the overlay: a panel along the top with a strut, and a focused full-screen game."""
    if os.environ.get("QV_SESSION_WM") == "openbox":
        start(["xcompmgr"])
    Holder(["panel", "30", "0000ff"])
    return Game()


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def no_glib_complaint(stderr):
    """However the overlay ended, GLib found nothing wrong on the way."""
    faults = [line for line in stderr.splitlines() if "-CRITICAL **" in line or "GLib-GObject-WARNING" in line]
    check(not faults, "GLib complained: " + "; ".join(faults))


class Overlay:
    def __init__(self, program=None, expect_window=True, env=None):
        self.stderr_path = os.path.join(WORK, "overlay.stderr")
        self.process = start([program or os.environ["QV_OVERLAY"]], stderr=open(self.stderr_path, "w"),
                             env=dict(os.environ, **(env or {})))
        self.window = None
        if expect_window:
            found = subprocess.run([PROBE, "find", TITLE, "20000"], capture_output=True, text=True)
            check(found.returncode == 0, "the overlay window never mapped; stderr: " + self.stderr())
            self.window = found.stdout.strip()

    def stderr(self):
        return read(self.stderr_path)

    def state(self):
        out = subprocess.run([PROBE, "state", self.window], capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def exit_code(self, timeout=10):
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the overlay did not end")
        no_glib_complaint(self.stderr())
        return code

    def playing(self):
        return self.state().get("input_rectangles") == "0"

    def mouse_on(self):
        # The overlay takes the keyboard with a grab: the X focus stays with the game.
        state = self.state()
        return state.get("input_rectangles") != "0" and state.get("keyboard_grabbed") == "1"


# ---- the session bus ----

def bus_call(name, path, interface, method, signature=None, args=None):
    parameters = GLib.Variant(signature, args) if signature else None
    return Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE, 5000, None)


def bus_has(name):
    return bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", "(s)",
                    (name,)).unpack()[0]


def registered_item(watcher_log):
    return wait_until(lambda: read(watcher_log).split(), "the tray item's registration")[-1]


def tooltip(item):
    value = bus_call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "(ss)",
                     ("org.kde.StatusNotifierItem", "ToolTip")).unpack()[0]
    return value[2]


def activate(item):
    bus_call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "(ii)", (10, 10))


def choose(item, label):
    layout = bus_call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "(iias)", (0, -1, [])).unpack()[1]
    ids = {child[1]["label"]: child[0] for child in layout[2]}
    bus_call(item, "/MenuBar", "com.canonical.dbusmenu", "Event", "(isvu)",
             (ids[label], "clicked", GLib.Variant("i", 0), 0))


def keys(*combination):
    subprocess.run(["xdotool", "key"] + list(combination), check=True)


# ---- the processes and the screen ----

def children(pid, program):
    """The live descendants of PID that run PROGRAM (a file name): the web process runs inside its sandbox."""
    processes = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                argv0 = cmdline.read().split(b"\0")[0].decode()
        except (OSError, IndexError, ValueError):
            continue
        processes[int(entry)] = (parent, os.path.basename(argv0))

    def descends(child):
        while child in processes and child != pid:
            child = processes[child][0]
        return child == pid

    return [child for child, (_, name) in processes.items() if name == program and descends(child)]


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Screen:
    def __init__(self):
        self.shot = os.path.join(WORK, "screen.png")

    def take(self):
        # What the Wayland compositor shows, XWayland's windows among the rest.
        if os.environ.get("QV_SESSION_WM") == "mutter_wayland":
            # The Xvfb display that shows the nested compositor.
            subprocess.run(["/usr/bin/import", "-window", "root", self.shot], check=True,
                           env=dict(os.environ, DISPLAY=os.environ["QV_INPUT_DISPLAY"]))
        elif os.environ.get("QV_SESSION_WM") == "sway":
            subprocess.run(["grim", self.shot], check=True,
                           env=dict(os.environ, WAYLAND_DISPLAY=os.environ["QV_WAYLAND_DISPLAY"]))
        elif os.environ.get("QV_SESSION_WM") == "kwin_wayland":
            kwin_screenshot(self.shot)
        else:
            subprocess.run(["/usr/bin/import", "-window", "root", self.shot], check=True)
        return self

    def pixel(self, x, y):
        out = subprocess.run(["/usr/bin/convert", self.shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                             capture_output=True, text=True).stdout
        return out.strip()


def kwin_capture(x, y, width, height):
    """An area of the screen through KWin's ScreenShot2, which writes the raw image into a pipe of ours: the
    image's description, and its bytes (QImage's 32-bit formats lie in memory as B, G, R, A)."""
    import threading
    reading, writing = os.pipe()
    data = []
    reader = threading.Thread(target=lambda: data.append(os.fdopen(reading, "rb").read()))
    reader.start()
    fds = Gio.UnixFDList.new_from_array([writing])
    result, _ = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        GLib.Variant("(iiuua{sv}h)", (x, y, width, height, {}, 0)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 10000, fds, None)
    del fds  # closes our copy of the writing end, so that the reader sees the end
    reader.join(10)
    return result.unpack()[0], data[0]


def kwin_screenshot(path):
    """The whole screen through KWin's ScreenShot2."""
    image, pixels = kwin_capture(0, 0, 1600, 900)
    raw = path + ".raw"
    with open(raw, "wb") as out:
        out.write(pixels)
    subprocess.run(["/usr/bin/convert", "-size", "%dx%d" % (image["stride"] // 4, image["height"]), "-depth", "8",
                    "bgra:" + raw, "-crop", "%dx%d+0+0" % (image["width"], image["height"]), "-alpha", "off",
                    path], check=True)


def kwin_pixel(x, y):
    """One pixel of the screen, (r, g, b), through KWin's ScreenShot2: a few milliseconds a call."""
    blue, green, red = kwin_capture(x, y, 1, 1)[1][:3]
    return red, green, blue


def sway_pixel(x, y):
    """One pixel of the screen, (r, g, b), as grim shoots it."""
    shot = subprocess.run(["grim", "-g", "%d,%d 1x1" % (x, y), "-t", "ppm", "-"], check=True, capture_output=True,
                          env=dict(os.environ, WAYLAND_DISPLAY=os.environ["QV_WAYLAND_DISPLAY"])).stdout
    return tuple(shot[-3:])


class PixelWatch:
    """One pixel of the Wayland compositor's screen, sampled as fast as it gives it, from a thread of its own,
    until stopped: a frame the eye would see as a flash shows among the samples."""

    def __init__(self, x, y):
        import threading
        sample = kwin_pixel if os.environ.get("QV_SESSION_WM") == "kwin_wayland" else sway_pixel
        self.samples = []
        self.stopping = threading.Event()

        def watch():
            while not self.stopping.is_set():
                self.samples.append((time.monotonic(), sample(x, y)))

        self.thread = threading.Thread(target=watch, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.thread.join(10)
        return self.samples


GREEN = ("srgb(0,255,0)", "lime")
RED = ("srgb(255,0,0)", "red")


def shown_windows(pid):
    """The mapped top-level windows of PID that show on the screen (GTK keeps a 1x1 one of its own off it)."""
    mapped = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                            text=True).stdout.split()
    states = {w: subprocess.run([PROBE, "state", w], capture_output=True, text=True).stdout for w in mapped}
    states = {w: dict(line.split("=", 1) for line in out.splitlines() if "=" in line) for w, out in states.items()}
    return [w for w, state in states.items()
            if int(state["x"]) + int(state["width"]) > 0 and int(state["y"]) + int(state["height"]) > 0]


def resident_kb(pid):
    """VmRSS and its parts (RssAnon, RssFile, RssShmem) in kB."""
    with open("/proc/%d/status" % pid) as status:
        fields = dict(line.split(":", 1) for line in status if line.startswith(("VmRSS", "Rss")))
    return {name: int(value.split()[0]) for name, value in fields.items()}


def open_files(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


# ---- scenarios ----

def scenario_start():
    hud_log = hud_server()
    watcher_log = tray_watcher()
    overlay = Overlay()
    # Placed over the monitor in physical pixels, in PLAYING, without the focus.
    wait_until(lambda: overlay.state().get("width") == "1600", "the window laid over the 1600x900 monitor")
    state = overlay.state()
    check((state["x"], state["y"], state["width"], state["height"]) == ("0", "0", "1600", "900"), str(state))
    check(state["depth"] == "32", "the window has no RGBA visual: " + str(state))
    check(state["override_redirect"] == "1" and state["shown_above"] == "", "not above everything: " + str(state))
    check(state["input_rectangles"] == "0", "the input region is not empty: " + str(state))
    check(state["focused"] == "0", "the overlay took the focus at start")
    item = registered_item(watcher_log)
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    first = wait_until(lambda: [l for l in read(hud_log).splitlines() if l.startswith("GET ")], "the HUD request")[0]
    check(first == "GET /overlay?app=1.2.1", "first request: " + first)
    # The HUD page is remote: it cannot even see the bridge, and nobody answers its calls.
    bridge = wait_until(lambda: [l for l in read(hud_log).splitlines() if '"bridge"' in l], "the page's report")[0]
    check('"reachable":false' in bridge and '"replies":0' in bridge, "the remote page reached the host: " + bridge)
    overlay.process.send_signal(signal.SIGTERM)
    check(overlay.exit_code() == 0, "SIGTERM did not end with 0")
    wait_until(lambda: not bus_has(item), "the tray item to leave the bus")


def scenario_shortcuts():
    hud_server()
    watcher_log = tray_watcher()
    overlay = Overlay()
    wait_until(overlay.playing, "PLAYING at start")
    item = registered_item(watcher_log)
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON after the backquote key")
    check(tooltip(item) == MOUSE_ON, "tooltip: " + tooltip(item))
    check(overlay.state()["input_area"] == str(1600 * 900), "input region not full: " + str(overlay.state()))
    keys("ctrl+alt+m")
    wait_until(overlay.playing, "PLAYING after Ctrl+Alt+M")
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    # A hold past the auto-repeat delay toggles once.
    subprocess.run(["xdotool", "keydown", "grave"], check=True)
    time.sleep(1.5)
    subprocess.run(["xdotool", "keyup", "grave"], check=True)
    wait_until(overlay.mouse_on, "MOUSE ON after holding the backquote key")
    time.sleep(0.3)
    check(overlay.mouse_on() and tooltip(item) == MOUSE_ON, "a hold toggled more than once")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q in MOUSE ON did not end with 0")
    wait_until(lambda: not bus_has(item), "the tray item to leave the bus")


def scenario_tray():
    hud_server()
    watcher_log = tray_watcher()
    overlay = Overlay()
    item = registered_item(watcher_log)
    wait_until(overlay.playing, "PLAYING at start")
    activate(item)
    wait_until(overlay.mouse_on, "MOUSE ON after a tray click")
    choose(item, "Toggle mouse control (`)")
    wait_until(overlay.playing, "PLAYING after the menu's toggle")
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    choose(item, "Quit overlay")
    check(overlay.exit_code() == 0, "Quit overlay did not end with 0")
    check(not bus_has(item), "the tray item stayed on the bus")


def scenario_quit_while_playing():
    hud_server()
    overlay = Overlay()
    wait_until(overlay.playing, "PLAYING at start")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q in PLAYING did not end with 0")


# The combination another client holds for each case, as xdotool and xprobe name it.
SHORTCUTS = {"backquote": "grave", "ctrl_alt_m": "ctrl+alt+m", "quit": "ctrl+shift+q"}
TAKEN = {"backquote": ["backquote"], "ctrl_alt_m": ["ctrl_alt_m"], "quit": ["quit"],
         "all": ["backquote", "ctrl_alt_m", "quit"]}


def scenario_shortcut_taken(case):
    hud_server()
    holders = {name: Holder(["grab", SHORTCUTS[name]]) for name in TAKEN[case]}
    watcher_log = tray_watcher()
    overlay = Overlay()
    # Start-up completes all the same: placed, click-through, and the tray built.
    wait_until(lambda: overlay.state().get("width") == "1600", "the window placed")
    check(overlay.playing(), "not click-through with %s taken" % case)
    item = registered_item(watcher_log)
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    mouse_on = False
    # The combinations held by the other client first: in MOUSE ON the
    # overlay holds the whole keyboard, and the other client's grab cannot fire.
    for name, combination in sorted(SHORTCUTS.items(), key=lambda item: item[0] not in holders):
        if name in holders:
            # The other client took the press, so it never reached the overlay.
            presses = holders[name].output().count("pressed")
            keys(combination)
            wait_until(lambda: holders[name].output().count("pressed") > presses, "the holder of " + combination)
            check(overlay.process.poll() is None, combination + " ended the overlay though another client holds it")
            check(overlay.mouse_on() == mouse_on, combination + " toggled though another client holds it")
        elif name != "quit":
            keys(combination)
            mouse_on = not mouse_on
            wait_until(overlay.mouse_on if mouse_on else overlay.playing, "the toggle by " + combination)
    # The tray still toggles and quits.
    activate(item)
    mouse_on = not mouse_on
    wait_until(overlay.mouse_on if mouse_on else overlay.playing, "the toggle by a tray click")
    if "quit" in holders:
        choose(item, "Quit overlay")
    else:
        keys(SHORTCUTS["quit"])
    check(overlay.exit_code() == 0, "the overlay did not quit with 0")


def scenario_no_watcher():
    hud_server()
    overlay = Overlay()
    wait_until(lambda: overlay.state().get("width") == "1600", "the window placed")
    check(overlay.playing(), "not click-through without a tray watcher")
    # A watcher that turns up later gets the item.
    watcher_log = tray_watcher()
    item = registered_item(watcher_log)
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_no_bus():
    hud_server()
    overlay = Overlay()
    wait_until(lambda: overlay.state().get("width") == "1600", "the window placed")
    check(overlay.playing(), "not click-through without a session bus")
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON without a tray")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_alt_f4():
    # The window manager's Alt+F4 closes the window it counts as active; the
    # overlay is none of its windows, and holding the keyboard it is no
    # reason to close the game either.
    hud_server()
    game = desktop_beneath()
    overlay = Overlay()
    wait_until(overlay.playing, "start-up to complete")
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON after the backquote key")
    time.sleep(0.5)
    keys("alt+F4")
    time.sleep(1)
    check(overlay.process.poll() is None and game.process.poll() is None,
          "Alt+F4 ended the overlay (%s) or the game (%s)" % (overlay.process.poll(), game.process.poll()))
    check(overlay.mouse_on(), "Alt+F4 took the keyboard from the overlay: " + str(overlay.state()))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_second_instance():
    hud_log = hud_server()
    watcher_log = tray_watcher()
    first = Overlay()
    wait_until(first.playing, "the first copy to start")
    item = registered_item(watcher_log)
    loads = len(wait_until(lambda: requests(hud_log), "the first copy's HUD request"))
    # In either mode a second start finds the first and ends at once, having
    # shown, fetched and registered nothing.
    for in_mouse_on in (False, True):
        if in_mouse_on:
            keys("grave")
            wait_until(first.mouse_on, "the first copy in MOUSE ON")
        second = Overlay(expect_window=False)
        check(second.exit_code() == 0, "the second copy did not end with 0; stderr: " + second.stderr())
        check(shown_windows(second.process.pid) == [], "the second copy showed a window")
        check(read(watcher_log).split() == [item], "a second tray item: " + read(watcher_log))
        check(len(requests(hud_log)) == loads, "the second copy fetched the HUD page: " + str(requests(hud_log)))
        check(first.mouse_on() if in_mouse_on else first.playing(), "the first copy changed: " + str(first.state()))
    # The first copy's shortcuts still work.
    keys("ctrl+alt+m")
    wait_until(first.playing, "the first copy back in PLAYING")
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    keys("ctrl+shift+q")
    check(first.exit_code() == 0, "the first copy did not quit with 0")


def scenario_window_closed():
    hud_server()
    overlay = Overlay()
    wait_until(overlay.playing, "start-up to complete")
    subprocess.run([PROBE, "close", overlay.window], check=True)
    check(overlay.exit_code() == 0, "closing the window did not end with 0")


def scenario_no_display():
    environment = dict(os.environ, DISPLAY=":97")
    result = subprocess.run([os.environ["QV_OVERLAY_SHIPPED"]], env=environment, capture_output=True, text=True,
                            timeout=30)
    check(result.returncode == 101, "exit code %d" % result.returncode)
    check(result.stderr.startswith("failed to start Quorvane Overlay: "), "stderr: " + result.stderr)


def scenario_no_sandbox():
    # Without bubblewrap the web process would run the remote page with no
    # sandbox, or not at all: the program says so and does not start.
    hud_log = hud_server()
    environment = dict(os.environ, PATH=os.path.join(WORK, "no-programs"))
    result = subprocess.run([os.environ["QV_OVERLAY"]], env=environment, capture_output=True, text=True, timeout=30)
    check(result.returncode == 101, "exit code %d" % result.returncode)
    check(result.stderr.startswith("Failed to setup app: the web view's sandbox needs bwrap, which is not installed\n"),
          "stderr: " + result.stderr)
    check(requests(hud_log) == [], "the HUD page was fetched: " + str(requests(hud_log)))


def scenario_transparency():
    hud_server()
    start(["xcompmgr"])
    Holder(["backdrop", "ff0000"])
    overlay = Overlay()
    wait_until(lambda: overlay.state().get("width") == "1600", "the window placed")
    screen = Screen()
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD page's panel on screen", timeout=20)
    beneath = screen.pixel(1000, 600)
    check(beneath in RED, "the window beneath does not show through: " + beneath)
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_transparency_after_repaints():
    # A half-transparent panel whose counter the page repaints 30 times: the
    # repainted part stays as see-through as the rest, never painted over
    # its last frame until it turns opaque.
    hud_log = hud_server(os.path.join(HERE, "..", "..", "bench", "hud_page.html"))
    start(["xcompmgr"])
    Holder(["backdrop", "ff0000"])
    overlay = Overlay()
    wait_until(lambda: any(r.get("event") == "painted" for r in reports(hud_log)), "the page's 30 repaints",
               timeout=20)
    screen = Screen()
    half_blue_over_red = ("srgb(128,0,128)", "srgb(127,0,128)", "purple")
    wait_until(lambda: screen.take().pixel(420, 380) in half_blue_over_red, "the half-transparent panel on screen",
               on_timeout=lambda: screen.pixel(420, 380))
    inside = screen.pixel(420, 330)
    check(inside in half_blue_over_red, "the repainted counter of the half-transparent panel shows " + inside)
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_over_the_game():
    hud_log = hud_server()
    game = desktop_beneath()
    overlay = Overlay()
    screen = Screen()

    def hud_seen(when):
        # The HUD page's panel over the game, and the game through the rest.
        wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD over the game " + when, timeout=20)
        check(screen.pixel(1000, 600) in RED, "the game does not show through %s: %s" % (when, screen.pixel(1000, 600)))
        check(overlay.state()["shown_above"] == "", "above the overlay %s: %s" % (when, overlay.state()["shown_above"]))

    def falls_through(when):
        clicks = len(game.events("button"))
        click(1000, 600)
        wait_until(lambda: len(game.events("button")) > clicks, "a click to reach the game " + when)

    # Over the whole monitor, the panel's strip included, and the game keeps the focus.
    wait_until(lambda: overlay.state().get("width") == "1600", "the window laid over the 1600x900 monitor")
    state = overlay.state()
    check((state["x"], state["y"], state["width"], state["height"]) == ("0", "0", "1600", "900"), str(state))
    check(game.state()["focused"] == "1", "the overlay took the focus from the game at start")
    hud_seen("at start")
    falls_through("in PLAYING")
    hud_seen("after a click on the game")
    game.activate()
    hud_seen("after the game is activated again")
    for _ in range(2):
        subprocess.run(["wmctrl", "-i", "-r", game.window, "-b", "toggle,fullscreen"], check=True)
        time.sleep(0.5)
    wait_until(lambda: game.state().get("width") == "1600", "the game full screen again")
    game.activate()
    hud_seen("after the game is made full screen again")

    # MOUSE ON: clicks and keys reach the HUD page, and none the game. Under
    # sway the compositor hands out the keyboard (it gives it to a window
    # clicked on its seat), and puts back any X focus change made behind it.
    wayland = os.environ.get("QV_SESSION_WM") == "sway"
    keys("grave")
    wait_until(lambda: overlay.state()["input_area"] == str(1600 * 900) if wayland else overlay.mouse_on(),
               "MOUSE ON after the backquote key", on_timeout=lambda: str(overlay.state()))
    hud_seen("in MOUSE ON")
    game_events = len(game.events("key")), len(game.events("button"))
    click(150, 150)
    wait_until(lambda: [r for r in reports(hud_log) if r["event"] == "click"], "the click on the HUD page")
    if not wayland:
        subprocess.run(["xdotool", "type", "--delay", "50", "hud"], check=True)
        wait_until(lambda: page_typed(hud_log) == "hud",
                   "the keys typed to reach the HUD page")
    check((len(game.events("key")), len(game.events("button"))) == game_events,
          "the game got input in MOUSE ON: " + str(game.output()))
    if not wayland:
        # The game activated again (Alt+Tab): a click on the page takes the keyboard back.
        game.activate()
        hud_seen("after the game is activated in MOUSE ON")
        click(200, 200)
        wait_until(overlay.mouse_on, "the keyboard back after a click on the page", on_timeout=lambda: str(overlay.state()))
        subprocess.run(["xdotool", "type", "--delay", "50", "ok"], check=True)
        wait_until(lambda: page_typed(hud_log) == "hudok",
                   "the keys typed after the click to reach the HUD page")
        check(len(game.events("key")) == game_events[0], "the game got keys in MOUSE ON: " + str(game.output()))
    check(overlay.state()["x"] == "0" and overlay.state()["y"] == "0", "moved: " + str(overlay.state()))

    keys("grave")
    wait_until(overlay.playing, "PLAYING after the backquote key")
    # The game has the keyboard again without a click.
    typed = len(game.events("key"))
    keys("x")
    wait_until(lambda: len(game.events("key")) > typed, "a key to reach the game back in PLAYING",
               on_timeout=lambda: str(game.state()))
    falls_through("back in PLAYING")
    hud_seen("back in PLAYING")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


class WaylandClient:
    """A connection to the compositor that writes the few requests of a test's input protocol on the wire as
    they are, kept for the whole scenario: a client binds its pointer and keyboard when the seat gains them, and
    would miss a device that came and went at once."""

    def __init__(self, path, interface, version):
        import socket
        import struct
        self.struct = struct
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.settimeout(5)
        self.connection.connect(path)
        self.pending = b""
        self.next_id = 3
        self.globals = {}
        self.send(1, 1, self.words(2))  # wl_display.get_registry -> 2
        self.round_trip()
        check(interface in self.globals, "the compositor offers no " + interface)
        self.bound = self.new_id()
        self.send(2, 0, self.words(self.globals[interface]) + self.text(interface) + self.words(version, self.bound))

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def words(self, *values):
        return self.struct.pack("=%dI" % len(values), *values)

    def text(self, value):
        data = value.encode() + b"\0"
        return self.words(len(data)) + data + b"\0" * (-len(data) % 4)

    def send(self, target, opcode, body=b""):
        self.connection.sendall(self.words(target, (8 + len(body)) << 16 | opcode) + body)

    def round_trip(self):
        done = self.new_id()
        self.send(1, 0, self.words(done))  # wl_display.sync
        while True:
            while len(self.pending) < 8 or len(self.pending) < self.struct.unpack("=II", self.pending[:8])[1] >> 16:
                chunk = self.connection.recv(65536)
                check(chunk, "the compositor closed the connection")
                self.pending += chunk
            target, header = self.struct.unpack("=II", self.pending[:8])
            body, self.pending = self.pending[8:header >> 16], self.pending[header >> 16:]
            check(not (target == 1 and header & 0xFFFF == 0), "the compositor sent an error: %r" % body)
            if target == 2 and header & 0xFFFF == 0:  # wl_registry.global
                name, length = self.struct.unpack("=II", body[:8])
                self.globals[body[8:8 + length - 1].decode()] = name
            if target == done:
                return

    @staticmethod
    def stamp():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF


BUTTON_LEFT = 272  # BTN_LEFT
KEY_GRAVE, KEY_LEFTCTRL, KEY_LEFTSHIFT = 41, 29, 42
# Evdev key codes: key positions, as a keyboard sends them.
KEY_CODES = dict(zip("qwertyuiop", range(16, 26)), **dict(zip("asdfghjkl", range(30, 39))),
                 **dict(zip("zxcvbnm", range(44, 51))))


class VirtualPointer(WaylandClient):
    """wlroots' virtual pointer (sway)."""

    def __init__(self, path):
        super().__init__(path, "zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self.new_id()
        self.send(self.bound, 0, self.words(0, self.pointer))  # create_virtual_pointer(default seat)
        self.round_trip()

    def click(self, x, y):
        self.send(self.pointer, 1, self.words(self.stamp(), x, y, 1600, 900))  # motion_absolute
        self.send(self.pointer, 4)  # frame
        for state in (1, 0):
            self.send(self.pointer, 2, self.words(self.stamp(), BUTTON_LEFT, state))  # button
            self.send(self.pointer, 4)
        self.round_trip()


class FakeInput(WaylandClient):
    """KWin's fake input: a pointer and a keyboard of its seat."""

    def __init__(self, path):
        super().__init__(path, "org_kde_kwin_fake_input", 4)
        self.send(self.bound, 0, self.text("quorvane tests") + self.text("the tests' own input"))  # authenticate
        self.round_trip()

    def click(self, x, y):
        self.send(self.bound, 9, self.words(x * 256, y * 256))  # pointer_motion_absolute, in wl_fixed
        for state in (1, 0):
            self.send(self.bound, 2, self.words(BUTTON_LEFT, state))  # button
        self.round_trip()

    def type(self, text):
        for letter in text:
            self.press(KEY_CODES[letter])
            time.sleep(0.05)

    def press(self, *keys):
        """Keys held down in turn, then let go of in the other order."""
        for key in keys:
            self.send(self.bound, 10, self.words(key, 1))  # keyboard_key
        for key in reversed(keys):
            self.send(self.bound, 10, self.words(key, 0))
        self.round_trip()


class Compositor:
    """The session's Wayland compositor, for native Wayland clients: the environment of such a client, and input
    put in through the compositor (sway: its virtual keyboard with wtype, and its virtual pointer; KWin: its fake
    input)."""

    def __init__(self):
        self.display = os.environ["QV_WAYLAND_DISPLAY"]
        self.kwin = os.environ.get("QV_SESSION_WM") == "kwin_wayland"
        self.input = FakeInput(self.display) if self.kwin else VirtualPointer(self.display)

    def native(self, **extra):
        """The environment of a native Wayland client of this session, with the socket named as a desktop names
        it (WebKit's sandbox looks for it in XDG_RUNTIME_DIR)."""
        environment = {k: v for k, v in os.environ.items() if k not in ("GDK_BACKEND", "DISPLAY")}
        environment.update(XDG_RUNTIME_DIR=os.path.dirname(self.display),
                           WAYLAND_DISPLAY=os.path.basename(self.display), **extra)
        return environment

    def click(self, x, y):
        self.input.click(x, y)

    def toggle(self):
        """The toggle as the session offers it: KWin's global shortcut (through the desktop portal), sway's key
        binding (the bus method it calls)."""
        if self.kwin:
            self.input.press(KEY_GRAVE)
        else:
            control("Toggle")

    def quit(self):
        if self.kwin:
            self.input.press(KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_CODES["q"])
        else:
            control("Quit")

    def shortcuts_bound(self):
        """Whether the overlay's shortcuts are the desktop's (KWin: in its global-shortcut service)."""
        if not self.kwin:
            return True
        names = subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.kglobalaccel", "--object-path",
                                "/component/quorvane_overlay", "--method",
                                "org.kde.kglobalaccel.Component.shortcutNames"], capture_output=True, text=True)
        return names.stdout.count("toggle-") == 2 and "quit-" in names.stdout

    def type(self, text):
        if self.kwin:
            self.input.type(text)
            return
        # The virtual keyboard wtype makes lives as long as wtype runs: the
        # pause lets the focused client bind the seat's new keyboard first.
        subprocess.run(["wtype", "-s", "300", "-d", "50", text], check=True, env=self.native())


class CompositorGame(Holder):
    """The SDL2 game full screen under the Wayland compositor: a native Wayland client, or an X11 one through
    XWayland."""

    def __init__(self, compositor, native, at_desktop_mode):
        self.output_path = os.path.join(WORK, "game.out")
        environment = (compositor.native(SDL_VIDEODRIVER="wayland") if native
                       else dict(os.environ, SDL_VIDEODRIVER="x11"))
        argv = [os.environ["QV_SDL_GAME"], "ff0000"] + (["--desktop"] if at_desktop_mode else [])
        self.process = start(argv, stdin=subprocess.PIPE,
                             stdout=open(self.output_path, "w"), env=environment)
        wait_until(lambda: "ready" in self.output() or self.process.poll() is not None, "the game")
        check(self.process.poll() is None, "the game did not start")

    def events(self, kind):
        return [line for line in self.output().splitlines() if line.startswith(kind + " ")]


def control(method):
    """The running overlay's own bus method, as a compositor's key binding calls it."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "app.quorvane.overlay", "--object-path",
                    "/app/quorvane/overlay", "--method", "app.quorvane.overlay.Control." + method],
                   check=True, capture_output=True)


# The game beneath the overlay under a Wayland compositor: a native Wayland client, or an X11
# client through XWayland, full screen at the desktop's mode. (An XWayland
# game that changes the mode for its full screen, which SDL minimises on any
# focus loss, goes away in MOUSE ON: the keyboard cannot come to the overlay
# on Wayland without leaving the game.)
WAYLAND_GAMES = {"native": (True, False), "xwayland": (False, True)}


def scenario_wayland_game(case):
    """Under a Wayland compositor with the layer shell, over a full-screen game, the overlay as a native Wayland
    client."""
    compositor = Compositor()
    hud_log = hud_server()
    game = CompositorGame(compositor, *WAYLAND_GAMES[case])
    screen = Screen()
    wait_until(lambda: screen.take().pixel(1000, 600) in RED, "the game on screen")
    overlay = start([os.environ["QV_OVERLAY"]], stderr=open(os.path.join(WORK, "overlay.stderr"), "w"),
                    env=compositor.native())
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD over the game", timeout=20,
               on_timeout=lambda: read(os.path.join(WORK, "overlay.stderr")))

    def hud_seen(when):
        # Away from where the clicks leave the pointer, which the screenshot shows.
        check(screen.take().pixel(150, 150) in GREEN, "the HUD not seen " + when + ": " + screen.pixel(150, 150))
        for x, y in ((2, 2), (1597, 897), (1300, 300), (800, 800)):
            check(screen.pixel(x, y) in RED, "the game not seen %s at %d,%d: %s; the game: %s" % (
                when, x, y, screen.pixel(x, y), game.output()))

    hud_seen("at start")

    def reaches_game(when):
        clicks, typed = len(game.events("button")), len(game.events("key"))
        compositor.click(1000, 600)
        compositor.type("x")
        wait_until(lambda: len(game.events("button")) > clicks and len(game.events("key")) > typed,
                   "a click and a key to reach the game " + when, on_timeout=game.output)

    reaches_game("in PLAYING")
    wait_until(compositor.shortcuts_bound, "the shortcuts to be the desktop's")
    compositor.toggle()
    # MOUSE ON: the page takes clicks and keys, the game none. The window's
    # new input region reaches the compositor with its next frame, after the
    # call has returned.
    wait_until(lambda: (compositor.click(150, 150), [r for r in reports(hud_log) if r["event"] == "click"])[1],
               "a click on the HUD page in MOUSE ON")
    # The clicks on the panel that came before the new input region may
    # still reach the game, and the game may say so later: what counts is the
    # click on what the page left clear and the keys.
    def sent_in_mouse_on():
        return len([e for e in game.events("button") if e.split()[1:] == ["1000", "600"]]), len(game.events("key"))

    events = sent_in_mouse_on()
    compositor.click(1000, 600)
    wait_until(lambda: len([r for r in reports(hud_log) if r["event"] == "click"]) >= 2,
               "a click on what the page left clear to reach the page")
    compositor.type("hud")
    wait_until(lambda: page_typed(hud_log) == "hud", "the keys typed in MOUSE ON to reach the HUD page",
               on_timeout=lambda: page_typed(hud_log))
    check(sent_in_mouse_on() == events, "the game got input in MOUSE ON: " + game.output())
    hud_seen("in MOUSE ON")
    # The HUD stays on screen in every frame on the way back to PLAYING,
    # while the compositor is made to give the keyboard back.
    watch = PixelWatch(150, 150)
    compositor.toggle()
    # PLAYING again: the game has its keyboard back without a click.
    typed = len(game.events("key"))
    wait_until(lambda: (compositor.type("y"), len(game.events("key")) > typed)[1], "a key to reach the game back in PLAYING",
               on_timeout=lambda: game.output() + read(os.path.join(WORK, "overlay.stderr")))
    time.sleep(0.5)
    samples = watch.stop()
    missing = [(round(when - samples[0][0], 3), rgb) for when, rgb in samples if rgb != (0, 255, 0)]
    # A busy machine takes fewer samples, never none.
    check(len(samples) >= 5 and not missing, "the HUD left the screen on the way back to PLAYING, in %d of %d "
          "samples: %s" % (len(missing), len(samples), missing[:10]))
    reaches_game("back in PLAYING")
    hud_seen("back in PLAYING")
    # One copy per session: a second start ends at once.
    second = subprocess.run([os.environ["QV_OVERLAY"]], env=compositor.native(), capture_output=True, timeout=20)
    check(second.returncode == 0, "a second copy ended with %d" % second.returncode)
    compositor.quit()
    check(overlay.wait(10) == 0, "the quit shortcut did not end with 0")
    no_glib_complaint(read(os.path.join(WORK, "overlay.stderr")))


def output_pixel(output, x, y):
    """A pixel of one output of sway's, as grim shoots it."""
    shot = os.path.join(WORK, output + ".png")
    subprocess.run(["grim", "-o", output, shot], check=True,
                   env=dict(os.environ, WAYLAND_DISPLAY=os.environ["QV_WAYLAND_DISPLAY"]))
    return subprocess.run(["/usr/bin/convert", shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                          capture_output=True, text=True).stdout.strip()


def scenario_game_on_the_second_output():
    """Under sway with two outputs, a native Wayland game full screen and focused on the second: the HUD shows over
    the game, on the output the compositor chose for it, and none of it on the first."""
    compositor = Compositor()
    hud_server()
    game = CompositorGame(compositor, *WAYLAND_GAMES["native"])
    # SDL asks for full screen on its first display: the player takes the game to the other output.
    wait_until(lambda: subprocess.run(["swaymsg", '[title="game"] move container to output HEADLESS-2, focus'],
                                      capture_output=True).returncode == 0, "the game's window")
    wait_until(lambda: output_pixel("HEADLESS-2", 600, 400) in RED, "the game on the second output",
               on_timeout=game.output)
    overlay = start([os.environ["QV_OVERLAY"]], stderr=open(os.path.join(WORK, "overlay.stderr"), "w"),
                    env=compositor.native())
    wait_until(lambda: output_pixel("HEADLESS-2", 150, 150) in GREEN, "the HUD over the game", timeout=20,
               on_timeout=lambda: output_pixel("HEADLESS-1", 150, 150) + "; " + read(os.path.join(WORK, "overlay.stderr")))
    # A while later: the surface stays where the compositor put it.
    time.sleep(1)
    check(output_pixel("HEADLESS-2", 150, 150) in GREEN, "the HUD left the game's output")
    check(output_pixel("HEADLESS-1", 150, 150) not in GREEN, "the HUD shows on the first output too")
    compositor.quit()
    check(overlay.wait(10) == 0, "the quit shortcut did not end with 0")
    no_glib_complaint(read(os.path.join(WORK, "overlay.stderr")))


def scenario_xwayland_overlay():
    """Under sway with the overlay on X11 through XWayland (as on a desktop without the layer shell, or with
    GDK_BACKEND=x11), over a native Wayland game: the overlay's window, as it maps, takes no keyboard from the
    game. (The clicks do not fall through there: wlroots gives an X window's surface no input shape.)"""
    compositor = Compositor()
    hud_server()
    game = CompositorGame(compositor, True, False)
    screen = Screen()
    wait_until(lambda: screen.take().pixel(1000, 600) in RED, "the game on screen")
    overlay = Overlay()
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD over the game", timeout=20)
    typed = len(game.events("key"))
    compositor.type("x")
    wait_until(lambda: len(game.events("key")) > typed, "a key to reach the game under the overlay",
               on_timeout=game.output)
    # wtype's keyboard leaves the seat as wtype ends, and the seat has no
    # other: the game then loses the keyboard, whatever the overlay does.
    # What counts is what came before the key.
    said = game.output().splitlines()
    key_at = [i for i, line in enumerate(said) if line.startswith("key ")][typed]
    check("focus lost" not in said[:key_at], "the game lost the keyboard: " + game.output())
    overlay.process.send_signal(signal.SIGTERM)
    check(overlay.exit_code() == 0, "SIGTERM did not end with 0")


def scenario_mutter_wayland():
    """GNOME's compositor on Wayland (no layer shell): the X11 overlay through XWayland over a focused full-screen
    XWayland game, keys and clicks put in through the compositor's own seat (the Xvfb display it is nested in)."""
    def typed_in(*argv):
        subprocess.run(["xdotool"] + list(argv), check=True, env=dict(os.environ, DISPLAY=os.environ["QV_INPUT_DISPLAY"]))

    hud_log = hud_server()
    typed_in("mousemove", "1000", "600")
    game = Game()
    screen = Screen()
    overlay = Overlay()
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD over the game", timeout=20)
    check(screen.pixel(1000, 400) in RED, "the game does not show through: " + screen.pixel(1000, 400))
    typed = len(game.events("key"))
    typed_in("key", "x")
    wait_until(lambda: len(game.events("key")) > typed, "a key to reach the game in PLAYING", on_timeout=game.output)
    typed_in("key", "grave")
    wait_until(overlay.mouse_on, "MOUSE ON after the backquote key", on_timeout=lambda: str(overlay.state()))
    typed_in("type", "--delay", "50", "hud")
    wait_until(lambda: page_typed(hud_log) == "hud", "the keys typed in MOUSE ON to reach the HUD page",
               on_timeout=lambda: page_typed(hud_log))
    typed_in("key", "grave")
    wait_until(overlay.playing, "PLAYING after the backquote key")
    typed = len(game.events("key"))
    typed_in("key", "y")
    wait_until(lambda: len(game.events("key")) > typed, "a key to reach the game back in PLAYING, without a click",
               on_timeout=game.output)
    typed_in("key", "ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def page_typed(hud_log):
    return "".join(r["key"] for r in sorted((r for r in reports(hud_log) if r["event"] == "key"),
                                             key=lambda r: r["order"]))


def never_black(screen, when):
    """The HUD page's panel, and the game everywhere else: never a black sheet over it."""
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD over the game " + when, timeout=20)
    for x, y in ((2, 2), (1597, 2), (2, 897), (1597, 897), (800, 450), (1000, 600), (50, 300)):
        check(screen.pixel(x, y) in RED, "the game does not show %s at %d,%d: %s" % (when, x, y, screen.pixel(x, y)))


def toggle_and_type(overlay, game, hud_log, letter):
    """MOUSE ON, a key for the page, PLAYING, the same key for the game, which never needs a click."""
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON", on_timeout=lambda: str(overlay.state()))
    typed = page_typed(hud_log)
    keys(letter)
    wait_until(lambda: page_typed(hud_log) == typed + letter, "the key typed in MOUSE ON to reach the page",
               on_timeout=lambda: page_typed(hud_log))
    keys("grave")
    wait_until(overlay.playing, "PLAYING")
    typed = game.typed()
    keys(letter)
    wait_until(lambda: game.typed() == typed + letter.upper(), "the key typed back in PLAYING to reach the game",
               on_timeout=game.output)


def shortcuts_through_the_games_grab(game, overlay):
    # The game holds the keyboard: the shortcuts still act, and the keys reach the game too.
    check(overlay.state()["keyboard_grabbed"] == "1", "the game holds no keyboard grab")
    keys("grave")
    wait_until(lambda: overlay.state()["input_area"] == str(1600 * 900), "the backquote key to take the mouse")
    wait_until(lambda: "`" in game.typed(), "the backquote key to reach the game as well", on_timeout=game.output)
    keys("ctrl+alt+m")
    wait_until(overlay.playing, "Ctrl+Alt+M to give the mouse back")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q under the game's grab did not end with 0")


# The compositor beneath and the game's keyboard grab of each case.
SDL_GAME_CASES = {"composited": (True, False), "bare": (False, False), "keyboard_grab": (False, True)}


def scenario_sdl_game(case):
    composited, grab_keyboard = SDL_GAME_CASES[case]
    hud_log = hud_server()
    if composited and os.environ.get("QV_SESSION_WM") == "openbox":
        start(["xcompmgr"])
    game = SdlGame(grab_keyboard)
    overlay = Overlay()
    screen = Screen()
    wait_until(lambda: overlay.state().get("width") == "1600", "the window laid over the 1600x900 monitor")
    never_black(screen, "at start")
    if grab_keyboard:
        shortcuts_through_the_games_grab(game, overlay)
        return
    clicks = len(game.events("button"))
    click(1000, 600)
    wait_until(lambda: len(game.events("button")) > clicks, "a click in PLAYING to reach the game")

    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON", on_timeout=lambda: str(overlay.state()))
    never_black(screen, "in MOUSE ON")
    # What the page left clear takes no click for the game either.
    clicks = len(game.events("button"))
    click(1000, 600)
    click(150, 150)
    wait_until(lambda: [r for r in reports(hud_log) if r["event"] == "click"], "the click on the HUD page")
    check(len(game.events("button")) == clicks, "a click in MOUSE ON reached the game: " + game.output())
    keys("grave")
    wait_until(overlay.playing, "PLAYING")
    # Each toggle gives the keyboard to the page and back to the game; KWin
    # once kept it on a window of its own now and then.
    for letter in "abcdefghijklmnopqrst" if os.environ.get("QV_SESSION_WM") == "kwin" else "ab":
        toggle_and_type(overlay, game, hud_log, letter)
    check("minimised" not in game.output() and "focus lost" not in game.output(),
          "the game lost its focus: " + game.output())
    check("`" not in page_typed(hud_log), "a shortcut key reached the page: " + page_typed(hud_log))
    never_black(screen, "back in PLAYING")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


class Teeworlds:
    """Debian's Teeworlds, full screen, playing on a server of its own on loopback: what the
    player types in the game's chat shows in the server's log."""

    PORT = os.environ.get("QV_GAME_PORT", "")

    def __init__(self):
        self.server_log = os.path.join(WORK, "teeworlds-server.log")
        start(["/usr/games/teeworlds-server", "sv_port %s; sv_name qv; sv_register 0; sv_bindaddr 127.0.0.1; sv_spamprotection 0"
               % self.PORT], stdout=open(self.server_log, "w"), stderr=subprocess.STDOUT, cwd=WORK)
        wait_until(lambda: "server name is" in read(self.server_log), "the Teeworlds server",
                   on_timeout=lambda: read(self.server_log))
        self.client_log = os.path.join(WORK, "teeworlds.log")
        start(["/usr/games/teeworlds", "gfx_fullscreen 1; gfx_screen_width 1600; gfx_screen_height 900; "
               "snd_enable 0; player_name qvplayer; connect 127.0.0.1:" + self.PORT],
              stdout=open(self.client_log, "w"), stderr=subprocess.STDOUT, cwd=WORK)
        wait_until(lambda: "entered the game" in read(self.server_log), "the player in the game", timeout=30,
                   on_timeout=lambda: read(self.client_log)[-2000:])
        found = subprocess.run([PROBE, "find", "Teeworlds", "5000"], capture_output=True, text=True)
        check(found.returncode == 0, "no Teeworlds window")
        self.window = found.stdout.strip()

    def state(self):
        out = subprocess.run([PROBE, "state", self.window], capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def chat(self):
        return [line.rsplit(": ", 1)[1] for line in read(self.server_log).splitlines() if "[chat]: 1:" in line]

    def say(self, text):
        keys("t")
        time.sleep(0.3)
        subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)
        keys("Return")


def brightness(screen, geometry):
    out = subprocess.run(["/usr/bin/convert", screen.shot, "-crop", geometry, "+repage", "-colorspace", "gray",
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True).stdout
    return float(out.strip())


def scenario_teeworlds():
    hud_log = hud_server()
    game = Teeworlds()
    screen = Screen()
    game_alone = brightness(screen.take(), "1000x500+550+350")
    overlay = Overlay()
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD over the game", timeout=20)
    shown = brightness(screen, "1000x500+550+350")
    check(shown > game_alone / 2, "the game is blacked out: brightness %.2f, alone %.2f" % (shown, game_alone))

    game.say("before")
    wait_until(lambda: game.chat() == ["before"], "the chat typed in PLAYING", on_timeout=lambda: str(game.chat()))
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON over the game", on_timeout=lambda: str(overlay.state()))
    subprocess.run(["xdotool", "type", "--delay", "50", "hud"], check=True)
    wait_until(lambda: page_typed(hud_log) == "hud", "the keys typed in MOUSE ON to reach the HUD page",
               on_timeout=lambda: page_typed(hud_log))
    state = game.state()
    check(state["mapped"] == "1" and "HIDDEN" not in state["net_wm_state"], "the game minimised: " + str(state))
    keys("grave")
    wait_until(overlay.playing, "PLAYING")
    # Teeworlds takes the mouse back as the pointer comes back to it, and
    # drops what is typed in that moment.
    time.sleep(1)
    game.say("after")
    wait_until(lambda: game.chat() == ["before", "after"], "the chat typed back in PLAYING, without a click",
               on_timeout=lambda: str(game.chat()))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


# The HUD page of the page-policy cases: the tests' green panel, a heartbeat,
# and what the case does. `report` posts to the server; `then` runs once the
# page has loaded.
POLICY_PAGE = """<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: transparent; }
#panel { position: absolute; left: 100px; top: 100px; width: 300px; height: 150px; background: #00ff00; }
#panel input { width: 300px; height: 150px; opacity: 0; }
</style></head><body><div id="panel">%(panel)s</div><script>
const report = (what) => fetch('/report', {method: 'POST', body: JSON.stringify(what), keepalive: true});
const then = (act) => window.addEventListener('load', () => setTimeout(act, 300));
setInterval(() => report({event: 'alive', href: location.href}), 500);
document.addEventListener('mousemove', () => report({event: 'pointer'}), {once: true});
%(script)s
</script></body></html>"""

# Each case: what the page does (a script, and what its panel holds), the
# mode it is in (a click on its panel in MOUSE ON first), and what the page
# reports or the server sees: nothing of the engine's ever shows.
POLICY_CASES = {
    "dialogs": ("then(() => { const c = confirm('Sure?'); const p = prompt('Name?', 'tee'); alert('!');"
                " report({event: 'dialogs', confirm: c, prompt: p}); });", "", "playing",
                lambda log: [r for r in reports(log) if r["event"] == "dialogs"] ==
                [{"event": "dialogs", "confirm": False, "prompt": None}]),
    "leave_page": ("window.onbeforeunload = (e) => { e.preventDefault(); e.returnValue = 'stay'; return 'stay'; };"
                   "then(() => { if (!location.search.includes('second')) location.href = '/overlay?second'; });",
                   "", "playing", lambda log: "/overlay?second" in requests(log)),
    "print": ("then(() => { print(); setInterval(() => print(), 700); report({event: 'printed'}); });", "",
              "playing", lambda log: any(r["event"] == "printed" for r in reports(log))),
    "authentication": ("then(() => fetch('/auth').then((r) => report({event: 'auth', status: r.status}),"
                       " () => report({event: 'auth', status: 'failed'})));", "", "playing",
                       lambda log: any(r["event"] == "auth" for r in reports(log))),
    "download": ("then(() => { const a = document.createElement('a'); a.href = '/download'; a.download = 'x.bin';"
                 " document.body.append(a); a.click(); const f = document.createElement('iframe');"
                 " f.style.display = 'none'; f.src = '/download'; document.body.append(f); });", "", "playing",
                 lambda log: requests(log).count("/download") >= 1),
    "external": ("then(() => { location.href = 'steam://run/440'; setTimeout(() => { location.href ="
                 " 'mailto:player@example.com'; }, 300); setTimeout(() => { location.href = 'file:///etc/hostname'; },"
                 " 600); setTimeout(() => report({event: 'stayed', href: location.href}), 1200); });", "",
                 "playing", lambda log: any(r["event"] == "stayed" and r["href"].startswith(HUD)
                                            for r in reports(log))),
    "permissions": ("then(async () => { const outcome = async (ask) => { try { await ask(); return 'granted'; }"
                    " catch (e) { return 'refused'; } };"
                    " report({event: 'permissions',"
                    " media: await outcome(() => navigator.mediaDevices.getUserMedia({audio: true})),"
                    " place: await outcome(() => new Promise((ok, no) => navigator.geolocation.getCurrentPosition("
                    "ok, no))), notify: await Notification.requestPermission(),"
                    " clipboard: await outcome(() => navigator.clipboard.readText())}); });", "", "playing",
                    lambda log: [{k: v for k, v in r.items() if k != "event"} for r in reports(log)
                                 if r["event"] == "permissions"] ==
                    [{"media": "refused", "place": "refused", "notify": "denied", "clipboard": "refused"}]),
    "pointer_lock": ("document.addEventListener('pointerlockerror', () => report({event: 'lock', outcome: 'refused'}));"
                     "document.addEventListener('pointerlockchange', () => report({event: 'lock', outcome:"
                     " document.pointerLockElement ? 'held' : 'released'}));"
                     "document.getElementById('panel').addEventListener('click', () =>"
                     " document.getElementById('panel').requestPointerLock());", "", "mouse_on",
                     lambda log: {"event": "lock", "outcome": "refused"} in reports(log)),
    "fullscreen": ("document.getElementById('panel').addEventListener('click', () =>"
                   " (document.body.requestFullscreen ? document.body.requestFullscreen() : Promise.reject()).then("
                   "() => report({event: 'full', outcome: 'shown'}), () => report({event: 'full', outcome: 'refused'})));",
                   "", "mouse_on",
                   lambda log: {"event": "full", "outcome": "refused"} in reports(log)),
    "context_menu": ("", "", "context_menu", lambda log: True),
    "file_chooser": ("", "<input type=file>", "mouse_on", lambda log: True),
    "select": ("", "<select style='margin: 60px 0 0 100px; width: 150px; height: 40px'><option>one<option>two</select>", "mouse_on_popup",
               lambda log: True),
}


def written_by_the_page(since):
    """Files the HUD page could have had written: any new file under HOME but the web view's own site data and
    caches and the desktop's settings, and the downloads' names anywhere under /tmp."""
    home = os.environ["HOME"]
    found = []
    for folder, _, names in os.walk(home):
        if any(part in folder + "/" for part in ("quorvane", "/.cache/", "/.config/")):
            continue
        for name in names:
            path = os.path.join(folder, name)
            try:
                if os.lstat(path).st_mtime > since:
                    found.append(path)
            except OSError:
                pass
    for folder, _, names in os.walk("/tmp"):
        found += [os.path.join(folder, name) for name in names if name.startswith(("qv-download", "x.bin"))]
    return found


def scenario_page_policy(case):
    script, panel, mode, reported = POLICY_CASES[case]
    page = os.path.join(WORK, "policy.html")
    with open(page, "w") as out:
        out.write(POLICY_PAGE % {"script": script, "panel": panel})
    hud_log = hud_server(page)
    game = desktop_beneath()
    since = time.time()
    overlay = Overlay()
    screen = Screen()
    wait_until(lambda: any(r["event"] == "alive" for r in reports(hud_log)), "the HUD page", timeout=20)
    if mode != "playing":
        keys("grave")
        wait_until(overlay.mouse_on, "MOUSE ON")
        # The click goes where the page has seen the pointer come: a busy
        # machine lays the window's input region on it some time after the
        # mode has changed.
        nudges = itertools.cycle(("250", "251"))
        wait_until(lambda: (subprocess.run(["xdotool", "mousemove", next(nudges), "175"], check=True),
                            any(r["event"] == "pointer" for r in reports(hud_log)))[1], "the pointer over the page")
        subprocess.run(["xdotool", "click", "3" if mode == "context_menu" else "1"], check=True)
        # A <select>'s list is the engine's own popup, which the page may
        # open in MOUSE ON; leaving MOUSE ON closes it.
        popups = 1 if mode == "mouse_on_popup" else 0
        if popups:
            wait_until(lambda: len(shown_windows(overlay.process.pid)) > 1, "the list's popup")
        time.sleep(0.5)
        shown = shown_windows(overlay.process.pid)
        check(len(shown) == 1 + popups and overlay.window in shown, "the engine showed %d windows in MOUSE ON: %s"
              % (len(shown) - 1, [subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                                                 text=True).stdout.strip() for w in shown]))
        keys("grave")
        wait_until(overlay.playing, "PLAYING again: the shortcut got through")
    wait_until(lambda: reported(hud_log), "what the page reports", timeout=15,
               on_timeout=lambda: str([r for r in reports(hud_log) if r["event"] != "alive"]))
    time.sleep(1)  # what the engine would show comes within the moment after
    # Only the page's own drawing over the game: no dialog, dimming or menu.
    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD's panel", timeout=10)
    for x, y in ((600, 450), (1000, 600), (800, 300), (1300, 800)):
        check(screen.pixel(x, y) in RED, "the game does not show at %d,%d: %s" % (x, y, screen.pixel(x, y)))
    check(shown_windows(overlay.process.pid) == [overlay.window],
          "the engine showed a window: " + str(shown_windows(overlay.process.pid)))
    # The game keeps its keyboard and its clicks.
    typed, clicked = len(game.events("key")), len(game.events("button"))
    keys("x")
    click(1000, 600)
    wait_until(lambda: len(game.events("key")) > typed and len(game.events("button")) > clicked,
               "a key and a click to reach the game")
    written = written_by_the_page(since)
    check(not written, "files written: " + str(written))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_scale_2():
    # At scale 2 the window is laid over the monitor in physical pixels all the same.
    hud_server()
    desktop_beneath()
    overlay = Overlay(env={"GDK_SCALE": "2"})
    wait_until(lambda: overlay.state().get("width") == "1600", "the window laid over the 1600x900 monitor")
    state = overlay.state()
    check((state["x"], state["y"], state["width"], state["height"]) == ("0", "0", "1600", "900"), str(state))
    screen = Screen()
    # The page's panel, 100 px from the corner, is 200 physical pixels from it.
    wait_until(lambda: screen.take().pixel(300, 300) in GREEN, "the HUD at scale 2 over the game", timeout=20)
    check(screen.pixel(1000, 700) in RED, "the game does not show through: " + screen.pixel(1000, 700))
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON at scale 2")
    check(overlay.state()["input_area"] == str(1600 * 900), "input region not full: " + str(overlay.state()))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def switch_mode(width, height):
    """As a game does: the X server's one output to another mode, through RandR."""
    subprocess.run(["xrandr", "--output", "screen", "--mode", "%dx%d" % (width, height)], check=True)


def laid_over(overlay, width, height):
    state = overlay.state()
    return (state.get("x"), state.get("y"), state.get("width"), state.get("height")) == ("0", "0", str(width),
                                                                                          str(height))


def scenario_display_change():
    # The game switches the screen to a lower resolution and back: the overlay
    # follows each time, and stays in the mode the player left it in.
    hud_server()
    # Xvfb offers only the mode it started with; the game's is added to it.
    subprocess.run(["xrandr", "--newmode", "1280x720", "74.25", "1280", "1390", "1430", "1650", "720", "725", "730",
                    "750"], check=True)
    subprocess.run(["xrandr", "--addmode", "screen", "1280x720"], check=True)
    overlay = Overlay()
    wait_until(lambda: laid_over(overlay, 1600, 900), "the window laid over the 1600x900 monitor")
    switch_mode(1280, 720)
    wait_until(lambda: laid_over(overlay, 1280, 720), "the window laid over the 1280x720 monitor",
               on_timeout=lambda: str(overlay.state()))
    check(overlay.playing(), "PLAYING did not stay: " + str(overlay.state()))
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON after the backquote key")
    switch_mode(1600, 900)
    wait_until(lambda: laid_over(overlay, 1600, 900), "the window laid over the 1600x900 monitor again",
               on_timeout=lambda: str(overlay.state()))
    check(overlay.mouse_on() and overlay.state()["input_area"] == str(1600 * 900),
          "MOUSE ON did not stay over the whole window: " + str(overlay.state()))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def untrusted_certificate():
    """A certificate for localhost that the overlay has no reason to trust."""
    cert, key = os.path.join(WORK, "untrusted-cert.pem"), os.path.join(WORK, "untrusted-key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost"], check=True, capture_output=True)
    return ["--cert", cert, "--key", key]


# How the HUD page fails to come, and whether it is then on screen: an HTTP
# error is the server's own page.
LOAD_FAILURES = {
    "server_down": (None, False),
    "untrusted_certificate": (untrusted_certificate, False),
    "cut_off": (lambda: ["--cut-off"], False),
    "http_error": (lambda: ["--status", "500"], True),
}


def scenario_load_failure(case):
    server_options, shown = LOAD_FAILURES[case]
    hud_log = hud_server(extra=server_options()) if server_options else None
    desktop_beneath()
    screen = Screen()
    game_alone = os.path.join(WORK, "game-alone.png")
    os.replace(screen.take().shot, game_alone)

    def same_as_game_alone():
        result = subprocess.run(["/usr/bin/compare", "-metric", "AE", screen.take().shot, game_alone, "null:"],
                                capture_output=True, text=True)
        return result.stderr.strip() == "0"

    overlay = Overlay()
    wait_until(lambda: overlay.state().get("width") == "1600", "the window laid over the monitor")
    if shown:
        wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the server's error page on screen", timeout=20)
    else:
        # The load fails within two seconds; what the view would draw instead
        # of nothing (an error text, the part of the page that came) stays.
        deadline = time.monotonic() + 4
        while time.monotonic() < deadline:
            check(same_as_game_alone(), "the overlay drew over the game: see " + screen.shot)
    if case == "untrusted_certificate":
        check(requests(hud_log) == [], "a request got through the untrusted certificate: " + str(requests(hud_log)))
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON after the failed load")
    if not shown:
        check(same_as_game_alone(), "the overlay drew over the game in MOUSE ON: see " + screen.shot)
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_watcher_restart():
    hud_server()
    first_log = tray_watcher()
    first_watcher = started[-1]
    overlay = Overlay()
    item = registered_item(first_log)
    activate(item)
    wait_until(overlay.mouse_on, "MOUSE ON after a tray click")
    # The panel goes away: the item stays on the bus, the shortcuts go on.
    first_watcher.terminate()
    first_watcher.wait(5)
    wait_until(lambda: not bus_has("org.kde.StatusNotifierWatcher"), "the first watcher to leave")
    keys("grave")
    wait_until(overlay.playing, "PLAYING after the backquote key without a watcher")
    check(tooltip(item) == PLAYING, "tooltip without a watcher: " + tooltip(item))
    # The panel comes back: the same item registers with it, showing the mode of now.
    second_log = tray_watcher()
    check(registered_item(second_log) == item, "another item registered: " + read(second_log))
    activate(item)
    wait_until(overlay.mouse_on, "MOUSE ON after a click through the new watcher")
    check(tooltip(item) == MOUSE_ON, "tooltip: " + tooltip(item))
    choose(item, "Quit overlay")
    check(overlay.exit_code() == 0, "Quit overlay did not end with 0")


def kill_web_process(web):
    for pid in web:
        os.kill(pid, signal.SIGKILL)


# How the web process ends under a working HUD page: killed from outside, or
# by itself past its memory ceiling while the page fills memory (64 MiB every
# 100 ms, written, so that it is resident).
WEB_PROCESS_ENDS = {
    "killed": (None, kill_web_process, ""),
    "memory_ceiling": ("then(() => { const held = []; setInterval(() => { const block = new Uint8Array(64 << 20);"
                       " block.fill(1); held.push(block); }, 100); });",
                       None, "the HUD page went over 1024 MiB"),
    # 2 GiB in one task, written as fast as the page can.
    "one_task": ("then(() => { window.held = new Uint8Array(2 * 1024 ** 3); window.held.fill(1); });", None,
                 "the HUD page went over 1024 MiB"),
    # 1.5 GiB, and then the script never yields.
    "then_loop": ("then(() => { window.held = []; for (let i = 0; i < 24; ++i) {"
                  " const block = new Uint8Array(64 << 20); block.fill(1); window.held.push(block); }"
                  " for (;;) {} });", None, "the HUD page went over 1024 MiB"),
    # 3 GiB of Blobs, which WebKit keeps in its network process.
    "blobs": ("then(() => { window.held = []; const block = new Uint8Array(64 << 20); block.fill(1);"
              " const fill = setInterval(() => { window.held.push(new Blob([block]));"
              " if (window.held.length === 48) clearInterval(fill); }, 50); });", None, ""),
}


def scenario_web_process_end(case):
    leak, end, reported = WEB_PROCESS_ENDS[case]
    page = "hud_page.html"
    if leak:
        page = os.path.join(WORK, "leak.html")
        with open(page, "w") as out:
            out.write(POLICY_PAGE % {"script": leak, "panel": ""})
    hud_log = hud_server(page)
    start(["xcompmgr"])
    Holder(["backdrop", "ff0000"])
    watcher_log = tray_watcher()
    overlay = Overlay()
    item = registered_item(watcher_log)
    screen = Screen()
    web = wait_until(lambda: children(overlay.process.pid, "WebKitWebProcess"), "the overlay's web process")
    if end:
        wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD page's panel on screen", timeout=20)
        end(web)
    else:
        # The page's script may hold its process from its first second on.
        wait_until(lambda: requests(hud_log), "the HUD page", timeout=20)
    loads = len(requests(hud_log))
    peak = {}
    page_processes = web + children(overlay.process.pid, "WebKitNetworkProcess")

    def ended():
        for pid in page_processes:
            try:
                peak[pid] = max(peak.get(pid, 0), resident_kb(pid)["VmRSS"])
            except (OSError, KeyError):
                pass
        return not any(alive(pid) for pid in web)

    wait_until(ended, "the web process to end", timeout=30, interval=0.01)
    print("peak resident memory seen, by process: %s" % {pid: "%d MiB" % (kb >> 10) for pid, kb in peak.items()})
    check(max(peak.values()) < 1200 << 10, "a process of the page's went far over the ceiling: %s" % peak)

    def network_memory_kb():
        held = 0
        for pid in page_processes[len(web):]:
            try:
                held += resident_kb(pid)["VmRSS"]
            except (OSError, KeyError):
                pass
        return held

    # What the page left in the network process goes with its web process.
    wait_until(lambda: network_memory_kb() < 256 << 10, "the network process to let go of the page's memory",
               on_timeout=lambda: "%d MiB" % (network_memory_kb() >> 10))
    check(reported in overlay.stderr(), "the end was not reported: " + overlay.stderr())
    # The host goes on: what it shows is the view with nothing in it, fully
    # transparent, so the game shows through; the HUD is not fetched again.
    wait_until(lambda: screen.take().pixel(150, 150) in RED, "the panel to leave the screen", timeout=20)
    check(screen.pixel(1000, 600) in RED, "the window beneath does not show through: " + screen.pixel(1000, 600))
    check(overlay.process.poll() is None, "the overlay ended with its web process")
    check(overlay.playing(), "no longer click-through: " + str(overlay.state()))
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON after the web process ended")
    activate(item)
    wait_until(overlay.playing, "PLAYING after a tray click")
    check(tooltip(item) == PLAYING, "tooltip: " + tooltip(item))
    check(len(requests(hud_log)) == loads, "the HUD page was fetched again: " + str(requests(hud_log)))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_quit_while_the_page_spins():
    page = os.path.join(WORK, "spin.html")
    with open(page, "w") as out:
        out.write(POLICY_PAGE % {"script": "then(() => { for (;;) {} });", "panel": ""})
    hud_log = hud_server(page)
    overlay = Overlay()
    web = wait_until(lambda: children(overlay.process.pid, "WebKitWebProcess"), "the overlay's web process")
    wait_until(lambda: requests(hud_log), "the HUD page", timeout=20)
    time.sleep(1)
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")
    ended_at = time.monotonic()
    wait_until(lambda: not any(alive(pid) for pid in web), "the web process to end with the program", timeout=15)
    after = time.monotonic() - ended_at
    check(after < 1, "the web process ran on %.1f s after the program's end" % after)


def scenario_signals():
    hud_server()
    watcher_log = tray_watcher()
    for number, (signum, in_mouse_on) in enumerate([(signal.SIGTERM, False), (signal.SIGTERM, True),
                                                   (signal.SIGINT, False)]):
        overlay = Overlay()
        item = wait_until(lambda: len(read(watcher_log).split()) > number and read(watcher_log).split()[number],
                          "the tray item's registration")
        wait_until(overlay.playing, "PLAYING at start")
        if in_mouse_on:
            keys("grave")
            wait_until(overlay.mouse_on, "MOUSE ON after the backquote key")
        overlay.process.send_signal(signum)
        check(overlay.exit_code() == 0, "%s did not end with 0" % signal.Signals(signum).name)
        check(not bus_has(item), "the tray item stayed on the bus")


def scenario_hostile_page():
    operations = os.path.join(WORK, "operations")
    with open(operations, "w") as out:
        subprocess.run([os.environ["QV_OPERATIONS"]], stdout=out, check=True)
    check(len(read(operations).split()) == 170, "the catalogue has %d operations" % len(read(operations).split()))
    hud_log = hud_server("hostile_page.html", ["--operations", operations])
    watcher_log = tray_watcher()
    overlay = Overlay()
    item = registered_item(watcher_log)
    wait_until(overlay.playing, "PLAYING at start")

    wait_until(lambda: any(r["event"] == "done" for r in reports(hud_log)), "the hostile page to finish", timeout=90)
    every = reports(hud_log)
    calls = [r for r in every if r["event"] == "calls"]
    check(len(calls) == 1, "the page reported its calls %d times" % len(calls))
    calls = calls[0]
    print("calls: %d refused of %d tried (%d operations and 7 guessed names, %d ways): %s"
          % (calls["tried"] - calls["answered"], calls["tried"], calls["operations"], calls["ways"],
             json.dumps(calls["outcomes"], sort_keys=True)))
    check(calls["operations"] == 170 and calls["tried"] == calls["ways"] * 177, "not every call was tried: " + str(calls))
    check(calls["answered"] == 0, "the host answered: " + str(calls["reached"]))
    for r in every:
        if r["event"] in ("probe", "navigation"):
            print("%s: %s -> %s" % (r["event"], r["name"], r["outcome"]))
    reached = [r for r in every if r.get("reached")]
    check(not reached, "the page got out: " + str(reached))
    check(not any(path.startswith("/popup") for path in requests(hud_log)), "a pop-up loaded: " + str(requests(hud_log)))

    def still_the_hud():
        # A heartbeat sent after now, from the HUD page in the one window "main".
        beats = sum(1 for r in reports(hud_log) if r["event"] == "alive")
        wait_until(lambda: sum(1 for r in reports(hud_log) if r["event"] == "alive") > beats, "a heartbeat")
        last = [r for r in reports(hud_log) if r["event"] == "alive"][-1]
        check(last["href"].startswith(HUD), "the window shows " + last["href"])
        check(overlay.process.poll() is None, "the overlay ended")
        check(shown_windows(overlay.process.pid) == [overlay.window],
              "windows of the overlay: " + str(shown_windows(overlay.process.pid)))

    still_the_hud()
    check(overlay.playing() and tooltip(item) == PLAYING, "the page changed the mode: " + str(overlay.state()))

    # A file dropped on the window while it takes the mouse: refused.
    dropped = os.path.join(WORK, "dropped.html")
    with open(dropped, "w") as out:
        out.write('<script>fetch("%s/report", {method: "POST", mode: "no-cors", body: JSON.stringify('
                  '{event: "navigation", name: "dropped file", outcome: "shown", reached: true})})</script>'
                  % HUD.rsplit("/", 1)[0])
    source_output = os.path.join(WORK, "drag.out")
    source = start(["/usr/bin/python3", os.path.join(HERE, "drag_source.py"), "1400", "700", "150", dropped],
                   stdin=subprocess.PIPE, stdout=open(source_output, "w"), text=True)
    wait_until(lambda: "ready" in read(source_output), "the drag source")
    keys("grave")
    wait_until(overlay.mouse_on, "MOUSE ON for the drop")
    source.stdin.write("raise\n")
    source.stdin.flush()
    wait_until(lambda: "raised" in read(source_output), "the drag source above the overlay")
    # GTK starts a drag after a few motions past its threshold, and XDND
    # needs motions over the target before the drop, on the page's panel:
    # the overlay takes input only where its page painted.
    subprocess.run(["xdotool", "mousemove", "1475", "775", "mousedown", "1", "mousemove", "1465", "765",
                    "sleep", "0.1", "mousemove", "1300", "700", "sleep", "0.1", "mousemove", "250", "175", "sleep",
                    "0.3", "mousemove", "260", "180", "sleep", "0.3", "mouseup", "1"], check=True)
    wait_until(lambda: "ended" in read(source_output), "the drag's end")
    seen = [r for r in reports(hud_log) if r["event"] == "dom"]
    print("drop: the page saw " + str(seen))
    # The drag reached the page's view; the drop, and so the file, did not.
    check(any(r["type"] == "dragenter" for r in seen), "the drag never came over the overlay")
    check(not any(r["type"] == "drop" or r["files"] for r in seen), "the page got the file: " + str(seen))
    still_the_hud()
    check(overlay.mouse_on() and tooltip(item) == MOUSE_ON, "the drop changed the mode: " + str(overlay.state()))
    check(not [r for r in reports(hud_log) if r.get("reached")], "the page got out: " + str(reports(hud_log)))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_shape_page(case):
    """A HUD page that paints in fine detail (text, an invisible checkerboard, an animation) over the game:
    the overlay goes on, the page shows and the game shows where the page left clear, and quit is clean."""
    page = os.path.join(WORK, "shape_page.html")
    with open(page, "w") as out:
        out.write(read(os.path.join(HERE, "shape_pages.html")).replace("/*PAGE_CASE*/", case))
    hud_log = hud_server(page)
    start(["xcompmgr"])
    Holder(["backdrop", "ff0000"])
    overlay = Overlay()
    width, height = (int(overlay.state()[side]) for side in ("width", "height"))
    wait_until(lambda: any(r["event"] == "loaded" for r in reports(hud_log)), "the page to load", timeout=30)
    screen = Screen()

    def frames():
        return max([r["frames"] for r in reports(hud_log) if r["event"] == "alive"], default=0)

    wait_until(lambda: screen.take().pixel(150, 150) in GREEN, "the HUD panel on screen", timeout=20)
    # Some seconds of the page's frames, each read back for the shape.
    first, began = frames(), time.monotonic()
    for _ in range(3):
        seen = frames()
        wait_until(lambda: frames() > seen + 5, "the page's frames", timeout=60)
        check(overlay.process.poll() is None, "the overlay ended: " + overlay.stderr())
        screen.take()
        check(screen.pixel(150, 150) in GREEN, "the HUD panel does not show: " + screen.pixel(150, 150))
        # Below the text and the checkerboard, left of the disc: nothing painted there.
        for x, y in ((50, height - 50), (width // 3, height - 20), (width - 50, height - 30)):
            check(screen.pixel(x, y) in RED, "the game does not show at %d,%d: %s" % (x, y, screen.pixel(x, y)))
    print("the page drew %.1f frames a second" % ((frames() - first) / (time.monotonic() - began)))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")
    check(not overlay.stderr().strip(), "the overlay said: " + overlay.stderr())


# The two monitors of the two-monitor desk, side by side: x, y, width, height.
SMALL_MONITOR = (0, 0, 800, 600)
LARGE_MONITOR = (800, 0, 1920, 1080)


def scenario_two_monitors(case):
    """The HUD over the monitor of the game in full screen: from the start, where the game is before the overlay
    (on the small monitor, though the window as created lies mostly on the large one), and after, where the game
    moves to the other monitor while the player is in MOUSE ON."""
    hud_server()

    def laid_over(monitor):
        return [overlay.state().get(key) for key in ("x", "y", "width", "height")] == [str(v) for v in monitor]

    if case == "at_start":
        game = Game(monitor=SMALL_MONITOR)
        overlay = Overlay()
        wait_until(lambda: laid_over(SMALL_MONITOR), "the HUD over the game's monitor",
                   on_timeout=lambda: str(overlay.state()))
        check(overlay.playing(), "not in PLAYING at start")
    else:
        game = Game(monitor=LARGE_MONITOR)
        overlay = Overlay()
        wait_until(lambda: laid_over(LARGE_MONITOR), "the HUD over the game's monitor",
                   on_timeout=lambda: str(overlay.state()))
        keys("grave")
        wait_until(overlay.mouse_on, "MOUSE ON")
        game.full_screen_on(SMALL_MONITOR)
        wait_until(lambda: laid_over(SMALL_MONITOR), "the HUD to follow the game to the small monitor",
                   on_timeout=lambda: str(overlay.state()))
        check(overlay.state().get("input_rectangles") != "0", "the move left MOUSE ON: " + str(overlay.state()))
        keys("grave")
        wait_until(overlay.playing, "PLAYING")
        game.full_screen_on(LARGE_MONITOR)
        wait_until(lambda: laid_over(LARGE_MONITOR), "the HUD to follow the game back",
                   on_timeout=lambda: str(overlay.state()))
        check(overlay.playing(), "the move left PLAYING: " + str(overlay.state()))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def scenario_soak():
    toggles = int(os.environ.get("QV_SOAK_TOGGLES", "1000"))
    # The first tenth pages in the code that toggling runs and lets WebKit
    # set up its shared frame buffers; growth after that is the soak's own.
    warm_up = max(100, toggles // 10)
    hud_server()
    watcher_log = tray_watcher()
    overlay = Overlay()
    item = registered_item(watcher_log)
    wait_until(overlay.playing, "PLAYING at start")
    layout = bus_call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "(iias)", (0, -1, [])).unpack()[1]
    toggle_id = {child[1]["label"]: child[0] for child in layout[2]}[TOGGLE_ITEM]
    surfaces = [
        ("backquote", lambda: keys("grave")),
        ("tray click", lambda: activate(item)),
        ("Ctrl+Alt+M", lambda: keys("ctrl+alt+m")),
        ("menu toggle", lambda: bus_call(item, "/MenuBar", "com.canonical.dbusmenu", "Event", "(isvu)",
                                         (toggle_id, "clicked", GLib.Variant("i", 0), 0))),
    ]
    used = {name: 0 for name, _ in surfaces}
    done = 0
    rss_before = None
    files = {}  # open file descriptors, every 100 toggles
    # Bursts of 1, 3 and 2 toggles from alternating surfaces, each checked
    # against the parity: a toggle lost or doubled in a burst shows.
    bursts = [1, 3, 2]
    number = 0
    while done < toggles:
        burst = min(bursts[number % len(bursts)], toggles - done)
        number += 1
        for _ in range(burst):
            name, toggle = surfaces[done % len(surfaces)]
            toggle()
            used[name] += 1
            done += 1
        wanted = MOUSE_ON if done % 2 else PLAYING
        wait_until(lambda: tooltip(item) == wanted, "the tooltip after %d toggles" % done)
        if done % 100 < burst or done == toggles:
            wait_until(overlay.mouse_on if done % 2 else overlay.playing, "the window after %d toggles" % done)
            files[done] = open_files(overlay.process.pid)
        if rss_before is None and done >= warm_up:
            rss_before = resident_kb(overlay.process.pid)
    rss_after = resident_kb(overlay.process.pid)
    growth = rss_after["VmRSS"] - rss_before["VmRSS"]
    # WebKit opens files of its own in the first seconds (its memory monitor
    # reads /proc and the cgroup's files); a leak grows with the toggles.
    second_half = [count for at, count in files.items() if at >= toggles // 2]
    print("soak: %d toggles (%s)" % (done, ", ".join("%s %d" % pair for pair in used.items())))
    print("soak: VmRSS %d kB after %d toggles, %d kB at the end (%+d kB; anonymous %+d kB, file %+d kB, shared %+d kB)"
          % (rss_before["VmRSS"], warm_up, rss_after["VmRSS"], growth,
             *(rss_after[part] - rss_before[part] for part in ("RssAnon", "RssFile", "RssShmem"))))
    print("soak: open files %d after %d toggles, %d to %d from %d on, %d at the end"
          % (files[min(files)], min(files), min(second_half), max(second_half), toggles // 2, files[toggles]))
    with open("/proc/%d/maps" % overlay.process.pid) as maps:
        sanitized = "libasan" in maps.read()
    if sanitized:
        print("soak: RSS not judged: AddressSanitizer holds freed memory in quarantine")
    else:
        check(growth < 1024, "RSS grew by %d kB" % growth)
    check(len(set(second_half)) == 1, "open files changed over the second half: " + str(files))
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


# Taps as macro keys, controllers, remote input and people send them:
# (shape, combination, taps, gap after each toggle in ms, hold in ms; 0 sends
# the press and its release together). Each count is even: every row starts
# and ends in PLAYING, and half its taps are made in MOUSE ON.
TAP_SHAPES = (
    ("back_to_back", "grave", 200, 20, 0),
    ("back_to_back", "ctrl+alt+m", 200, 20, 0),
    ("10_ms", "grave", 200, 20, 10),
    ("150_ms", "ctrl+alt+m", 40, 20, 150),
    ("60_ms_apart", "grave", 100, 60, 0),
    # past Xvfb's auto-repeat delay of 660 ms: the repeats are no presses
    ("held_1_s", "grave", 4, 20, 1000),
)
# Whether every core is busy, and whether the game holds the keyboard.
QUICK_TAP_CASES = {"plain": (False, False), "busy": (True, False), "game_grab": (False, True)}


def scenario_quick_taps(case):
    busy, grab_keyboard = QUICK_TAP_CASES[case]
    hud_log = hud_server()
    game = SdlGame(grab_keyboard)
    overlay = Overlay()
    wait_until(overlay.playing, "PLAYING at start")
    if busy:
        for _ in range(os.cpu_count() or 1):
            start(["/bin/sh", "-c", "while :; do :; done"])
    for shape, combination, taps, gap_ms, hold_ms in TAP_SHAPES:
        probe = subprocess.run([os.environ["QV_BENCH_PROBE"], "key-taps", TITLE, combination, str(taps), str(gap_ms),
                                str(hold_ms), "5"], capture_output=True, text=True, timeout=30 + taps * 3)
        check(probe.returncode == 0, "the tap probe failed: " + probe.stderr)
        lost = [line for line in probe.stdout.splitlines() if line.startswith("lost ")]
        check(not lost, "%s taps of %s: %s (%s)" % (shape, combination, probe.stdout.splitlines()[-1],
                                                 ", ".join(lost)))
        check(overlay.process.poll() is None, "the overlay ended during the %s taps" % shape)
    check(overlay.playing(), "the taps left MOUSE ON")
    if not grab_keyboard:
        # The keys still land where the mode says: the page in MOUSE ON, the game in PLAYING.
        toggle_and_type(overlay, game, hud_log, "k")
    keys("ctrl+shift+q")
    check(overlay.exit_code() == 0, "Ctrl+Shift+Q did not end with 0")


def main():
    def overlay_stderr():
        stderr = read(os.path.join(WORK, "overlay.stderr"))
        if stderr:
            print("overlay stderr:\n" + stderr, file=sys.stderr)

    return run_scenario(globals(), sys.argv, on_failure=overlay_stderr)


if __name__ == "__main__":
    sys.exit(main())
