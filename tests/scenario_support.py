"""What the end-to-end scenario scripts share: checks, waits, and the
processes a scenario starts, each ended by its PID when the scenario ends."""
import subprocess
import sys
import time

started = []


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, what, timeout=10.0, interval=0.05, on_timeout=lambda: ""):
    """Polls PREDICATE until it holds; ON_TIMEOUT says what there was instead."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            instead = on_timeout()
            raise Failure("timed out waiting for " + what + (": " + instead if instead else ""))
        time.sleep(interval)


def start(argv, **kwargs):
    process = subprocess.Popen(argv, **kwargs)
    started.append(process)
    return process


def end_all(grace=5):
    for process in reversed(started):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def run_scenario(scenarios, argv, on_failure=lambda: None, before=lambda: None, after=lambda: None):
    """Runs scenario NAME (or NAME.CASE) from `scenarios`, a module's globals."""
    name, _, case = argv[1].partition(".")
    scenario = scenarios.get("scenario_" + name)
    if scenario is None:
        print("no scenario " + name, file=sys.stderr)
        return 2
    before()
    try:
        if case:
            scenario(case)
        else:
            scenario()
        print("scenario %s passed" % name)
        return 0
    except Failure as failure:
        print("scenario %s FAILED: %s" % (name, failure), file=sys.stderr)
        on_failure()
        return 1
    finally:
        end_all()
        after()
