#!/usr/bin/env bash
# Builds the libraries of the web build (SDL2, freetype, SDL2_image, SDL2_ttf, SDL2_mixer,
# simdjson) for emscripten, static, from Debian's own source packages, into a prefix that the
# `web` preset finds. A library already installed there is skipped, so a second run costs nothing.
#   tools/build_web_deps.sh [DIR]     DIR defaults to build-web-deps in the repository's root
# Needs Debian's emscripten and dpkg-dev, and a deb-src entry for apt-get source.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$root/build-web-deps}")"
prefix="$out/prefix"
src="$out/src"
work="$out/build"
jobs="$(nproc)"
# Debian's emscripten finds its node modules (acorn, ...) only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

for tool in emcmake emcc; do
    if ! command -v "$tool" >/dev/null; then
        echo "build_web_deps: $tool not found: apt-get install emscripten" >&2
        exit 1
    fi
done
if ! command -v dpkg-source >/dev/null; then
    echo "build_web_deps: dpkg-source not found: apt-get install dpkg-dev" >&2
    exit 1
fi
mkdir -p "$prefix" "$src" "$work"

# Unpacks Debian's source package $1 into $src once; prints the folder.
source_of() {
    local pkg="$1" dir
    dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -n1)"
    if [[ -z "$dir" ]]; then
        if ! (cd "$src" && apt-get source -qq "$pkg" >"$src/$pkg.log" 2>&1); then
            cat "$src/$pkg.log" >&2
            echo "build_web_deps: 'apt-get source $pkg' failed; it needs a deb-src line for" \
                "the configured mirror (Types: deb-src in /etc/apt/sources.list.d/, then" \
                "apt-get update)" >&2
            exit 1
        fi
        dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -n1)"
    fi
    echo "$dir"
}

# build NAME PACKAGE [CMAKE OPTION...]: configures, builds and installs one library.
build() {
    local name="$1" pkg="$2"
    shift 2
    if [[ -f "$prefix/.built-$name" ]]; then
        echo "build_web_deps: $name already built"
        return
    fi
    local dir start
    dir="$(source_of "$pkg")"
    start=$SECONDS
    echo "build_web_deps: building $name from $(basename "$dir")"
    rm -rf "${work:?}/$name"
    emcmake cmake -S "$dir" -B "$work/$name" -G Ninja -Wno-dev \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        "$@" >"$work/$name.log" 2>&1 ||
        { tail -n 40 "$work/$name.log" >&2; exit 1; }
    { cmake --build "$work/$name" -j "$jobs" && cmake --install "$work/$name"; } \
        >>"$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log" >&2; exit 1; }
    touch "$prefix/.built-$name"
    echo "build_web_deps: $name done in $((SECONDS - start)) s"
}

total=$SECONDS
# Emscripten's own audio and video back ends; no threads, as a page without cross-origin
# isolation has none.
build sdl2 libsdl2 \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build freetype freetype \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# The book's art is SVG only (nanosvg); nothing else is decoded.
build sdl2_image libsdl2-image \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_PNG=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
    -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
build sdl2_ttf libsdl2-ttf \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
# The cues are MP3 (dr_mp3, bundled); WAVE stays for completeness.
build sdl2_mixer libsdl2-mixer \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF
# The scene files' reader; a page has no threads, and its portable kernel serves WebAssembly.
build simdjson simdjson \
    -DSIMDJSON_ENABLE_THREADS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF
# nlohmann/json is headers only: Debian's own copy serves, placed in the prefix so that no host
# include folder reaches the web compiler.
if [[ ! -f "$prefix/.built-nlohmann_json" ]]; then
    if [[ ! -d /usr/include/nlohmann || ! -d /usr/share/cmake/nlohmann_json ]]; then
        echo "build_web_deps: nlohmann/json not found: apt-get install nlohmann-json3-dev" >&2
        exit 1
    fi
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
    touch "$prefix/.built-nlohmann_json"
fi
echo "build_web_deps: libraries in $prefix ($((SECONDS - total)) s)"
