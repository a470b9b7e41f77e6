#!/usr/bin/env bash
# Packs the build's .deb and installs it on a fresh Debian 12 root, where the
# program must start from its desktop entry and show its window.
#   fresh_root.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null)
"$(dirname "$0")/../../scripts/check-fresh-install.sh" "$out"/*.deb
