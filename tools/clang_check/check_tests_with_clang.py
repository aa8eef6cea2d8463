#!/usr/bin/env python3
"""Compiles every test source with clang, syntax only, using the flags a GCC
build folder records in compile_commands.json: the tests are otherwise built
by GCC alone, and clang refuses some code GCC takes.
    tools/clang_check/check_tests_with_clang.py [build-dir]"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
tests = os.path.join(root, "tests") + os.sep
clang = os.environ.get("CLANGXX", "clang++")


def syntax_only(entry):
    args = shlex.split(entry["command"])
    output = args.index("-o")
    del args[output:output + 2]
    args = [clang] + [a for a in args[1:] if a != "-c"] + ["-fsyntax-only"]
    done = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stderr


with open(os.path.join(build, "compile_commands.json")) as f:
    entries = [e for e in json.load(f) if e["file"].startswith(tests)]
failed = 0
with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
    for path, status, errors in pool.map(syntax_only, entries):
        if status != 0:
            failed += 1
            sys.stderr.write(errors)
if failed:
    sys.exit(f"clang refuses {failed} of {len(entries)} test sources (above)")
print(f"clang takes all {len(entries)} test sources.")
