#!/usr/bin/python3
"""Quorvane Overlay side by side with a bare WebKitGTK browser and a Chromium app window.

    bench.py --build DIR --out DIR [--short] [--rounds N] [--toggles N] ...

One run serves one HUD page (hud_page.html) over loopback HTTPS and
measures three programs on it:

  ours         quorvane-overlay-bench: the overlay with its HUD host on the
               loopback server
  MiniBrowser  Debian's bare WebKitGTK browser
  Chromium     Debian's chromium in app mode, with a new profile each run

Start-up runs alternate the three (A B C A B C ...), each on a display of
its own: an Xvfb server with openbox and a session bus, and a fresh HOME.
A run times exec -> window mapped (another X client sees the map) and
exec -> page loaded (the page reports its load event to the server), then
sums PSS and peak RSS over the program's whole process tree once it has
settled; in our runs it then times toggles from an XTest key press, and
from a tray Activate call on the session bus, to the change of the
overlay's input region (ShapeNotify). Idle rounds start the three on three
displays, let their start-ups settle, and count over the same seconds each
host process's voluntary context switches (its wakeups) and CPU time. A
few runs of ours with one of WebKit's tunables each (TUNABLES) show what
each moves. A last run takes a screenshot of the overlay over a red window
under a compositor, after the page has repainted part of a half-transparent
panel 30 times.

Everything it starts is ended by its PID. It writes results.md, runs.csv,
idle.csv, toggles.csv, raw.json, chart.png and transparency.png to --out.
"""
import argparse
import base64
import datetime
import json
import math
import os
import platform
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(os.path.dirname(HERE), "tests", "gtk")
SESSION = os.path.join(TESTS, "session.sh")
sys.path.insert(0, TESTS)
import hud_server  # noqa: E402  (the tests' HUD server)
TITLE = "Quorvane HUD"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = "/usr/bin/chromium"
CHROMIUM_BINARY = "/usr/lib/chromium/chromium"
SCREEN = (1920, 1080)
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Failure(Exception):
    pass


def log(message):
    print("[bench %s] %s" % (time.strftime("%H:%M:%S"), message), file=sys.stderr, flush=True)


# ---- /proc ----

def process_start(pid):
    """The start time of a process, which tells it from a later one with the same PID."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return None


def children(pid):
    found = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(child) for child in f.read().split()]
        except OSError:
            pass
    return found


def process_tree(pid):
    tree = [pid]
    for member in tree:
        tree += [child for child in children(member) if child not in tree]
    return [member for member in tree if os.path.exists("/proc/%d" % member)]


def key_values(path):
    values = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, rest = line.partition(":")
                values[key.strip()] = rest.strip()
    except OSError:
        pass
    return values


def kilobytes(text):
    return int(text.split()[0]) if text else 0


def process_name(pid):
    """The command's name, with Chromium's process type (its command line is one string)."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            name = f.read().strip()
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            words = f.read().replace(b"\0", b" ").decode(errors="replace").split()
    except OSError:
        return "?"
    kinds = [word.split("=", 1)[1] for word in words if word.startswith(("--type=", "--utility-sub-type="))]
    return " ".join([name] + kinds)


def memory_of_tree(pid):
    """PSS, USS and peak RSS summed over the process tree, in KiB, with each process's share."""
    total = {"pss_kib": 0, "uss_kib": 0, "rss_kib": 0, "peak_rss_kib": 0, "processes": []}
    for member in process_tree(pid):
        rollup = key_values("/proc/%d/smaps_rollup" % member)
        status = key_values("/proc/%d/status" % member)
        if not rollup or not status:
            continue
        entry = {
            "pid": member,
            "name": process_name(member),
            "pss_kib": kilobytes(rollup.get("Pss")),
            "uss_kib": kilobytes(rollup.get("Private_Clean")) + kilobytes(rollup.get("Private_Dirty")),
            "rss_kib": kilobytes(rollup.get("Rss")),
            "peak_rss_kib": kilobytes(status.get("VmHWM")),
        }
        total["processes"].append(entry)
        for key in ("pss_kib", "uss_kib", "rss_kib", "peak_rss_kib"):
            total[key] += entry[key]
    return total


def cpu_ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime: every thread, dead ones too
    except (OSError, IndexError, ValueError):
        return 0


def thread_switches(pid):
    threads = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return threads
    for task in tasks:
        status = key_values("/proc/%d/task/%s/status" % (pid, task))
        if status:
            threads[task] = (status.get("Name", "?"), int(status.get("voluntary_ctxt_switches", 0)),
                             int(status.get("nonvoluntary_ctxt_switches", 0)))
    return threads


def switches_between(before, after):
    """Each thread's context switches from one thread_switches() reading to
    the next; a thread that ended in between is lost with its count."""
    threads = []
    for task, (name, voluntary, involuntary) in after.items():
        previous = before.get(task, (name, 0, 0))
        threads.append({"task": task, "name": name, "voluntary": voluntary - previous[1],
                        "involuntary": involuntary - previous[2], "new": task not in before})
    return threads


# ---- statistics ----

def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return math.nan
    position = (len(ordered) - 1) * fraction
    low = math.floor(position)
    high = math.ceil(position)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def summary(values):
    values = [v for v in values if v is not None and not math.isnan(v)]
    if not values:
        return {"n": 0, "median": math.nan, "min": math.nan, "max": math.nan, "p25": math.nan, "p75": math.nan}
    return {"n": len(values), "median": statistics.median(values), "min": min(values), "max": max(values),
            "p25": percentile(values, 0.25), "p75": percentile(values, 0.75)}


# ---- the loopback HUD server ----

class HudLog:
    """The tests' HUD server, run in this process: notes the time each
    request and each report of the page came in."""

    def __init__(self, port, cert, key, page):
        with open(page, "rb") as f:
            body = f.read()
        self.events = []
        self.frames = 0  # the animated page's count of its frames, as last reported
        self.changed = threading.Condition()
        try:
            self.server = hud_server.HudServer(port, cert, key, body, self._hear)
        except OSError as error:
            raise Failure(str(error))

    def _hear(self, kind, text):
        at = time.monotonic_ns()
        report = {}
        if kind == "GET":
            event = "requested"
        else:
            try:
                report = json.loads(text)
                event = report.get("event")
            except (ValueError, AttributeError):
                event = None
        with self.changed:
            self.events.append((at, event))
            if event == "frames":
                self.frames = report.get("count", 0)
            self.changed.notify_all()

    def wait(self, event, after_ns, timeout):
        """The time of the first report of `event` that came in after `after_ns`."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for at, name in self.events:
                    if name == event and at >= after_ns:
                        return at
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure("no '%s' report from the page in %d s" % (event, timeout))
                self.changed.wait(left)

    def close(self):
        self.server.close()


# ---- displays ----

class Session:
    """A desktop of its own, from the tests' session.sh: an Xvfb display
    with openbox, a session bus, and HOME and XDG folders of its own, held
    open while programs run in it. close() ends what was started in it by
    PID, then lets session.sh end the desktop."""

    def __init__(self, work, name, compositor=False):
        self.root = tempfile.mkdtemp(prefix=name + ".", dir=work)
        self.started = []
        environment = os.path.join(self.root, "environment")
        # The session's command writes its environment, then waits for its
        # standard input to close.
        self.holder = subprocess.Popen(
            [SESSION, "--host-namespaces", "--screen", "%dx%dx24" % SCREEN, "--", "sh", "-c",
             'env -0 >"$0.part" && mv "$0.part" "$0" && exec cat >/dev/null', environment],
            stdin=subprocess.PIPE, stdout=open(os.path.join(self.root, "session.log"), "w"),
            stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 30
            while not os.path.exists(environment):
                if self.holder.poll() is not None or time.monotonic() > deadline:
                    raise Failure("the session did not start:\n" + self.log_text("session"))
                time.sleep(0.02)
            with open(environment) as f:
                self.env = dict(entry.partition("=")[::2] for entry in f.read().split("\0") if entry)
            if compositor:
                self.start(["xcompmgr"], log_name="xcompmgr")
        except BaseException:
            self.close()
            raise

    def start(self, argv, log_name=None, extra_env=None, **kwargs):
        if log_name is not None:
            kwargs.setdefault("stdout", open(os.path.join(self.root, log_name + ".log"), "w"))
            kwargs.setdefault("stderr", subprocess.STDOUT)
        process = subprocess.Popen(argv, env=dict(self.env, **(extra_env or {})), **kwargs)
        self.started.append(process)
        return process

    def log_text(self, log_name):
        try:
            with open(os.path.join(self.root, log_name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def close(self):
        for process in reversed(self.started):
            end_process(process)
        self.holder.stdin.close()
        try:
            self.holder.wait(30)
        except subprocess.TimeoutExpired:
            end_process(self.holder)
        shutil.rmtree(self.root, ignore_errors=True)


def end_process(process, members=()):
    """Ends a process we started, then whatever of its tree outlives it;
    `members` are (pid, start time) pairs seen in its tree while it ran."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    deadline = time.monotonic() + 5
    left = [(pid, start) for pid, start in members if process_start(pid) == start]
    while left and time.monotonic() < deadline:
        time.sleep(0.05)
        left = [(pid, start) for pid, start in left if process_start(pid) == start]
    for pid, start in left:
        if process_start(pid) == start:
            os.kill(pid, signal.SIGKILL)


def tree_members(pid):
    return [(member, process_start(member)) for member in process_tree(pid)]


class LineReader:
    """Lines of a pipe, read on a thread, with a timeout."""

    def __init__(self, pipe):
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(pipe,), daemon=True).start()

    def _read(self, pipe):
        for line in pipe:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next(self, timeout, what):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure("timed out waiting for " + what)
        if line is None:
            raise Failure("the probe ended before " + what)
        return line


# ---- the programs ----

class Program:
    def __init__(self, key, label, host_name):
        self.key = key
        self.label = label
        self.host_name = host_name  # what the host process is called in the results
        self.env = {}

    def argv(self, session, options):
        raise NotImplementedError


class Ours(Program):
    def __init__(self):
        super().__init__("ours", "ours", "the overlay process")

    def argv(self, session, options):
        return [options.overlay]


class MiniBrowser(Program):
    def __init__(self):
        super().__init__("minibrowser", "MiniBrowser", "the UI process")

    def argv(self, session, options):
        # Full screen: the page gets the overlay's viewport, the whole screen.
        return [options.minibrowser, "--ignore-tls-errors", "--full-screen", options.url]


class BareView(Program):
    """The bare engine showing the page as the overlay does: a clear view in a
    window the compositor blends, with no shape read back. MiniBrowser's
    window is opaque, so the X server copies it where it blends ours."""

    def __init__(self):
        super().__init__("bare", "bare clear view", "the UI process")

    def argv(self, session, options):
        return [options.bare_view, options.url]


class Chromium(Program):
    def __init__(self):
        super().__init__("chromium", "Chromium", "the browser process")

    def argv(self, session, options):
        profile = tempfile.mkdtemp(prefix="chromium-profile.", dir=session.root)
        return [options.chromium, "--app=" + options.url, "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--ignore-certificate-errors-spki-list=" + options.spki,
                "--start-fullscreen"]


class Tunable(Ours):
    """Ours with one of WebKit's tunables set, through the environment WebKit
    reads, or one the benchmark's overlay reads for a setting of the web
    context."""

    def __init__(self, key, label, env, verdict):
        super().__init__()
        self.key = "ours+" + key
        self.label = "ours " + label
        self.env = env
        self.verdict = verdict  # what the program does with it, and why


# Each measured in the same rounds as the rest: what it moves, and what the
# program makes of that.
TUNABLES = (
    Tunable("no_sandbox", "without the sandbox", {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"},
            "what the sandbox costs: WebKit starts the D-Bus proxy and then the web process, each in a bubblewrap "
            "sandbox of its own (MiniBrowser runs without one); the HUD keeps its sandbox"),
    Tunable("never_accelerated", "never accelerated", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"},
            "left out: WebKitGTK 2.50 then paints each repaint of a transparent page over the last one, and a "
            "repainted half-transparent part turns opaque"),
    Tunable("cpu_painting", "painting its layers on the CPU", {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"},
            "left out: it moves the page's painting off a GPU onto the cores the game uses"),
    Tunable("no_dmabuf", "without the DMA-BUF renderer", {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
            "left out: WebKit then draws without accelerated compositing, as never accelerated, with the same "
            "fault"),
    Tunable("document_viewer", "with the document-viewer cache model", {"QV_BENCH_CACHE_MODEL": "document-viewer"},
            "left out: it moves no figure, and gives up the disk cache later starts use"),
)
PROGRAMS = {program.key: program for program in (Ours(), MiniBrowser(), Chromium()) + TUNABLES}
# Beside ours while the page animates.
BARE_VIEW = BareView()


# ---- the runs ----

def launch(session, program, options, server, wait_for_map=True):
    """Starts `program` and waits for its page to have painted; the times
    from exec to the map and to the load report, in milliseconds."""
    watcher = None
    if wait_for_map:
        watcher = session.start([options.probe, "map-watch", "200"], stdout=subprocess.PIPE, text=True)
        lines = LineReader(watcher.stdout)
        if lines.next(10, "the map watcher") != "ready":
            raise Failure("the map watcher did not start")
    start = time.monotonic_ns()
    process = session.start(program.argv(session, options), log_name=program.key, extra_env=program.env)
    result = {"process": process, "start_ns": start}
    if watcher is not None:
        mapped = lines.next(options.timeout, program.label + "'s window").split()
        result["mapped_ms"] = (int(mapped[1]) - start) / 1e6
        result["window"] = mapped[3]
        watcher.wait(5)
    result["requested_ms"] = (server.wait("requested", start, options.timeout) - start) / 1e6
    result["loaded_ms"] = (server.wait("loaded", start, options.timeout) - start) / 1e6
    server.wait("painted", start, options.timeout)
    return result


# The ways a toggle is set off: a key held until the toggle is seen, a tap
# whose press and release come together (as macro keys and controllers send
# them), and the tray item's Activate.
TOGGLE_KINDS = ("key", "tap", "tray")
# Beside them, in the same session and rounds: a bare Xlib client of the
# probe's own that changes its input region at each press it grabbed, the
# floor a toggle is held to.
FLOOR = "floor"


def time_toggles(session, process, options, kind, count):
    """The latencies (ms) of the toggles that acted, and how many presses did not."""
    if kind == "tap":
        argv = [options.probe, "key-taps", TITLE, "grave", str(count), str(options.toggle_gap_ms), "0"]
    elif kind == FLOOR:
        argv = [options.probe, "shape-floor", str(count), str(options.toggle_gap_ms)]
    else:
        argv = [options.probe, kind + "-toggles", TITLE]
        if kind == "tray":
            argv.append(str(process.pid))
        argv += [str(count), str(options.toggle_gap_ms)]
    probe = session.start(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = probe.communicate(timeout=60 + count * (options.toggle_gap_ms + 2050) / 1000)
    if probe.returncode != 0:
        raise Failure("%s toggles failed: %s" % (kind, err.strip()))
    lines = out.splitlines()
    return [int(line) / 1e6 for line in lines if line.isdigit()], sum(1 for line in lines if line.startswith("lost "))


def startup_run(program, round_number, options, server, work):
    session = Session(work, "%s-%d" % (program.key, round_number))
    members = []
    try:
        run = launch(session, program, options, server)
        process = run.pop("process")
        time.sleep(options.settle)
        members = tree_members(process.pid)
        run["memory"] = memory_of_tree(process.pid)
        if program.key == "ours" and options.toggles_per_round > 0:
            for kind in TOGGLE_KINDS + (FLOOR,):
                run[kind + "_toggles_ms"], run[kind + "_lost"] = time_toggles(session, process, options, kind,
                                                                                options.toggles_per_round)
        if process.poll() is not None:
            raise Failure(program.label + " ended during its run:\n" + session.log_text(program.key)[-2000:])
        members = tree_members(process.pid) + members
        end_process(process, members)
        return run
    except Failure as failure:
        raise Failure("%s, round %d: %s\n%s" % (program.label, round_number, failure,
                                                 session.log_text(program.key)[-2000:]))
    finally:
        session.close()


def idle_round(programs, round_number, options, server, work):
    """The three programs on three displays, idle over the same seconds."""
    sessions = []
    running = []
    try:
        for program in programs:
            session = Session(work, "idle-%s-%d" % (program.key, round_number))
            sessions.append(session)
            process = launch(session, program, options, server, wait_for_map=False)["process"]
            running.append((program, process))
        # What the host does in the first seconds after its start-up is not
        # idling: WebKit ends its vblank thread 30 s after the last frame,
        # GLib its idle pool threads after 15 s. Counted apart.
        tail_start = {program.key: thread_switches(process.pid) for program, process in running}
        time.sleep(options.idle_settle)
        tail = {program.key: sum(thread["voluntary"] for thread in
                                 switches_between(tail_start[program.key], thread_switches(process.pid)))
                for program, process in running}
        before = {program.key: (thread_switches(process.pid), cpu_ticks(process.pid),
                                sum(cpu_ticks(member) for member in process_tree(process.pid)))
                  for program, process in running}
        started = time.monotonic()
        time.sleep(options.idle_seconds)
        seconds = time.monotonic() - started
        results = {}
        for program, process in running:
            threads_before, host_before, tree_before = before[program.key]
            threads_after = thread_switches(process.pid)
            woken = {thread["task"]: thread for thread in switches_between(threads_before, threads_after)}
            gone = [threads_before[task][0] for task in threads_before if task not in threads_after]
            tree_after = sum(cpu_ticks(member) for member in process_tree(process.pid))
            results[program.key] = {
                "seconds": seconds,
                "settle_wakeups": tail[program.key],
                "wakeups": sum(thread["voluntary"] for thread in woken.values()),
                "main_thread_wakeups": woken.get(str(process.pid), {}).get("voluntary", 0),
                "host_cpu_ms": (cpu_ticks(process.pid) - host_before) * 1000 / CLOCK_TICKS,
                "tree_cpu_ms": (tree_after - tree_before) * 1000 / CLOCK_TICKS,
                "threads": sorted(woken.values(), key=lambda thread: -thread["voluntary"]),
                "threads_gone": gone,
            }
            results[program.key]["wakeups_per_s"] = results[program.key]["wakeups"] / seconds
        # Ours again in MOUSE ON, over as many seconds, once its toggle and
        # the page's focus have settled.
        for (program, process), session in zip(running, sessions):
            if program.key != "ours":
                continue
            toggled = session.start([options.probe, "key-toggles", TITLE, "1", "0"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True)
            if toggled.wait(30) != 0:
                raise Failure("the toggle into MOUSE ON failed: " + toggled.stderr.read().strip())
            time.sleep(5)
            mouse_on_before = thread_switches(process.pid)
            started = time.monotonic()
            time.sleep(options.idle_seconds)
            woken = switches_between(mouse_on_before, thread_switches(process.pid))
            results[program.key]["mouse_on_wakeups"] = sum(thread["voluntary"] for thread in woken)
            results[program.key]["mouse_on_seconds"] = time.monotonic() - started
            results[program.key]["mouse_on_wakeups_per_s"] = (results[program.key]["mouse_on_wakeups"] /
                                                              results[program.key]["mouse_on_seconds"])
        for program, process in running:
            end_process(process, tree_members(process.pid))
        return results
    finally:
        for session in sessions:
            session.close()


ANIMATIONS = {"full": "the whole view fading", "disc": "an 800 px translucent disc crossing the view"}


def animation_run(program, options, server, work):
    """CPU time over `animation_seconds` of the program's tree and of the X
    server (which the game shares) while the page animates, under xcompmgr."""
    session = Session(work, "animation-%s" % program.key, compositor=True)
    try:
        run = launch(session, program, options, server)
        process = run["process"]
        server.wait("painted", run["start_ns"], options.timeout)
        time.sleep(options.settle)
        x_servers = [pid for pid in process_tree(session.holder.pid) if process_name(pid) == "Xvfb"]
        if len(x_servers) != 1:
            raise Failure("the session's X server is not to be found: %s" % x_servers)

        def ticks():
            return cpu_ticks(x_servers[0]), sum(cpu_ticks(member) for member in process_tree(process.pid))

        x_before, tree_before = ticks()
        frames_before = server.frames
        started = time.monotonic()
        time.sleep(options.animation_seconds)
        seconds = time.monotonic() - started
        x_after, tree_after = ticks()
        frames = server.frames - frames_before
        members = tree_members(process.pid)
        if process.poll() is not None:
            raise Failure(program.label + " ended while its page animated:\n" + session.log_text(program.key)[-2000:])
        end_process(process, members)
        per_second = 1000 / CLOCK_TICKS / seconds
        # Per frame the page drew: a program that draws fewer frames spends less, and shows less.
        per_frame = 1000 / CLOCK_TICKS / frames if frames > 0 else math.nan
        return {"x_server_cpu_ms_per_s": (x_after - x_before) * per_second,
                "tree_cpu_ms_per_s": (tree_after - tree_before) * per_second,
                "frames_per_s": frames / seconds,
                "x_server_cpu_ms_per_frame": (x_after - x_before) * per_frame,
                "tree_cpu_ms_per_frame": (tree_after - tree_before) * per_frame}
    finally:
        session.close()


def animation_rounds(programs, options, work, page_folder):
    """Each animation, served in turn, with the programs alternating."""
    runs = []
    for animation in ANIMATIONS:
        page = os.path.join(page_folder, "animated-%s.html" % animation)
        with open(os.path.join(HERE, "animated_page.html")) as source, open(page, "w") as out:
            out.write(source.read().replace("/*ANIMATION*/", animation))
        server = HudLog(options.port, options.cert, options.key, page)
        try:
            for round_number in range(options.animation_rounds):
                for program in programs:
                    run = animation_run(program, options, server, work)
                    run.update(program=program.key, animation=animation, round=round_number)
                    runs.append(run)
                    log("animation %s, round %d, %s: %s frames/s; X server %s ms/frame, tree %s ms/frame" % (
                        animation, round_number, program.label, fmt(run["frames_per_s"], 1),
                        fmt(run["x_server_cpu_ms_per_frame"], 2), fmt(run["tree_cpu_ms_per_frame"], 2)))
        finally:
            server.close()
    return runs


def animation_table(data):
    runs = data.get("animation_runs") or []
    labels = {"ours": "ours", BARE_VIEW.key: BARE_VIEW.label, "minibrowser": PROGRAMS["minibrowser"].label}
    keys = [key for key in labels if any(run["program"] == key for run in runs)]
    others = [key for key in keys if key != "ours"]
    if "ours" not in keys or not others:
        return []
    rows = ["## CPU while the page animates", "",
            "CPU time per frame the page drew (ms), and the frames drawn per second, medians over %d runs of %d s "
            "each, under xcompmgr: the X server is the one the game draws through. The %s is the bare engine "
            "showing the page as ours does, in a window with an alpha channel that xcompmgr blends, with no shape "
            "read back; MiniBrowser's window is opaque." %
            (data["options"]["animation_rounds"], data["options"]["animation_seconds"], BARE_VIEW.label), "",
            "| page | what | " + " | ".join(labels[key] for key in keys) + " | " +
            " | ".join("ours / " + labels[key] for key in others) + " |",
            "|" + "---|" * (len(keys) + len(others) + 2)]
    for animation, description in ANIMATIONS.items():
        for figure, name in (("frames_per_s", "frames a second"), ("x_server_cpu_ms_per_frame", "X server, ms a frame"),
                             ("tree_cpu_ms_per_frame", "the program's tree, ms a frame")):
            medians = {key: summary([run[figure] for run in runs
                                     if run["program"] == key and run["animation"] == animation])["median"]
                       for key in keys}
            rows.append("| %s | %s | %s | %s |" % (
                description, name, " | ".join(fmt(medians[key], 2) for key in keys),
                " | ".join(fmt(ratio(medians["ours"], medians[key]), 2) for key in others)))
    return rows + [""]


def pixel(image, x, y):
    out = subprocess.run(["convert", image, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"], capture_output=True,
                         text=True).stdout.strip()
    named = {"red": (255, 0, 0), "lime": (0, 255, 0), "blue": (0, 0, 255), "black": (0, 0, 0)}
    if out in named:
        return named[out]
    inside = out[out.find("(") + 1:out.rfind(")")]
    return tuple(round(float(part.rstrip("%")) * (2.55 if part.endswith("%") else 1)) for part in inside.split(",")[:3])


def transparency_check(options, server, work, out_dir):
    """The overlay over a red window under a compositor: what shows where."""
    session = Session(work, "transparency", compositor=True)
    try:
        backdrop = session.start([options.probe, "backdrop", "ff0000"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
        if LineReader(backdrop.stdout).next(10, "the backdrop") != "ready":
            raise Failure("the backdrop did not start")
        process = launch(session, PROGRAMS["ours"], options, server)["process"]
        time.sleep(max(options.settle, 1.0))
        shot = os.path.join(out_dir, "transparency.png")
        subprocess.run(["import", "-window", "root", shot], env=session.env, check=True)
        end_process(process, tree_members(process.pid))
        half_blue_over_red = (128, 0, 128)
        checks = [
            ("opaque panel", (150, 150), (0, 255, 0)),
            ("half-transparent panel, in the repainted counter", (420, 330), half_blue_over_red),
            ("half-transparent panel, outside the counter", (420, 380), half_blue_over_red),
            ("where the page draws nothing", (1000, 700), (255, 0, 0)),
        ]
        results = []
        for name, (x, y), expected in checks:
            seen = pixel(shot, x, y)
            good = all(abs(a - b) <= 6 for a, b in zip(seen, expected))
            results.append({"where": name, "x": x, "y": y, "expected": expected, "seen": seen, "ok": good})
        return results
    finally:
        session.close()


# ---- results ----

def machine():
    def first(path, key):
        for line in open(path):
            if line.startswith(key):
                return line.split(":", 1)[1].strip()
        return "?"

    def package(name):
        return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name], capture_output=True,
                              text=True).stdout or "not installed"

    release = {}
    if os.path.exists("/etc/os-release"):
        for line in open("/etc/os-release"):
            key, _, value = line.strip().partition("=")
            release[key] = value.strip('"')
    return {
        "cpu": first("/proc/cpuinfo", "model name"),
        "cores": os.cpu_count(),
        # A run pinned to some of them (taskset) runs everything it starts there.
        "cores_used": len(os.sched_getaffinity(0)),
        "memory_gib": round(kilobytes(first("/proc/meminfo", "MemTotal")) / 1024 / 1024, 1),
        "kernel": platform.release(),
        "system": release.get("PRETTY_NAME", "?"),
        "webkitgtk": package("libwebkit2gtk-4.1-0"),
        "chromium": package("chromium"),
        "compiler": subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.split("\n")[0],
    }


def spki_hash(cert):
    """The base64 SHA-256 of the certificate's public key, as Chromium takes it."""
    public = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-pubkey"], capture_output=True, check=True)
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public.stdout, capture_output=True,
                         check=True)
    digest = subprocess.run(["openssl", "dgst", "-sha256", "-binary"], input=der.stdout, capture_output=True,
                            check=True)
    return base64.b64encode(digest.stdout).decode()


def stripped_size(path, work):
    copy = os.path.join(work, "stripped")
    subprocess.run(["strip", "--strip-all", "-o", copy, path], check=True)
    return os.path.getsize(copy)


def fmt(value, digits=0):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "—"
    return ("%%.%df" % digits) % value


def spread(s, digits=0, scale=1.0):
    if s["n"] == 0:
        return "—"
    return "%s (%s–%s)" % (fmt(s["median"] * scale, digits), fmt(s["min"] * scale, digits),
                           fmt(s["max"] * scale, digits))


def ratio(ours, other):
    if ours is None or other is None or math.isnan(ours) or math.isnan(other) or other == 0:
        return math.nan
    return ours / other


def project_relative(value):
    """A path inside the project as seen from its root, so that the results
    say nothing of the machine's folders; anything else as it is."""
    root = os.path.dirname(HERE)
    if isinstance(value, str) and os.path.isabs(value) and os.path.commonpath([root, value]) == root:
        return os.path.relpath(value, root)
    return value


def program_keys(data):
    return [key for key in ("ours", "minibrowser", "chromium") if key in data["programs"]]


def median_of(figures, figure, key):
    return figures[figure].get(key, {"median": math.nan})["median"]


def figures_of(data, keys):
    """Each figure's summary over the runs, by program."""
    runs = data["startup_runs"]
    idle = data["idle_rounds"]

    def per_program(extract, source):
        return {key: summary([extract(run) for run in source if run["program"] == key]) for key in keys}

    return {
        "mapped_ms": per_program(lambda run: run.get("mapped_ms"), runs),
        "requested_ms": per_program(lambda run: run.get("requested_ms"), runs),
        "loaded_ms": per_program(lambda run: run.get("loaded_ms"), runs),
        "pss_mib": per_program(lambda run: run["memory"]["pss_kib"] / 1024, runs),
        "uss_mib": per_program(lambda run: run["memory"]["uss_kib"] / 1024, runs),
        "peak_rss_mib": per_program(lambda run: run["memory"]["peak_rss_kib"] / 1024, runs),
        "processes": per_program(lambda run: len(run["memory"]["processes"]), runs),
        "settle_wakeups": per_program(lambda entry: entry["settle_wakeups"], idle),
        "wakeups_per_s": per_program(lambda entry: entry["wakeups_per_s"], idle),
        "mouse_on_wakeups_per_s": per_program(lambda entry: entry.get("mouse_on_wakeups_per_s"), idle),
        "host_cpu_ms": per_program(lambda entry: entry["host_cpu_ms"] * 60 / entry["seconds"], idle),
        "tree_cpu_ms": per_program(lambda entry: entry["tree_cpu_ms"] * 60 / entry["seconds"], idle),
    }


def toggle_figures(runs):
    """Our toggle latencies of each kind, over all rounds and round by round."""
    toggles = {}
    for kind in TOGGLE_KINDS + (FLOOR,):
        ours = [run for run in runs if run["program"] == "ours" and run.get(kind + "_toggles_ms")]
        samples = [value for run in ours for value in run[kind + "_toggles_ms"]]
        toggles[kind] = {"n": len(samples), "p50": percentile(samples, 0.5), "p99": percentile(samples, 0.99),
                         "lost": sum(run.get(kind + "_lost", 0) for run in ours),
                         "max": max(samples) if samples else math.nan,
                         "per_round_p99": summary([percentile(run[kind + "_toggles_ms"], 0.99) for run in ours])}
    return toggles


def judge_targets(data, figures, toggles):
    """(target, "met" or "NOT met", what this run gave) for each target."""
    targets = []

    def target(name, met, detail):
        targets.append((name, "met" if met else "NOT met", detail))

    def ours_over(figure, other):
        return ratio(median_of(figures, figure, "ours"), median_of(figures, figure, other))

    loaded = [ours_over("loaded_ms", other) for other in ("minibrowser", "chromium")]
    target("exec → HUD page loaded ≤ 0.7 × MiniBrowser and ≤ 0.7 × Chromium",
           all(r <= 0.7 for r in loaded if not math.isnan(r)) and not all(math.isnan(r) for r in loaded),
           "%s × MiniBrowser, %s × Chromium" % (fmt(loaded[0], 2), fmt(loaded[1], 2)))
    pss = ours_over("pss_mib", "minibrowser")
    transparent = all(check["ok"] for check in data["transparency"]) if data.get("transparency") else None
    target("total PSS ≤ 0.7 × MiniBrowser, transparency correct",
           not math.isnan(pss) and pss <= 0.7 and transparent is not False,
           "%s × MiniBrowser; transparency %s" %
           (fmt(pss, 2), {True: "correct", False: "WRONG", None: "not checked"}[transparent]))
    key, tray, tap = toggles["key"], toggles["tray"], toggles["tap"]
    target("every quick tap acts, once", tap["n"] > 0 and tap["lost"] == 0,
           "%d of %d lost" % (tap["lost"], tap["n"] + tap["lost"]))
    target("toggle p99 ≤ 1 ms", key["n"] > 0 and key["p99"] <= 1.0 and (tray["n"] == 0 or tray["p99"] <= 1.0),
           "key %s ms, tray %s ms, over %d + %d toggles" % (fmt(key["p99"], 3), fmt(tray["p99"], 3), key["n"],
                                                            tray["n"]))
    floor = toggles[FLOOR]
    over_floor = [t["p99"] / floor["p99"] for t in (key, tap) if t["n"] > 0 and floor["n"] > 0]
    target("toggle p99 (key and tap) ≤ 1.2 × the bare Xlib client's", bool(over_floor) and max(over_floor) <= 1.2,
           "key %s ×, tap %s × the floor's p99 of %s ms" %
           (fmt(key["p99"] / floor["p99"], 2) if floor["n"] and key["n"] else "—",
            fmt(tap["p99"] / floor["p99"], 2) if floor["n"] and tap["n"] else "—", fmt(floor["p99"], 3)))
    ours_idle = [entry for entry in data["idle_rounds"] if entry["program"] == "ours"]
    wakeups = sum(entry["wakeups"] for entry in ours_idle)
    target("0 wakeups per second of the host process while idle", bool(ours_idle) and wakeups == 0,
           "%d wakeups in %d s" % (wakeups, sum(entry["seconds"] for entry in ours_idle)))
    mouse_on = sum(entry.get("mouse_on_wakeups", 0) for entry in ours_idle)
    target("0 wakeups per second of the host process while idle in MOUSE ON",
           bool(ours_idle) and all("mouse_on_wakeups" in entry for entry in ours_idle) and mouse_on == 0,
           "%d wakeups in %d s" % (mouse_on, sum(entry.get("mouse_on_seconds", 0) for entry in ours_idle)))
    target("stripped binary ≤ 400 KiB", data["size"]["ours"] <= 400 * 1024,
           "%s KiB" % fmt(data["size"]["ours"] / 1024, 1))
    return targets


def cores_text(machine_figures):
    used = machine_figures.get("cores_used", machine_figures["cores"])
    if used == machine_figures["cores"]:
        return "%d cores" % used
    return "the run pinned to %d of its %d cores" % (used, machine_figures["cores"])


def heading(data, options):
    m = data["machine"]
    return [
        "# Quorvane Overlay beside MiniBrowser and Chromium",
        "",
        "Run of %s, %s mode: %d start-up rounds, %d idle rounds of %d s, %d toggles of each kind %d ms apart; "
        "the whole run took %s min." % (data["date"], "short" if options.short else "full", options.rounds,
                                        options.idle_rounds, options.idle_seconds,
                                        options.toggles_per_round * options.rounds, options.toggle_gap_ms,
                                        fmt(data["duration_s"] / 60, 1)),
        "",
        "Machine: %s, %s, %s GiB; %s, Linux %s; WebKitGTK %s, Chromium %s; %s. Load average %s at the "
        "start, %s at the end." % (m["cpu"], cores_text(m), m["memory_gib"], m["system"], m["kernel"],
                                   m["webkitgtk"], m["chromium"], m["compiler"], data["load_before"],
                                   data["load_after"]),
        "",
        "Each cell: median (min–max) over the runs; ratios of the medians. The start-up runs alternate "
        "ours, MiniBrowser, Chromium (A B C A B C …), each on a fresh %dx%d Xvfb display with openbox, a "
        "session bus and a fresh HOME (Chromium: a new profile), so that noise from anything else on the machine "
        "falls on all three alike. Each program's page gets the whole screen (MiniBrowser and Chromium full "
        "screen). Memory is read %s s after the page has painted its last frame. The idle rounds run the three at "
        "once, on three displays, over the same seconds: %d s after the start-ups (their wakeups counted apart), "
        "a %d s window. Toggles are ours only, PLAYING ↔ MOUSE ON, an even number each run." %
        (SCREEN[0], SCREEN[1], fmt(options.settle), options.idle_settle, options.idle_seconds),
        "",
    ]


def comparison_table(data, figures, toggles, options):
    keys = program_keys(data)
    rows = ["| figure | " + " | ".join(data["programs"][key] for key in keys) +
            " | ours / MiniBrowser | ours / Chromium |", "|" + "---|" * (len(keys) + 3)]
    for name, figure, digits in (
            ("exec → window mapped (ms)", "mapped_ms", 0),
            ("exec → HUD page requested (ms)", "requested_ms", 0),
            ("exec → HUD page loaded (ms)", "loaded_ms", 0),
            ("PSS, whole tree (MiB)", "pss_mib", 1),
            ("USS, whole tree (MiB)", "uss_mib", 1),
            ("peak RSS, whole tree (MiB)", "peak_rss_mib", 1),
            ("processes in the tree", "processes", 0),
            ("wakeups of the host process in the %d s after the start-ups" % options.idle_settle, "settle_wakeups", 0),
            ("idle wakeups of the host process (per s)", "wakeups_per_s", 2),
            ("idle wakeups of the host process in MOUSE ON (per s)", "mouse_on_wakeups_per_s", 2),
            ("idle CPU time of the host process (ms per 60 s)", "host_cpu_ms", 0),
            ("idle CPU time, whole tree (ms per 60 s)", "tree_cpu_ms", 0)):
        cells = [spread(figures[figure][key], digits) for key in keys]
        ratios = [fmt(ratio(median_of(figures, figure, "ours"), median_of(figures, figure, other)), 2)
                  for other in ("minibrowser", "chromium")]
        rows.append("| %s | %s | %s |" % (name, " | ".join(cells), " | ".join(ratios)))
    rows.append("| stripped executable (KiB) | %s | — | — |" %
                " | ".join(fmt(data["size"][key] / 1024, 1) for key in keys))
    for kind, name in (("key", "toggle, XTest key press → ShapeNotify"),
                       ("tap", "toggle, XTest tap (press and release together) → ShapeNotify"),
                       ("tray", "toggle, tray Activate → ShapeNotify"),
                       (FLOOR, "the floor: a bare Xlib client's own input region, XTest key press → ShapeNotify")):
        t = toggles[kind]
        cells = ["p50 %s, p99 %s, max %s (n = %d, %d lost)" % (fmt(t["p50"], 3), fmt(t["p99"], 3), fmt(t["max"], 3),
                                                               t["n"], t["lost"])]
        cells += ["—"] * (len(keys) - 1)
        rows.append("| %s (ms) | %s | — | — |" % (name, " | ".join(cells)))
    return rows + [""]


def targets_table(targets):
    return ["## Targets", "", "| target | | this run |", "|---|---|---|"] + \
        ["| %s | %s | %s |" % target_row for target_row in targets] + [""]


def transparency_table(checks):
    if not checks:
        return []
    lines = ["## Transparency", "", "The overlay over a red window under xcompmgr (transparency.png):", "",
             "| where | pixel | expected | seen | |", "|---|---|---|---|---|"]
    for check in checks:
        lines.append("| %s | %d, %d | %s | %s | %s |" % (check["where"], check["x"], check["y"], check["expected"],
                                                         check["seen"], "ok" if check["ok"] else "WRONG"))
    return lines + [""]


def idle_threads_list(data):
    lines = ["## Idle wakeups by thread (all idle rounds)", ""]
    for key in program_keys(data):
        counts = {}
        for entry in data["idle_rounds"]:
            if entry["program"] != key:
                continue
            for thread in entry["threads"]:
                counts[thread["name"]] = counts.get(thread["name"], 0) + thread["voluntary"]
        busy = sorted(((count, name) for name, count in counts.items() if count > 0), reverse=True)[:6]
        lines.append("- %s (%s): %s" % (data["programs"][key], data["host_names"][key],
                                        ", ".join("%s %d" % (name, count) for count, name in busy) or "none"))
    return lines + [""]


def memory_list(data):
    lines = ["## Memory by process (medians, MiB of PSS)", ""]
    for key in program_keys(data):
        shares = {}
        for run in data["startup_runs"]:
            if run["program"] != key:
                continue
            per_run = {}
            for process in run["memory"]["processes"]:
                per_run[process["name"]] = per_run.get(process["name"], 0) + process["pss_kib"] / 1024
            for name, value in per_run.items():
                shares.setdefault(name, []).append(value)
        by_size = sorted(shares.items(), key=lambda item: -max(item[1]))
        lines.append("- %s: %s" % (data["programs"][key], ", ".join(
            "%s %s" % (name, fmt(statistics.median(values), 1)) for name, values in by_size)))
    return lines + [""]


def web_process_pss_mib(run):
    return sum(process["pss_kib"] for process in run["memory"]["processes"]
               if process["name"].startswith("WebKitWebProces")) / 1024  # the kernel keeps 15 characters


def tunables_table(data, figures):
    runs = [run for run in data["startup_runs"] if run["program"].startswith("ours+")]
    if not runs:
        return []
    ours_by_round = {run["round"]: run for run in data["startup_runs"] if run["program"] == "ours"}
    minibrowser_pss = median_of(figures, "pss_mib", "minibrowser") if "minibrowser" in data["programs"] else math.nan

    def against_ours(own, value):
        """The median over the rounds of each run's figure over ours' of the same round: the
        machine's load changes from round to round, and falls alike on the two runs of one."""
        ratios = [value(run) / value(ours_by_round[run["round"]]) for run in own if run["round"] in ours_by_round]
        return statistics.median(ratios) if ratios else math.nan

    def pss(run):
        return run["memory"]["pss_kib"] / 1024

    def row(label, environment, own, verdict):
        return "| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            label, environment, fmt(statistics.median(run["loaded_ms"] for run in own)),
            fmt(against_ours(own, lambda run: run["loaded_ms"]), 2), fmt(statistics.median(map(pss, own)), 1),
            fmt(against_ours(own, pss), 2), fmt(ratio(statistics.median(map(pss, own)), minibrowser_pss), 2),
            fmt(statistics.median(map(web_process_pss_mib, own)), 1), verdict)

    rounds = sorted({run["round"] for run in runs})
    lines = ["## WebKit's tunables", "",
             "Ours with one tunable each, in rounds %s beside the rest; each × ours is the median over those rounds "
             "of the run's figure over ours' in the same round. The web process's PSS is its share of the tree's." %
             ", ".join(str(number) for number in rounds), "",
             "| ours | environment | exec → HUD page loaded (ms) | × ours | PSS, whole tree (MiB) | × ours | "
             "× MiniBrowser | the web process (MiB) | what the program does |",
             "|---|---|---|---|---|---|---|---|---|"]
    shipped = [ours_by_round[number] for number in rounds if number in ours_by_round]
    if shipped:
        lines.append(row("as it ships", "—", shipped, ""))
    for tunable in TUNABLES:
        own = [run for run in runs if run["program"] == tunable.key]
        if own:
            lines.append(row(tunable.label.removeprefix("ours "),
                             ", ".join("%s=%s" % pair for pair in tunable.env.items()), own, tunable.verdict))
    return lines + [""]


def write_raw_figures(data, out_dir):
    with open(os.path.join(out_dir, "runs.csv"), "w") as f:
        f.write("program,round,mapped_ms,requested_ms,loaded_ms,pss_kib,uss_kib,peak_rss_kib,processes\n")
        for run in data["startup_runs"]:
            memory = run["memory"]
            f.write("%s,%d,%.1f,%.1f,%.1f,%d,%d,%d,%d\n" % (
                run["program"], run["round"], run.get("mapped_ms", math.nan), run["requested_ms"], run["loaded_ms"],
                memory["pss_kib"], memory["uss_kib"], memory["peak_rss_kib"], len(memory["processes"])))
    with open(os.path.join(out_dir, "idle.csv"), "w") as f:
        f.write("program,round,settle_wakeups,seconds,wakeups,main_thread_wakeups,host_cpu_ms,tree_cpu_ms\n")
        for entry in data["idle_rounds"]:
            f.write("%s,%d,%d,%.2f,%d,%d,%.0f,%.0f\n" % (
                entry["program"], entry["round"], entry["settle_wakeups"], entry["seconds"], entry["wakeups"],
                entry["main_thread_wakeups"], entry["host_cpu_ms"], entry["tree_cpu_ms"]))
    with open(os.path.join(out_dir, "toggles.csv"), "w") as f:
        f.write("round,kind,latency_ms\n")
        for run in data["startup_runs"]:
            for kind in TOGGLE_KINDS + (FLOOR,):
                for value in run.get(kind + "_toggles_ms", []):
                    f.write("%d,%s,%.4f\n" % (run["round"], kind, value))
    with open(os.path.join(out_dir, "raw.json"), "w") as f:
        json.dump(data, f, indent=1, default=str)


def write_results(data, out_dir, options):
    """results.md, table by table, and the raw figures beside it."""
    figures = data["figures"] = figures_of(data, program_keys(data))
    toggles = data["toggles"] = toggle_figures(data["startup_runs"])
    targets = data["targets"] = judge_targets(data, figures, toggles)
    lines = (heading(data, options) + comparison_table(data, figures, toggles, options) + targets_table(targets) +
             transparency_table(data.get("transparency")) + tunables_table(data, figures) + animation_table(data) +
             idle_threads_list(data) + memory_list(data) +
             ["Raw figures: runs.csv, idle.csv, toggles.csv, raw.json; chart: chart.png.", ""])
    with open(os.path.join(out_dir, "results.md"), "w") as f:
        f.write("\n".join(lines))
    write_raw_figures(data, out_dir)
    return targets


def write_chart(data, out_dir):
    """A gnuplot chart of the medians, with the min–max range of each."""
    if shutil.which("gnuplot") is None:
        log("no gnuplot: no chart")
        return
    keys = program_keys(data)
    figures = data["figures"]
    panels = [("exec → window mapped (ms)", "mapped_ms"), ("exec → page loaded (ms)", "loaded_ms"),
              ("PSS, whole tree (MiB)", "pss_mib"), ("peak RSS, whole tree (MiB)", "peak_rss_mib"),
              ("idle wakeups of the host (per s)", "wakeups_per_s"),
              ("idle CPU of the host (ms per 60 s)", "host_cpu_ms")]
    data_path = os.path.join(out_dir, "chart.dat")
    with open(data_path, "w") as f:
        for _, figure in panels:
            f.write("# %s\n" % figure)
            for position, key in enumerate(keys):
                s = figures[figure][key]
                f.write('%d "%s" %s %s %s\n' % (position, data["programs"][key], fmt(s["median"], 3),
                                               fmt(s["min"], 3), fmt(s["max"], 3)))
            f.write("\n\n")
        t = data["toggles"]
        f.write("# toggles\n")
        for position, (kind, name) in enumerate((("key", "key p50"), ("key", "key p99"), ("tray", "tray p50"),
                                                 ("tray", "tray p99"))):
            value = t[kind]["p50" if name.endswith("p50") else "p99"]
            f.write('%d "%s" %s %s %s\n' % (position, name, fmt(value, 4), fmt(value, 4), fmt(value, 4)))
        f.write("\n\n# size\n")
        size = data["size"]["ours"] / 1024
        f.write('0 "ours" %s %s %s\n' % (fmt(size, 1), fmt(size, 1), fmt(size, 1)))
    # Names relative to the results folder, where gnuplot runs: the script
    # stays right wherever the folder is moved.
    script = ["set terminal pngcairo size 1500,900 font 'sans,10'", "set output 'chart.png'",
              "set multiplot layout 2,4 title 'Quorvane Overlay beside MiniBrowser and Chromium (%s)'" % data["date"],
              "set style fill solid 0.6 border -1", "set boxwidth 0.6", "unset key", "set yrange [0:*]",
              "set xrange [-0.6:%f]" % (len(keys) - 0.4), "set grid ytics"]
    for index, (title, figure) in enumerate(panels):
        # gnuplot refuses a plot without a single point: a figure this run did not take gets no panel.
        if all(math.isnan(figures[figure][key]["median"]) for key in keys):
            continue
        script += ["set title '%s'" % title,
                   "plot '%s' index %d using 1:3:xtic(2) with boxes lc rgb '#4477aa', "
                   "'' index %d using 1:3:4:5 with yerrorbars lc rgb 'black' pt 0" % ("chart.dat", index, index)]
    if data["toggles"]["key"]["n"] > 0:
        script += ["set xrange [-0.6:3.4]", "set title 'ours: toggle latency (ms), target p99 ≤ 1 ms'",
                   "plot '%s' index %d using 1:3:xtic(2) with boxes lc rgb '#228833', 1 with lines dt 2 lc rgb 'red'"
                   % ("chart.dat", len(panels))]
    script += ["set xrange [-0.6:0.6]", "set yrange [0:450]", "set title 'ours: stripped executable (KiB), target ≤ 400'",
               "plot '%s' index %d using 1:3:xtic(2) with boxes lc rgb '#228833', 400 with lines dt 2 lc rgb 'red'"
               % ("chart.dat", len(panels) + 1), "unset multiplot"]
    script_path = os.path.join(out_dir, "chart.gp")
    with open(script_path, "w") as f:
        f.write("\n".join(script) + "\n")
    result = subprocess.run(["gnuplot", "chart.gp"], cwd=out_dir, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure("gnuplot: " + result.stderr)


# ---- the run ----

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder holding the bench targets")
    parser.add_argument("--out", required=True, help="the folder for the results")
    parser.add_argument("--short", action="store_true",
                        help="a few runs of each, to keep the benchmark working (CI): 3 rounds, 1 idle round of 5 s")
    parser.add_argument("--rounds", type=int, help="start-up runs of each program (default 10)")
    parser.add_argument("--idle-rounds", type=int, help="idle rounds (default 5)")
    parser.add_argument("--idle-seconds", type=int, help="length of each idle window (default 60)")
    parser.add_argument("--idle-settle", type=int,
                        help="seconds from the start-ups to the idle window (default 45), counted apart")
    parser.add_argument("--toggles", type=int, help="toggles of each kind over all rounds (default 1000)")
    parser.add_argument("--toggle-gap-ms", type=int, default=50, help="pause after each toggle (default 50)")
    parser.add_argument("--settle", type=float, help="seconds between the load and the memory reading (default 3)")
    parser.add_argument("--warmup", type=int, help="unrecorded runs of each program first (default 1)")
    parser.add_argument("--animation-rounds", type=int,
                        help="runs of ours and MiniBrowser under each animated page (default 3)")
    parser.add_argument("--animation-seconds", type=int, help="how long each animated run is measured (default 10)")
    parser.add_argument("--programs", default="ours,minibrowser,chromium", help="which programs, comma-separated")
    parser.add_argument("--tunable-rounds", type=int,
                        help="start-up runs of ours with each of WebKit's tunables (default 5, at most --rounds)")
    parser.add_argument("--tunables", default=",".join(t.key.removeprefix("ours+") for t in TUNABLES),
                        help="which tunables, comma-separated (default all)")
    parser.add_argument("--no-transparency", action="store_true", help="skip the screenshot under a compositor")
    parser.add_argument("--timeout", type=int, default=60, help="seconds to wait for a window or a load")
    parser.add_argument("--overlay", help="another build of the bench overlay to measure as ours")
    parser.add_argument("--minibrowser", default=MINIBROWSER)
    parser.add_argument("--chromium", default=CHROMIUM)
    options = parser.parse_args()

    defaults = {"rounds": 10, "idle_rounds": 5, "idle_seconds": 60, "idle_settle": 45, "toggles": 1000, "settle": 3.0,
                "warmup": 1, "animation_rounds": 3, "animation_seconds": 10, "tunable_rounds": 5}
    if options.short:
        defaults.update(rounds=3, idle_rounds=1, idle_seconds=5, idle_settle=5, toggles=20, settle=1.0, warmup=0,
                        animation_rounds=1, animation_seconds=2, tunable_rounds=1)
    for name, value in defaults.items():
        if getattr(options, name, None) is None:
            setattr(options, name, value)
    options.toggles_per_round = math.ceil(options.toggles / options.rounds / 2) * 2 if options.toggles else 0

    with open(os.path.join(options.build, "bench", "bench.json")) as f:
        build = json.load(f)
    options.overlay = options.overlay or build["overlay"]
    options.probe = build["probe"]
    options.bare_view = build["bare_view"]
    options.port, options.cert, options.key = build["port"], build["cert"], build["key"]
    options.url = "https://localhost:%d/overlay?app=%s" % (build["port"], build["version"])
    options.spki = spki_hash(build["cert"])
    programs = [PROGRAMS[key] for key in options.programs.split(",")]
    tunables = [PROGRAMS["ours+" + key] for key in options.tunables.split(",") if key] if "ours" in options.programs \
        else []
    for program, path in (("minibrowser", options.minibrowser), ("chromium", options.chromium)):
        if program in options.programs and not os.path.exists(path):
            raise Failure("%s is not installed at %s" % (program, path))

    os.makedirs(options.out, exist_ok=True)
    server = HudLog(build["port"], build["cert"], build["key"], os.path.join(HERE, "hud_page.html"))
    work = tempfile.mkdtemp(prefix="qv-bench.")
    began = time.monotonic()
    data = {
        "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "machine": machine(),
        "load_before": " ".join("%.2f" % load for load in os.getloadavg()),
        "programs": {program.key: program.label for program in programs},
        "host_names": {program.key: program.host_name for program in programs},
        "options": {key: project_relative(value) for key, value in vars(options).items() if key != "spki"},
        "startup_runs": [],
        "idle_rounds": [],
    }
    try:
        for warmup in range(options.warmup):
            for program in programs:
                log("warm-up run of %s" % program.label)
                startup_run(program, -1 - warmup, argparse.Namespace(**dict(vars(options), toggles_per_round=0)),
                            server, work)
        for round_number in range(options.rounds):
            with_tunables = tunables if round_number < options.tunable_rounds else []
            for program in programs + with_tunables:
                run = startup_run(program, round_number, options, server, work)
                run.update(program=program.key, round=round_number)
                data["startup_runs"].append(run)
                log("round %d, %s: mapped %s ms, loaded %s ms, PSS %s MiB" % (
                    round_number, program.label, fmt(run.get("mapped_ms")), fmt(run["loaded_ms"]),
                    fmt(run["memory"]["pss_kib"] / 1024, 1)))
        for round_number in range(options.idle_rounds):
            log("idle round %d: %d s" % (round_number, options.idle_seconds))
            for key, entry in idle_round(programs, round_number, options, server, work).items():
                entry.update(program=key, round=round_number)
                data["idle_rounds"].append(entry)
                log("  %s: %d wakeups, %s ms CPU" % (PROGRAMS[key].label, entry["wakeups"],
                                                     fmt(entry["host_cpu_ms"])))
        if not options.no_transparency and "ours" in options.programs:
            log("transparency screenshot")
            data["transparency"] = transparency_check(options, server, work, options.out)
        # Its own page on the same port.
        server.close()
        server = None
        animated = [program for program in programs if program.key in ("ours", "minibrowser")]
        if "ours" in options.programs:
            animated.append(BARE_VIEW)
        if options.animation_rounds > 0 and animated:
            data["animation_runs"] = animation_rounds(animated, options, work, work)
    finally:
        if server is not None:
            server.close()
        data["size"] = {"ours": stripped_size(build["shipped"], work),
                        "minibrowser": os.path.getsize(options.minibrowser),
                        "chromium": os.path.getsize(CHROMIUM_BINARY) if os.path.exists(CHROMIUM_BINARY) else math.nan}
        shutil.rmtree(work, ignore_errors=True)
    data["load_after"] = " ".join("%.2f" % load for load in os.getloadavg())
    data["duration_s"] = time.monotonic() - began
    write_results(data, options.out, options)
    write_chart(data, options.out)
    with open(os.path.join(options.out, "results.md")) as f:
        print(f.read())
    log("results in " + options.out)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("bench: " + str(failure), file=sys.stderr)
        sys.exit(1)
