# shellcheck shell=bash
# The five characters' voices in six moods (PERSO/). The words are interjections that a child
# understands in any of the book's languages; what tells the moods apart is melody and tempo.

# Character: espeak-ng voice, espeak pitch (0-99), words per minute, then a sox pitch shift in
# cents (it moves the formants too, which is what makes a voice sound small or big), then any
# further sox effects that give the character its colour.
declare -A CHARACTER=(
    [kelmo]="en-us+f1 60 165 350"                                                 # a young boy
    [lapin]="en-us+f5 70 140 450 lowpass 3000 equalizer 250 1q 3"                 # soft, muffled
    [ecureuil]="en-us+f4 95 200 950 tempo -s 1.15"                                # high, quick
    [renard]="en-us+m7 55 120 350 equalizer 1300 0.8q 6"                          # sly, nasal
    [cochon]="en-us+m1 35 135 -150 overdrive 2 40 vol 0.5 lowpass 2200 equalizer 400 1q 4" # gruff
)

# Mood: tempo factor, then the melody laid over the words as sox bend segments
# "start,cents,end", with times given as fractions of the spoken length.
declare -A MOOD=(
    [Normal]="1.0 0.05,250,0.35 0.55,-250,0.95"
    [Etonne]="0.9 0.15,800,0.85"
    [Content]="1.1 0,350,0.25 0.5,450,0.85"
    [Mecontent]="1.0 0,-350,0.3 0.5,-150,0.9"
    [Triste]="0.6 0.1,-350,0.5 0.5,-450,0.98"
    [Rire]="1.7 0,300,0.1 0.15,-700,0.98"
)

# Words: the default for each mood, then the characters' own ("[[...]]" is espeak phoneme input,
# used where spelling would be read out letter by letter). A laugh lists its syllables.
declare -A WORDS=(
    [Normal]="Hello!"
    [Etonne]="Oh, wow!"
    [Content]="Yay!"
    [Mecontent]="Humph! No!"
    [Triste]="Oh no..."
    [Rire]="Ha ha ha ha"
    [lapin.Normal]="Hi!"
    [lapin.Content]="[[m'm::]] yay!"
    [lapin.Rire]="Hee hee hee"
    [ecureuil.Normal]="Hi hi!"
    [ecureuil.Etonne]="Whoa, wow!"
    [ecureuil.Content]="Yay yay!"
    [ecureuil.Rire]="Hee hee hee hee hee"
    [renard.Normal]="Hellooo."
    [renard.Content]="[[m'm::]] yes!"
    [renard.Rire]="Heh heh heh"
    [cochon.Normal]="Oink oink!"
    [cochon.Content]="[[m'm::]] Oink!"
    [cochon.Mecontent]="Oink! No!"
    [cochon.Rire]="Hon hon hon"
)

# speak OUT CHARACTER TEMPO TEXT: the words in the character's voice, trimmed of silence
speak() {
    local out=$1 tempo=$3 text=$4
    local -a c
    read -r -a c <<<"${CHARACTER[$2]}"
    espeak-ng -v "${c[0]}" -p "${c[1]}" -s "${c[2]}" -a 70 -z -w "$(tmp sp0)" "$text"
    fx "$(tmp sp0)" "$out" gain -3 rate "$RATE" pitch "${c[3]}" tempo -s "$tempo" "${c[@]:4}" \
        silence 1 0.005 -50d reverse silence 1 0.005 -50d reverse
}

# voice OUT CHARACTER MOOD
voice() {
    local out=$1 who=$2 mood=$3
    local -a m
    read -r -a m <<<"${MOOD[$mood]}"
    local words=${WORDS[$who.$mood]:-${WORDS[$mood]}}
    if [[ $mood == Rire ]]; then
        # Spoken one by one, the syllables of a laugh stay crisp and evenly spaced.
        local parts=() i=0 syllable
        for syllable in $words; do
            speak "$(tmp "la$i")" "$who" "${m[0]}" "$syllable"
            fx "$(tmp "la$i")" "$(tmp "lb$i")" pad 0 0.05
            parts+=("$(tmp "lb$i")")
            i=$((i + 1))
        done
        concat "$(tmp v1)" "${parts[@]}"
    else
        speak "$(tmp v1)" "$who" "${m[0]}" "$words"
    fi
    local len bends
    read -r len _ < <(measure "$(tmp v1)")
    # The melody's fractions become seconds; bend counts each segment's start from the end of
    # the one before.
    read -r -a bends < <(awk -v l="$len" 'BEGIN{prev = 0; for (i = 1; i < ARGC; ++i) {
        split(ARGV[i], p, ","); d = p[1] * l - prev; if (d < 0) d = 0
        printf "%.3f,%s,%.3f ", d, p[2], (p[3] - p[1]) * l; prev = p[3] * l }; print "" }' "${m[@]:1}")
    fx "$(tmp v1)" "$(tmp v2)" gain -3 bend -f 50 -o 32 "${bends[@]}" pad 0.02 0.08 fade q 0.01 -0 0.04
    if [[ $who == cochon ]]; then
        # The pig snorts before it speaks.
        snort "$(tmp v3)"
        concat "$out" "$(tmp v3)" "$(tmp v2)"
    else
        cp "$(tmp v2)" "$out"
    fi
}

# snort OUT: a short nasal grunt, rough low buzz through a narrow band
snort() {
    syn "$(tmp sn0)" 0.22 sawtooth 95:70 tremolo 38 60 vol 0.3 lowpass 900 equalizer 500 1q 8 \
        fade q 0.02 0.22 0.1
    fx "$(tmp sn0)" "$1" pad 0 0.06
}

make_voices() {
    local who mood
    for who in kelmo lapin ecureuil renard cochon; do
        for mood in Normal Etonne Content Mecontent Triste Rire; do
            want "PERSO/$who$mood" || continue
            voice "$(tmp voice)" "$who" "$mood"
            emit "PERSO/$who$mood" "$(tmp voice)"
        done
    done
}
