#!/usr/bin/env python3
"""Fails when a test file compiles only after the files before it in its batch.

    check_test_files_alone.py BUILD_DIR

A test program compiles its sources in batches (docs/tests.md), so a file
that leans on an include or a `using` of the file before it still builds.
This compiles each test file of BUILD_DIR's batches on its own, with the
flags of its batch, in parallel, into objects it then drops; a batch's first
file already compiles as it would alone and is skipped. The compiler runs
through ccache where installed, so a file compiled alone before costs
nothing (a syntax-only run would save a tenth of a compile, and no cache
keeps it). Exit status 0 when every file compiles alone; 1 naming each file
that does not, with the compiler's first lines; 2 when BUILD_DIR has no
compile database.
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

BATCH = re.compile(r"/tests/CMakeFiles/test_[^/]+\.dir/Unity/unity_[0-9]+_cxx\.cxx$")
BATCH_MEMBER = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)
LAUNCHER = shutil.which("ccache")
SHOWN_LINES = 20


def alone_command(batch_command, source, object_file):
    """The batch's compiler call made to compile `source` alone into object_file."""
    words, command, skip = shlex.split(batch_command), [], False
    for word in words[:-1]:  # the last word is the batch file
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            command.append(word)
    return ([LAUNCHER] if LAUNCHER else []) + command + ["-c", source, "-o", object_file]


def later_batch_members(build_dir):
    """(source, its batch's compile command, the build's directory) for every
    test file that follows another in its batch."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as database:
        entries = json.load(database)
    for entry in entries:
        if not BATCH.search(entry["file"]):
            continue
        with open(entry["file"], encoding="utf-8") as batch:
            members = BATCH_MEMBER.findall(batch.read())
        for source in members[1:]:
            yield source, entry["command"], entry["directory"]


def compile_alone(job):
    source, command, directory = job
    done = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return source, done.returncode, done.stdout


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    try:
        members = list(later_batch_members(sys.argv[1]))
    except OSError as error:
        print("check_test_files_alone: %s" % error, file=sys.stderr)
        return 2
    if not members:
        print("no test file compiles in a batch after another: the build compiled each alone")
        return 0
    failed = 0
    with tempfile.TemporaryDirectory(prefix="test_files_alone") as objects:
        jobs = [(source, alone_command(command, source, os.path.join(objects, "%d.o" % number)), directory)
                for number, (source, command, directory) in enumerate(members)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
            for source, status, output in pool.map(compile_alone, jobs):
                if status != 0:
                    failed += 1
                    print("%s does not compile alone:" % source)
                    print("\n".join(output.splitlines()[:SHOWN_LINES]))
    if failed:
        print("%d test files lean on the files before them in their batch (docs/tests.md)" % failed)
        return 1
    print("%d test files compile alone" % len(jobs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
