#!/usr/bin/python3
"""The recorder's ANSI ad as boards and callers meet it: a whole cycle recorded at a baud rate,
rendered by ansilove, its SAUCE record read back, and its bytes played at that rate into a
terminal emulator (pyte, in CP437) showing every page's lines at their time.

Usage: ad_e2e.py ZORVEX_RECORD AD_PAGES ANSILOVE CONVERT [BAUD]
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import pyte

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "term"))
from termcheck import fail, failures, note  # noqa: E402

RECORD, PAGES, ANSILOVE, CONVERT = sys.argv[1:5]
BAUD = int(sys.argv[5]) if len(sys.argv) > 5 else 57600
FRAME = 800 * 449 / 25175000  # seconds, the VGA's frame
SLACK = 0.5  # seconds a page's lines may show before or after the intro shows them


work = tempfile.mkdtemp()
try:
    ad = os.path.join(work, "ad.ans")
    run = subprocess.run([RECORD, "--out", ad, "--baud", str(BAUD)], capture_output=True,
                         text=True, timeout=600)
    if run.returncode != 0:
        sys.exit(f"FAIL: zorvex-record exit code {run.returncode}: {run.stderr}")
    data = open(ad, "rb").read()
    pages = json.loads(subprocess.run([PAGES], capture_output=True, text=True,
                                      check=True).stdout)
    note(f"{len(data)} bytes at {BAUD} bps")

    # ---- SAUCE ---------------------------------------------------------------------------
    sauce = data[-128:]
    fields = struct.unpack("<7s35s20s20s8sIBBHHHHBB22s", sauce)
    (sig, title, author, group, date, size, datatype, filetype, width, lines, _, _, comments,
     flags, font) = fields
    font = font.rstrip(b"\0")
    note(f"SAUCE: {title.decode().strip()!r} by {author.decode().strip()!r} of "
         f"{group.decode().strip()!r}, {date.decode()}, {width}x{lines}, {font!r}, "
         f"flags {flags:#04x}")
    if sig != b"SAUCE00":
        fail(f"no SAUCE record at the end: {sig!r}")
    if data[-129] != 0x1A:
        fail(f"no end-of-file mark before the SAUCE record: {data[-129]:#x}")
    if size != len(data) - 129:
        fail(f"SAUCE's file size {size}, the text is {len(data) - 129} bytes")
    if (datatype, filetype, width, lines, comments) != (1, 1, 80, 25, 0):
        fail(f"SAUCE: data type {datatype}, file type {filetype}, {width}x{lines}, "
             f"{comments} comments")
    if flags & 1:
        fail("SAUCE: iCE colours on")
    if font != b"IBM VGA":
        fail(f"SAUCE: font {font!r}")
    if not (date.isdigit() and title.strip() and group.strip()):
        fail(f"SAUCE: date {date!r}, title {title!r}, group {group!r}")
    text = data[:size]
    if any(b >= 0x80 and b not in (0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE)
           for b in set(text)):
        fail("bytes that are neither CP437 blocks nor the page's characters")

    # ---- ansilove --------------------------------------------------------------------------
    png = os.path.join(work, "ad.png")
    shown = subprocess.run([ANSILOVE, "-o", png, ad], capture_output=True, text=True)
    if shown.returncode != 0 or not os.path.exists(png):
        fail(f"ansilove: exit code {shown.returncode}: {shown.stderr}")
    else:
        size_png = struct.unpack(">II", open(png, "rb").read()[16:24])
        # The logo (rows 15 to 21 of 25) in blues: more blue than red in ansilove's picture.
        means = subprocess.run(
            [CONVERT, png, "-crop", f"{size_png[0] * 160 // 640}x{size_png[1] * 100 // 400}+"
             f"{size_png[0] * 160 // 640}+{size_png[1] * 240 // 400}", "-format",
             "%[fx:mean.r] %[fx:mean.b]", "info:"], capture_output=True, text=True)
        red, blue = (float(v) for v in means.stdout.split())
        note(f"ansilove: {size_png[0]}x{size_png[1]}, logo red {red:.3f} blue {blue:.3f}")
        if size_png != (640, 400):
            fail(f"ansilove drew {size_png}, not 80x25 cells of 8x16")
        if blue < red + 0.05:
            fail("ansilove's picture has no blue logo")

    # ---- Played at the line's rate ----------------------------------------------------------
    screen = pyte.Screen(80, 25)
    stream = pyte.Stream(screen)
    step = BAUD // 10 // 10  # bytes in a tenth of a second

    def row_texts():
        rows = []
        for y in range(25):
            line = screen.buffer[y]
            rows.append("".join(line[x].data for x in range(80) if line[x].data != " " and
                                not "\u2580" <= line[x].data <= "\u259f"))
        return rows

    # Each page's lines but its last letter, which is on the screen for one frame only.
    wanted = []
    for index, page in enumerate(pages):
        lines = [line.replace(" ", "") for line in page["lines"]]
        last = max(i for i, line in enumerate(lines) if line)
        lines[last] = lines[last][:-1]
        for line in lines:
            if line:
                wanted.append((index, line, (page["first"] - 1) * FRAME,
                               (page["last"] - 1) * FRAME))
    seen = {}  # (page, line) -> the first time it was seen within the page's time
    for at in range(0, len(text), step):
        stream.feed(text[at:at + step].decode("cp437"))
        t = (at + step) * 10 / BAUD
        rows = None
        for page, line, start, end in wanted:
            if (page, line) in seen or not start - SLACK <= t <= end + SLACK:
                continue
            rows = rows if rows is not None else row_texts()
            if line in rows:
                seen[(page, line)] = t
    missing = [(page + 1, line) for page, line, _, _ in wanted if (page, line) not in seen]
    note(f"played at {BAUD} bps: {len(seen)} of {len(wanted)} lines seen within {SLACK} s of "
         f"their page's time")
    for index, page in enumerate(pages):
        times = [t for (p, _), t in seen.items() if p == index]
        if times:
            note(f"page {index + 1}: its lines from {min(times):.1f} s to {max(times):.1f} s; "
                 f"the intro shows it from {(page['first'] - 1) * FRAME:.1f} s to "
                 f"{(page['last'] - 1) * FRAME:.1f} s")
    if missing:
        fail(f"lines not shown at their page's time: {missing}")
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("the ad passed", flush=True)
