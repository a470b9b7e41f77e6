#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 root, as a player's
# machine would have it, and starts the program there the way the desktop
# does, from its desktop entry's Exec line; its window must show.
#   check-fresh-install.sh PACKAGE.deb
# The root is made with debootstrap (minbase) from the archive the machine
# installs from, in a temporary folder that is removed afterwards; the
# program draws on an Xvfb display of this machine's. Runs as root.
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "check-fresh-install.sh: $*" >&2; }

missing=()
for package in debootstrap xvfb x11-utils; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

mirror=$(/usr/bin/python3 "$here/debian-source-entries.py" | awk '$1 == "URIs:" { print $2; exit }')
[ -n "$mirror" ] || { say "no Debian archive in the machine's apt sources"; exit 1; }

root=$(mktemp -d /var/tmp/qv-fresh-root.XXXXXX)
chmod 755 "$root"  # apt in the root fetches as its own user
xvfb_pid=
program_pid=
finish() {
  [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true  # already gone is as good
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  for mount in tmp/.X11-unix dev/pts dev sys proc ""; do
    mountpoint -q "$root/$mount" && umount -l "$root/$mount"
  done
  rm -rf --one-file-system "$root"
}
trap finish EXIT

started=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 \
  || { say "debootstrap failed (see $root.debootstrap.log)"; exit 1; }
rm -f "$root.debootstrap.log"
# As on a running system, for the web process's sandbox (bubblewrap): its
# root a mount point of its own, and /sys, parts of which it binds.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >/dev/null
in_root apt-get install -y -q "/tmp/$(basename "$deb")" >"$root/install.log" 2>&1 \
  || { tail -n 20 "$root/install.log" >&2; say "the package did not install"; exit 1; }
installed=$(in_root dpkg-query -W -f='${binary:Package}\n' | wc -l)
echo "installed with its dependencies on a fresh root: $installed packages in $((SECONDS - started)) s"

exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/app.quorvane.overlay.desktop")
[ -n "$exec_line" ] || { say "the desktop entry has no Exec line"; exit 1; }

# A display number of its own, so that another X server (another check's
# beside it) keeps its own.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$display_fd" display_number || { say "Xvfb did not start"; exit 1; }
exec {display_fd}<&-
display=":$display_number"
mkdir -p "$root/tmp/.X11-unix" "$root/tmp/home"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
# The Exec line as the desktop runs it: split into words, no shell.
read -r -a command <<<"$exec_line"
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin DISPLAY="$display" HOME=/tmp/home "${command[@]}" \
  >"$root/program.log" 2>&1 &
program_pid=$!

for _ in $(seq 200); do
  if DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '"Quorvane HUD"'; then
    window=$(DISPLAY=$display xwininfo -root -tree | awk '/"Quorvane HUD"/ { print $1; exit }')
    if DISPLAY=$display xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
      echo "the installed program started from \"$exec_line\" and shows its window"
      exit 0
    fi
  fi
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
cat "$root/program.log" >&2
say "the installed program shows no window"
exit 1
