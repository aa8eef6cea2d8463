#!/usr/bin/env python3
"""Runs one engine program headless on copies of the demo data, one file
damaged at a time, and counts per kind of file how runs end: crashed (a
signal, a sanitizer report or a status other than 0 and 1), hung (past the
time limit), silent (the screens or the sound differ from an undamaged run
and no new line was said), said (a new line on standard error) or unchanged.

    fuzz/damaged_data.py --bin build-asan/bin [--program novel_ce5]
        [--variants 20] [--first 0] [--kinds archive,picture,...] [--seed 1]
        [--jobs 2] [--out DIR]

Each kind has the session that reads its file: the demo replay's first run
up to --until ms of the virtual clock (title, pages, a save, the load screen,
both movies) for archives, pictures, scripts, sounds and movies; the third
run (the title's load of slot 1) for slot saves, "system.dat" and
"pelmo.cfg"; the second run up to its quick load for quick saves. Saves,
"system.dat" and "pelmo.cfg" come from a whole undamaged first run, so the
damaged session loads the damaged save before it saves anything. Each
damaged run's command, its lines and its screens stay in --out/<kind>/<n>/
for a look (an unchanged run keeps only its command, lines and damage: its
screens and sound are the reference's); the table is printed at the end. Run by hand (it takes long:
one session per variant, several times slower under the sanitizers).
"""

import argparse
import concurrent.futures
import copy
import filecmp
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "demo"))
from program_folder import PLUG_INS, SCREENS, make_program_folder  # noqa: E402
from replay_script import EXIT_GRACE_MS, read_replay, screen_input  # noqa: E402
from chained_ogg_seeds import pages, reseal  # noqa: E402

ARCHIVE_HEADER = 12
ARCHIVE_ENTRY = 48
SHOTS = (6000, 8000, 8500, 9000, 10500, 12500, 36000, 62000, 79400)
CAPTURE = "run.wav"
CAPTURE_SLACK = 22050 * 4 // 10  # 100 ms of the capture's 16-bit stereo at 22,050 Hz
KINDS = "archive,picture,script,save,system,settings,movie,mp3,ogg"
# The replay's run and how long it goes, per session; "play" goes --until.
SESSIONS = {"play": (1, None), "slot_load": (3, 12000), "quick_load": (2, 9000)}


def archive_entries(data):
    """(name, data start, packed size) of each directory entry that lies in the file."""
    if len(data) < ARCHIVE_HEADER or data[:3] != b"RLZ":
        return []
    count = struct.unpack_from("<I", data, 4)[0]
    start = ARCHIVE_HEADER + ARCHIVE_ENTRY * count
    entries = []
    for i in range(count):
        at = ARCHIVE_HEADER + ARCHIVE_ENTRY * i
        if at + ARCHIVE_ENTRY > len(data):
            break
        name = data[at:at + 32].split(b"\0")[0].decode("latin-1")
        packed, _, _, offset = struct.unpack_from("<4I", data, at + 32)
        if start + offset + packed <= len(data) and packed > 0:
            entries.append((name, start + offset, packed))
    return entries


def damage(data, span, rng):
    """One damage to data[span]: a cut, bit flips or a forged 32-bit length."""
    first, length = span
    data = bytearray(data)
    kind = rng.choice(("cut", "flip", "forge"))
    if kind == "cut":
        # Inside an archive entry a cut is a run of bytes taken out.
        at = first + rng.randrange(length)
        end = len(data) if first == 0 and length == len(data) else min(first + length, at + rng.randint(1, 64))
        del data[at:end]
        kind = "cut %d-%d" % (at, end)
    elif kind == "flip":
        for _ in range(rng.randint(1, 8)):
            at = first + rng.randrange(length)
            data[at] ^= 1 << rng.randrange(8)
            kind += " %d" % at
    else:
        at = first + rng.randrange(max(1, min(length, 256) - 3)) // 4 * 4
        value = rng.choice((0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, len(data), len(data) + 1, rng.getrandbits(32)))
        data[at:at + 4] = struct.pack("<I", value)[:max(0, min(4, len(data) - at))]
        kind = "forge %d = %#x" % (at, value)
    if data[:4] == b"OggS":
        # Pages whose checksum fails are dropped whole: made right again, the
        # damage reaches the Vorbis decoder.
        for start, header, body in pages(data):
            reseal(data, start, header, body)
    return bytes(data), kind


def choose(folder, kind, rng):
    """A file of the kind and the span of its bytes to damage, or None."""
    files = []
    for root, _, names in os.walk(folder):
        files += [os.path.join(root, name) for name in names]

    def named(*suffixes):
        return [f for f in files if f.lower().endswith(suffixes)]

    def entry_of(archives, suffixes):
        picks = []
        for path in archives:
            with open(path, "rb") as f:
                data = f.read()
            picks += [(path, (start, size)) for name, start, size in archive_entries(data)
                      if name.lower().endswith(suffixes)]
        return rng.choice(picks) if picks else None

    archives = named(".mlz")
    if kind == "archive":
        path = rng.choice(archives)
        with open(path, "rb") as f:
            data = f.read()
        count = struct.unpack_from("<I", data, 4)[0] if len(data) >= 8 else 0
        return path, (0, min(len(data), ARCHIVE_HEADER + ARCHIVE_ENTRY * count))
    if kind == "picture":
        return entry_of(archives, (".rbp",))
    if kind == "script":
        return entry_of(archives, (".txt",))
    if kind in ("mp3", "ogg"):
        picked = named("." + kind)
        path = rng.choice(picked) if picked else None
        if path and rng.random() < 0.5:
            return entry_of(archives, ("." + kind,)) or (path, None)
        return (path, None) if path else None
    if kind == "save":
        # The saves the load sessions read: slot 1 and the quick saves.
        picked = [f for f in files if os.path.basename(f) in ("save001.dat", "save501.dat", "save502.dat",
                                                             "save503.dat")]
        return (rng.choice(picked), None) if picked else None
    pattern = {"system": ("system.dat", ""), "settings": ("pelmo.cfg", ""), "movie": ("", ".rzm2")}[kind]
    picked = [f for f in files if os.path.basename(f).lower().startswith(pattern[0]) and
              f.lower().endswith(pattern[1]) and not os.path.basename(f).startswith("system.dat.")]
    return (rng.choice(picked), None) if picked else None


def session_of(kind, path):
    if kind == "save":
        return "quick_load" if os.path.basename(path).startswith("save50") else "slot_load"
    return "slot_load" if kind in ("system", "settings") else "play"


def run_session(folder, program, inputs, until, out, timeout):
    os.makedirs(out, exist_ok=True)
    script = os.path.join(out, "session.input")
    with open(script, "w", encoding="ascii") as f:
        f.write(inputs)
    shots = ";".join("%d:%s" % (t, os.path.join(out, "%d.png" % t)) for t in SHOTS if t < until)
    command = [os.path.join(folder, program), "--backend=headless", "--clock=virtual", "--input-file=" + script,
               "--quit-after=%d" % until, "--audio-capture=" + os.path.join(out, CAPTURE), "--screenshot=" + shots]
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    try:
        result = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                errors="replace", timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return "hung", []
    lines = result.stdout.splitlines()
    with open(os.path.join(out, "lines.txt"), "w") as f:
        f.write(result.stdout)
    # Status 1 is the program's own end on data it cannot go on without
    # (a damaged picture): a failure like any other, said or not.
    crashed = result.returncode not in (0, 1) or any("Sanitizer" in l or "runtime error:" in l for l in lines)
    return ("crashed" if crashed else "ran"), lines


def same_capture(pa, pb):
    """The capture of a session may end a few milliseconds early or late on a
    busy machine: the sound is compared over the length both hold."""
    with open(pa, "rb") as fa, open(pb, "rb") as fb:
        a, b = fa.read(), fb.read()
    at_a, at_b = a.find(b"data"), b.find(b"data")
    if at_a < 0 or at_b < 0:
        return a == b
    a, b = a[at_a + 8:], b[at_b + 8:]
    shorter = min(len(a), len(b))
    return abs(len(a) - len(b)) <= CAPTURE_SLACK and a[:shorter] == b[:shorter]


OUTPUTS = ["%d.png" % t for t in SHOTS] + [CAPTURE]


def same_outputs(a, b):
    for name in OUTPUTS:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if os.path.exists(pa) != os.path.exists(pb):
            return False
        same = same_capture if name == CAPTURE else lambda x, y: filecmp.cmp(x, y, shallow=False)
        if os.path.exists(pa) and not same(pa, pb):
            return False
    return True


def drop_outputs(where):
    """An unchanged run's screens and sound are the reference's: keeping them
    for hundreds of runs would fill gigabytes for nothing to look at."""
    for name in OUTPUTS:
        if os.path.exists(os.path.join(where, name)):
            os.remove(os.path.join(where, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the folder of the program, its plug-ins and data/")
    parser.add_argument("--program", default="novel_ce5", choices=sorted(SCREENS))
    parser.add_argument("--variants", type=int, default=20, help="damaged runs per kind")
    parser.add_argument("--first", type=int, default=0,
                        help="number of the first variant: runs of one seed in parts damage as one long run")
    parser.add_argument("--kinds", default=KINDS)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--until", type=int, default=84000, help="ms of the play session on the virtual clock")
    parser.add_argument("--timeout", type=int, default=900, help="real seconds before a run counts as hung")
    parser.add_argument("--jobs", type=int, default=2, help="sessions at once")
    parser.add_argument("--out", default=None)
    args = parser.parse_args()

    out = args.out or tempfile.mkdtemp(prefix="damaged_data.")
    width, height = SCREENS[args.program]
    runs = read_replay(os.path.join(HERE, "..", "tests", "demo", "replay.txt"))

    def script_of(number, until):
        run = copy.copy(runs[number - 1])
        run.inputs = [i for i in run.inputs if i[0] < until]
        return screen_input(run, width, height), until

    # A whole undamaged first run leaves the saves, "system.dat" and
    # "pelmo.cfg" the damaged sessions start from; one more run of each
    # session is the reference they are held to.
    base = make_program_folder(args.bin, args.program, os.path.join(args.bin, "data"))
    first, first_until = script_of(1, runs[0].end + EXIT_GRACE_MS)
    state, _ = run_session(base, args.program, first, first_until, os.path.join(out, "first"), args.timeout)
    sessions = {name: script_of(number, until or args.until) for name, (number, until) in SESSIONS.items()}

    def link_or_copy(source, target):
        # The programs are linked, never copied: a copy still open for
        # writing when another session starts its program cannot be run.
        if os.path.basename(source) in (args.program,) + PLUG_INS:
            os.link(source, target)
        else:
            shutil.copy2(source, target)

    def copy_of_base():
        folder = tempfile.mkdtemp(prefix="damaged.")
        shutil.rmtree(folder)
        shutil.copytree(base, folder, copy_function=link_or_copy)
        return folder

    said_before = {}
    for name, (inputs, until) in sessions.items():
        folder = copy_of_base()
        ended, lines = run_session(folder, args.program, inputs, until, os.path.join(out, "reference_" + name),
                                   args.timeout)
        shutil.rmtree(folder)
        if state != "ran" or ended != "ran":
            sys.exit("the undamaged sessions did not run cleanly: see %s" % out)
        said_before[name] = set(lines)

    def one_variant(kind, n):
        # Each variant has its own random numbers, so that the same seed
        # damages the same bytes in any order and on any build.
        rng = random.Random("%d %s %d" % (args.seed, kind, n))
        folder = copy_of_base()
        try:
            picked = choose(folder, kind, rng)
            if picked is None:
                return None
            path, span = picked
            with open(path, "rb") as f:
                data = f.read()
            damaged, how = damage(data, span or (0, len(data)), rng)
            with open(path, "wb") as f:
                f.write(damaged)
            session = session_of(kind, path)
            inputs, until = sessions[session]
            where = os.path.join(out, kind, str(n))
            ended, lines = run_session(folder, args.program, inputs, until, where, args.timeout)
            if ended == "ran":
                if [line for line in lines if line not in said_before[session]]:
                    ended = "said"
                else:
                    same = same_outputs(where, os.path.join(out, "reference_" + session))
                    ended = "unchanged" if same else "silent"
            if ended == "unchanged":
                drop_outputs(where)
            with open(os.path.join(where, "damage.txt"), "w") as f:
                f.write("%s %s %s %s\n" % (os.path.relpath(path, folder), how, span, session))
            print("%s %d: %s (%s, %s)" % (kind, n, ended, os.path.relpath(path, folder), how.split()[0]), flush=True)
            return ended
        finally:
            shutil.rmtree(folder)

    table = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for kind in args.kinds.split(","):
            counts = dict.fromkeys(("crashed", "hung", "silent", "said", "unchanged"), 0)
            for ended in pool.map(lambda n, kind=kind: one_variant(kind, n),
                                  range(args.first, args.first + args.variants)):
                if ended:
                    counts[ended] += 1
            table.append((kind, sum(counts.values()), counts))
    shutil.rmtree(base)

    print("\n| kind | variants | crashed | hung | silent | said | unchanged |")
    print("|---|---|---|---|---|---|---|")
    for kind, variants, c in table:
        print("| %s | %d | %d | %d | %d | %d | %d |" % (kind, variants, c["crashed"], c["hung"], c["silent"], c["said"],
                                                         c["unchanged"]))
    print("runs kept in", out)


if __name__ == "__main__":
    main()
