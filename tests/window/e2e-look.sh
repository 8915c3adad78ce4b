#!/usr/bin/env bash
# End-to-end runs of the window's own keys in a real X server (Xvfb, Mesa's software OpenGL):
# the CRT look beside the sharp one of the same paused frame at 3x and 5x, and its fallback to
# sharp pixels at 2x, with desktop OpenGL and with OpenGL ES 3 or 2 alone; Ctrl+F5's
# screenshots against the recorder's frames, two presses two files, and an unwritable pictures
# folder; Pause holding the picture still, and the run going on to its end after it.
# Usage: e2e-look.sh ZORVEX_BINARY ZORVEX_RECORD_BINARY
set -uo pipefail

zorvex=$1
record=$2
here=$(dirname "$0")
credit="ZORVEX BBs intro by NoVaRiX"
work=$(mktemp -d)
pids=()
failures=0

. "$here/x_helpers.sh"
trap cleanup EXIT

for tool in Xvfb xdotool xwininfo import convert compare identify python3; do
  command -v "$tool" >/dev/null || { echo "e2e-look: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

unset SDL_VIDEODRIVER WAYLAND_DISPLAY ZORVEX_HOST ZORVEX_SCALE ZORVEX_ASPECT ZORVEX_PRESENT ZORVEX_LOOK
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A screen large enough for a 5x window (1600 x 1200).
start_xvfb 24 1920x1440


# Waits up to 20 seconds for a line matching PATTERN in FILE.
wait_line() {
  local file=$1 pattern=$2
  for _ in $(seq 200); do
    grep -q "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The window WID's pixels as raw RGB24 in FILE (and a PNG beside it).
shoot() {
  local wid=$1 file=$2 info wx wy ww wh
  info=$(xwininfo -id "$wid")
  wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  ww=$(awk '/Width:/ {print $2}' <<<"$info")
  wh=$(awk '/Height:/ {print $2}' <<<"$info")
  import -window root -crop "${ww}x${wh}+${wx}+${wy}" +repage "$file.png"
  convert "$file.png" -depth 8 "rgb:$file"
  shot_size="${ww}x${wh}"
}

# Waits until two shots of window WID half a second apart are the same: the look has been
# drawn after a key.
settle() {
  local wid=$1 file=$2
  for _ in $(seq 40); do
    sleep 0.5
    shoot "$wid" "$file.a"
    sleep 0.5
    shoot "$wid" "$file"
    cmp -s "$file.a" "$file" && return 0
  done
  return 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# ---- The CRT look beside the sharp one ---------------------------------------------------
# SCALE, scanlines a source row (0: falls back to sharp), window size, the GL the system has.
# The run is paused, so both looks show the same frame; Ctrl+F6 switches between them. Mesa's
# overrides stand for systems with OpenGL ES only (3.x, or 2.0 as on older boards).
declare -A gl_env=([core]="" [es3]="MESA_GL_VERSION_OVERRIDE=2.1"
  [es2]="MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLES_VERSION_OVERRIDE=2.0")
declare -A gl_says=([core]="OpenGL [0-9]" [es3]="OpenGL ES 3" [es2]="OpenGL ES 2.0")
for case in "3 1 960x720 core" "5 2 1600x1200 core" "2 0 640x480 core" "3 1 960x720 es3" \
  "5 2 1600x1200 es2" "2 0 640x480 es2"; do
  read -r scale per_row size gl <<<"$case"
  name="crt at ${scale}x ($gl)"
  note "$name"
  # shellcheck disable=SC2086
  env ${gl_env[$gl]} ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    ZORVEX_LOOK=crt ZORVEX_SCALE=$scale ZORVEX_STATS=1 "$zorvex" >"$work/look" 2>"$work/look.err" &
  zpid=$!
  pids+=($zpid)
  if ! wid=$(wait_window); then
    fail "$name: no window appeared"
    continue
  fi
  sleep 1
  xdotool key --window "$wid" Pause
  settle "$wid" "$work/crt.rgb" || fail "$name: the paused picture does not stand still"
  [ "$shot_size" = "$size" ] || fail "$name: the window is $shot_size, expected $size"
  xdotool key --window "$wid" ctrl+F6
  settle "$wid" "$work/sharp.rgb" || fail "$name: the sharp look does not stand still"
  if [ "$per_row" = 0 ]; then
    cmp -s "$work/crt.rgb" "$work/sharp.rgb" || fail "$name: the fallback is not the sharp picture"
    grep -q "^window: the CRT look drawn sharp: a 640x480 picture is too small" "$work/look.err" ||
      fail "$name: no line says the look fell back to sharp: $(head -3 "$work/look.err")"
  else
    cmp -s "$work/crt.rgb" "$work/sharp.rgb" && fail "$name: the CRT look is the sharp picture"
    python3 "$here/../look_check.py" "$work/crt.rgb" "$work/sharp.rgb" "${size%x*}" "${size#*x}" "$per_row" ||
      { fail "$name: not a CRT's scanlines and grille"; cp "$work/crt.rgb.png" "/tmp/e2e-look-crt-$scale.png"; }
  fi
  # The logo's lower rows stand still whatever the frame (no letter or ball comes there): each
  # GL draws them as the desktop one does, the sharp look exactly, the CRT's sums to within a
  # step of rounding.
  band=$(( ${size%x*} * 3 * ${size#*x} * 3 / 10 ))
  for look in crt sharp; do
    tail -c "$band" "$work/$look.rgb" >"$work/$scale-$gl-$look.band"
    [ "$gl" = core ] && continue
    python3 - "$work/$scale-$gl-$look.band" "$work/$scale-core-$look.band" "$look" <<'PY' ||
import sys
a, b = (open(f, "rb").read() for f in sys.argv[1:3])
worst = max((abs(x - y) for x, y in zip(a, b)), default=0)
print(f"   {sys.argv[3]} logo band: {sum(x != y for x, y in zip(a, b))} of {len(a)} channels "
      f"differ from desktop OpenGL's, by {worst} at most")
sys.exit(0 if len(a) == len(b) and worst <= (1 if sys.argv[3] == "crt" else 0) else 1)
PY
      fail "$name: the logo in the $look look is not drawn as with desktop OpenGL"
  done
  xdotool key --window "$wid" Pause
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc; stderr: $(tail -3 "$work/look.err")"
  grep -q "^window: gl, $size," "$work/look.err" || fail "$name: not drawn with OpenGL: $(grep "^window: " "$work/look.err")"
  grep -q "^window: ${gl_says[$gl]}" "$work/look.err" ||
    fail "$name: not drawn with the GL expected: $(grep "^window: " "$work/look.err")"
done

# ---- The look follows the window's size: sharp when too small, scanlines again when large -----
note "crt through resizes"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  ZORVEX_LOOK=crt ZORVEX_STATS=1 "$zorvex" >"$work/resize" 2>"$work/resize.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  xdotool windowmove "$wid" 0 0  # room on the screen for the largest
  for size in "1 1" "319 240" "2 300" "1600 1200"; do
    # shellcheck disable=SC2086
    xdotool windowsize "$wid" $size
    sleep 0.5
    kill -0 "$zpid" 2>/dev/null || break
  done
  xdotool key --window "$wid" Pause
  settle "$wid" "$work/big.rgb" || fail "crt through resizes: the paused picture does not stand still"
  xdotool key --window "$wid" ctrl+F6
  settle "$wid" "$work/big-sharp.rgb" || fail "crt through resizes: the sharp look does not stand still"
  [ "$shot_size" = 1600x1200 ] || fail "crt through resizes: the window is $shot_size"
  python3 "$here/../look_check.py" "$work/big.rgb" "$work/big-sharp.rgb" 1600 1200 2 ||
    fail "crt through resizes: no scanlines at 1600x1200 after the window was made small"
  xdotool key --window "$wid" Pause
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 0 ] || fail "crt through resizes: exit code $rc; stderr: $(tail -3 "$work/resize.err")"
  grep -q "^window: gl, 1600x1200," "$work/resize.err" || fail "crt through resizes: $(grep "^window: " "$work/resize.err")"
  grep -q "too small for scanlines" "$work/resize.err" || fail "crt through resizes: no line says the small window drew sharp"
else
  fail "crt through resizes: no window appeared"
fi

# ---- No OpenGL to be had: the window is made as ever, sharp, and a line says why ----------
note "crt without OpenGL"
ZORVEX_LOOK=crt SDL_OPENGL_LIBRARY="$work/no-such-libGL.so" ZORVEX_STATS=1 "$zorvex" >"$work/nogl" 2>"$work/nogl.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  sleep 0.5
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 0 ] || fail "crt without OpenGL: exit code $rc; stderr: $(tail -3 "$work/nogl.err")"
  grep -q "^window: the CRT look drawn sharp: no OpenGL window: " "$work/nogl.err" ||
    fail "crt without OpenGL: no line says so: $(head -3 "$work/nogl.err")"
  grep -q "^window: surface, 960x720," "$work/nogl.err" ||
    fail "crt without OpenGL: not drawn into the window surface: $(grep "^window: " "$work/nogl.err")"
else
  fail "crt without OpenGL: no window appeared: $(cat "$work/nogl.err")"
fi

# ---- Ctrl+F5: screenshots ------------------------------------------------------------------
note "screenshots"
mkdir "$work/pictures"
XDG_PICTURES_DIR="$work/pictures" "$zorvex" >"$work/shots" 2>"$work/shots.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  sleep 1
  xdotool key --window "$wid" ctrl+F5
  wait_line "$work/shots.err" "saved as .*zorvex-0001.png" || fail "screenshots: no line for the first"
  sleep 0.5
  xdotool key --window "$wid" ctrl+F5
  wait_line "$work/shots.err" "saved as .*zorvex-0002.png" || fail "screenshots: no line for the second"
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 0 ] || fail "screenshots: exit code $rc"
  [ "$(tail -1 "$work/shots")" = "$credit" ] || fail "screenshots: no credit line"
  ls "$work/pictures" >"$work/shot-names"
  [ "$(cat "$work/shot-names")" = "$(printf 'zorvex-0001.png\nzorvex-0002.png')" ] ||
    fail "screenshots: the folder holds $(tr '\n' ' ' <"$work/shot-names")"
  # Each the recorder's frame of that number, give or take one.
  for n in 1 2; do
    file="$work/pictures/zorvex-000$n.png"
    frame=$(sed -n "s/^zorvex: frame \([0-9]*\) saved as .*zorvex-000$n.png$/\1/p" "$work/shots.err")
    [ "$(identify -format '%wx%h' "$file" 2>/dev/null)" = 320x200 ] || { fail "screenshot $n is not 320x200"; continue; }
    [ -n "$frame" ] || { fail "screenshot $n: no frame number"; continue; }
    "$record" --out - --frames $((frame + 1)) >"$work/frames.rgb" 2>"$work/record.err" || fail "the recorder failed: $(cat "$work/record.err")"
    convert "$file" -depth 8 "rgb:$work/shot.rgb"
    matched=""
    for k in $((frame - 1)) "$frame" $((frame + 1)); do
      [ "$k" -ge 1 ] || continue
      tail -c +$(( (k - 1) * 192000 + 1 )) "$work/frames.rgb" | head -c 192000 >"$work/frame.rgb"
      cmp -s "$work/frame.rgb" "$work/shot.rgb" && matched=$k
    done
    [ -n "$matched" ] || fail "screenshot $n (frame $frame) is none of the recorder's frames $((frame - 1))..$((frame + 1))"
    note "screenshot $n of frame $frame: the recorder's frame $matched"
  done
else
  fail "screenshots: no window appeared"
fi

note "screenshot into a folder that cannot be written"
XDG_PICTURES_DIR="$work/missing" "$zorvex" >"$work/noshot" 2>"$work/noshot.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  sleep 0.5
  xdotool key --window "$wid" ctrl+F5
  wait_line "$work/noshot.err" "^zorvex: no screenshot: cannot create $work/missing/zorvex-0001.png: " ||
    fail "unwritable folder: no line says so: $(cat "$work/noshot.err")"
  sleep 1
  kill -0 "$zpid" 2>/dev/null || fail "unwritable folder: the intro stopped"
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 0 ] || fail "unwritable folder: exit code $rc"
else
  fail "unwritable folder: no window appeared"
fi

# ---- Pause ------------------------------------------------------------------------------------
# The picture stands still and the process all but sleeps; Pause again, and the run goes on to
# its end by Escape. (The CPU bound is coarse: a loaded machine must not fail it.)
note "pause"
ZORVEX_STATS=1 "$zorvex" >"$work/pause" 2>"$work/pause.err" &
zpid=$!
pids+=($zpid)
if wid=$(wait_window); then
  sleep 1
  xdotool key --window "$wid" alt+Pause
  sleep 0.5
  shoot "$wid" "$work/paused1.rgb"
  c0=$(cpu_ticks "$zpid"); t0=$(date +%s%N)
  sleep 2
  c1=$(cpu_ticks "$zpid"); t1=$(date +%s%N)
  shoot "$wid" "$work/paused2.rgb"
  cmp -s "$work/paused1.rgb" "$work/paused2.rgb" || fail "pause: the picture moved"
  cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * c / hz / (t / 1e9) }')
  note "pause: $cpu % of a core while paused"
  awk -v c="$cpu" 'BEGIN { exit !(c < 10) }' || fail "pause: $cpu % of a core while paused"
  xdotool key --window "$wid" Pause
  sleep 1
  shoot "$wid" "$work/going.rgb"
  cmp -s "$work/paused2.rgb" "$work/going.rgb" && fail "pause: the picture does not move again"
  hold_escape "$wid" "$zpid"
  [ "$rc" -eq 0 ] || fail "pause: exit code $rc"
  [ "$(tail -1 "$work/pause")" = "$credit" ] || fail "pause: no credit line"
  last_page=$(grep "^page " "$work/pause.err" | tail -1)
  [[ "$last_page" == "page 7 "* ]] || fail "pause: the last page run was \"$last_page\", not page 7's"
else
  fail "pause: no window appeared"
fi

if [ "$failures" -ne 0 ]; then
  echo "e2e-look: $failures check(s) failed" >&2
  exit 1
fi
echo "e2e-look: the looks, screenshots and pause behave"
