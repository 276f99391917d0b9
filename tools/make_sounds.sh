#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Makes the book's sound cues under assets/AS/soundAS/: voices from a small synthesiser of its
# own (tools/sounds/voice.py), music from General MIDI instruments, noises from sox.
#   tools/make_sounds.sh            every cue
#   tools/make_sounds.sh PATTERN... only the cues whose path below soundAS/ matches a pattern
#                                   (shell glob, e.g. 'PERSO/kelmo*' or 'HIST/HIST12/*')
#   tools/make_sounds.sh --stats    per file length, peak, RMS, lead-in, pitch and laugh measures,
#                                   then a summary by loudness class
# Needs: apt-get install -y sox libsox-fmt-mp3 lame python3-numpy python3-scipy fluidsynth \
#        fluid-soundfont-gm   (--stats needs SDL_mixer, which the book builds with, and numpy)
set -Eeuo pipefail
trap 'echo "make_sounds: failed: $BASH_COMMAND (line $LINENO of ${BASH_SOURCE[0]##*/})" >&2' ERR

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OUT=$(cd "$here/.." && pwd)/assets/AS/soundAS
for tool in sox lame fluidsynth; do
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

# A Python 3 with numpy and scipy (Debian's python3-numpy and python3-scipy): the voices are
# synthesised with it and the files are measured with it.
PY=
for py in python3 /usr/bin/python3; do
    if "$py" -c 'import numpy, scipy' 2>/dev/null; then PY=$py; break; fi
done
[[ -n $PY ]] || { echo "make_sounds: no python3 with numpy and scipy" >&2; exit 1; }

if [[ ${1:-} == --stats ]]; then
    # Measured as the book decodes the files (SDL_mixer): lead-in silence before the first
    # sample at -40 dBFS, the voices' median pitch, and for laughs the syllables, the spread
    # of their spacing (coefficient of variation) and the level drop from first to last.
    printf '%-32s %-9s %6s %6s %6s %5s %5s %4s %5s %5s\n' file class length peak rms \
        lead pitch syl cv drop
    printf '%-32s %-9s %6s %6s %6s %5s %5s %4s %5s %5s\n' '' '' s dBFS dBFS ms Hz '' '' dB
    (cd "$OUT" && find . -name '*.mp3' | sed 's|^\./||' | sort | xargs "$PY" "$here/sounds/analyse.py" .) |
        while read -r f len pk rms lead pitch syl cv drop; do
            printf '%-32s %-9s %6.2f %6.1f %6.1f %5.1f %5s %4s %5s %5s\n' "$f" "$(class_of "$f")" \
                "$len" "$pk" "$rms" "$lead" "$pitch" "$syl" "$cv" "$drop"
        done | awk '{print} {
        c = $2; n[c]++; rs[c] += $5
        if (!(c in lmin) || $3 < lmin[c]) lmin[c] = $3; if ($3 > lmax[c]) lmax[c] = $3
        if (!(c in pmax) || $4 > pmax[c]) pmax[c] = $4; if ($6 > lead[c]) lead[c] = $6
        if (!(c in rmin) || $5 < rmin[c]) rmin[c] = $5; if (!(c in rmax) || $5 > rmax[c]) rmax[c] = $5 }
        END { print ""; printf "%-9s %5s %13s %9s %21s %9s\n", "class", "files", "length s", "max peak",
            "rms mean (min..max)", "max lead"
        for (c in n) printf "%-9s %5d %6.2f..%5.2f %9.1f %8.1f (%5.1f..%5.1f) %6.1f ms\n", c, n[c],
            lmin[c], lmax[c], pmax[c], rs[c] / n[c], rmin[c], rmax[c], lead[c] }'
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
