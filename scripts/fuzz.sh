#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build/fuzz), and runs each for a fixed number
# of inputs grown from its committed seed corpus, with a fixed seed so that
# a failure can be repeated. FUZZ_RUNS (default 2000) is the number of inputs
# per target. Does nothing without clang (scripts/setup.sh installs it).
set -euo pipefail
. "$(dirname "$0")/env.sh"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzzing skipped"
  exit 0
fi
RUNS="${FUZZ_RUNS:-2000}"
BUILD="$ROOT/build/fuzz"

# target, seed corpus
TARGETS=(
  "lingra_match_fuzz lingra/fuzz/match-seeds"
  "sollum_block_fuzz sollum/fuzz/seeds"
  "sollum_targa_fuzz sollum/tests/data/image"
  "sollum_font_fuzz sollum/fuzz/font-seeds"
  "sollum_config_fuzz sollum/fuzz/config-seeds"
  "sollum_evaluate_fuzz sollum/fuzz/evaluate-seeds"
  "sollum_intrange_fuzz sollum/fuzz/intrange-seeds"
  "lumenfile_ies_fuzz extra/lumenfile/fuzz/seeds"
  "lumenfile_eulumdat_fuzz extra/lumenfile/fuzz/seeds"
  "package_manifest_fuzz extra/package/fuzz/seeds"
  "quillon_mesh_fuzz quillon/fuzz/mesh-seeds"
  "quillon_scene_fuzz quillon/fuzz/scene-seeds"
  "quillon_subd_fuzz quillon/fuzz/subd-seeds"
)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DGLISTEN_TESTS=OFF -DGLISTEN_BENCHMARKS=OFF -DGLISTEN_FUZZ=ON \
  -DGLISTEN_SANITIZE=address,undefined >/dev/null
names=()
for t in "${TARGETS[@]}"; do names+=("${t%% *}"); done
cmake --build "$BUILD" -j "$JOBS" --target "${names[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
for t in "${TARGETS[@]}"; do
  name="${t%% *}"
  seeds="$ROOT/${t#* }"
  corpus="$(mktemp -d)"
  log="$(mktemp)"
  # New inputs go to the scratch corpus; the committed seeds stay as they are.
  if "$BUILD/bin/$name" -runs="$RUNS" -seed=1 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" "$seeds" >"$log" 2>&1; then
    echo "fuzz: $name: $RUNS inputs, no fault ($(grep -c . <(ls "$corpus")) new corpus entries)"
  else
    echo "fuzz: $name: FAULT after $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') inputs"
    tail -n 60 "$log"
    failed=1
  fi
  rm -rf "$corpus" "$log"
done
exit "$failed"
