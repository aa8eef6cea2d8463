#!/usr/bin/env bash
# Fails when a C or C++ file differs from what .clang-format gives, naming the
# files. CLANG_FORMAT picks the binary (default: clang-format, version 14).
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "$format is not installed" >&2; exit 1; }

# Many files a call: starting clang-format costs more than checking a file.
status=0
report=$(git ls-files -z '*.cpp' '*.h' '*.inc' |
  xargs -0 -n 64 -P "$(nproc)" "$format" --dry-run --Werror 2>&1 >/dev/null) || status=$?
differing=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' | sort -u)

if [ -n "$differing" ]; then
  echo "These files differ from .clang-format:" >&2
  echo "$differing" | sed 's/^/  /' >&2
  echo "Fix them with: git ls-files '*.cpp' '*.h' '*.inc' | xargs $format -i" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "$format failed:" >&2
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "Every C and C++ file matches .clang-format."
