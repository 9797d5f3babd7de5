#!/usr/bin/env bash
# Sets up, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs them all. SANITIZE=thread builds and runs them under ThreadSanitizer
# instead (in its own build folder).
set -euo pipefail
. "$(dirname "$0")/env.sh"
"$ROOT/scripts/setup.sh"

SANITIZE="${SANITIZE:-address,undefined}"
case "$SANITIZE" in
  thread) BUILD="$ROOT/build/tsan" ;;
  *)      BUILD="$ROOT/build/test" ;;
esac

# DEBUGINFO: -g (full debug information) unless set; CI sets -g1 (line tables,
# enough for the sanitizers' reports), which compiles and links faster.
DEBUGINFO="${DEBUGINFO:--g}"
# TEST_DEBUGINFO: the test programs' own debug information (the libraries
# keep DEBUGINFO); empty means the same as the libraries. CI sets -g0.
TEST_DEBUGINFO="${TEST_DEBUGINFO:-}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$DEBUGINFO -O1" \
  -DGLISTEN_TEST_DEBUGINFO="$TEST_DEBUGINFO" -DGLISTEN_TESTS=ON -DGLISTEN_BENCHMARKS=OFF -DGLISTEN_SANITIZE="$SANITIZE" -DGLISTEN_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allow_user_segv_handler=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"
ccache --show-stats 2>/dev/null | grep -iE 'hits|misses' | head -3 || true
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 300
