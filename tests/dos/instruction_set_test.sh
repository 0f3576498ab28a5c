#!/usr/bin/env bash
# The DOS programs run on a 386 without a coprocessor: their code holds no instruction that
# came later (486: bswap, cmpxchg, xadd, ...; Pentium and after: cpuid, rdtsc, cmov, MMX,
# SSE) and none of the 387's. The code is disassembled as 16-bit code from the program's
# start to the end of its .text, as the linker's map gives it.
#
#   instruction_set_test.sh PROGRAM.COM...
set -euo pipefail
later='^(bswap|cmpxchg|cmpxchg8b|xadd|invd|wbinvd|invlpg|cpuid|rdtsc|rdtscp|rdmsr|wrmsr|rdpmc|rsm|cmov[a-z]*|sysenter|sysexit|syscall|sysret|ud2|emms|movd|movq|pause|[lms]fence|clflush|prefetch[a-z0-9]*|popcnt|lzcnt|tzcnt|movbe|crc32|f[a-z0-9]*)$'
status=0
for program in "$@"; do
    map="${program%.*}.map"
    read -r start size < <(awk '$1 == ".text" && NF >= 3 { print $2, $3; exit }' "$map")
    stop=$(printf '0x%x' $((start + size)))
    listing=$(objdump -D -b binary -m i8086 --adjust-vma=0x100 --start-address="$start" \
              --stop-address="$stop" "$program")
    instructions=$(awk -F'\t' 'NF >= 3' <<<"$listing")
    count=$(wc -l <<<"$instructions")
    if [ "$count" -lt 1000 ]; then
        echo "$program: only $count instructions between $start and $stop: not the program's code"
        status=1
        continue
    fi
    offending=$(awk -F'\t' '{ split($3, m, " "); print $1 "\t" m[1] "\t" $3 }' <<<"$instructions" |
                awk -F'\t' -v re="$later" '$2 ~ re || $3 ~ /%[xy]?mm|\(bad\)/')
    if [ -n "$offending" ]; then
        echo "$program: instructions that a 386 without a 387 does not have:"
        echo "$offending"
        status=1
    else
        echo "$program: $count instructions from $start to $stop, all of the 386"
    fi
done
exit $status
