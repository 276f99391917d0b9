#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Makes the book's sound cues under assets/AS/soundAS/: voices from a small synthesiser of its
# own (tools/sounds/voice.py), music from General MIDI instruments, noises from sox.
#   tools/make_sounds.sh            every cue
#   tools/make_sounds.sh PATTERN... only the cues whose path below soundAS/ matches a pattern
#                                   (shell glob, e.g. 'PERSO/kelmo*' or 'HIST/HIST12/*')
#   tools/make_sounds.sh --stats    per file length, peak, loudness (BS.1770), loss through a
#                                   400 Hz high-pass, lead-in, pitch and laugh measures, then a
#                                   summary by loudness class
# Needs: apt-get install -y sox libsox-fmt-mp3 lame python3-numpy python3-scipy fluidsynth \
#        fluid-soundfont-gm libebur128-1   (--stats needs SDL_mixer, which the book builds
#        with, and numpy)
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

# A laugh's loudest 400 ms stay within 3 LU of the voices' target: a parent hears the laugh over
# the voices, not a shout.
LAUGH_MOMENTARY_MAX=$((CLASS_LUFS[voices] + 3))

# emit CUE-PATH WAV: finish a made sound into its file below soundAS/
MADE=0
emit() {
    local cap=
    # A margin of 0.3 LU for what the encoder changes.
    [[ $1 == PERSO/*Rire ]] && cap=$(awk "BEGIN{print $LAUGH_MOMENTARY_MAX - 0.3}")
    finish "$(class_of "$1.mp3")" "$2" "$OUT/$1.mp3" "$cap"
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
    # Measured as the book decodes the files (SDL_mixer): integrated loudness (BS.1770, over
    # the sounding part), the loudest 400 ms, the loudness a 400 Hz high-pass takes away (a
    # tablet's speaker), lead-in silence before the first sample at -40 dBFS, the voices' median
    # pitch, and for laughs the syllables, the spread of their spacing (coefficient of
    # variation) and the level drop from first to last. Then, by class, the spread of loudness
    # and how far the furthest cue is from its class's target.
    printf '%-32s %-9s %6s %6s %6s %6s %5s %5s %5s %4s %5s %5s\n' file class length peak \
        loud mom hp400 lead pitch syl cv drop
    printf '%-32s %-9s %6s %6s %6s %6s %5s %5s %5s %4s %5s %5s\n' '' '' s dBFS LUFS LUFS LU ms Hz \
        '' '' dB
    targets=$(for c in "${!CLASS_LUFS[@]}"; do printf '%s=%s ' "$c" "${CLASS_LUFS[$c]}"; done)
    (cd "$OUT" && find . -name '*.mp3' | sed 's|^\./||' | sort |
        PYTHONPATH="$here/sounds" xargs "$PY" "$here/sounds/analyse.py" .) |
        while read -r f len pk lufs mom hp lead pitch syl cv drop; do
            printf '%-32s %-9s %6.2f %6.1f %6.1f %6.1f %5.1f %5.1f %5s %4s %5s %5s\n' "$f" \
                "$(class_of "$f")" "$len" "$pk" "$lufs" "$mom" "$hp" "$lead" "$pitch" "$syl" "$cv" \
                "$drop"
        done | awk -v targets="$targets" 'BEGIN { split(targets, t, " ")
            for (i in t) { split(t[i], kv, "="); target[kv[1]] = kv[2] } }
        {print} {
        c = $2; n[c]++
        if (!(c in lmin) || $5 < lmin[c]) lmin[c] = $5; if (!(c in lmax) || $5 > lmax[c]) lmax[c] = $5
        d = $5 - target[c]; if (d < 0) d = -d; if (d > dev[c]) dev[c] = d
        if (!(c in pmax) || $4 > pmax[c]) pmax[c] = $4
        if (!(c in mmax) || $6 > mmax[c]) mmax[c] = $6
        if ($7 > hp[c]) { hp[c] = $7; hpf[c] = $1 }
        if ($8 > lead[c]) lead[c] = $8
        if ($1 ~ /Rire/ && (!("laughs" in rire) || $6 > rire["laughs"])) rire["laughs"] = $6 }
        END { print ""
        printf "%-9s %5s %6s %15s %6s %6s %6s %7s %6s  %s\n", "class", "files", "target",
            "loudness", "spread", "off", "peak", "top mom", "lead", "most lost to a 400 Hz high-pass"
        for (c in n) printf "%-9s %5d %6.1f %6.1f..%6.1f %6.1f %6.1f %6.1f %7.1f %6.1f  %.1f LU %s\n",
            c, n[c], target[c], lmin[c], lmax[c], lmax[c] - lmin[c], dev[c], pmax[c], mmax[c],
            lead[c], hp[c], hpf[c]
        if ("laughs" in rire) printf "laughs: loudest 400 ms %.1f LUFS, %.1f LU over the voices target\n",
            rire["laughs"], rire["laughs"] - target["voices"] }'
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
