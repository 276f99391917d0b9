# shellcheck shell=bash
# Interface cues (MAIN/): the title jingle, the star reward and the short sounds of the menus.
# Everything is in C major so that cues that follow each other never clash.

# The title jingle: a bouncy tune over a walking bass, closed by a chime (about 8 s).
make_intro() {
    local out=$1 q=0.24
    local h d w
    h=$(awk "BEGIN{print $q/2}") d=$(awk "BEGIN{print $q*2}") w=$(awk "BEGIN{print $q*4}")
    melody "$(tmp tune)" bell "C5:$q E5:$q G5:$q E5:$q C6:$d G5:$d \
        A5:$q G5:$q F5:$q E5:$q D5:$d G4:$d \
        C5:$q E5:$q G5:$q C6:$q D6:$h C6:$h B5:$q A5:$q G5:$q \
        F5:$q A5:$q G5:$q B4:$q C5:$w"
    melody "$(tmp bass)" bass "C3:$d G2:$d C3:$d E3:$d F2:$d A2:$d G2:$d B2:$d \
        C3:$d E3:$d G2:$d A2:$d F2:$d G2:$d C3:$w"
    # A rising sparkle over the last note.
    melody "$(tmp spark)" bell "C6:0.09 E6:0.09 G6:0.09 C7:0.6"
    at "$(tmp spark2)" "$(awk "BEGIN{print $q*28}")" "$(tmp spark)"
    fx "$(tmp bass)" "$(tmp bass2)" vol 0.6
    mix "$(tmp intro)" "$(tmp tune)" "$(tmp bass2)" "$(tmp spark2)"
    fx "$(tmp intro)" "$out" pad 0 0.3 fade q 0 -0 0.6 gain -4 reverb 25 50 60
}

# starWin: a quick glittering run up to a high chord, with a shimmer of bright noise.
make_starWin() {
    melody "$(tmp run)" bell "G5:0.06 C6:0.06 E6:0.06 G6:0.06 C7:0.9"
    chord "$(tmp top)" 0.9 bell E7 G7
    at "$(tmp top2)" 0.3 "$(tmp top)"
    noise "$(tmp shim)" 1.0 whitenoise vol 0.5 highpass 7000 synth 1.0 square amod 14 fade q 0.05 1.0 0.8 vol 0.15
    at "$(tmp shim2)" 0.2 "$(tmp shim)"
    mix "$(tmp star)" "$(tmp run)" "$(tmp top2)" "$(tmp shim2)"
    fx "$(tmp star)" "$1" fade q 0 -0 0.4 gain -4 reverb 30 50 70
}

# debutChapitre: the curtain opens, a rising "ta-da" into a bright chord.
make_debutChapitre() {
    melody "$(tmp up)" bell "C5:0.12 E5:0.12 G5:0.12"
    chord "$(tmp tada)" 1.1 bell C5 E5 G5 C6
    chord "$(tmp tadab)" 1.1 bass C3 G3
    mix "$(tmp tada2)" "$(tmp tada)" "$(tmp tadab)"
    concat "$(tmp open)" "$(tmp up)" "$(tmp tada2)"
    fx "$(tmp open)" "$1" fade q 0 -0 0.4 gain -4 reverb 20 50 60
}

# finChapitre: the story ends, a gentle falling cadence coming home to C.
make_finChapitre() {
    melody "$(tmp down)" bell "G5:0.2 E5:0.2 D5:0.2"
    chord "$(tmp home)" 1.2 bell C5 E5 G5
    chord "$(tmp homeb)" 1.2 bass C3
    mix "$(tmp home2)" "$(tmp home)" "$(tmp homeb)"
    concat "$(tmp fin)" "$(tmp down)" "$(tmp home2)"
    fx "$(tmp fin)" "$1" fade q 0 -0 0.5 gain -4 reverb 30 50 70
}

# debutBonus: paint time, a playful wooden run up and down and a sparkle.
make_debutBonus() {
    melody "$(tmp run)" marimba "C6:0.08 D6:0.08 E6:0.08 G6:0.08 A6:0.08 G6:0.08 E6:0.08 G6:0.5"
    chord "$(tmp sp)" 0.7 bell C7 E7
    at "$(tmp sp2)" 0.56 "$(tmp sp)"
    mix "$(tmp bonus)" "$(tmp run)" "$(tmp sp2)"
    fx "$(tmp bonus)" "$1" fade q 0 -0 0.3 gain -4 reverb 20 50 50
}

# onglets: flicking a page tab, a papery flick with a tiny tick.
make_onglets() {
    swish "$(tmp fl)" 0.12 2500-6000 fade q 0.005 0.12 0.09
    knock "$(tmp tk)" 1800 0.05
    at "$(tmp tk2)" 0.09 "$(tmp tk)"
    mix "$(tmp flick)" "$(tmp fl)" "$(tmp tk2)"
    fx "$(tmp flick)" "$1" pad 0 0.2 gain -4 reverb 10 50 30
}

# quit: a soft two-note question, rising.
make_quit() {
    melody "$(tmp q)" soft "E5:0.3 A5:0.55"
    fx "$(tmp q)" "$1" gain -4 reverb 30 50 60 pad 0 0.1
}

# persoCredit: a short friendly "bling" for the credits.
make_persoCredit() {
    melody "$(tmp pc)" bell "G5:0.1 D6:0.6"
    chord "$(tmp pcb)" 0.6 soft G4 B4
    at "$(tmp pcb2)" 0.1 "$(tmp pcb)"
    mix "$(tmp pcm)" "$(tmp pc)" "$(tmp pcb2)"
    fx "$(tmp pcm)" "$1" gain -4 reverb 20 50 50
}

make_interface() {
    local cue
    for cue in intro persoCredit onglets quit debutChapitre finChapitre debutBonus starWin; do
        want "MAIN/$cue" || continue
        "make_$cue" "$(tmp cue)"
        emit "MAIN/$cue" "$(tmp cue)"
    done
}
