#!/usr/bin/env bash
# The fault sweeps over the test programs of the test build (run
# scripts/test.sh first): each test runs with the Nth engine allocation, or
# the Nth file call, failing (testsupport/fault_sweep.h), and a crash, a
# hang, a sanitizer report, a leak or unbalanced frames is a fault.
#
# By default (CI) the sweep fits a small time budget:
#   - the allocation sweep takes one of SWEEP_SLICES slices of the families
#     (default 7), picked by the day of the year, so every family is swept
#     within a week of runs, each test at up to SWEEP_MAX points (default
#     8, the first 7 always) spread over its points, the spread moving with
#     the date (24 took more than 15 minutes for a third of a day's share);
#   - the I/O sweep takes the file-handling families every day (streams,
#     block files, configuration, images, the file service and the platform
#     layer's files), at up to SWEEP_MAX points per test.
# SWEEP_DAY (a day of the year) replays another day's slice and sample, so
# that every slice can be run at once (for d in 0 1 2 3 4 5 6).
# SWEEP=all sweeps every test program at every point (hours; for the figures
# of a full sweep). The last lines give the figures of each kind.
set -euo pipefail
. "$(dirname "$0")/env.sh"

BUILD="${BUILD:-$ROOT/build/test}"
SLICES="${SWEEP_SLICES:-7}"
DAY="$((10#${SWEEP_DAY:-$(date +%j)}))"
MAX="${SWEEP_MAX:-8}"
IO_FAMILIES="strm config image file zeze"
if [ "${SWEEP:-}" = "all" ]; then
  MAX=0
fi

# AddressSanitizer, not the engine's crash handler, handles a crash here, so
# that every crash comes with a report that tells the engine's faults from
# the test's (the crash handler's own tests are death tests, not swept).
# Locals are checked after their function returned: a callback handed a
# test's local that runs after the test stopped early is reported where it
# writes, not later as garbage in whatever reused the stack.
export ASAN_OPTIONS="${SWEEP_ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:allow_user_segv_handler=0:handle_segv=1:handle_sigbus=1:handle_sigfpe=1:handle_sigill=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export GLISTEN_SWEEP_MAX="$MAX" GLISTEN_SWEEP_OFFSET="$DAY"

# The test programs (one per family), as library and family:
# sollum_util_tests is the family "util" of "sollum".
programs=()
for p in "$BUILD"/tests/*_tests; do
  [ -x "$p" ] && programs+=("$p")
done
families=()
for p in "${programs[@]}"; do
  n="$(basename "$p")"
  families+=("$(echo "$n" | cut -d_ -f1-2)")
done
mapfile -t unique < <(printf '%s\n' "${families[@]}" | sort -u)

declare -A slice
for i in "${!unique[@]}"; do
  slice["${unique[$i]}"]=$((i % SLICES))
done

# Families whose allocation faults are listed ("KNOWN") but do not fail the
# run. Name a family here (or in SWEEP_REPORT_ONLY) only while a fault it
# shows is open, and remove it once mended. None is open now.
REPORT_ONLY="${SWEEP_REPORT_ONLY-}"

log="$(mktemp)"
status=0
# Each program sweeps a copy of its library's test data: a run under a
# fault may write where a sound run would not (a shipped configuration file
# whose read failed is no longer known as an import), and must not change
# the checkout.
run() { # kind program
  local kind="$1" program="$2" lib data
  lib="$(basename "$program" | cut -d_ -f1)"
  data="$(mktemp -d)"
  if [ -d "$ROOT/$lib/tests/data" ]; then cp -r "$ROOT/$lib/tests/data/." "$data"; fi
  local family
  family="$(basename "$program" | cut -d_ -f1-2)"
  if ! GLISTEN_TEST_DATA="$data" GLISTEN_SWEEP="$kind" "$program" >>"$log" 2>&1; then
    if [ "$kind" = alloc ] && [[ " $REPORT_ONLY " == *" $family "* ]]; then
      echo "KNOWN $kind $family: faults listed, not failing the run (not clean yet)" >>"$log"
    else
      status=1
    fi
  fi
  rm -rf "$data"
}

for i in "${!programs[@]}"; do
  p="${programs[$i]}"
  f="${families[$i]}"
  if [ "${SWEEP:-}" = "all" ] || [ "${slice[$f]}" -eq $((DAY % SLICES)) ]; then
    run alloc "$p"
  fi
  if [ "${SWEEP:-}" = "all" ] || [[ " $IO_FAMILIES " == *" ${f#*_} "* ]]; then
    run io "$p"
  fi
done

grep -E '^(FAULT|TEST FAULT|KNOWN|sweep:)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "---- faults in detail ----"
  grep -v '^sweep:' "$log" | tail -n 400
fi
for kind in alloc io; do
  grep "^sweep: $kind " "$log" | awk -v kind="$kind" '
    { for (i = 4; i <= NF; i++) { split($i, kv, "="); sum[kv[1]] += kv[2] } }
    END { if (NR) printf "sweep %s: %d programs, %d tests, %d of %d points, %d runs, %d faults, %d test faults\n",
                         kind, NR, sum["tests"], sum["points"], sum["of"], sum["runs"], sum["faults"], sum["test-faults"] }'
done
rm -f "$log"
exit "$status"
