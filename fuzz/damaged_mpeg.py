#!/usr/bin/env python3
"""Runs reelpack on damaged copies of an MPEG-1 system stream and counts how
the conversions end: crashed (a signal, a sanitizer report or a status other
than 0, 1 and 3), hung (past the time limit), silent (a failure status with
nothing said, or status 0 with nothing new said and a movie of fewer frames
or a shorter sound track than the undamaged stream gives), said (a line on
standard error the undamaged conversion does not print), altered (status 0,
nothing said, as many frames and as long a track, other pictures or sound:
damage the stream has no means to show) or unchanged.

    fuzz/damaged_mpeg.py --bin build-asan/bin [--variants 100] [--seed 1]
        [--jobs 2] [--out DIR]

The stream is made by ffmpeg: two seconds of a test picture at 160 x 120
with an MPEG-1 Layer II sine track. Damage: a cut, bit flips, or a forged
length (a packet's or a system header's 16-bit length, a sequence header's
picture size). Each run's damage and lines stay in --out/<n>/. Run by hand.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import tempfile

FRAME_COUNT_AT = 8
# Start codes followed by a 16-bit length: the system header and the packets.
LENGTH_CODES = (0xBB,) + tuple(range(0xBD, 0xF0))


def make_source(path):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg1video", "-q:v", "4", "-c:a", "mp2",
                    "-b:a", "128k", "-ac", "2", "-bitexact", "-f", "mpeg", path], check=True)


def start_codes(data, wanted):
    at = data.find(b"\0\0\1")
    while at >= 0:
        if at + 6 <= len(data) and data[at + 3] in wanted:
            yield at
        at = data.find(b"\0\0\1", at + 1)


def damage(data, rng):
    data = bytearray(data)
    kind = rng.choice(("cut", "flip", "forge"))
    if kind == "cut":
        at = rng.randrange(len(data))
        del data[at:]
        return bytes(data), "cut %d" % at
    if kind == "flip":
        flips = [rng.randrange(len(data)) for _ in range(rng.randint(1, 8))]
        for at in flips:
            data[at] ^= 1 << rng.randrange(8)
        return bytes(data), "flip " + " ".join(map(str, flips))
    if rng.random() < 0.8:
        at = rng.choice(list(start_codes(data, LENGTH_CODES))) + 4
        value = rng.choice((0, 1, 5, 0xFFFF, struct.unpack_from(">H", data, at)[0] + rng.choice((-7, -1, 1, 7)),
                            rng.getrandbits(16))) & 0xFFFF
        data[at:at + 2] = struct.pack(">H", value)
    else:
        # A sequence header's picture size: 12 bits across and 12 down.
        at = rng.choice(list(start_codes(data, (0xB3,)))) + 4
        value = rng.choice((0, 1, 0xFFF, rng.getrandbits(12)))
        across, down = (value, data[at + 1] >> 4 << 8 | data[at + 2]) if rng.random() < 0.5 else \
            (data[at] << 4 | data[at + 1] >> 4, value)
        data[at:at + 3] = bytes((across >> 4, (across & 15) << 4 | down >> 8, down & 0xFF))
    return bytes(data), "forge %d = %#x" % (at, value)


def convert(reelpack, source, out, timeout):
    """(ended, status, lines, frame count, track bytes) of one conversion."""
    os.makedirs(out, exist_ok=True)
    command = [reelpack, "--quiet", "--threads", "1", "-o", out, source]
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                errors="replace", timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return "hung", None, [], 0, 0
    lines = result.stdout.splitlines()
    with open(os.path.join(out, "lines.txt"), "w") as f:
        f.write(result.stdout)
    base = os.path.splitext(os.path.basename(source))[0]
    frames = 0
    movie = os.path.join(out, base + ".rzm2")
    if os.path.exists(movie):
        with open(movie, "rb") as f:
            header = f.read(FRAME_COUNT_AT + 4)
        if len(header) == FRAME_COUNT_AT + 4:
            frames = struct.unpack_from("<I", header, FRAME_COUNT_AT)[0]
    track = os.path.join(out, base + ".mp3")
    track_bytes = os.path.getsize(track) if os.path.exists(track) else 0
    crashed = result.returncode not in (0, 1, 3) or any("Sanitizer" in l or "runtime error:" in l for l in lines)
    return ("crashed" if crashed else "ran"), result.returncode, lines, frames, track_bytes


def same_files(a, b):
    names = sorted(n for n in os.listdir(a) if n != "lines.txt")
    if names != sorted(n for n in os.listdir(b) if n != "lines.txt"):
        return False
    for name in names:
        with open(os.path.join(a, name), "rb") as fa, open(os.path.join(b, name), "rb") as fb:
            if fa.read() != fb.read():
                return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the folder of reelpack and its encoder module")
    parser.add_argument("--variants", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=int, default=300, help="real seconds before a run counts as hung")
    parser.add_argument("--jobs", type=int, default=2, help="conversions at once")
    parser.add_argument("--out", default=None)
    args = parser.parse_args()

    out = args.out or tempfile.mkdtemp(prefix="damaged_mpeg.")
    os.makedirs(out, exist_ok=True)
    reelpack = os.path.join(args.bin, "reelpack")
    source = os.path.join(out, "movie.mpg")
    make_source(source)
    with open(source, "rb") as f:
        undamaged = f.read()
    ended, status, reference_lines, frames, track = convert(reelpack, source, os.path.join(out, "reference"),
                                                             args.timeout)
    if ended != "ran" or status != 0 or frames == 0:
        raise SystemExit("the undamaged conversion failed: see %s" % out)
    said_before = set(reference_lines)

    def one_variant(n):
        rng = random.Random("%d reelpack %d" % (args.seed, n))
        where = os.path.join(out, str(n))
        os.makedirs(where, exist_ok=True)
        damaged, how = damage(undamaged, rng)
        # Named as the source, so the outputs compare by name.
        work = tempfile.mkdtemp(prefix="damaged_mpeg.")
        path = os.path.join(work, "movie.mpg")
        with open(path, "wb") as f:
            f.write(damaged)
        with open(os.path.join(where, "damage.txt"), "w") as f:
            f.write(how + "\n")
        result, code, lines, got_frames, got_track = convert(reelpack, path, os.path.join(where, "out"), args.timeout)
        shutil.copy2(path, os.path.join(where, "movie.mpg"))
        shutil.rmtree(work)
        if result == "ran":
            said = [line for line in lines if line not in said_before]
            if code != 0:
                result = "said" if said else "silent"
            elif said:
                result = "said"
            elif got_frames < frames or got_track < track:
                result = "silent"
            else:
                same = same_files(os.path.join(where, "out"), os.path.join(out, "reference"))
                result = "unchanged" if same else "altered"
        print("reelpack %d: %s (status %s, %s)" % (n, result, code, how.split()[0]), flush=True)
        return result

    counts = dict.fromkeys(("crashed", "hung", "silent", "said", "altered", "unchanged"), 0)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(one_variant, range(args.variants)):
            counts[result] += 1
    print("\n| kind | variants | crashed | hung | silent | said | altered | unchanged |")
    print("|---|---|---|---|---|---|---|---|")
    print("| MPEG-1 (reelpack) | %d | %s |" % (args.variants, " | ".join(str(counts[k]) for k in counts)))
    print("runs kept in", out)


if __name__ == "__main__":
    main()
