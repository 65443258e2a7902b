# Shared by the Windows scripts (test-windows.sh, bench-windows.sh, screenshots-windows.sh):
# a virtual display and a private Wine prefix set up as these machines need. Source it, then:
#
#   wine_hide_host_serial_ports "$@"   first of all: re-runs the script where /dev/ttyS* are /dev/null
#   wine_start "$dir"        Xvfb on a free display, a fresh prefix in $dir/prefix, wineserver up
#   wine_stop                ends the prefix's processes and the display (also from a trap)
#
# The facts behind the settings, measured on Debian 12's Wine 8:
# - Wine maps the /dev/ttyS* devices it finds when a prefix starts to the first COM numbers no
#   registry entry claims: with COM1-COM4 claimed, /dev/ttyS0, the machine's console here,
#   becomes COM5. Claiming more numbers only moves it up.
#   So the scripts run Wine in a mount namespace of their own in which every /dev/ttyS* is
#   /dev/null: COM5 still exists there, but leads nowhere.
#   COM1-COM4 are mapped to /dev/null as well, for where no namespace can be made.
# - Debian's Wine does not read /usr/share/wine/fonts: the fonts are linked into the prefix (the
#   raster .fon files too: MS Sans Serif is one, as on Windows), and Tahoma (also bold) links to
#   IPA Gothic for the Japanese caption.
# - Without a window manager, Managed=N has Wine draw the frames itself; otherwise it waits 2 s
#   at every window hide and the key focus follows the pointer.
# - X window names carry the Japanese caption only under a UTF-8 locale.
# - wine64's output never goes into a pipe (its services keep it open), and wineserver runs with
#   its output in a file: it dumps its object table whenever a pseudo-terminal hangs up.

export PATH="/usr/lib/wine:/usr/lib/wine64:$PATH"
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
unset WAYLAND_DISPLAY

wine_xvfb_pid=
wine_dir=

# Re-runs the calling script in a private mount namespace where each /dev/ttyS* is /dev/null, then
# hides them there; returns at once when already inside. Needs root (as CI runs) or an unprivileged
# user namespace; without either it says so and goes on, relying on the COM1-COM4 mapping only.
wine_hide_host_serial_ports() {
  local device
  if [[ -z ${VESKA_SERIAL_HIDDEN:-} ]]; then
    if unshare --mount --propagation private true 2>/dev/null; then
      VESKA_SERIAL_HIDDEN=1 exec unshare --mount --propagation private bash "$0" "$@"
    fi
    echo "warning: no private mount namespace; Wine will see the host's /dev/ttyS* (never open COM5 and up)" >&2
    return 0
  fi
  for device in /dev/ttyS*; do
    [[ -e $device ]] || continue
    mount --bind /dev/null "$device" || { echo "cannot hide $device from Wine" >&2; return 1; }
  done
}

# A display number no X server uses.
wine_free_display() {
  local n
  for n in $(seq 90 250); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then echo "$n"; return 0; fi
  done
  return 1
}

# Quietly runs a Wine command with its output in the prefix's log.
wine_quiet() { wine64 "$@" >>"$wine_dir/wine.log" 2>&1 </dev/null; }

wine_reg_add() { wine_quiet reg add "$@" /f; }

wine_start() {
  wine_dir=$1
  mkdir -p "$wine_dir"
  export WINEPREFIX="$wine_dir/prefix"
  command -v wine64 >/dev/null || { echo "wine64 not found (scripts/setup.sh installs it)" >&2; return 1; }
  command -v Xvfb >/dev/null || { echo "Xvfb not found (scripts/setup.sh installs it)" >&2; return 1; }

  local display
  display=$(wine_free_display) || { echo "no free X display number" >&2; return 1; }
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$wine_dir/xvfb.log" 2>&1 </dev/null &
  wine_xvfb_pid=$!
  local i
  for i in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
  [[ -e /tmp/.X11-unix/X$display ]] || { echo "Xvfb did not start: $(cat "$wine_dir/xvfb.log")" >&2; return 1; }
  # Every Wine process from here on, the prefix's desktop included, draws on this display.
  export DISPLAY=":$display"

  # The prefix is made without the display: nothing is shown while it is set up, and the server
  # that made it ends before anything is drawn.
  env -u DISPLAY timeout 300 wine64 wineboot --init >"$wine_dir/wineboot.log" 2>&1 </dev/null ||
    { echo "wineboot failed: $(tail -5 "$wine_dir/wineboot.log")" >&2; return 1; }
  for i in 1 2 3 4; do wine_reg_add 'HKLM\Software\Wine\Ports' /v "COM$i" /t REG_SZ /d /dev/null; done
  wine_reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  mkdir -p "$fonts"
  for font in /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf; do
    [[ -e $font ]] && ln -sf "$font" "$fonts/"
  done
  local link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  wine_reg_add "$link" /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
  wine_reg_add "$link" /v 'Tahoma Bold' /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic'
  wine_restart
  # Which COM port leads to a serial device of the host: Wine maps the /dev/ttyS* names whatever
  # they are, so what counts is whether the name is /dev/null here (stat only, nothing opened).
  local port target
  for port in "$WINEPREFIX"/dosdevices/com*; do
    target=$(readlink "$port" || true)
    [[ $target == /dev/ttyS* ]] || continue
    [[ $(stat -L -c %t:%T "$target") == 1:3 ]] && continue
    [[ -n ${VESKA_SERIAL_HIDDEN:-} ]] && { echo "Wine maps ${port##*/} to the host's $target" >&2; return 1; }
    echo "warning: Wine maps ${port##*/} to the host's $target: no test may open it" >&2
  done
}

# Restarts the prefix's server so that changes to the ports and fonts are taken up; the services
# start again with the next Wine call.
wine_restart() {
  wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w 2>/dev/null || true
  wineserver -p >>"$wine_dir/wineserver.log" 2>&1 </dev/null
  # Starts the prefix's services, whose output is a file: they outlive every later wine64.
  wine_quiet reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
}

wine_stop() {
  if [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]]; then
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
  fi
  if [[ -n $wine_xvfb_pid ]]; then
    kill "$wine_xvfb_pid" 2>/dev/null || true
    wait "$wine_xvfb_pid" 2>/dev/null || true
    wine_xvfb_pid=
  fi
}
