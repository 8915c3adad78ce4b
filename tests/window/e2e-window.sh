#!/usr/bin/env bash
# End-to-end runs of the intro's window in real X servers (Xvfb): the picture where the 4:3
# geometry puts it, on a 24-bit and a 16-bit display; the four ways a run ends (Escape held,
# window closed, SIGTERM, no display); windows narrower than the picture on both paths; a
# start with standard output or error closed, or with a pipe nobody reads; and the refusals when a window cannot be made or cannot
# show a picture (an X visual that does not exist, an 8-bit display).
# Usage: e2e-window.sh ZORVEX_BINARY EXPECT_FRAME_BINARY
set -uo pipefail

zorvex=$1
expect_frame=$2
here=$(dirname "$0")
credit="ZORVEX BBs intro by NoVaRiX"
work=$(mktemp -d)
pids=()
failures=0

. "$here/x_helpers.sh"
trap cleanup EXIT

for tool in Xvfb xdotool xwininfo import convert openbox wmctrl; do
  command -v "$tool" >/dev/null || { echo "e2e-window: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

# The window host treats SDL's silent off-screen drivers as no display, but only when nobody
# asked for them; these runs must see the real choice.
unset SDL_VIDEODRIVER WAYLAND_DISPLAY ZORVEX_HOST ZORVEX_SCALE ZORVEX_ASPECT ZORVEX_PRESENT
# Leaks inside the X and SDL libraries are not ours to fix.
# The report of what was suppressed would be a second line on standard error.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# What the logo's pixels should show.
"$expect_frame" >"$work/samples"

# ---- No display: refused at once ---------------------------------------------------------
note "no display"
start=$(date +%s%N)
env -u DISPLAY timeout 5 "$zorvex" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
rc=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" -eq 1 ] || fail "no display: exit code $rc, expected 1"
grep -qx "VGA card required" "$work/nodisplay.out" || fail "no display: no \"VGA card required\" line"
[ "$elapsed_ms" -lt 4000 ] || fail "no display: hung for $elapsed_ms ms"
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] || fail "no display: stderr is not one line: $(cat "$work/nodisplay.err")"
grep -q "ZORVEX_HOST=headless" "$work/nodisplay.err" || fail "no display: the hint does not say how to run headless"
note "refused in $elapsed_ms ms: $(cat "$work/nodisplay.err")"

# ---- The X servers -----------------------------------------------------------------------
start_xvfb 24


# What a run that went wrong left behind.
describe() {
  local pid=$1 out=$2
  if kill -0 "$pid" 2>/dev/null; then echo "   (still running)"; else echo "   (ended)"; fi
  echo "   windows: $(xdotool search --name 'ZORVEX' 2>/dev/null | tr '\n' ' ')"
  sed 's/^/   stdout: /' "$out"
  sed 's/^/   stderr: /' "$out.err"
}

# A run ends well: exit code 0 and the credit line last on standard output.
check_end() {
  local name=$1 rc=$2 out=$3
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc, expected 0; stderr: $(tail -5 "$out.err")"
  [ "$(tail -1 "$out")" = "$credit" ] || fail "$name: last line \"$(tail -1 "$out")\", expected the credit line"
}

# The logo where the 4:3 geometry puts it in window WID, each channel within TOLERANCE of the
# DAC's colour (0 on a 24-bit display; a 16-bit one keeps 5 or 6 bits of each).
check_logo() {
  local name=$1 wid=$2 tolerance=$3
  local info wx wy ww wh total=0 wrong=0 x y r g b px py sr sg sb
  info=$(xwininfo -id "$wid")
  wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  ww=$(awk '/Width:/ {print $2}' <<<"$info")
  wh=$(awk '/Height:/ {print $2}' <<<"$info")
  import -window root "$work/logo.png"
  convert "$work/logo.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage -depth 8 "rgb:$work/logo.rgb"
  # Each logo sample at the centre of its block: 320 x 200 fills the window, 4:3.
  while read -r x y r g b; do
    px=$(( (2 * x + 1) * ww / 640 ))
    py=$(( (2 * y + 1) * wh / 400 ))
    read -r sr sg sb < <(od -An -tu1 -j $(( (py * ww + px) * 3 )) -N3 "$work/logo.rgb")
    total=$((total + 1))
    if [ $(( (sr - r) * (sr - r) > tolerance * tolerance || (sg - g) * (sg - g) > tolerance * tolerance ||
             (sb - b) * (sb - b) > tolerance * tolerance )) -eq 1 ]; then
      wrong=$((wrong + 1))
      [ "$wrong" -le 3 ] && echo "   $name: logo pixel ($x,$y) at window ($px,$py): $sr $sg $sb, expected $r $g $b"
    fi
  done <"$work/samples"
  [ "$total" -ge 10 ] || fail "$name: too few logo samples ($total)"
  # The ball may pass over a sample or two.
  [ $((wrong * 10)) -le "$total" ] || fail "$name: $wrong of $total logo pixels not where the 4:3 geometry puts them"
  note "$name: logo $((total - wrong)) of $total sample pixels right"
}

# ---- Run 1: the picture, then Escape held ------------------------------------------------
note "run 1: picture and Escape"
ZORVEX_STATS=1 "$zorvex" >"$work/run1" 2>"$work/run1.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  sleep 1.5  # some letters fly; the logo stays where it is
  info=$(xwininfo -id "$wid")
  ww=$(awk '/Width:/ {print $2}' <<<"$info")
  wh=$(awk '/Height:/ {print $2}' <<<"$info")
  [ "$ww" = 960 ] && [ "$wh" = 720 ] || fail "window is ${ww}x${wh}, expected 960x720 on a 1280x1024 desktop"
  check_logo "run 1" "$wid" 0

  # The text area above the logo (rows 0..104) is black but for the letters and the ball.
  lit=$(convert -size "${ww}x${wh}" -depth 8 "rgb:$work/logo.rgb" -crop "${ww}x$(( 105 * wh / 200 ))+0+0" \
        -colorspace gray -threshold 4% -format "%[fx:mean]" info:)
  awk -v f="$lit" 'BEGIN { exit !(f < 0.1) }' || fail "text area not black: $lit of it lit"
  note "text area: fraction lit $lit"

  hold_escape "$wid" "$zpid"
  check_end "run 1 (Escape)" "$rc" "$work/run1"
  last_page=$(grep "^page " "$work/run1.err" | tail -1)
  [[ "$last_page" == "page 7 "* ]] || fail "run 1: the last page run was \"$last_page\", not page 7's"
  grep -q "^window: frames shown" "$work/run1.err" || fail "run 1: no frame stats"
  grep -q "^window: surface, 960x720," "$work/run1.err" ||
    fail "run 1: not drawn into the 32-bit surface itself: $(grep "^window: " "$work/run1.err" | head -1)"
else
  fail "run 1: no window appeared"
  describe "$zpid" "$work/run1"
fi

# ---- Run 2: a window manager closes the window politely ----------------------------------
note "run 2: window closed"
openbox >"$work/openbox.log" 2>&1 &
obpid=$!
pids+=($obpid)
sleep 0.5
"$zorvex" >"$work/run2" 2>"$work/run2.err" &
zpid=$!
pids+=($zpid)
if wait_window >/dev/null; then
  sleep 0.5
  wmctrl -c "ZORVEX BBS" || { fail "run 2: wmctrl found no window to close"; describe "$zpid" "$work/run2"; }
  wait_exit "$zpid"
  check_end "run 2 (window closed)" "$rc" "$work/run2"
else
  fail "run 2: no window appeared"
  describe "$zpid" "$work/run2"
fi
kill "$obpid" 2>/dev/null
wait "$obpid" 2>/dev/null

# ---- Run 3: SIGTERM ----------------------------------------------------------------------
note "run 3: SIGTERM"
"$zorvex" >"$work/run3" 2>"$work/run3.err" &
zpid=$!
pids+=($zpid)
if wait_window >/dev/null; then
  sleep 0.5
  kill -TERM "$zpid"
  wait_exit "$zpid"
  check_end "run 3 (SIGTERM)" "$rc" "$work/run3"
else
  fail "run 3: no window appeared"
  describe "$zpid" "$work/run3"
fi

# ---- Narrow windows: any size from 1x1 up, on both paths -----------------------------------
# Without a window manager nothing holds the window to its minimum size; the picture is then
# smaller than the source and skips some of its columns and rows.
for present in surface renderer; do
  name="narrow ($present)"
  note "$name"
  # The renderer path loads Mesa's GL driver, which is unloaded again before a sanitizer's leak
  # check runs: what the driver keeps then has no module to be named or suppressed by. Leaks are
  # not looked for on that path; memory errors still are.
  leaks=""
  [ "$present" = renderer ] && leaks="detect_leaks=0"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$leaks" \
    ZORVEX_PRESENT=$present ZORVEX_STATS=1 "$zorvex" >"$work/narrow" 2>"$work/narrow.err" &
  zpid=$!
  pids+=($zpid)
  if wid=$(wait_window); then
    for size in "319 240" "1 1" "100 50" "319 240" "2 300" "1 1" "320 1" "160 120"; do
      # shellcheck disable=SC2086
      xdotool windowsize "$wid" $size
      sleep 0.3
      kill -0 "$zpid" 2>/dev/null || break
    done
    size=$(xwininfo -id "$wid" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = 160x120 ] || fail "$name: the window is $size, not 160x120: not resized"
    hold_escape "$wid" "$zpid"
    check_end "$name" "$rc" "$work/narrow"
    grep -q "^window: $present, 160x120," "$work/narrow.err" ||
      fail "$name: not drawn at 160x120 by the $present path: $(grep "^window: " "$work/narrow.err" | head -1)"
  else
    fail "$name: no window appeared"
    describe "$zpid" "$work/narrow"
  fi
done

# ---- Closed standard streams ------------------------------------------------------------------
# Started with standard output (or standard error) closed, the program's lines must not land in
# the X connection: the window works and SIGTERM ends the run by the intro's own path.
for closed in 1 2; do
  name="descriptor $closed closed"
  note "$name, then SIGTERM"
  if [ "$closed" = 1 ]; then
    ZORVEX_STATS=1 "$zorvex" >&- 2>"$work/closed.err" &
  else
    ZORVEX_STATS=1 "$zorvex" >"$work/closed" 2>&- &
  fi
  zpid=$!
  pids+=($zpid)
  if wait_window >/dev/null; then
    sleep 0.5
    start=$(date +%s%N)
    kill -TERM "$zpid"
    # A hang (the old failure: waiting for ever on an X connection its own lines had broken)
    # is a failure: the run is killed after 10 seconds (a fraction of one is usual; the time
    # is noted).
    for _ in $(seq 100); do
      kill -0 "$zpid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$zpid" 2>/dev/null && kill -KILL "$zpid"
    wait "$zpid"
    rc=$?
    elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ "$rc" -eq 0 ] || fail "$name: exit code $rc after SIGTERM, expected 0"
    note "$name: ended $elapsed_ms ms after SIGTERM with exit code $rc"
    if [ "$closed" = 2 ]; then
      [ "$(tail -1 "$work/closed")" = "$credit" ] || fail "$name: no credit line"
    else
      grep -q "^window: frames shown" "$work/closed.err" || fail "$name: no frame stats"
    fi
  else
    fail "$name: no window appeared"
    touch "$work/closed" "$work/closed.err"
    describe "$zpid" "$work/closed"
  fi
done

# ---- Standard output a pipe whose reader has gone -----------------------------------------------
# SDL sets signal handlers of its own; the write must still fail (not kill the program), and
# the run ends with one line on standard error and exit code 3. SIGPIPE's action is the
# default when the program starts, as from a shell.
note "reader gone"
exec 4> >(:)
wait $!
env --default-signal=PIPE "$zorvex" >&4 2>"$work/pipe.err" &
zpid=$!
pids+=($zpid)
exec 4>&-
if wid=$(wait_window); then
  sleep 0.5
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 3 ] || fail "reader gone: exit code $rc, expected 3; stderr: $(tail -3 "$work/pipe.err")"
  [ "$(cat "$work/pipe.err")" = "zorvex: cannot write to standard output: Broken pipe" ] ||
    fail "reader gone: standard error is not the one line: $(cat "$work/pipe.err")"
else
  fail "reader gone: no window appeared"
  touch "$work/pipe"
  describe "$zpid" "$work/pipe"
fi

# A refused start: exit code 1, "VGA card required" and no other line on standard output, one
# line on standard error that says why and contains TEXT, and no hang (a fraction of a second is
# usual, and the time is noted; a loaded machine may take a few).
check_refused() {
  local name=$1 text=$2 out=$3 rc=$4 elapsed_ms=$5
  [ "$rc" -eq 1 ] || fail "$name: exit code $rc, expected 1"
  [ "$(cat "$out")" = "VGA card required" ] || fail "$name: standard output is \"$(cat "$out")\", expected only \"VGA card required\""
  [ "$(wc -l <"$out.err")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$out.err")"
  grep -qF "$text" "$out.err" || fail "$name: stderr does not say \"$text\": $(cat "$out.err")"
  [ "$elapsed_ms" -lt 4000 ] || fail "$name: took $elapsed_ms ms"
  note "$name: refused in $elapsed_ms ms: $(cat "$out.err")"
}

# Runs the intro to a refusal (killed after 5 s); sets rc and elapsed_ms.
run_refused() {
  local out=$1
  shift
  local start
  start=$(date +%s%N)
  env "$@" timeout -k 1 5 "$zorvex" >"$out" 2>"$out.err"
  rc=$?
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
}

# ---- Run 4: a window that cannot be made (an X visual that does not exist) -------------------
note "run 4: no window can be made"
run_refused "$work/run4" SDL_VIDEO_X11_WINDOW_VISUALID=0xdead
check_refused "run 4 (bad visual)" "zorvex: cannot open a window (SDL video driver \"x11\": " "$work/run4" "$rc" "$elapsed_ms"
grep -q "ZORVEX_HOST=headless" "$work/run4.err" || fail "run 4: the hint does not say how to run headless"

# ---- Run 5: a 16-bit display shows the picture -------------------------------------------
start_xvfb 16
note "run 5: 16-bit display"
ZORVEX_STATS=1 "$zorvex" >"$work/run5" 2>"$work/run5.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  sleep 1.5
  # 5 bits of red and blue, 6 of green: each channel within 8 of the DAC's colour.
  check_logo "run 5 (16-bit)" "$wid" 8
  hold_escape "$wid" "$zpid"
  check_end "run 5 (16-bit)" "$rc" "$work/run5"
  grep -q "^window: surface converted to RGB565, 960x720," "$work/run5.err" ||
    fail "run 5: the path taken is not the surface converted to RGB565: $(grep "^window: " "$work/run5.err" | head -1)"
else
  fail "run 5: no window appeared"
  describe "$zpid" "$work/run5"
fi

# ---- Run 6: a display on which no path can show a picture (8-bit) --------------------------
start_xvfb 8
note "run 6: 8-bit display"
run_refused "$work/run6"
check_refused "run 6 (8-bit)" "zorvex: cannot show a picture in a window (" "$work/run6" "$rc" "$elapsed_ms"

if [ "$failures" -ne 0 ]; then
  echo "e2e-window: $failures check(s) failed" >&2
  exit 1
fi
echo "e2e-window: all runs ended as they should"
