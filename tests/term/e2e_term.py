#!/usr/bin/python3
"""End-to-end runs of the intro in a terminal: the program on a pseudo-terminal (or a socket
pair, as a BBS door gets), its output read by a real terminal emulator's state machine (pyte).

The picture after a few seconds (24-bit and 16 colours); held Escape, a short press, SIGTERM
and SIGHUP, with the terminal's settings and screen given back; a reader that stops reading;
a line held to 28,800 bits a second; a door on a socket pair in CP437; absurd sizes and a
storm of resizes; a caller who hangs up; and a run over SSH when an sshd can be started on the loopback.

Usage: e2e_term.py ZORVEX_BINARY
"""
import collections
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import fcntl
import struct
import time

import pyte

from termcheck import Screen, fail, failures, note

ZORVEX = os.path.abspath(sys.argv[1])
CREDIT = "ZORVEX BBs intro by NoVaRiX"
END_UPDATE = b"\x1b[?2026l"


class Run:
    """The intro on a fresh pseudo-terminal (or socket) with the emulator reading it."""

    def __init__(self, env=None, columns=80, rows=25, cell=(0, 0), door=False, answer=True,
                 kitty=False):
        self.columns, self.rows = columns, rows
        # CP437 bytes, as a door's terminal reads them, on a DOS text screen's cells.
        self.cp437 = door or (env or {}).get("ZORVEX_TERM") == "cp437"
        self.kitty = kitty  # answer the kitty keyboard protocol's questions (pyte does not)
        self.kitty_asked = 0
        self.screen = Screen(columns, rows)
        self.door = door
        if self.cp437:
            self.stream = pyte.Stream(self.screen)
        else:
            self.stream = pyte.ByteStream(self.screen)
        self.err = tempfile.TemporaryFile()
        full_env = {k: v for k, v in os.environ.items()
                    if not k.startswith("ZORVEX_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        full_env.update({"ZORVEX_HOST": "terminal", "TERM": "xterm-256color"})
        full_env.update(env or {})
        if door:
            self.ours, theirs = socket.socketpair()
            self.fd = self.ours.fileno()
            child_fd = theirs.fileno()
        else:
            self.fd, child_fd = os.openpty()
            fcntl.ioctl(child_fd, termios.TIOCSWINSZ,
                        struct.pack("HHHH", rows, columns, columns * cell[0], rows * cell[1]))
            self.slave = child_fd
            self.settings_before = termios.tcgetattr(child_fd)
        if answer:
            # The terminal answers the program's questions (device attributes, cursor report).
            self.screen.write_process_input = lambda data: os.write(self.fd, data.encode())
        self.proc = subprocess.Popen([ZORVEX], stdin=child_fd, stdout=child_fd, stderr=self.err,
                                     env=full_env, start_new_session=True, close_fds=True)
        if door:
            theirs.close()
        self.start = time.monotonic()
        self.received = []  # (time, bytes so far)
        self.total = 0
        self.raw = bytearray()
        # Called after each whole frame (the program ends each with the end of a synchronised
        # update), so that a state the screen holds for a few frames only is not missed.
        self.on_frame = None

    def pump(self, seconds, keys=None, key_every=None):
        """Reads for `seconds`, sending `keys` every `key_every` seconds if given."""
        end = time.monotonic() + seconds
        next_key = time.monotonic()
        while True:
            now = time.monotonic()
            if now >= end:
                return
            # A held key is let go once the intro has given the screen back: keys typed into
            # the shell's line would be echoed around the credit line.
            if keys is not None and now >= next_key and not self.screen.left_alternate:
                try:
                    os.write(self.fd, keys)
                except OSError:
                    pass
                next_key = now + key_every if key_every else float("inf")
            timeout = min(end, next_key) - now
            r, _, _ = select.select([self.fd], [], [], max(0, min(timeout, 0.05)))
            if r:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    if self.proc.poll() is not None:
                        return
                    time.sleep(0.01)
                    continue
                self.feed(data)

    def feed(self, data):
        if self.kitty:
            for _ in range(data.count(b"\x1b[?u")):
                # Flags 0 before the push, 1|2 (disambiguate, event types) after it.
                os.write(self.fd, b"\x1b[?0u" if self.kitty_asked == 0 else b"\x1b[?3u")
                self.kitty_asked += 1
        self.total += len(data)
        self.received.append((time.monotonic(), self.total))
        self.raw += data
        if self.on_frame is None:
            self._feed_stream(data)
            return
        while data:
            end = data.find(END_UPDATE)
            if end < 0:
                self._feed_stream(data)
                return
            end += len(END_UPDATE)
            self._feed_stream(data[:end])
            self.on_frame()
            data = data[end:]

    def _feed_stream(self, data):
        self.stream.feed(data.decode("cp437") if self.cp437 else data)

    def finish(self, timeout=20, keys=None, key_every=None):
        """Reads until the program ends; gives its exit code (None: it did not end)."""
        end = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < end:
            self.pump(0.1, keys, key_every)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
            return None
        # What is still on its way.
        while True:
            r, _, _ = select.select([self.fd], [], [], 0.2)
            if not r:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            self.feed(data)
        return self.proc.returncode

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.door:
            self.ours.close()
        else:
            os.close(self.fd)
            os.close(self.slave)


# ---- Colours as pyte keeps them ---------------------------------------------------------------
NAMED = {"black": (0, 0, 0), "red": (205, 0, 0), "green": (0, 205, 0), "brown": (205, 205, 0),
         "blue": (0, 0, 238), "magenta": (205, 0, 205), "cyan": (0, 205, 205),
         "white": (229, 229, 229), "brightblack": (127, 127, 127), "brightred": (255, 0, 0),
         "brightgreen": (0, 255, 0), "brightbrown": (255, 255, 0), "brightblue": (92, 92, 255),
         "brightmagenta": (255, 0, 255), "brightcyan": (0, 255, 255),
         "brightwhite": (255, 255, 255)}


def rgb(colour, bold=False):
    if colour == "default":
        return None
    if len(colour) == 6 and all(c in "0123456789abcdef" for c in colour):
        return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    if bold and not colour.startswith("bright") and "bright" + colour in NAMED:
        colour = "bright" + colour
    return NAMED.get(colour)


def bluish(c):
    return c is not None and c[2] > 60 and c[2] > c[0] + 20 and c[2] > c[1]


def lit(c):
    return c is not None and max(c) >= 40


def picture_cells(run):
    """The picture's place: 4:3 in cells twice as tall as wide (a DOS text screen's cells, 80 x
    25 of them 4:3, in CP437), centred."""
    ratio = 80 / 25 if run.cp437 else 8 / 3
    rows = run.rows
    cols = round(rows * ratio)
    if cols > run.columns:
        cols = run.columns
        rows = round(cols / ratio)
    return (run.columns - cols) // 2, (run.rows - rows) // 2, cols, rows


def check_picture(name, run):
    x0, y0, w, h = picture_cells(run)
    buf = run.screen.buffer
    logo = blue = 0
    for y in range(y0 + 118 * h // 200, y0 + 176 * h // 200):
        for x in range(x0 + 80 * w // 320, x0 + 218 * w // 320):
            ch = buf[y][x]
            logo += 1
            if bluish(rgb(ch.bg)) or (ch.data != " " and bluish(rgb(ch.fg, ch.bold))):
                blue += 1
    text = 0
    for y in range(y0, y0 + 100 * h // 200):
        for x in range(x0, x0 + w):
            ch = buf[y][x]
            if lit(rgb(ch.bg)) or (ch.data != " " and lit(rgb(ch.fg, ch.bold))):
                text += 1
    note(f"{name}: {blue} of {logo} logo cells blue, {text} cells lit above the logo")
    if blue * 4 < logo:
        fail(f"{name}: the logo's cells are not blue ({blue} of {logo})")
    # Where the letters go as characters, each landed letter is one lit cell.
    if text < 10:
        fail(f"{name}: no letters above the logo ({text} cells lit)")


def check_given_back(name, run, code):
    if code != 0:
        fail(f"{name}: exit code {code}, expected 0; stderr: {run.stderr()[-400:]}")
    if run.screen.normal is not None:
        fail(f"{name}: the alternate screen is still up")
    if (25 << 5) not in run.screen.mode:
        fail(f"{name}: the cursor is still hidden")
    # Each line starts at the left edge: a terminal driver makes CR LF of the LF, and on a
    # door's socket the program writes the CR itself.
    text = [t.rstrip() for t in run.screen.text()]
    if CREDIT not in text:
        fail(f"{name}: no credit line on the normal screen: {[t for t in text if t]}")
    if "VGA card detected" not in text:
        fail(f"{name}: the video start-up's lines are not on the normal screen")
    if not run.door and termios.tcgetattr(run.slave) != run.settings_before:
        fail(f"{name}: the terminal's settings were not given back")


# ---- The emulator itself ----------------------------------------------------------------------
# The 16-colour checks below rest on bright backgrounds being read as such.
screen = Screen(10, 1)
pyte.ByteStream(screen).feed(b"\x1b[104;30mA\x1b[0;97;41mB\x1b[48;2;100;101;102mC")
cells = [screen.buffer[0][x] for x in range(3)]
got = [(c.fg, c.bg, c.bold) for c in cells]
if got != [("black", "brightblue", False), ("brightwhite", "red", False),
           ("brightwhite", "646566", False)]:
    fail(f"the emulator reads bright colours wrongly: {got}")

# ---- The picture ------------------------------------------------------------------------------
for mode in ("truecolor", "16"):
    run = Run({"ZORVEX_TERM": mode})
    run.pump(6)
    check_picture(f"picture ({mode})", run)
    if mode == "16":
        # The logo's light blues and greys need the bright half of the 16 colours, as
        # backgrounds too (SGR 100-107), and never bold.
        cells = [run.screen.buffer[y][x] for y in range(run.rows) for x in range(run.columns)]
        bright = sum(1 for c in cells if c.bg.startswith("bright"))
        bold = sum(1 for c in cells if c.bold)
        note(f"picture (16): {bright} cells on bright backgrounds, {bold} bold")
        if bright < 10 or bold:
            fail(f"picture (16): {bright} cells on bright backgrounds, {bold} bold")
    os.kill(run.proc.pid, signal.SIGTERM)
    code = run.finish()
    check_given_back(f"picture ({mode}), SIGTERM", run, code)
    run.close()

# ---- The words at 80x25 and 80x24 ------------------------------------------------------------
# The first page of the ad, as it stands once written (its last letter is on the screen for one
# frame only, and stays a picture).
PAGE_1 = ["CaLL ZORVEX BBs", "25 HRz a DaY -=- 8 DaYz a WeEK", "2 nodes both 28k8",
          "MTM \u25a0 S3M \u25a0 DMF \u25a0 MOD \u25a0 XM", "ALL THat oTHA MuZaX STuFF",
          "4 aLL Ya HoUZe aNd SCenE WarEz", "FrEE LeeCH 4 FrieNdZ, 1:3 4 LAmErZ",
          "CaLL dA NuMbAZ : +99-(0)55-5550142", "+99-(0)55-5550187", "---"]


def row_text(run, y):
    """A row's text: spaces and block symbols left out."""
    line = run.screen.buffer[y]
    return "".join(line[x].data for x in range(run.columns)
                   if line[x].data != " " and not "\u2580" <= line[x].data <= "\u259f")


for mode, columns, rows in (("cp437", 80, 25), ("truecolor", 80, 24), ("16", 80, 25)):
    name = f"words ({mode}, {columns}x{rows})"
    # Faster than the VGA, so that the first page is written in about 20 s.
    run = Run({"ZORVEX_TERM": mode, "ZORVEX_PACE": "300"}, columns=columns, rows=rows)
    wanted = [line.replace(" ", "") for line in PAGE_1]
    seen = {}  # line -> row

    def look(run=run, rows=rows, wanted=wanted, seen=seen):
        texts = [row_text(run, y) for y in range(rows)]
        for line in wanted:
            if line in texts and line not in seen:
                seen[line] = texts.index(line)

    # Every frame is looked at: the last line stands whole only while the page's last letter
    # flies (24 frames, 80 ms at this pace) before the next page clears it.
    run.on_frame = look
    deadline = time.monotonic() + 240
    while len(seen) < len(wanted) and time.monotonic() < deadline and run.proc.poll() is None:
        run.pump(0.2)
    run.on_frame = None
    order = [seen[line] for line in wanted if line in seen]
    note(f"{name}: {len(seen)} of {len(wanted)} lines of page 1 read on rows {order}")
    if len(seen) < len(wanted):
        fail(f"{name}: lines never read as text on a row: {[l for l in wanted if l not in seen]}; "
             f"the screen: {[row_text(run, y) for y in range(rows)]}")
    elif order != sorted(set(order)):
        fail(f"{name}: the lines are not on rows of their own in order: {order}")
    os.kill(run.proc.pid, signal.SIGTERM)
    check_given_back(name, run, run.finish())
    run.close()

# ---- The host chosen without ZORVEX_HOST ------------------------------------------------------
# No display, a terminal on both sides: the terminal.
run = Run({"ZORVEX_HOST": "", "ZORVEX_TERM": "16"})
run.pump(4)
check_picture("no ZORVEX_HOST, a terminal", run)
os.kill(run.proc.pid, signal.SIGTERM)
check_given_back("no ZORVEX_HOST, a terminal", run, run.finish())
run.close()
# No display and output to a pipe: refused as before.
refused = subprocess.run(
    [ZORVEX], stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
    env={k: v for k, v in os.environ.items()
         if not k.startswith("ZORVEX_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")})
note(f"no display, output to a pipe: exit code {refused.returncode}")
if refused.returncode != 1 or b"VGA card required" not in refused.stdout:
    fail(f"no display, output to a pipe: exit code {refused.returncode}, output {refused.stdout!r}")

# ---- Escape held, a short press, SIGHUP -------------------------------------------------------
run = Run({"ZORVEX_TERM": "16"})
run.pump(2)
# A keyboard's auto-repeat: ESC after ESC, 30 a second.
code = run.finish(timeout=30, keys=b"\x1b", key_every=1 / 30)
note(f"Escape held: exit code {code} after {time.monotonic() - run.start:.1f} s")
check_given_back("Escape held", run, code)
run.close()

# Escape down at any frame ends the run (the remaining pages pass without a frame, and the
# cycle ends with it still down), so a short press is one let go before the next frame. Only a
# terminal that reports releases (the kitty keyboard protocol) can say so: others send one ESC,
# which is a press held until the repeats would have come.
run = Run({"ZORVEX_TERM": "16"}, kitty=True)
run.pump(2)
run.pump(3, keys=b"\x1b[27u\x1b[27;1:3u")  # Escape down and up at once
if run.kitty_asked != 2:
    fail(f"short press: the kitty keyboard protocol was asked {run.kitty_asked} times, not 2")
if run.proc.poll() is not None:
    fail(f"a short Escape press ended the run (exit code {run.proc.returncode})")
os.kill(run.proc.pid, signal.SIGHUP)
start = time.monotonic()
code = run.finish(timeout=10)
note(f"SIGHUP: exit code {code} after {time.monotonic() - start:.1f} s")
check_given_back("SIGHUP", run, code)
run.close()

# ---- A reader that stops reading --------------------------------------------------------------
# At half the VGA's rate, so that the program's own CPU (under a sanitizer, on a busy machine)
# never holds the clock back: only the line may, and it must not.
PACE = 35.0
run = Run({"ZORVEX_TERM": "truecolor", "ZORVEX_STATS": "1", "ZORVEX_PACE": str(PACE)},
          columns=160, rows=50)
run.pump(3)
before = run.total
rate = before / 3
time.sleep(4)  # nobody reads
run.pump(0.5)
burst = run.total - before
run.pump(2.5)
os.kill(run.proc.pid, signal.SIGTERM)
ended_at = time.monotonic()
code = run.finish()
err = run.stderr()
stats = {}
for line in err.splitlines():
    if line.startswith("terminal: frames shown"):
        stats["shown"] = int(line.split()[-1])
    if line.startswith("terminal: frames skipped"):
        stats["skipped"] = int(line.split()[-1])
frames = stats.get("shown", 0) + stats.get("skipped", 0)
# The schedule starts with the first frame: about when the first bytes come.
expected = (ended_at - run.received[0][0]) * PACE
note(f"stalled reader: {frames} frames ({stats}) in a run of {ended_at - run.start:.1f} s "
     f"(clock: {expected:.0f}); {burst} bytes in the 0.5 s after the stall, {rate:.0f} a second "
     f"before it")
if code != 0:
    fail(f"stalled reader: exit code {code}")
if stats.get("skipped", 0) < 30:
    fail(f"stalled reader: {stats.get('skipped', 0)} frames skipped during a 4 s stall")
if abs(frames - expected) > 0.1 * expected:  # a stall of 4 s would cost 40 %
    fail(f"stalled reader: {frames} frames, the clock says {expected:.0f}")
# The newest frame, not 4 s of old ones: the catch-up is less than the stall's worth.
if burst > rate * 4 * 0.6 + 65536:
    fail(f"stalled reader: {burst} bytes came at once after the stall (a backlog)")
run.close()

# ---- A modem's line ---------------------------------------------------------------------------
run = Run({"ZORVEX_TERM": "16", "ZORVEX_BAUD": "28800", "ZORVEX_STATS": "1",
           "ZORVEX_PACE": str(PACE)})
run.pump(10)
# The bucket lets 20 ms of the line go at once; reads see the bytes a little late or early.
allowance = 2880 * 0.02 + 256
worst = 0
excess = 0
points = run.received
for i, (t1, b1) in enumerate(points):
    for t2, b2 in points[i + 1:]:
        excess = max(excess, (b2 - b1) - 2880 * (t2 - t1))
        if t2 - t1 >= 1:
            worst = max(worst, (b2 - b1) / (t2 - t1))
os.kill(run.proc.pid, signal.SIGTERM)
ended_at = time.monotonic()
code = run.finish()
err = run.stderr()
shown = [line for line in err.splitlines() if line.startswith("terminal: frames")]
frames = sum(int(line.split()[-1]) for line in shown)
expected = (ended_at - run.received[0][0]) * PACE
# Most frames are skipped on such a line; those too come at the clock's pace.
if abs(frames - expected) > 0.1 * expected:
    fail(f"28,800 bps: {frames} frames, the clock says {expected:.0f}")
note(f"28,800 bps: {run.total} bytes in {points[-1][0] - run.start:.1f} s, at most "
     f"{worst:.0f} bytes a second over any second or more, {excess:.0f} bytes beyond the line's "
     f"pace at worst; {shown}")
if excess > allowance:
    fail(f"28,800 bps: {excess:.0f} bytes more than 2,880 a second carry")
if worst < 2880 * 0.5:
    fail(f"28,800 bps: only {worst:.0f} bytes a second: the line is not used")
if code != 0:
    fail(f"28,800 bps: exit code {code}")
run.close()

# ---- A door: a socket pair, CP437 -------------------------------------------------------------
run = Run({"ZORVEX_TERM": "cp437", "ZORVEX_STATS": "1", "TERM": "ansi"}, columns=100, rows=30,
          door=True)
run.pump(4)
check_picture("door (cp437)", run)
code = run.finish(timeout=30, keys=b"\x1b", key_every=1 / 30)
raw = bytes(run.raw)
high = sorted(set(b for b in raw if b >= 0x80))
note(f"door: exit code {code}, bytes above 7Fh: {[hex(b) for b in high]}")
if any(b not in (0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF) for b in high):
    fail(f"door: bytes that are not CP437 blocks: {[hex(b) for b in high]}")
if b"\xe2\x96" in raw:
    fail("door: UTF-8 block characters in a CP437 stream")
if "terminal: mode cp437, 100x30 cells" not in run.stderr():
    fail(f"door: the size did not come from the cursor report: {run.stderr()[-300:]}")
check_given_back("door", run, code)
run.close()

# ---- Absurd sizes -----------------------------------------------------------------------------
# A terminal (or an SSH caller resizing it) may claim any size: the picture stays what 320x200
# pixels can use, the run plays and ends as usual, and a storm of resizes between absurd sizes
# changes nothing of that. The pseudo-terminal's output is read raw here: a screen of such a
# size is no use to look at.
def sized_run(mode, sizes, storm=False):
    """Plays on a pseudo-terminal of sizes[0] (rows, cols, xpixel, ypixel), resized through the
    others when `storm`; gives (exit code, stderr, settings given back)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *sizes[0]))
    before = termios.tcgetattr(slave)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("ZORVEX_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update({"ZORVEX_HOST": "terminal", "ZORVEX_TERM": mode, "ZORVEX_STATS": "1",
                "TERM": "xterm-256color"})
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen([ZORVEX], stdin=slave, stdout=slave, stderr=err, env=env,
                            start_new_session=True, close_fds=True)
    end = time.monotonic() + (6 if storm else 3)
    turn = 0
    while time.monotonic() < end and proc.poll() is None:
        r, _, _ = select.select([master], [], [], 0.02)
        if r:
            try:
                os.read(master, 1 << 20)
            except OSError:
                pass
        if storm:
            turn += 1
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *sizes[turn % len(sizes)]))
            os.kill(proc.pid, signal.SIGWINCH)
    if storm:  # the last size is the first again
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", *sizes[0]))
        os.kill(proc.pid, signal.SIGWINCH)
        end = time.monotonic() + 1
        while time.monotonic() < end and proc.poll() is None:
            if select.select([master], [], [], 0.05)[0]:
                os.read(master, 1 << 20)
    os.kill(proc.pid, signal.SIGTERM)
    end = time.monotonic() + 60
    while proc.poll() is None and time.monotonic() < end:
        if select.select([master], [], [], 0.05)[0]:
            try:
                os.read(master, 1 << 20)
            except OSError:
                break
    if proc.poll() is None:
        proc.kill()
    code = proc.wait()
    err.seek(0)
    given_back = termios.tcgetattr(slave) == before
    os.close(master)
    os.close(slave)
    return code, err.read().decode(errors="replace"), given_back


HUGE = (32767, 32767, 0, 0)
SIZE_CASES = [
    # name, mode, sizes (rows, cols, xpixel, ypixel), the picture the stats must name
    ("32767x32767 cells", "16", [HUGE], "1000x1000 cells, picture 320x120 at 340,440"),
    ("8000x3000 cells", "truecolor", [(3000, 8000, 0, 0)],
     "1000x1000 cells, picture 320x120 at 340,440"),
    ("cells of 65535 pixels, sixel", "sixel", [(24, 80, 65535, 65535)],
     "80x24 cells, picture 7x5 at 36,9"),
    ("8000x3000 cells of 8x21 pixels, kitty", "kitty", [(3000, 8000, 65535, 65535)],
     "1000x1000 cells, picture 238x68 at 381,466"),
    ("a storm of resizes", "16",
     [(25, 80, 0, 0), HUGE, (1, 1, 0, 0), (3000, 8000, 65535, 65535), (65535, 1, 0, 0)],
     "80x25 cells, picture 67x25 at 6,0"),
]
for name, mode, sizes, picture in SIZE_CASES:
    code, err, given_back = sized_run(mode, sizes, storm=len(sizes) > 1)
    described = [line for line in err.splitlines() if line.startswith("terminal: mode")]
    note(f"{name}: exit code {code}, {described}")
    if code != 0:
        fail(f"{name}: exit code {code}; stderr: {err[-400:]}")
    if not described or picture not in described[0]:
        fail(f"{name}: expected {picture}, the stats say {described}")
    if not given_back:
        fail(f"{name}: the terminal's settings were not given back")

# ---- The caller hangs up ----------------------------------------------------------------------
# The far end closes mid-run (a door's socket, or the terminal's side of a pseudo-terminal): the
# run ends by the intro's own path with exit code 0, as for a terminal gone away, without
# waiting for anyone.
for how, door in (("socket closed", True), ("terminal closed", False)):
    run = Run({"ZORVEX_TERM": "cp437", "TERM": "ansi"}, door=door)
    run.pump(3)
    if door:
        run.ours.close()
    else:
        os.close(run.fd)
    start = time.monotonic()
    try:
        code = run.proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        code = None
    note(f"hang-up ({how}): exit code {code} after {time.monotonic() - start:.2f} s")
    if code != 0:
        fail(f"hang-up ({how}): exit code {code}, expected 0; stderr: {run.stderr()[-300:]}")
    if "the intro ends as if Escape were held" not in run.stderr():
        fail(f"hang-up ({how}): not ended by the intro's own path: {run.stderr()[-300:]}")
    if run.proc.poll() is None:
        run.proc.kill()
        run.proc.wait()
    if not door:
        os.close(run.slave)

# ---- Over SSH ---------------------------------------------------------------------------------
def ssh_run():
    sshd = "/usr/sbin/sshd"
    if not (os.path.exists(sshd) and os.path.exists("/usr/bin/ssh") and os.geteuid() == 0):
        return "no sshd, or not root"
    work = tempfile.mkdtemp()
    for key in ("host", "user"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", f"{work}/{key}"],
                       check=True)
    os.link(f"{work}/user.pub", f"{work}/authorized_keys") if False else \
        open(f"{work}/authorized_keys", "w").write(open(f"{work}/user.pub").read())
    os.makedirs("/run/sshd", exist_ok=True)
    port = 22000 + os.getpid() % 20000
    config = f"""Port {port}
ListenAddress 127.0.0.1
HostKey {work}/host
AuthorizedKeysFile {work}/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
PidFile {work}/sshd.pid
AcceptEnv ZORVEX_*
"""
    open(f"{work}/sshd_config", "w").write(config)
    daemon = subprocess.Popen([sshd, "-D", "-e", "-f", f"{work}/sshd_config"],
                              stderr=open(f"{work}/sshd.log", "w"))
    time.sleep(0.5)
    if daemon.poll() is not None:
        return "sshd did not start: " + open(f"{work}/sshd.log").read()[-300:]
    try:
        ssh = ["/usr/bin/ssh", "-tt", "-p", str(port), "-i", f"{work}/user",
               "-o", "StrictHostKeyChecking=no", "-o", f"UserKnownHostsFile={work}/known",
               "-o", "LogLevel=ERROR", "-o", "BatchMode=yes", "127.0.0.1",
               f"env ZORVEX_HOST=terminal ZORVEX_TERM=16 TERM=xterm-256color {ZORVEX}"]
        global ZORVEX_COMMAND
        run = Run.__new__(Run)
        Run.__init__(run, {"ZORVEX_TERM": "16"})
        run.proc.kill()
        run.proc.wait()
        run.screen = Screen(run.columns, run.rows)
        run.stream = pyte.ByteStream(run.screen)
        run.screen.write_process_input = lambda data: os.write(run.fd, data.encode())
        run.proc = subprocess.Popen(ssh, stdin=run.slave, stdout=run.slave, stderr=run.err,
                                    start_new_session=True, close_fds=True)
        run.settings_before = termios.tcgetattr(run.slave)
        run.pump(6)
        check_picture("ssh", run)
        code = run.finish(timeout=30, keys=b"\x1b", key_every=1 / 30)
        text = run.screen.text()
        note(f"ssh: exit code {code}")
        if code != 0:
            fail(f"ssh: exit code {code}: {run.stderr()[-300:]}")
        if CREDIT not in text:
            fail(f"ssh: no credit line on the normal screen: {[t for t in text if t]}")
        run.close()
    finally:
        daemon.terminate()
        daemon.wait()
    return None


why = ssh_run()
if why:
    note(f"over SSH: skipped ({why}); the pseudo-terminal runs above stand for it")

if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("all terminal runs passed", flush=True)
