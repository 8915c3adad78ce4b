#!/usr/bin/env python3
"""Checks a screenshot of the CRT look against one of the sharp look of the same frame, both
raw RGB24 pictures of the window, W x H. Down the logo the brightness must rise and fall between
neighbouring window rows, PER_ROW times a source row (the scanlines, told from the picture
itself by dividing by the sharp one); across it each of the grille's three stripes must favour
its own colour; the whole picture's mean brightness must be within 10 % of the sharp one's.

look_check.py CRT.rgb SHARP.rgb W H PER_ROW
"""
import sys


def main():
    crt_file, sharp_file, w, h, per_row = sys.argv[1:]
    w, h, per_row = int(w), int(h), int(per_row)
    crt = open(crt_file, "rb").read()
    sharp = open(sharp_file, "rb").read()
    assert len(crt) == len(sharp) == w * h * 3, "pictures of the wrong size"
    failures = []

    mean_crt = sum(crt) / len(crt)
    mean_sharp = sum(sharp) / len(sharp)
    ratio = mean_crt / mean_sharp
    print(f"   mean brightness: crt {mean_crt:.2f}, sharp {mean_sharp:.2f}, ratio {ratio:.3f}")
    if abs(ratio - 1) > 0.10:
        failures.append(f"mean brightness {ratio:.3f} of the sharp picture's, not within 10 %")

    # The picture fills the window (4:3); the logo stands in source rows 120..170, columns 80..220.
    rows_per_source = h / 200
    top, bottom = int(120 * rows_per_source), int(170 * rows_per_source)
    left, right = int(80 * w / 320), int(220 * w / 320)

    # Down: the ratio crt / sharp of each window row's brightness, and its peaks.
    profile = []
    for y in range(top, bottom):
        a = b = 0
        for x in range(left, right):
            i = (y * w + x) * 3
            a += crt[i] + crt[i + 1] + crt[i + 2]
            b += sharp[i] + sharp[i + 1] + sharp[i + 2]
        profile.append(a / b if b else 1.0)
    peaks = sum(1 for i in range(1, len(profile) - 1)
                if profile[i] > profile[i - 1] and profile[i] >= profile[i + 1])
    expected = (bottom - top) / rows_per_source * per_row
    print(f"   scanlines: {peaks} peaks down {bottom - top} rows, expected {expected:.0f}")
    if abs(peaks - expected) > 0.15 * expected:
        failures.append(f"{peaks} brightness peaks down the logo, expected about {expected:.0f}")

    # Across: in each column of the grille's period, the colour of its own stripe gains most.
    for phase in range(3):
        gain = []
        for channel in range(3):
            a = b = 0
            for y in range(top, bottom):
                for x in range(left + (phase - left) % 3, right, 3):
                    i = (y * w + x) * 3 + channel
                    if sharp[i] > 32:
                        a += crt[i]
                        b += sharp[i]
            gain.append(a / b if b else 0)
        print(f"   grille column {phase}: gains " + ", ".join(f"{g:.3f}" for g in gain))
        if gain.index(max(gain)) != phase:
            failures.append(f"grille column {phase} does not favour its own colour")

    for f in failures:
        print("FAIL: " + f)
    sys.exit(1 if failures else 0)


main()
