#!/usr/bin/env bash
# Runs a command in a desktop session of its own: an Xvfb display, a window
# manager (openbox unless --wm names kwin or mutter; sway and kwin_wayland
# run headless with XWayland in place of Xvfb; mutter_wayland is GNOME's
# compositor on Wayland, nested in Xvfb, with XWayland), a D-Bus session bus,
# and HOME and XDG folders in a temporary directory. QV_SESSION_WM tells the
# command which window manager runs. Everything it starts is ended by PID
# when the command ends; the command's exit status is the script's.
#
#   session.sh [--host-namespaces] [--no-wm | --wm openbox|kwin|mutter|sway|kwin_wayland|mutter_wayland]
#              [--no-bus] [--screen WxHxD | --monitors WxH,WxH...] -- COMMAND...
#
# --monitors lays monitors of those sizes side by side, left to right from
# 0,0: on X11, an X server of one screen, Xorg with its dummy driver, one
# output a monitor, in place of Xvfb (which has one monitor a screen); under
# sway, headless outputs (SWAYSOCK then names its socket).
#
# Under a Wayland compositor QV_WAYLAND_DISPLAY names its socket (a path);
# under mutter_wayland QV_INPUT_DISPLAY is the Xvfb display that takes the
# tests' input and shows the nested compositor, DISPLAY its XWayland.
set -uo pipefail

# A network and an X socket folder of its own: the session's HUD server,
# game server, buses and X servers listen where no other session (another
# test beside it, another checkout's) can meet them. X servers still take
# their display numbers through the lock files in /tmp, so that one that ends
# never removes the socket of another that took the number after it.
# --host-namespaces keeps the machine's, for a caller that starts programs in
# the session from outside it.
if [ "${1:-}" = --host-namespaces ]; then
  shift
elif [ "${QV_SESSION_NAMESPACES:-}" != own ]; then
  exec unshare --net --mount -- env QV_SESSION_NAMESPACES=own "$0" "$@"
else
  unset QV_SESSION_NAMESPACES
  ip link set lo up || { echo "session.sh: no loopback in the session's network" >&2; exit 1; }
  mkdir -p -m 1777 /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 qv-session-x11 /tmp/.X11-unix ||
    { echo "session.sh: no X socket folder of the session's own" >&2; exit 1; }
  # Each X server compiles its keymap into a file there named by its display
  # number; with many sessions starting at once, a server was seen failing
  # to write it ("Cannot open /var/lib/xkb/server-0.xkm") and not starting.
  if [ -d /var/lib/xkb ]; then
    mount -t tmpfs -o mode=755 qv-session-xkb /var/lib/xkb ||
      { echo "session.sh: no keymap folder of the session's own" >&2; exit 1; }
  fi
fi

window_manager=openbox
session_bus=1
screen=1920x1080x24
monitors=
while [ $# -gt 0 ]; do
  case "$1" in
    --no-wm) window_manager=none ;;
    --wm) window_manager="$2"; shift ;;
    --no-bus) session_bus=0 ;;
    --screen) screen="$2"; shift ;;
    --monitors) monitors="$2"; shift ;;
    --) shift; break ;;
    *) echo "session.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

root=$(mktemp -d /tmp/qv-session.XXXXXX)
pids=()
end_session() {
  local pid
  for ((i=${#pids[@]}-1; i>=0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$root"
}
trap end_session EXIT

export HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_CONFIG_HOME="$root/home/.config" \
       XDG_CACHE_HOME="$root/home/.cache" XDG_DATA_HOME="$root/home/.local/share"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11 NO_AT_BRIDGE=1

if [ "$window_manager" = sway ]; then
  # A headless Wayland desktop whose X clients run through XWayland. sway
  # refuses to run as root: it runs as a user of its own, made once.
  flock /tmp/qv-sway-user.lock sh -c \
    'id qv-sway >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin qv-sway' </dev/null
  chmod 711 "$root"
  sway_home="$root/sway"
  mkdir -m 700 "$sway_home" && chown qv-sway "$sway_home"
  size=${screen%x*}
  [ -n "$monitors" ] && size=${monitors%%,*}
  # XWayland lets in only its own user's clients: root's (the tests') too.
  printf 'xwayland enable\noutput HEADLESS-1 resolution %s position 0 0\nexec xhost +si:localuser:root && echo $DISPLAY >%s/display\n' \
    "$size" "$sway_home" >"$root/sway.config"
  chmod 644 "$root/sway.config"
  runuser -u qv-sway -- env -i HOME="$sway_home" XDG_RUNTIME_DIR="$sway_home" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$root/sway.config" >"$root/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$sway_home/display" ] && break; sleep 0.05; done
  [ -s "$sway_home/display" ] || { echo "session.sh: sway did not start" >&2; cat "$root/wm.log" >&2; exit 1; }
  export DISPLAY=$(cat "$sway_home/display")
  # What grim, run by the tests, screenshots.
  export QV_SWAY_WAYLAND_DISPLAY="$sway_home/$(cd "$sway_home" && ls wayland-* | grep -v lock | head -1)"
  export QV_WAYLAND_DISPLAY="$QV_SWAY_WAYLAND_DISPLAY"
  export SWAYSOCK="$sway_home/$(cd "$sway_home" && ls sway-ipc.*.sock | head -1)"
  # The other monitors, headless outputs to the right of the first.
  x=${size%x*} output=2
  for size in $(printf '%s\n' "${monitors//,/ }" | cut -s -d' ' -f2-); do
    swaymsg create_output >/dev/null && swaymsg output "HEADLESS-$output" resolution "$size" position "$x" 0 >/dev/null ||
      { echo "session.sh: no sway output of $size" >&2; exit 1; }
    x=$((x + ${size%x*})) output=$((output + 1))
  done
  for _ in $(seq 200); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done
elif [ "$window_manager" = kwin_wayland ]; then
  :  # started once the session bus is there, on which it offers its screenshots
elif [ -n "$monitors" ] && [ "$window_manager" != kwin_wayland ]; then
  width=0 height=0
  for size in ${monitors//,/ }; do
    width=$((width + ${size%x*})); height=$((${size#*x} > height ? ${size#*x} : height))
  done
  printf '%s\n' 'Section "Monitor"' '  Identifier "monitor"' '  HorizSync 5.0 - 1000.0' '  VertRefresh 5.0 - 200.0' \
    'EndSection' 'Section "Device"' '  Identifier "card"' '  Driver "dummy"' '  VideoRam 256000' 'EndSection' \
    'Section "Screen"' '  Identifier "screen"' '  Device "card"' '  Monitor "monitor"' '  DefaultDepth 24' \
    '  SubSection "Display"' '    Depth 24' "    Virtual $width $height" '  EndSubSection' 'EndSection' \
    'Section "ServerFlags"' '  Option "AutoAddDevices" "false"' 'EndSection' >"$root/xorg.conf"
  mkdir "$root/xorg.conf.d"
  exec {display_fd}<> <(:)
  Xorg -displayfd "$display_fd" -config "$root/xorg.conf" -configdir "$root/xorg.conf.d" -logfile "$root/xorg.log" \
    -nolisten tcp -noreset -novtswitch -sharevts >"$root/xorg.out" 2>&1 &
  pids+=($!)
  read -r -t 20 -u "$display_fd" display_number || { echo "session.sh: Xorg did not start" >&2; cat "$root/xorg.out" >&2; exit 1; }
  exec {display_fd}<&-
  export DISPLAY=":$display_number"
  # Each monitor an output of the dummy card with a mode of its size.
  x=0 output=0
  for size in ${monitors//,/ }; do
    mode="qv-$size"
    # shellcheck disable=SC2046 # the modeline's numbers, one word each
    xrandr --newmode "$mode" $(cvt "${size%x*}" "${size#*x}" 60 | sed -n 's/^Modeline "[^"]*" //p') &&
      xrandr --addmode "DUMMY$output" "$mode" && xrandr --output "DUMMY$output" --mode "$mode" --pos "${x}x0" ||
      { echo "session.sh: no monitor of $size" >&2; exit 1; }
    x=$((x + ${size%x*})) output=$((output + 1))
  done
  # Asked for in full once, with the outputs polled, the server reports the
  # new monitors to the clients that ask only for its current state (GDK).
  xrandr >/dev/null
else
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "$screen" -nolisten tcp -noreset >"$root/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 20 -u "$display_fd" display_number || { echo "session.sh: Xvfb did not start" >&2; cat "$root/xvfb.log" >&2; exit 1; }
  exec {display_fd}<&-
  export DISPLAY=":$display_number"
fi

if [ "$session_bus" = 1 ]; then
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile 2>/dev/null) || { echo "session.sh: no session bus" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$bus" | sed -n 1p)
  pids+=("$(printf '%s\n' "$bus" | sed -n 2p)")
else
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-bus-here"
fi

if [ "$window_manager" = mutter_wayland ]; then
  # Mutter nested in the Xvfb display, over all of it, with XWayland: the
  # X server the clients of the session reach is the one it starts.
  # Its XWayland is the socket that appears in the session's own folder.
  before=$(ls /tmp/.X11-unix)
  MUTTER_DEBUG_DUMMY_MODE_SPECS="${screen%x*}" mutter --wayland --nested --wayland-display wayland-qv \
    >"$root/wm.log" 2>&1 &
  pids+=($!)
  # It lets in the holders of the cookie it writes.
  xwayland=
  for _ in $(seq 300); do
    xwayland=$(comm -13 <(printf '%s\n' "$before" | sort) <(ls /tmp/.X11-unix | sort) | sed -n 's/^X//p' | head -1)
    cookie=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
    [ -n "$xwayland" ] && [ -n "$cookie" ] && DISPLAY=":$xwayland" XAUTHORITY="$cookie" xprop -root >/dev/null 2>&1 &&
      break
    sleep 0.05
  done
  DISPLAY=":$xwayland" XAUTHORITY="$cookie" xprop -root >/dev/null 2>&1 ||
    { echo "session.sh: mutter did not start" >&2; cat "$root/wm.log" >&2; exit 1; }
  export QV_INPUT_DISPLAY="$DISPLAY" DISPLAY=":$xwayland" XAUTHORITY="$cookie"
  export QV_WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-qv"
fi

if [ "$window_manager" = kwin_wayland ]; then
  # KWin on Wayland, headless, with XWayland. Debian's binary carries a file
  # capability (cap_sys_resource), and exec fails where the capability
  # bounding set lacks it: a copy carries none. The permission checks are
  # off for the tests' screenshots and input.
  cp /usr/bin/kwin_wayland "$root/kwin_wayland"
  size=${screen%x*}
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$root/kwin_wayland" --virtual --xwayland --socket wayland-qv --width "${size%x*}" --height "${size#*x}" \
    "sh -c 'echo \$DISPLAY >$root/kwin-display'" >"$root/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do [ -s "$root/kwin-display" ] && break; sleep 0.05; done
  [ -s "$root/kwin-display" ] || { echo "session.sh: kwin_wayland did not start" >&2; cat "$root/wm.log" >&2; exit 1; }
  export DISPLAY=$(cat "$root/kwin-display") QV_WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/wayland-qv"
  # What the bus starts on demand (the desktop portal and its KDE backend,
  # which serves the global shortcuts) runs in the KDE session.
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'WAYLAND_DISPLAY': 'wayland-qv', 'XDG_CURRENT_DESKTOP': 'KDE', 'QT_QPA_PLATFORM': 'wayland', 'DISPLAY': '$DISPLAY'}" \
    >/dev/null
fi

# KWin and Mutter composite by themselves; openbox needs xcompmgr for
# transparency, which a scenario that looks at the screen starts.
case "$window_manager" in
  none | sway | kwin_wayland | mutter_wayland) ;;
  openbox) wm_command=(openbox --sm-disable) ;;
  kwin) wm_command=(kwin_x11 --replace) ;;
  mutter) wm_command=(mutter --x11 --replace) ;;
  *) echo "session.sh: unknown window manager $window_manager" >&2; exit 2 ;;
esac
export QV_SESSION_WM="$window_manager"
if [[ ! $window_manager =~ ^(none|sway|kwin_wayland|mutter_wayland)$ ]]; then
  "${wm_command[@]}" >"$root/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || { echo "session.sh: $window_manager did not start" >&2; cat "$root/wm.log" >&2; exit 1; }
fi

"$@"
