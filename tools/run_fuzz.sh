#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset (clang-14) and runs each for a bounded time:
# the scene loader (fuzz_scene_file) and the script parser (fuzz_script).
# Usage: tools/run_fuzz.sh [SECONDS] (default 60, for each target). Exits non-zero when the
# fuzzer finds a crash, a hang or a sanitizer report; the input that did it is kept under
# build-fuzz/artifacts/.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_scene_file fuzz_script

# Runs one target on a copy of its seeds, so that a run never writes into the repository.
# run TARGET SEEDS_DIR DICT MAX_LEN
run() {
    local target="$1" seeds="$2" dict="$3" max_len="$4"
    local corpus="$build/corpus/$target"
    mkdir -p "$corpus" "$build/artifacts"
    cp -n "$seeds"/* "$corpus"/
    echo "run_fuzz: $target for ${seconds}s"
    "$build/tests/fuzz/$target" "$corpus" \
        -dict="$dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-"
}

run fuzz_scene_file "$root/tests/fuzz/corpus" "$root/tests/fuzz/scene_file.dict" 16384
run fuzz_script "$root/tests/fuzz/script_corpus" "$root/tests/fuzz/script.dict" 8192
