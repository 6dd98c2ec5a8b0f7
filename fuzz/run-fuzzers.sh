#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a bounded time.
# Exits non-zero when a target crashes or breaks one of its invariants.
#   FUZZ_SECONDS   seconds per target (default 10; three targets make about 30 s)
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$repo_root/build/fuzz"
seconds="${FUZZ_SECONDS:-10}"
targets=(fuzz_zmodem_header_scanner fuzz_zmodem_subpacket fuzz_zmodem_trigger_detector)
# The subpacket target also runs the decode-afresh reference, whose work grows with the square of the
# input when it arrives in tiny chunks; shorter inputs keep it fast.
declare -A max_len=([fuzz_zmodem_header_scanner]=16384 [fuzz_zmodem_subpacket]=4096 [fuzz_zmodem_trigger_detector]=16384)

if [ ! -f "$build_dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$repo_root" -B "$build_dir" -G Ninja --log-level=WARNING \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTAVREN_BUILD_FUZZERS=ON -DTAVREN_BUILD_TESTS=OFF -DTAVREN_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build_dir" --target "${targets[@]}" -- --quiet

# Each target starts from the recorded lrzsz streams, so it begins with real frames.
seeds="$repo_root/TavrenANSI/tests/zmodem/fixtures"
status=0
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    mkdir -p "$corpus"
    artifacts="$build_dir/artifacts/$target/"
    mkdir -p "$artifacts"
    echo "== $target (${seconds}s)"
    if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 -artifact_prefix="$artifacts" "$corpus" "$seeds" 2>"$build_dir/$target.log"; then
        echo "$target failed; see $build_dir/$target.log and $artifacts" >&2
        tail -n 30 "$build_dir/$target.log" >&2
        status=1
    else
        grep -E "^#[0-9]+ +DONE" "$build_dir/$target.log" || tail -n 1 "$build_dir/$target.log"
    fi
done
exit $status
