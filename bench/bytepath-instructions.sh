#!/usr/bin/env bash
# Instruction counts of the byte path, which stay the same on a busy machine where the MB/s figures of
# tavren_bytepath_bench do not: each workload through one contender once under callgrind, counting only
# ANSIParser::feed and ANSIScreen::processActions (or the peer's feed).  Prints "workload contender Ir".
#
#     bench/bytepath-instructions.sh build/rel/bench/tavren_bytepath_bench [WORKLOAD ...]
#
# Contenders: CONTENDERS="classic modern libvterm libtsm" by default.  Valgrind's own memcpy and memset
# count more instructions than the C library's, so a peer that moves rows with them is counted high.
set -euo pipefail
bench="$1"
shift
workloads=("${@:-cursor_motion dense_cells ansi_art scroll_region scrolling unicode}")
read -r -a workloads <<<"${workloads[*]}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for workload in "${workloads[@]}"; do
    for contender in ${CONTENDERS:-classic modern libvterm libtsm}; do
        valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
            --toggle-collect='tavren::ANSIParser::feed(std::span<unsigned char const, 18446744073709551615ul>, std::vector*' \
            --toggle-collect='tavren::ANSIScreen::processActions*' \
            --toggle-collect='tavren::bench::VTermPeer::feed*' \
            --toggle-collect='tavren::bench::TsmPeer::feed*' \
            "$bench" --benchmark_filter="^$workload/$contender/" >"$out/log" 2>&1
        # MinTime stops after one pass under callgrind; the count is per pass only if it did.
        passes="$(sed 's/\x1b\[[0-9;]*m//g' "$out/log" | awk -v name="$workload/$contender/" 'index($0, name) == 1 {print $(NF-1)}')"
        ir="$(callgrind_annotate "$out/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done {gsub(",", "", $1); print $1; done = 1}')"
        echo "$workload $contender $ir${passes:+ (passes: $passes)}"
    done
done
