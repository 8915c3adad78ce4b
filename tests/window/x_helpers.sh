# What the window's end-to-end scripts share: failures counted, notes, starting and cleaning up
# the X server and the runs they started, and waiting for a window, a run's end and a held
# Escape. The script
# that sources it sets `work` (a temporary folder), `pids` (what to stop at the end) and
# `failures`.

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
note() { echo "-- $*"; }

# Starts an Xvfb of this DEPTH and screen SIZE (default 1280x1024) and points DISPLAY at it.
start_xvfb() {
  local depth=$1 size=${2:-1280x1024}
  exec 3>"$work/display$depth"
  Xvfb -displayfd 3 -screen 0 "${size}x$depth" -nolisten tcp -noreset >"$work/xvfb$depth.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display$depth" ] && break
    sleep 0.1
  done
  [ -s "$work/display$depth" ] || { echo "${0##*/}: Xvfb did not start: $(cat "$work/xvfb$depth.log")" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$work/display$depth")"
  note "Xvfb at depth $depth on $DISPLAY"
}

# The id of the intro's window once it is shown, or nothing after 20 seconds.
wait_window() {
  local wid
  for _ in $(seq 200); do
    wid=$(xdotool search --name '^ZORVEX BBS$' 2>/dev/null | head -1)
    if [ -n "$wid" ] && xwininfo -id "$wid" 2>/dev/null | grep -q "IsViewable"; then
      echo "$wid"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to 30 seconds for a run to end; sets rc to its exit code (124 when it did not end).
wait_exit() {
  local pid=$1
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    rc=124
    return
  fi
  wait "$pid"
  rc=$?
}

# Holds Escape in window WID until run PID ends (sets rc, as wait_exit), then lets it go: the
# server keeps a key down between clients, and the next run would see it.
hold_escape() {
  xdotool keydown --window "$1" Escape
  wait_exit "$2"
  xdotool keyup Escape
}
