#!/usr/bin/env python3
"""Counts the pixel kinds of the 3D view in a screenshot region, and where the longest
horizontal run of each lies: backdrop, board (green), top (blue), bottom (red), selected
(amber).
Usage: pixel_kinds.py SHOT.png X Y W H  ->  one line per kind: name count x y"""
import subprocess
import sys

KINDS = {
    # The 3D view's background (the 2D view's is white).
    "backdrop": lambda r, g, b: abs(r - 219) < 6 and abs(g - 224) < 6 and abs(b - 235) < 6,
    "board": lambda r, g, b: g > r + 20 and g > b + 5 and g < 200,
    "top": lambda r, g, b: b > r + 50 and b > g + 25,
    "bottom": lambda r, g, b: r > g + 50 and r > b + 40 and g < 120,
    "selected": lambda r, g, b: r > 150 and g > 100 and b < 90 and r > b + 100,
}


def read_ppm(ppm):
    """Binary PPM: "P6", width, height and maximum as text, one blank, then RGB bytes."""
    numbers, at = [], 2
    while len(numbers) < 3:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        numbers.append(int(ppm[start:at]))
    return numbers[0], numbers[1], ppm[at + 1:]


def main():
    shot, x0, y0, width, height = sys.argv[1], *map(int, sys.argv[2:6])
    ppm = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x0}+{y0}", "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    w, h, data = read_ppm(ppm)
    for name, test in KINDS.items():
        count, best, where = 0, 0, (-1, -1)
        for row in range(h):
            run = 0
            base = row * w * 3
            for column in range(w):
                at = base + column * 3
                if test(data[at], data[at + 1], data[at + 2]):
                    count += 1
                    run += 1
                    if run > best:
                        best, where = run, (x0 + column - run // 2, y0 + row)
                else:
                    run = 0
        print(name, count, *where)


main()
