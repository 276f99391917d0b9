# shellcheck shell=bash
# Interface cues (MAIN/): the title jingle, the star reward and the short sounds of the menus.
# Everything is in C major so that cues that follow each other never clash.

# Music is written as note files (tools/sounds/music/NAME.notes, read by notes.py) and played
# by fluidsynth on the General MIDI instruments of Debian's fluid-soundfont-gm.
SOUNDFONT=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}

# gm OUT NAME [MAX-SECONDS]: the note file NAME rendered, in mono, its silent tail cut and, past
# MAX-SECONDS, faded out
gm() {
    local out=$1 name=$2 max=${3:-}
    [[ -r $SOUNDFONT ]] || { echo "make_sounds: no soundfont at $SOUNDFONT (fluid-soundfont-gm)" >&2; return 1; }
    "$PY" "$here/sounds/notes.py" "$here/sounds/music/$name.notes" "$WORK/$name.mid"
    fluidsynth -q -n -i -l -F "$WORK/$name.gm.wav" -T wav -O float -r "$RATE" -g 0.5 \
        "$SOUNDFONT" "$WORK/$name.mid" >/dev/null
    # (fluidsynth's float WAV header lacks a part sox expects, hence the quieter sox here)
    sox -V1 "$WORK/$name.gm.wav" "${FMT[@]}" "$(tmp gm1)" remix - reverse silence 1 0.005 -60d reverse
    local len
    read -r len _ < <(measure "$(tmp gm1)")
    if [[ -n $max ]] && awk "BEGIN{exit !($len > $max)}"; then
        fx "$(tmp gm1)" "$out" trim 0 "$max" fade q 0 -0 "$(awk "BEGIN{print $max / 6}")"
    else
        fx "$(tmp gm1)" "$out" fade q 0 -0 0.05
    fi
}

make_intro() { gm "$1" intro 7.8; }
make_starWin() { gm "$1" starWin 1.5; }
make_debutChapitre() { gm "$1" debutChapitre 1.8; }
make_finChapitre() { gm "$1" finChapitre 2.2; }
make_debutBonus() { gm "$1" debutBonus 1.6; }
make_onglets() { gm "$1" onglets 0.38; }
make_quit() { gm "$1" quit 1.1; }
make_persoCredit() { gm "$1" persoCredit 0.9; }

make_interface() {
    local cue
    for cue in intro persoCredit onglets quit debutChapitre finChapitre debutBonus starWin; do
        want "MAIN/$cue" || continue
        "make_$cue" "$(tmp cue)"
        emit "MAIN/$cue" "$(tmp cue)"
    done
}
