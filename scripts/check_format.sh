#!/usr/bin/env bash
# Every C++ file of the repository is formatted as .clang-format says; lists those that are
# not, with clang-format's own account of the first differences.
set -euo pipefail
cd "$(dirname "$0")/.."
# The sources, not what the builds made or fetched.
mapfile -t files < <(find . \( -path './build*' -o -path './.git' -o -path './out' \) -prune -o \
                          -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/pelomar-format.$$; then
    grep "error:" /tmp/pelomar-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    head -20 /tmp/pelomar-format.$$
    rm -f /tmp/pelomar-format.$$
    echo "run: clang-format -i FILE..."
    exit 1
fi
rm -f /tmp/pelomar-format.$$
echo "${#files[@]} C++ files, all formatted"
