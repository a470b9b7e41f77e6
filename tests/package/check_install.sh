#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the desktop
# integration, then packs the .deb and checks what it declares.
#   check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" >/dev/null
for file in bin/quorvane-overlay share/applications/app.quorvane.overlay.desktop \
            share/metainfo/app.quorvane.overlay.metainfo.xml share/icons/hicolor/scalable/apps/app.quorvane.overlay.svg; do
  [ -f "$root/usr/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/app.quorvane.overlay.png"
  [ "$(/usr/bin/identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || { echo "wrong icon: $icon" >&2; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/app.quorvane.overlay.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/app.quorvane.overlay.metainfo.xml"

(cd "$root" && cpack --config "$build/CPackConfig.cmake" -B "$root/deb" >/dev/null)
deb=$(ls "$root"/deb/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = quorvane-overlay ] || { echo "package name" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "package version" >&2; exit 1; }
dpkg-deb -f "$deb" Depends | grep 'libwebkit2gtk-4.1-0' >/dev/null || { echo "no dependency on WebKitGTK" >&2; exit 1; }
dpkg-deb -c "$deb" | grep './usr/bin/quorvane-overlay' >/dev/null || { echo "no binary in the package" >&2; exit 1; }
# Debian's own checks of a package: no error. (Warnings, such as the missing
# manual page, are shown and let through.)
lintian --fail-on error "$deb"
echo "install and package checked"
