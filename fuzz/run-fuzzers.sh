#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a bounded time, several at once.
# Exits non-zero when a target crashes or breaks one of its invariants.  With --build-only it stops after
# the build (scripts/test builds them while the tests run).
#   FUZZ_SECONDS   seconds per target (default 10)
#   FUZZ_TARGETS   the targets to run, separated by spaces (default: all)
# fuzz/run-longer.sh runs them for longer on demand.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$repo_root/build/fuzz"
seconds="${FUZZ_SECONDS:-10}"
all_targets=(fuzz_zmodem_header_scanner fuzz_zmodem_subpacket fuzz_zmodem_trigger_detector
    fuzz_parser_screen fuzz_sixel_decoder fuzz_art_file fuzz_syncterm_apc fuzz_cp437
    fuzz_telnet_parser fuzz_tvp_frame fuzz_ssh_key_import fuzz_status_reply fuzz_chat_rich_text
    fuzz_mime_parser fuzz_mbox fuzz_charset fuzz_chat_session fuzz_mail_session)
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"
# The subpacket target also runs the decode-afresh reference, whose work grows with the square of the
# input when it arrives in tiny chunks; shorter inputs keep it fast.  A key import may derive a key,
# so its inputs stay small too.  The mbox target reads its archive five times, in pieces as small as one
# byte.
declare -A max_len=([fuzz_zmodem_header_scanner]=16384 [fuzz_zmodem_subpacket]=4096 [fuzz_zmodem_trigger_detector]=16384
    [fuzz_parser_screen]=65536 [fuzz_sixel_decoder]=65536 [fuzz_art_file]=65536 [fuzz_syncterm_apc]=65536
    [fuzz_cp437]=16384 [fuzz_telnet_parser]=65536 [fuzz_tvp_frame]=65536 [fuzz_ssh_key_import]=8192
    [fuzz_status_reply]=65536 [fuzz_chat_rich_text]=65536 [fuzz_mime_parser]=65536 [fuzz_mbox]=16384
    [fuzz_charset]=16384 [fuzz_chat_session]=65536 [fuzz_mail_session]=65536)
# Seconds one input may take.  A key import with a passphrase runs bcrypt for as many rounds as the key
# file asks, up to the 32 the fuzz target accepts: under the sanitizers a round takes about 0.11 s of CPU,
# so the largest costs about 4 s; the limit leaves room for a busy machine.
declare -A timeout=([fuzz_ssh_key_import]=60)
# The ZMODEM targets start from the recorded lrzsz streams, the others from the seeds in fuzz/corpus.
zmodem_seeds="$repo_root/TavrenANSI/tests/zmodem/fixtures"
seeds_of() {
    case "$1" in
    fuzz_zmodem_*) echo "$zmodem_seeds" ;;
    *) echo "$repo_root/fuzz/corpus/${1#fuzz_}" ;;
    esac
}

if [ ! -f "$build_dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$repo_root" -B "$build_dir" -G Ninja --log-level=WARNING \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREN_DEBUG_INFO=LINES \
        -DTAVREN_BUILD_FUZZERS=ON -DTAVREN_BUILD_TESTS=OFF -DTAVREN_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build_dir" --target "${targets[@]}" -- --quiet
[ "${1:-}" = "--build-only" ] && exit 0

# Each fuzzer runs on one core: run as many side by side as there are cores, then report in order.
run_target() {
    local target=$1
    local corpus="$build_dir/corpus/$target" artifacts="$build_dir/artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    local code=0
    "$build_dir/fuzz/$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
        -timeout="${timeout[$target]:-10}" -rss_limit_mb=2048 \
        -print_final_stats=0 -artifact_prefix="$artifacts" "$corpus" "$(seeds_of "$target")" \
        2>"$build_dir/$target.log" || code=$?
    echo "$code" >"$build_dir/$target.status"
}
jobs_at_once=$(nproc)
[ "$jobs_at_once" -gt 8 ] && jobs_at_once=8
running=0
for target in "${targets[@]}"; do
    rm -f "$build_dir/$target.status"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs_at_once" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

status=0
for target in "${targets[@]}"; do
    echo "== $target (${seconds}s)"
    if [ "$(cat "$build_dir/$target.status" 2>/dev/null)" != 0 ]; then
        echo "$target failed; see $build_dir/$target.log and $build_dir/artifacts/$target/" >&2
        tail -n 30 "$build_dir/$target.log" >&2
        status=1
    else
        grep -E "^#[0-9]+ +DONE" "$build_dir/$target.log" || tail -n 1 "$build_dir/$target.log"
    fi
done
exit $status
