#!/usr/bin/python3
"""End-to-end runs of zorvex-door as a BBS runs it.

Debian's telnet client in tmux (80x25) against `zorvex-door --telnet` behind a listener on the
loopback: the picture in the mode the client's terminal type asks for, held Escape, the credit
line and the close as the client shows them.
A door32.sys naming one end of a socket pair (comm type 2): the same, read by pyte through a
small telnet reader that answers the door's negotiation and takes IAC sequences out; a timing
mark answered; IAC IP; the caller hanging up. Drop files the door does not play: an ASCII
caller, a malformed file, a serial line, a handle that is not a socket.

Usage: e2e_door.py ZORVEX_DOOR_BINARY
"""
import fcntl
import os
import select
import shutil
import signal
import socket
import subprocess
import struct
import sys
import tempfile
import termios
import time

import pyte

from termcheck import Screen, fail, failures, note

DOOR = os.path.abspath(sys.argv[1])
CREDIT = "ZORVEX BBs intro by NoVaRiX"
IAC, DONT, DO, WONT, WILL, SB, SE, IP = 255, 254, 253, 252, 251, 250, 240, 244
ECHO, SGA, TM, NAWS = 1, 3, 6, 31


def environment(extra=None):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("ZORVEX_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update({"TERM": "ansi", "ZORVEX_STATS": "1"})
    env.update(extra or {})
    return env


# ---- The picture ------------------------------------------------------------------------------
# The logo is drawn in blues: pyte names the ANSI colours and gives the others as rrggbb.
BLUES = {"blue", "brightblue"}


def is_blue(colour):
    if colour in BLUES:
        return True
    if len(colour) != 6 or any(c not in "0123456789abcdef" for c in colour):
        return False
    r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return b > 60 and b > r + 20 and b > g


def blue_share(screen):
    """The share of the logo's cells that show blue: 4:3 in cells twice as tall as wide,
    centred; the logo spans x 80..218 and y 118..176 of the 320x200 frame."""
    cols = min(screen.columns, round(screen.lines * 8 / 3))
    rows = min(screen.lines, round(cols * 3 / 8))
    x0, y0 = (screen.columns - cols) // 2, (screen.lines - rows) // 2
    cells = blue = 0
    for y in range(y0 + 118 * rows // 200, y0 + 176 * rows // 200):
        for x in range(x0 + 80 * cols // 320, x0 + 218 * cols // 320):
            ch = screen.buffer[y][x]
            cells += 1
            if is_blue(ch.bg) or (ch.data.strip() and is_blue(ch.fg)):
                blue += 1
    return blue, cells


def has_picture(screen):
    blue, cells = blue_share(screen)
    return cells > 0 and blue * 4 >= cells


def check_picture(name, screen):
    blue, cells = blue_share(screen)
    note(f"{name}: {blue} of {cells} logo cells blue")
    if cells == 0 or blue * 4 < cells:
        fail(f"{name}: the logo's cells are not blue ({blue} of {cells})")


def check_credit(name, lines):
    """The credit line stands at the start of a line (its CR came with its LF)."""
    if CREDIT not in [line.rstrip() for line in lines]:
        fail(f"{name}: no credit line at the start of a line: {[l for l in lines if l.strip()]}")


# ---- A caller on a socket, speaking telnet ----------------------------------------------------


class TelnetCaller:
    """One end of a socket pair: a telnet client's side, as small as a test can make it. It
    agrees to what the door asks, reports its window size, strips IAC sequences and feeds the
    rest to pyte."""

    def __init__(self, sock, columns=100, rows=30):
        self.sock = sock
        self.columns, self.rows = columns, rows
        self.screen = Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        # pyte answers the door's questions (device attributes, cursor position).
        self.screen.write_process_input = lambda text: self.send(text.encode("latin-1"))
        self.state = "data"
        self.sub = bytearray()
        self.commands = []  # (verb, option) received
        self.raw = bytearray()  # the data bytes, IAC sequences taken out
        self.closed = False

    def send(self, data):
        try:
            self.sock.sendall(data)
        except OSError:
            pass

    def command(self, verb, option):
        self.commands.append((verb, option))
        if verb == WILL and option in (ECHO, SGA):
            self.send(bytes([IAC, DO, option]))
        elif verb == DO and option == NAWS:
            size = bytes([0, self.columns, 0, self.rows])
            self.send(bytes([IAC, WILL, NAWS, IAC, SB, NAWS]) + size + bytes([IAC, SE]))
        elif verb == DO and option != TM:
            self.send(bytes([IAC, WONT, option]))

    def feed(self, data):
        text = bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    text.append(b)
            elif self.state == "iac":
                if b == IAC:
                    text.append(b)
                    self.state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self.verb = b
                    self.state = "option"
                elif b == SB:
                    self.state = "sb"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.command(self.verb, b)
                self.state = "data"
            elif self.state == "sb":
                self.state = "sb-iac" if b == IAC else "sb"
            elif self.state == "sb-iac":
                self.state = "data" if b == SE else "sb"
        self.raw += text
        self.stream.feed(bytes(text).decode("cp437"))

    def pump(self, seconds, keys=None, every=None):
        end = time.monotonic() + seconds
        next_key = time.monotonic()
        while not self.closed and time.monotonic() < end:
            now = time.monotonic()
            if keys is not None and now >= next_key:
                self.send(keys)
                next_key = now + every
            r, _, _ = select.select([self.sock], [], [], 0.02)
            if r:
                try:
                    data = self.sock.recv(65536)
                except OSError:
                    data = b""
                if not data:
                    self.closed = True
                    return
                self.feed(data)


def drop_file(directory, comm, handle, emulation=1, baud=0):
    path = os.path.join(directory, "door32.sys")
    lines = [str(comm), str(handle), str(baud), "Test Board 1.0", "1", "Sys Op", "SYSOP",
             "100", "60", str(emulation), "1"]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return path


def start_door(args, pass_fds=(), env=None):
    err = tempfile.TemporaryFile()
    proc = subprocess.Popen([DOOR] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=err, env=environment(env), pass_fds=pass_fds,
                            start_new_session=True)
    return proc, err


def stderr_of(err):
    err.seek(0)
    return err.read().decode(errors="replace")


def wait(proc, seconds):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


work = tempfile.mkdtemp()


def socket_door(emulation=1, env=None):
    """zorvex-door with a door32.sys naming the door's end of a socket pair."""
    ours, theirs = socket.socketpair()
    path = drop_file(work, 2, theirs.fileno(), emulation)
    proc, err = start_door([path], pass_fds=(theirs.fileno(),), env=env)
    theirs.close()
    return TelnetCaller(ours), proc, err


# ---- door32.sys on a socket: held Escape ------------------------------------------------------
caller, proc, err = socket_door()
# The logo's blues, waited for (a loaded machine or a sanitizer may start slowly).
end = time.monotonic() + 20
while not has_picture(caller.screen) and time.monotonic() < end and not caller.closed:
    caller.pump(0.5)
check_picture("door32.sys", caller.screen)
negotiated = [(v, o) for v, o in caller.commands if (v, o) in ((WILL, ECHO), (WILL, SGA), (DO, NAWS))]
if len(negotiated) != 3:
    fail(f"door32.sys: the door did not ask for character mode and NAWS: {caller.commands}")
caller.send(bytes([IAC, DO, TM]))
caller.pump(1)
if (WILL, TM) not in caller.commands:
    fail("door32.sys: DO TIMING-MARK was not answered with WILL TIMING-MARK")
caller.pump(30, keys=b"\x1b", every=1 / 30)
code = wait(proc, 10)
note(f"door32.sys, Escape held: exit code {code}")
if code != 0:
    fail(f"door32.sys, Escape held: exit code {code}; {stderr_of(err)[-300:]}")
if not caller.closed:
    fail("door32.sys: the door's end of the line was not closed")
if "terminal: mode cp437, 100x30 cells" not in stderr_of(err):
    fail(f"door32.sys: not cp437 at the NAWS size 100x30: {stderr_of(err)[-400:]}")
if b"\xff" in caller.raw:
    fail("door32.sys: a data 0xFF reached the caller")
check_credit("door32.sys", caller.screen.display)
caller.sock.close()

# ---- IAC IP, as a line-mode client's Ctrl+C sends it ------------------------------------------
caller, proc, err = socket_door()
caller.pump(2)
caller.send(bytes([IAC, IP, IAC, DO, TM]))
caller.pump(15)
code = wait(proc, 10)
note(f"IAC IP: exit code {code}")
if code != 0:
    fail(f"IAC IP: exit code {code}; {stderr_of(err)[-300:]}")
if (WILL, TM) not in caller.commands:
    fail("IAC IP: the timing mark after it was not answered")
check_credit("IAC IP", caller.screen.display)
caller.sock.close()

# ---- The caller hangs up ----------------------------------------------------------------------
caller, proc, err = socket_door()
caller.pump(2)
caller.sock.close()
start = time.monotonic()
code = wait(proc, 10)
note(f"hang-up: exit code {code} after {time.monotonic() - start:.1f} s")
if code is None:
    fail("hang-up: the door did not end")
elif code != 0:
    fail(f"hang-up: exit code {code}; {stderr_of(err)[-300:]}")

# ---- No drop file: standard input and output ---------------------------------------------------
# A pseudo-terminal of the caller's size, as a standard I/O door gets: CP437 at its size.
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
err = tempfile.TemporaryFile()
proc = subprocess.Popen([DOOR], stdin=slave, stdout=slave, stderr=err, env=environment(),
                        start_new_session=True)
os.close(slave)
screen = Screen(100, 30)
stream = pyte.ByteStream(screen)
screen.write_process_input = lambda text: os.write(master, text.encode())
end = time.monotonic() + 30
next_key = time.monotonic() + 3
while proc.poll() is None and time.monotonic() < end:
    if time.monotonic() >= next_key:
        os.write(master, b"\x1b")
        next_key += 1 / 30
    r, _, _ = select.select([master], [], [], 0.02)
    if r:
        try:
            stream.feed(os.read(master, 65536))
        except OSError:
            break
code = wait(proc, 10)
note(f"a pseudo-terminal: exit code {code}")
if code != 0 or "terminal: mode cp437, 100x30 cells" not in stderr_of(err):
    fail(f"a pseudo-terminal: exit code {code}; {stderr_of(err)[-300:]}")
os.close(master)

# A pipe: nobody answers the door's questions, so 80x25; its lines end in CR LF.
err = tempfile.TemporaryFile()
# Escape held from the third second: an ESC byte every 30 ms.
feeder = subprocess.Popen(["sh", "-c", "sleep 2; while :; do printf '\\033'; sleep 0.03; done"],
                          stdout=subprocess.PIPE)
door = subprocess.Popen([DOOR], stdin=feeder.stdout, stdout=subprocess.PIPE, stderr=err,
                        env=environment(), start_new_session=True)
feeder.stdout.close()
try:
    out, _ = door.communicate(timeout=60)
except subprocess.TimeoutExpired:
    door.kill()
    out, _ = door.communicate()
feeder.kill()
feeder.wait()
note(f"a pipe: exit code {door.returncode}, ends {out[-40:]!r}")
if door.returncode != 0 or not out.endswith(CREDIT.encode() + b"\r\n") \
        or "terminal: mode cp437, 80x25 cells" not in stderr_of(err):
    fail(f"a pipe: exit code {door.returncode}, ends {out[-60:]!r}; {stderr_of(err)[-300:]}")

# ---- Drop files the door does not play --------------------------------------------------------
# An ASCII caller: one plain line on the line, nothing else, exit 0.
caller, proc, err = socket_door(emulation=0)
caller.pump(5)
code = wait(proc, 10)
note(f"emulation 0: exit code {code}, the caller got {bytes(caller.raw)!r}")
if code != 0 or caller.commands or bytes(caller.raw).count(b"\r\n") != 1 \
        or not bytes(caller.raw).endswith(b"ASCII.\r\n"):
    fail(f"emulation 0: exit code {code}, commands {caller.commands}, bytes {bytes(caller.raw)!r}")
caller.sock.close()

# Refusals: exit 2, one line on standard error and on the caller's line (standard output).
not_socket = open(os.path.join(work, "plain"), "w")
listening = socket.socket()
listening.bind(("127.0.0.1", 0))
listening.listen(1)
refusals = [
    ("malformed", lambda: (open(os.path.join(work, "bad.sys"), "w").write("2\r\nseven\r\n"),
                           os.path.join(work, "bad.sys"))[1], ()),
    ("missing", lambda: os.path.join(work, "none.sys"), ()),
    ("serial", lambda: drop_file(work, 1, 3), ()),
    ("a handle that is a file", lambda: drop_file(work, 2, not_socket.fileno()),
     (not_socket.fileno(),)),
    ("a handle that is closed", lambda: drop_file(work, 2, 987), ()),
    ("a handle that listens", lambda: drop_file(work, 2, listening.fileno()),
     (listening.fileno(),)),
]
for name, make, fds in refusals:
    proc, err = start_door([make()], pass_fds=fds)
    out = proc.stdout.read()
    code = wait(proc, 10)
    text = stderr_of(err)
    note(f"{name}: exit code {code}, {text.strip()!r}")
    if code != 2 or text.count("\n") != 1 or not text.startswith("zorvex-door: "):
        fail(f"{name}: exit code {code}, standard error {text!r}")
    if out != text.replace("\n", "\r\n").encode():
        fail(f"{name}: the caller's line got {out!r}")

# ---- Debian's telnet client in tmux against --telnet ------------------------------------------
def telnet_in_tmux():
    for tool in ("tmux", "telnet"):
        if shutil.which(tool) is None:
            return f"no {tool}"
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    server = f"zorvex-door-test-{os.getpid()}"
    tmux = ["tmux", "-L", server, "-f", "/dev/null"]
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                           f"telnet 127.0.0.1 {port}; sleep 120"], check=True)
    try:
        r, _, _ = select.select([listener], [], [], 20)
        if not r:
            fail("telnet: the client did not connect")
            return None
        conn, _ = listener.accept()
        err = tempfile.TemporaryFile()
        proc = subprocess.Popen([DOOR, "--telnet"], stdin=conn, stdout=conn, stderr=err,
                                env=environment(), start_new_session=True)
        conn.close()

        def capture(escapes):
            return subprocess.run(tmux + ["capture-pane", "-p"] + (["-e"] if escapes else []),
                                  capture_output=True, check=True).stdout

        end = time.monotonic() + 20
        while True:
            time.sleep(0.5)
            screen = pyte.Screen(80, 25)
            text = capture(True).decode("utf-8", errors="replace").replace("\n", "\r\n")
            pyte.Stream(screen).feed(text)
            if has_picture(screen) or time.monotonic() > end:
                break
        check_picture("telnet", screen)
        # Held Escape: the client is in character mode, so each press goes out at once.
        end = time.monotonic() + 30
        while proc.poll() is None and time.monotonic() < end:
            subprocess.run(tmux + ["send-keys", "Escape"], check=True)
            time.sleep(1 / 30)
        code = wait(proc, 10)
        time.sleep(0.5)
        text = capture(False).decode("utf-8", errors="replace").splitlines()
        note(f"telnet: exit code {code}; the client shows {[t for t in text if t.strip()][-4:]}")
        if code != 0:
            fail(f"telnet: exit code {code}; {stderr_of(err)[-300:]}")
        check_credit("telnet", text)
        # The client named tmux's terminal type: block symbols in its colours, not CP437's
        # bytes, which a UTF-8 terminal cannot show.
        mode = [l for l in stderr_of(err).splitlines() if l.startswith("terminal: mode")]
        note(f"telnet: {mode}")
        if not mode or "mode cp437" in mode[0]:
            fail(f"telnet: the terminal type the client named was not used: {mode}")
        if not any(t.startswith("Connection closed by foreign host") for t in text):
            fail("telnet: the client did not see the close")
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        listener.close()
    return None


why = telnet_in_tmux()
if why:
    note(f"telnet in tmux: skipped ({why})")

shutil.rmtree(work, ignore_errors=True)
if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("all door runs passed", flush=True)
