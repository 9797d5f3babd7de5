#!/usr/bin/env bash
# The main job: sets up, builds everything optimised, then runs the console
# program when it exists, or says what was built.
set -euo pipefail
. "$(dirname "$0")/env.sh"
"$ROOT/scripts/setup.sh"

BUILD="$ROOT/build/release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLISTEN_TESTS=OFF -DGLISTEN_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

if [ -x "$BUILD/bin/glisten" ]; then
  exec "$BUILD/bin/glisten" "$@"
fi
echo "built in $BUILD:"
for f in "$BUILD"/lib/*.so "$BUILD"/bin/*; do
  [ -e "$f" ] && echo "  ${f#$BUILD/}"
done
echo "(the console program is not part of the build yet)"
