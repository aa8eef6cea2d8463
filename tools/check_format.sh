#!/usr/bin/env bash
# Fails when a C or C++ file differs from what .clang-format gives, naming the
# files. CLANG_FORMAT picks the binary (default: clang-format, version 14).
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "$format is not installed" >&2; exit 1; }

differing=$(git ls-files -z '*.cpp' '*.h' '*.inc' |
  xargs -0 -n 16 -P "$(nproc)" sh -c '
    format=$1; shift
    for f; do "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done
  ' sh "$format" | sort)

if [ -n "$differing" ]; then
  echo "These files differ from .clang-format:" >&2
  echo "$differing" | sed 's/^/  /' >&2
  echo "Fix them with: git ls-files '*.cpp' '*.h' '*.inc' | xargs $format -i" >&2
  exit 1
fi
echo "Every C and C++ file matches .clang-format."
