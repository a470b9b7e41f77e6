#!/usr/bin/env bash
# Installs the Debian packages a task needs, by group:
#
#   install-deps.sh [GROUP...]    run, test, bench, windows; all four unless named
#
#   run      building the Linux program and running it
#   test     the Linux tests: X servers, window managers, the session bus, the fuzzers
#   bench    the benchmark and the programs it measures beside the overlay (its short
#            form runs with the tests)
#   windows  the Windows cross-build, its installer and its tests under Wine, and the Brotli decoder
#            built for it
#
# Safe to run again: it installs only what is missing. Runs apt-get as root,
# through sudo otherwise.
set -euo pipefail

run=(cmake ninja-build g++ pkg-config brotli libbrotli-dev libboost-url1.81-dev libboost-json1.81-dev
     libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri libx11-dev libxext-dev libxi-dev
     # a Wayland compositor's overlay layer
     libwayland-dev libgtk-layer-shell-dev
     # the web process sandbox, and the accessibility bus it passes on to the page's process (without the bus
     # the web process says it could not reach it, at each start)
     bubblewrap xdg-dbus-proxy at-spi2-core)
test=(libgtest-dev libgmock-dev xvfb x11-xkb-utils openbox xcompmgr xdotool dbus x11-utils x11-apps imagemagick
      python3-gi gir1.2-glib-2.0 openssl appstream desktop-file-utils
      # each desktop session's network of its own
      iproute2
      # the window managers players use beside openbox, a Wayland compositor with XWayland, and a game made full screen
      kwin-x11 kwin-wayland mutter sway xwayland grim x11-xserver-utils wmctrl
      # an X server of two monitors, for the desk where the game runs on another than the first
      xserver-xorg-core xserver-xorg-video-dummy xcvt
      # KDE's global shortcuts through the desktop portal, in its Wayland session
      xdg-desktop-portal xdg-desktop-portal-kde qtwayland5
      # keys typed through a Wayland compositor's virtual keyboard, and its bus called as a key binding would
      wtype libglib2.0-bin
      # the tests' own SDL2 game, and a real one from Debian with its server on loopback
      libsdl2-dev teeworlds teeworlds-server
      # the hostile HUD page's file drop, and the fuzz targets (libFuzzer)
      gir1.2-gtk-3.0 clang-14 libclang-rt-14-dev
      # the Debian package's dependencies and checks, and a fresh Debian root to install it on
      dpkg-dev lintian debootstrap
      # the linters of the project's own sources, and the compiler cache the build trees share
      clang-format clang-tidy-16 ccache)
bench=(libxtst-dev chromium gnuplot-nox python3 openssl)
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest dpkg-dev wine wine64 nsis
         python3 python3-pefile
         # the script the web view runs in every document, run against a stand-in of the page's window
         nodejs)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(run test bench windows)
packages=()
for group in "${groups[@]}"; do
  case "$group" in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${run[@]}" "${test[@]}") ;;
    bench) packages+=("${run[@]}" "${bench[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    *) echo "install-deps.sh: no group $group (run, test, bench, windows)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian has no Brotli decoder for Windows: built from its source package.
for group in "${groups[@]}"; do
  if [ "$group" = windows ]; then
    "$(dirname "$0")/build-brotli-windows.sh" "$(dirname "$0")/../build/deps/mingw"
  fi
done
