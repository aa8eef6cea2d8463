#!/usr/bin/env python3
"""Checks that every highlight of the demo's art is plainly seen: each piece
that gives "over" (the sheet and design point the screen lays it on) is laid,
with its alpha, over that unlit picture, and at least MIN_SHARE of its pixels
must change by MIN_LEVELS or more in some colour. A highlight that only
redraws the frame already there, or a faint outline, fails. Reads the PNGs
the art program wrote; prints each failing piece with its figures.

    highlight_check.py [--layout sheets.json] ART_DIR
"""

import argparse
import json
import os
import sys

import cairo

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import PICTURE_SETS, Scale  # noqa: E402

LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo", "layout", "sheets.json")
# A change a player sees at a glance on a handheld's screen.
MIN_LEVELS = 48
MIN_SHARE = 0.25


def highlight_copies(sheet):
    """(piece, source rect, destination point) of every copy of every piece
    that says where it lies; a repeat moves both by its step, for as many
    copies as "over" allows ("copies", else all)."""
    for piece in sheet["pieces"]:
        over = piece.get("over")
        if not over:
            continue
        repeat = piece.get("repeat", {"count": 1, "step": [0, 0], "first": 0})
        x, y, w, h = piece["rect"]
        at_x, at_y = over["at"]
        for i in range(min(repeat["count"], over.get("copies", repeat["count"]))):
            dx, dy = i * repeat["step"][0], i * repeat["step"][1]
            yield piece, (x + dx, y + dy, w, h), over["sheet"], (at_x + dx, at_y + dy)


def changed_share(parts, base, source, at, scale):
    """The share of the laid piece's pixels that differ from the base by
    MIN_LEVELS or more in a colour, and how many pixels it covers."""
    sx, sy, w, h = scale.rect(source)
    ax, ay = scale.x(at[0]), scale.y(at[1])
    w = min(w, base.get_width() - ax)
    h = min(h, base.get_height() - ay)
    lit = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    context = cairo.Context(lit)
    context.set_source_surface(base, -ax, -ay)
    context.paint()
    context.set_source_surface(parts, -sx, -sy)
    context.paint()
    lit.flush()
    unlit = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    context = cairo.Context(unlit)
    context.set_source_surface(base, -ax, -ay)
    context.paint()
    unlit.flush()
    a, b = lit.get_data(), unlit.get_data()
    stride = lit.get_stride()
    changed = 0
    for row in range(h):
        start = row * stride
        for p in range(start, start + 4 * w, 4):
            if max(abs(a[p] - b[p]), abs(a[p + 1] - b[p + 1]), abs(a[p + 2] - b[p + 2])) >= MIN_LEVELS:
                changed += 1
    return changed / max(1, w * h), w * h


def check(layout, art_dir):
    """Lines naming every highlight that is not plainly seen; empty when all are."""
    failures = []
    pictures = {}

    def picture(set_name, name):
        key = (set_name, name)
        if key not in pictures:
            pictures[key] = cairo.ImageSurface.create_from_png(os.path.join(art_dir, set_name, name + ".png"))
        return pictures[key]

    for set_name, size in PICTURE_SETS.items():
        scale = Scale(*size)
        for sheet in layout["sheets"]:
            for piece, source, base_name, at in highlight_copies(sheet):
                share, pixels = changed_share(picture(set_name, sheet["names"][0]), picture(set_name, base_name),
                                              source, at, scale)
                if share < MIN_SHARE:
                    failures.append("%s: %s \"%s\" at %s over %s at %s changes %.1f%% of its %d pixels by %d levels; "
                                    "a highlight needs %d%%" % (set_name, sheet["names"][0], piece["label"],
                                                                list(source[:2]), base_name, list(at), 100 * share,
                                                                pixels, MIN_LEVELS, 100 * MIN_SHARE))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layout", default=LAYOUT)
    parser.add_argument("art_dir")
    args = parser.parse_args()
    with open(args.layout, encoding="utf-8") as file:
        layout = json.load(file)
    failures = check(layout, args.art_dir)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
