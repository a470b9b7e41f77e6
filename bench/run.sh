#!/usr/bin/env bash
# The benchmark, on this machine: installs what it needs, builds the overlay
# in build/release as it ships, and runs bench.py beside MiniBrowser and
# Chromium, writing bench/results/.
#
#   bench/run.sh [bench.py options]     e.g. --short, --rounds 20, --idle-rounds 10
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build/release"

"$root/scripts/install-deps.sh" test bench

# The program as it ships (the release preset), plus the benchmark's own
# targets. Two jobs at most: the machine may be shared.
cmake --preset release -DQV_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j2 --target quorvane-overlay quorvane-overlay-bench qv-bench-probe qv-bench-bare-view

exec /usr/bin/python3 "$here/bench.py" --build "$build" --out "$here/results" "$@"
