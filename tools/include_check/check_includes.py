#!/usr/bin/env python3
"""Checks every project include against the rules of docs/architecture.md.

    check_includes.py [--root DIR]

Two rules are read from DIR/docs/architecture.md (DIR: the repository):
- the table under "## Folders and what may call what": a file in a folder may
  include another top folder's headers only when that folder's "may use"
  names it ("anything" allows all);
- each "## Floors inside X/" section's fenced block: X's sub-folders, lowest
  floor first; a sub-folder (with everything below it) includes only its own
  floor and lower ones, and never another folder of its own floor. Files
  directly in X/ stand above every floor: they include any sub-folder, and
  no sub-folder includes them.

Every file of the source folders is read, whatever its suffix, but for their
CMake files (BUILD_FILES), and every include of it checked, in both
spellings. `#include <...>` never names a project header
(those are written in quotes); outside host/ it names only a header of
STANDARD_HEADERS below, since every other system header is host/'s to use.
An include path never holds '..', an include is never written through a
macro, and only #include includes (never #include_next or #import): each
would name a header the rules above cannot see.
Exit status 0 when all are allowed; 1 with one line per forbidden include; 2
when the document cannot be read as these rules.
"""
import argparse
import os
import re
import sys

SOURCE_FOLDERS = ("common", "host", "engine", "game", "platform", "jpeglib", "converter")
# A source folder's files that are not C or C++: its build's.
BUILD_FILES = re.compile(r"^(CMakeLists\.txt|.*\.cmake)$")
TABLE_HEADING = "## Folders and what may call what"
FLOORS_HEADING = re.compile(r"^## Floors inside (\S+)/$")
FLOORS_INTRO = "floors of {}/, lowest first; a folder includes only its own floor and lower ones:"
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
ANY_INCLUDE = re.compile(r"^\s*#\s*include\b")
# Directives that include a file other than #include: #include_next and the
# like (any word after "include"), and #import.
OTHER_INCLUDE = re.compile(r"^\s*#\s*(include\w+|import)\b")
SYSTEM_HEADERS_FOLDER = "host"
# The C library's headers, taken in both forms: <cstdio> and <stdio.h>.
C_LIBRARY = ("assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp signal stdalign stdarg "
             "stdbool stddef stdint stdio stdlib string tgmath time uchar wchar wctype").split()
# What a source folder other than host/ may include in angle brackets: the
# C++ standard library, the C library and the compiler's x86 intrinsics.
STANDARD_HEADERS = frozenset(
    ("algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts "
     "condition_variable coroutine deque exception execution expected filesystem format forward_list fstream "
     "functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map "
     "memory memory_resource mutex new numbers numeric optional ostream print queue random ranges ratio regex "
     "scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf "
     "string string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map "
     "unordered_set utility valarray variant vector version").split()
    + ["c" + name for name in C_LIBRARY] + [name + ".h" for name in C_LIBRARY]
    + "cpuid.h mmintrin.h emmintrin.h immintrin.h".split())
FOLDER_CELL = re.compile(r"^`([^`]+)/`$")
USED_FOLDER = re.compile(r"^`([a-z_]+)`(?: \([^()]*\))?$")


class DocumentError(Exception):
    def __init__(self, line_number, message):
        super().__init__("docs/architecture.md:%d: %s" % (line_number, message))


def table_cells(line):
    """The cells of a table row; a '\\|' stays inside its cell."""
    if not (line.startswith("|") and line.endswith("|")):
        return None
    return [cell.strip() for cell in re.split(r"(?<!\\)\|", line[1:-1])]


def split_outside_parentheses(text):
    items, depth, start = [], 0, 0
    for at, char in enumerate(text):
        depth += {"(": 1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            items.append(text[start:at].strip())
            start = at + 1
    items.append(text[start:].strip())
    return items


def read_may_use(cell, number):
    """None for "anything", else the set of top folders the cell names."""
    if cell == "anything":
        return None
    if cell == "system libraries only":
        return set()
    names = set()
    for item in split_outside_parentheses(cell):
        match = USED_FOLDER.match(item)
        if not match:
            raise DocumentError(number, "'may use' item %r is neither `folder` nor `folder` (note)" % item)
        names.add(match.group(1))
    return names


def read_table(lines):
    """The "may use" rule of each source folder: None (anything) or a set."""
    try:
        start = lines.index(TABLE_HEADING)
    except ValueError:
        raise DocumentError(1, "no heading '%s'" % TABLE_HEADING)
    at = start + 1
    while at < len(lines) and not lines[at]:
        at += 1
    header = table_cells(lines[at]) if at < len(lines) else None
    if not header or "folder" not in header or "may use" not in header:
        raise DocumentError(at + 1, "the table's header needs columns 'folder' and 'may use'")
    separator = table_cells(lines[at + 1]) if at + 1 < len(lines) else None
    if not separator or len(separator) != len(header) or not all(re.fullmatch(r":?-+:?", c) for c in separator):
        raise DocumentError(at + 2, "the table's header is not followed by its separator row")
    folder_column, use_column = header.index("folder"), header.index("may use")
    rules = {}
    at += 2
    while at < len(lines) and lines[at].startswith("|"):
        number = at + 1
        cells = table_cells(lines[at])
        if cells is None or len(cells) != len(header):
            raise DocumentError(number, "a row of %d cells, the header has %d" % (len(cells or []), len(header)))
        folder = FOLDER_CELL.match(cells[folder_column])
        if not folder:
            raise DocumentError(number, "folder %r is not written `folder/`" % cells[folder_column])
        name = folder.group(1)
        if name in rules:
            raise DocumentError(number, "folder %s/ has two rows" % name)
        if name in SOURCE_FOLDERS:
            rules[name] = read_may_use(cells[use_column], number)
        else:
            rules[name] = None
        at += 1
    for name in SOURCE_FOLDERS:
        if name not in rules:
            raise DocumentError(start + 1, "the table has no row for %s/" % name)
    for name, uses in rules.items():
        for used in sorted(uses or ()):
            if used not in rules:
                raise DocumentError(start + 1, "%s/ may use %s, which has no row" % (name, used))
    return rules


def read_floors(lines, root):
    """Each "Floors inside X/" block: {X: {sub-folder: floor number}}."""
    floors = {}
    for heading_at, line in enumerate(lines):
        match = FLOORS_HEADING.match(line)
        if not match:
            if line.startswith("## Floors inside"):
                raise DocumentError(heading_at + 1, "a floors heading is written '## Floors inside folder/'")
            continue
        folder = match.group(1)
        if folder not in SOURCE_FOLDERS:
            raise DocumentError(heading_at + 1, "%s/ is not a source folder" % folder)
        if folder in floors:
            raise DocumentError(heading_at + 1, "a second floors section for %s/" % folder)
        floors[folder] = read_floor_block(lines, heading_at, folder)
        check_floors_cover(floors[folder], folder, root, heading_at + 1)
    return floors


def read_floor_block(lines, heading_at, folder):
    at = heading_at + 1
    while at < len(lines) and not lines[at].startswith("```") and not lines[at].startswith("## "):
        at += 1
    if at == len(lines) or not lines[at].startswith("```"):
        raise DocumentError(heading_at + 1, "the floors of %s/ have no fenced block" % folder)
    if at + 1 >= len(lines) or lines[at + 1] != FLOORS_INTRO.format(folder):
        raise DocumentError(at + 2, "the block must start '%s'" % FLOORS_INTRO.format(folder))
    floor_of = {}
    at += 2
    floor = 0
    while at < len(lines) and not lines[at].startswith("```"):
        names = lines[at].split(" ")
        if not all(re.fullmatch(r"[a-z0-9_]+", name) for name in names):
            raise DocumentError(at + 1, "a floor is sub-folder names separated by single spaces: %r" % lines[at])
        for name in names:
            if name in floor_of:
                raise DocumentError(at + 1, "%s/%s/ stands on two floors" % (folder, name))
            floor_of[name] = floor
        floor += 1
        at += 1
    if at == len(lines):
        raise DocumentError(heading_at + 1, "the floors block of %s/ is not closed" % folder)
    return floor_of


def check_floors_cover(floor_of, folder, root, number):
    """Every sub-folder with sources stands on a floor; every floor names one."""
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        raise DocumentError(number, "there is no folder %s/" % folder)
    present = {name for name in os.listdir(path) if has_sources(os.path.join(path, name))}
    for name in sorted(present - set(floor_of)):
        raise DocumentError(number, "%s/%s/ stands on no floor" % (folder, name))
    for name in sorted(set(floor_of) - present):
        raise DocumentError(number, "floor names %s/%s/, which holds no sources" % (folder, name))


def is_source(name):
    return not BUILD_FILES.match(name)


def has_sources(path):
    return os.path.isdir(path) and any(is_source(name) for _, _, names in os.walk(path) for name in names)


def source_files(root):
    for folder in SOURCE_FOLDERS:
        for directory, subfolders, names in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(names):
                if is_source(name):
                    yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def sub_folder(path):
    """The floor folder a path stands in: its second part, if it has one."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else None


def rule_broken(source, included, rules, floors):
    """Why source may not include included, or None when it may."""
    top, used = source.split("/")[0], included.split("/")[0]
    if used not in SOURCE_FOLDERS:
        return "includes are written by path from the repository root, into a source folder"
    if used != top:
        allowed = rules[top]
        if allowed is None or used in allowed:
            return None
        return "%s/ may use %s (table '%s')" % (
            top, ", ".join(sorted(allowed)) or "no other folder", TABLE_HEADING[3:])
    floor_of = floors.get(top)
    mine, theirs = sub_folder(source), sub_folder(included)
    if floor_of is None or mine is None or mine == theirs:
        return None
    if theirs is None:
        return "the files directly in %s/ stand above every floor of %s/ (floors inside %s/)" % (top, top, top)
    if theirs not in floor_of:
        return "%s/%s/ stands on no floor of %s/" % (top, theirs, top)
    if floor_of[theirs] < floor_of[mine]:
        return None
    where = "the same floor as" if floor_of[theirs] == floor_of[mine] else "a higher floor than"
    return "%s/%s/ is on %s %s/%s/ (floors inside %s/)" % (top, theirs, where, top, mine, top)


def angle_rule_broken(source, included):
    """Why source may not include <included>, or None when it may."""
    if included.split("/")[0] in SOURCE_FOLDERS:
        return "a project header is included in quotes, by path from the repository root"
    if source.split("/")[0] == SYSTEM_HEADERS_FOLDER or included in STANDARD_HEADERS:
        return None
    return ("outside %s/ only the C++ and C standard headers and the compiler's intrinsics are included "
            "(STANDARD_HEADERS in tools/include_check/check_includes.py); system headers are %s/'s"
            % (SYSTEM_HEADERS_FOLDER, SYSTEM_HEADERS_FOLDER))


def path_rule_broken(included):
    """Why an include path is refused whatever includes it, or None."""
    if ".." in included.split("/"):
        return "an include path holds no '..': a project header is named by path from the repository root"
    return None


def forbidden_includes(root, rules, floors):
    for source in source_files(root):
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                other = OTHER_INCLUDE.match(line)
                if other:
                    yield "%s:%d -> %s: only #include includes a header; #%s reaches one the rules cannot see" % (
                        source, number, line.split(other.group(1), 1)[1].strip(), other.group(1))
                    continue
                match = INCLUDE.match(line)
                if not match:
                    if ANY_INCLUDE.match(line):
                        yield "%s:%d -> %s: an include names its header in quotes or angle brackets, never " \
                              "through a macro" % (source, number, line.split("include", 1)[1].strip())
                    continue
                quoted, angled = match.groups()
                reason = path_rule_broken(quoted if quoted is not None else angled)
                if reason:
                    yield "%s:%d -> %s: %s" % (source, number, quoted if quoted is not None else "<%s>" % angled,
                                               reason)
                    continue
                if quoted is not None:
                    reason, shown = rule_broken(source, quoted, rules, floors), quoted
                else:
                    reason, shown = angle_rule_broken(source, angled), "<%s>" % angled
                if reason:
                    yield "%s:%d -> %s: %s" % (source, number, shown, reason)


def main():
    parser = argparse.ArgumentParser(description="Checks the project's includes against docs/architecture.md.")
    default_root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--root", default=default_root, help="the repository (default: this script's)")
    args = parser.parse_args()
    try:
        with open(os.path.join(args.root, "docs", "architecture.md"), encoding="utf-8") as document:
            lines = document.read().splitlines()
        rules, floors = read_table(lines), read_floors(lines, args.root)
    except (OSError, DocumentError) as error:
        print("check_includes: %s" % error, file=sys.stderr)
        return 2
    problems = list(forbidden_includes(args.root, rules, floors))
    for problem in problems:
        print(problem)
    if problems:
        print("%d forbidden includes" % len(problems))
    else:
        print("%d source files: every include keeps to docs/architecture.md" % len(list(source_files(args.root))))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
