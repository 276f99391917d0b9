#!/usr/bin/env bash
# Builds the scene loader's fuzz target with the fuzz preset (clang-14) and runs it for a
# bounded time. Usage: tools/run_fuzz.sh [SECONDS] (default 60). Exits non-zero when the
# fuzzer finds a crash, a hang or a sanitizer report; the input that did it is kept under
# build-fuzz/artifacts/.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_scene_file

# Work on a copy of the seeds, so that a run never writes into the repository.
corpus="$build/corpus"
mkdir -p "$corpus" "$build/artifacts"
cp -n "$root"/tests/fuzz/corpus/* "$corpus"/

echo "run_fuzz: fuzz_scene_file for ${seconds}s"
"$build/tests/fuzz/fuzz_scene_file" "$corpus" \
    -dict="$root/tests/fuzz/scene_file.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/"
