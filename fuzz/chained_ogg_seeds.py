#!/usr/bin/env python3
"""Writes seeds of damaged chained Ogg Vorbis streams for the sound_stream
target: two or three of the corpus's Ogg sounds chained, then one damage to a
later link (a cut, bit flips in a page whose checksum is made right again, a
forged lacing value, granule position or Vorbis header field), each behind a
mode byte that picks Ogg.

    fuzz/chained_ogg_seeds.py OUT_DIR [--count 160] [--seed 1]

The seeds are for a long run's work folder, not the committed corpus: a run
keeps those that reach new code.
"""

import argparse
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "sound_stream")
LINKS = ("silence22_ogg", "sine22_stereo_ogg", "sine44_mono_ogg", "demo_voice_ogg")
OGG_MODES = (0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F)
PAGE_HEADER = 27


def crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else r << 1
        table.append(r & 0xFFFFFFFF)
    return table


TABLE = crc_table()


def page_crc(page):
    crc = 0
    for b in page:
        crc = ((crc << 8) ^ TABLE[((crc >> 24) & 0xFF) ^ b]) & 0xFFFFFFFF
    return crc


def pages(data):
    """(start, header length, body length) of each whole page."""
    found, at = [], 0
    while at + PAGE_HEADER <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        header = PAGE_HEADER + segments
        body = sum(data[at + PAGE_HEADER:at + header])
        if at + header + body > len(data):
            break
        found.append((at, header, body))
        at += header + body
    return found


def reseal(data, start, header, body):
    """Makes the page's checksum right again after a change inside it."""
    page = bytearray(data[start:start + header + body])
    page[22:26] = b"\0\0\0\0"
    data[start + 22:start + 26] = struct.pack("<I", page_crc(page))


def chain(rng):
    """Two or three links with distinct serial numbers; the start of the last link."""
    out, last = bytearray(), 0
    for serial in range(rng.randint(2, 3)):
        with open(os.path.join(CORPUS, rng.choice(LINKS)), "rb") as f:
            link = bytearray(f.read()[1:])
        for start, header, body in pages(link):
            link[start + 14:start + 18] = struct.pack("<I", 0x5EED0000 + serial)
            reseal(link, start, header, body)
        last = len(out)
        out += link
    return out, last


def damage(data, later, rng):
    kind = rng.choice(("cut", "flip", "lacing", "granule", "header"))
    later_pages = [p for p in pages(data) if p[0] >= later]
    start, header, body = rng.choice(later_pages[:4] if kind == "header" else later_pages)
    if kind == "cut":
        del data[rng.randrange(later, len(data)):]
        return data
    if kind == "flip":
        for _ in range(rng.randint(1, 6)):
            at = start + header + rng.randrange(max(1, body))
            data[at] ^= 1 << rng.randrange(8)
    elif kind == "lacing" and header > PAGE_HEADER:
        data[start + PAGE_HEADER + rng.randrange(header - PAGE_HEADER)] = rng.choice((0, 1, 254, 255))
    elif kind == "granule":
        value = rng.choice((0, 1, 2**63 - 1, 2**64 - 1, rng.getrandbits(64)))
        data[start + 6:start + 14] = struct.pack("<Q", value)
    else:
        # A field of a Vorbis header packet: channels, rate, block sizes, a
        # codebook or comment length.
        at = start + header + rng.randrange(min(body, 64))
        data[at:at + 4] = struct.pack("<I", rng.choice((0, 1, 255, 0x7FFFFFFF, 0xFFFFFFFF, rng.getrandbits(32))))
    reseal(data, start, header, body)
    return data


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=160)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    for n in range(args.count):
        data, later = chain(rng)
        data = damage(data, later, rng)
        with open(os.path.join(args.out, "chained_ogg_%03d" % n), "wb") as f:
            f.write(bytes([rng.choice(OGG_MODES)]) + data)


if __name__ == "__main__":
    main()
