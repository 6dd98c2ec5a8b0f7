#!/usr/bin/env bash
# Runs the fuzz targets for longer than the test run does, on demand:
#   fuzz/run-longer.sh [SECONDS [TARGET...]]
# SECONDS per target (default 600); without targets, all of them.  What each run finds new stays in
# build/fuzz/corpus/<target>, so later runs start from it; crashes go to build/fuzz/artifacts/<target>.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-600}"
shift || true
FUZZ_SECONDS="$seconds" FUZZ_TARGETS="${*:-}" exec "$here/run-fuzzers.sh"
