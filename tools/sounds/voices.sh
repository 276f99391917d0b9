# shellcheck shell=bash
# The five characters' voices in six moods (PERSO/): wordless sounds (an "oh!", a "mmm!", a
# "hmph", a sigh, a laugh) that a child understands in any of the book's languages, each in the
# character's own voice. tools/sounds/voice.py synthesises them; see there for the model.

make_voices() {
    local who mood names=()
    for who in kelmo lapin ecureuil renard cochon; do
        for mood in Normal Etonne Content Mecontent Triste Rire; do
            want "PERSO/$who$mood" && names+=("$who$mood")
        done
    done
    [[ ${#names[@]} -gt 0 ]] || return 0
    mkdir -p "$WORK/voices"
    "$PY" "$here/sounds/voice.py" "$WORK/voices" "${names[@]}"
    local name
    for name in "${names[@]}"; do
        emit "PERSO/$name" "$WORK/voices/$name.wav"
    done
}
