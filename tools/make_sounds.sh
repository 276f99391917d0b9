#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Makes the book's sound cues under assets/AS/soundAS/ from espeak-ng, sox and lame.
#   tools/make_sounds.sh            every cue
#   tools/make_sounds.sh PATTERN... only the cues whose path below soundAS/ matches a pattern
#                                   (shell glob, e.g. 'PERSO/kelmo*' or 'HIST/HIST12/*')
#   tools/make_sounds.sh --stats    length, peak and RMS of every file, by loudness class
# Needs: apt-get install -y espeak-ng sox libsox-fmt-mp3 lame
set -Eeuo pipefail
trap 'echo "make_sounds: failed: $BASH_COMMAND (line $LINENO of ${BASH_SOURCE[0]##*/})" >&2' ERR

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OUT=$(cd "$here/.." && pwd)/assets/AS/soundAS
for tool in espeak-ng sox lame; do
    command -v "$tool" >/dev/null || { echo "make_sounds: $tool is missing" >&2; exit 1; }
done

source "$here/sounds/lib.sh"
source "$here/sounds/voices.sh"
source "$here/sounds/noises.sh"
source "$here/sounds/interface.sh"

# The loudness class of a file below soundAS/ (the test applies the same rule).
class_of() {
    case $1 in
    MAIN/intro.mp3) echo jingle ;;
    MAIN/*) echo interface ;;
    PERSO/*) echo voices ;;
    *) echo noises ;;
    esac
}

# emit CUE-PATH WAV: finish a made sound into its file below soundAS/
MADE=0
emit() {
    finish "$(class_of "$1.mp3")" "$2" "$OUT/$1.mp3"
    MADE=$((MADE + 1))
}

if [[ ${1:-} == --stats ]]; then
    printf '%-36s %-9s %7s %7s %7s\n' file class length peak rms
    (cd "$OUT" && find . -name '*.mp3' | sed 's|^\./||' | sort) | while read -r f; do
        read -r len pk rms < <(measure "$OUT/$f")
        printf '%-36s %-9s %7.2f %7.1f %7.1f\n' "$f" "$(class_of "$f")" "$len" "$pk" "$rms"
    done | awk '{print} {
        c = $2; n[c]++; rs[c] += $5
        if (!(c in lmin) || $3 < lmin[c]) lmin[c] = $3; if ($3 > lmax[c]) lmax[c] = $3
        if (!(c in pmax) || $4 > pmax[c]) pmax[c] = $4
        if (!(c in rmin) || $5 < rmin[c]) rmin[c] = $5; if (!(c in rmax) || $5 > rmax[c]) rmax[c] = $5 }
        END { print ""; printf "%-9s %5s %13s %9s %21s\n", "class", "files", "length s", "max peak", "rms mean (min..max)"
        for (c in n) printf "%-9s %5d %6.2f..%5.2f %9.1f %8.1f (%5.1f..%5.1f)\n", c, n[c], lmin[c], lmax[c],
            pmax[c], rs[c] / n[c], rmin[c], rmax[c] }'
    exit 0
fi

PATTERNS=("$@")
# want CUE-PATH (without .mp3): whether this run makes it
want() {
    local p
    [[ ${#PATTERNS[@]} -eq 0 ]] && return 0
    for p in "${PATTERNS[@]}"; do
        # shellcheck disable=SC2053
        [[ $1 == $p || $1.mp3 == $p ]] && return 0
    done
    return 1
}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_interface
make_voices
make_noises
if [[ $MADE -eq 0 ]]; then
    echo "make_sounds: no cue matches ${PATTERNS[*]}" >&2
    exit 1
fi
echo "make_sounds: made $MADE files in ${OUT#"$(cd "$here/.." && pwd)/"}"
