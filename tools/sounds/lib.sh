# shellcheck shell=bash
# Building blocks for the cue recipes: synthesis, speech, sequencing and the finishing step that
# every cue goes through. Sourced by tools/make_sounds.sh, which sets WORK and OUT.

RATE=44100
# Intermediate files are float, so that levels pass between steps unrounded. (Inside one sox run
# samples are fixed point: a step that would pass full scale clips, hence the "vol" before loud
# filters in the recipes.)
FMT=(-r "$RATE" -c 1 -b 32 -e floating-point)
# -R seeds the noise generators with a fixed value, so every run makes the same files.
SOX=(sox -R -V2)

# Loudness classes: target integrated loudness in LUFS (BS.1770, over the sounding part, see
# loudness.py). A cue lands within a fraction of a LU of its class, so that a child never hears
# one cue much louder than its neighbours; the voices carry the story and sit on top.
declare -A CLASS_LUFS=([voices]=-18 [noises]=-21 [interface]=-21 [jingle]=-20)
# Peak ceiling before encoding; MP3 decoding can overshoot by a few tenths of a dB and the
# files must stay at or below -1 dBFS.
PEAK_MAX=-2.5
# Where the limiter starts to bend the curve, below the ceiling.
LIMIT_KNEE=-8
# 80 kbit/s mono is plenty for short voices and noises and keeps the whole set near 1 MB.
MP3_KBPS=80

# tmp NAME -> path of a scratch file
tmp() { echo "$WORK/$1.wav"; }

# syn OUT LEN SYNTH-ARGS... [EFFECTS...]: a synthesised sound LEN seconds long
syn() {
    local out=$1 len=$2
    shift 2
    "${SOX[@]}" -n "${FMT[@]}" "$out" synth "$len" "$@"
}

# fx IN OUT EFFECTS...: run effects on a file
fx() {
    local in=$1 out=$2
    shift 2
    "${SOX[@]}" "$in" "${FMT[@]}" "$out" "$@"
}

# concat OUT IN...: play the inputs one after the other
concat() {
    local out=$1
    shift
    "${SOX[@]}" "$@" "${FMT[@]}" "$out"
}

# mix OUT IN...: sound the inputs together, each scaled by 1/N so that the sum never clips
# (sox works in fixed point; finishing sets the level)
mix() {
    local out=$1
    shift
    if [[ $# -eq 1 ]]; then
        fx "$1" "$out"
        return
    fi
    "${SOX[@]}" -m "$@" "${FMT[@]}" "$out"
}

# at OUT SECONDS IN: IN delayed by SECONDS (for layering events in a mix)
at() { fx "$3" "$1" pad "$2" 0; }

# silence OUT SECONDS
silence() { syn "$1" "$2" sine 0 vol 0; }

# note OUT NAME LEN [VOICE]: one pitched note (sox note names, C4 = middle C) with a soft
# plucked attack; VOICE picks the timbre.
note() {
    local out=$1 n=$2 len=$3 voice=${4:-bell}
    case $voice in
    bell) # plucked string over quiet sines on the note and its octave: bright and round
        syn "$(tmp n1)" "$len" pluck "$n"
        syn "$(tmp n2)" "$len" sine "$n" fade q 0.005 "$len" "$len" vol 0.35
        syn "$(tmp n3)" "$len" sine "$n" vol 0.7 pitch 1200 fade q 0.002 "$len" "$(awk "BEGIN{print $len*0.9}")" vol 0.15
        mix "$out" "$(tmp n1)" "$(tmp n2)" "$(tmp n3)"
        ;;
    bass) # soft triangle with a gentle decay
        syn "$out" "$len" triangle "$n" fade q 0.01 "$len" "$(awk "BEGIN{print $len*0.7}")"
        ;;
    soft) # a plain sine with round edges, for questions and hints
        syn "$out" "$len" sine "$n" fade h 0.03 "$len" "$(awk "BEGIN{print $len*0.6}")"
        ;;
    marimba) # short wooden bar: sine with a fast decay and a faint overtone
        syn "$(tmp n1)" "$len" sine "$n" fade q 0.002 "$len" "$(awk "BEGIN{print $len*0.95}")"
        syn "$(tmp n2)" 0.08 sine "$n" vol 0.7 pitch 2400 fade q 0.001 0.08 0.07 vol 0.3
        mix "$out" "$(tmp n1)" "$(tmp n2)"
        ;;
    esac
}

# melody OUT VOICE "NOTE:LEN NOTE:LEN ...": notes in sequence; a rest is "r:LEN"
melody() {
    local out=$1 voice=$2 parts=() i=0 tok n len
    for tok in $3; do
        n=${tok%%:*}
        len=${tok##*:}
        if [[ $n == r ]]; then
            silence "$(tmp "mel$i")" "$len"
        else
            note "$(tmp "mel$i")" "$n" "$len" "$voice"
        fi
        parts+=("$(tmp "mel$i")")
        i=$((i + 1))
    done
    concat "$out" "${parts[@]}"
}

# chord OUT LEN VOICE NOTE...: notes struck together
chord() {
    local out=$1 len=$2 voice=$3 parts=() i=0 n
    shift 3
    for n in "$@"; do
        note "$(tmp "ch$i")" "$n" "$len" "$voice"
        parts+=("$(tmp "ch$i")")
        i=$((i + 1))
    done
    mix "$out" "${parts[@]}"
}

# noise OUT LEN COLOUR EFFECTS...: a burst of noise shaped by the effects
noise() {
    local out=$1 len=$2 colour=$3
    shift 3
    syn "$out" "$len" "$colour" "$@"
}

# swish OUT LEN FROM-TO [EFFECTS...]: air rushing past, a wide band of noise whose centre
# sweeps from one frequency to another (a swoosh, a blade drawn): low noise a few kHz wide moved
# up by a swept carrier, over a quiet bed of the whole band, so that it never whistles.
swish() {
    local out=$1 len=$2 sweep=$3
    shift 3
    syn "$(tmp sw0)" "$len" whitenoise lowpass 1500 lowpass 1500
    fx "$(tmp sw0)" "$(tmp sw1)" synth "$len" sine amod "$sweep" vol 0.5 highpass 250
    syn "$(tmp sw2)" "$len" pinknoise highpass 800 vol 0.12
    mix "$(tmp sw3)" "$(tmp sw1)" "$(tmp sw2)"
    fx "$(tmp sw3)" "$out" "$@"
}

# knock OUT FREQ LEN: a struck wooden or hollow body: a falling sine thump, a higher mode of the
# wood that dies quickly (what a small speaker plays of it) and a click
knock() {
    local out=$1 f=$2 len=$3
    syn "$(tmp k1)" "$len" sine "$f:$(awk "BEGIN{print $f*0.7}")" fade q 0.001 "$len" "$(awk "BEGIN{print $len*0.9}")"
    syn "$(tmp k2)" 0.02 whitenoise bandpass "$(awk "BEGIN{print $f*4}")" 1q fade q 0.001 0.02 0.018 vol 0.6
    syn "$(tmp k3)" "$len" sine "$(awk "BEGIN{print $f*2.7}")" fade q 0.001 "$len" "$len" vol 0.5
    fx "$(tmp k3)" "$(tmp k4)" fade l 0 "$len" "$(awk "BEGIN{print $len*0.35}")"
    mix "$out" "$(tmp k1)" "$(tmp k2)" "$(tmp k4)"
}

# ring OUT LEN DECAY FREQ...: a struck metal or ceramic object: inharmonic partials that die away,
# the higher ones faster
ring() {
    local out=$1 len=$2 decay=$3 parts=() i=0 f
    shift 3
    for f in "$@"; do
        syn "$(tmp "r$i")" "$len" sine "$f" fade q 0.001 "$len" "$len" \
            vol "$(awk "BEGIN{print 1/(1+$i*0.6)}")"
        # An exponential decay, shortened for every overtone.
        fx "$(tmp "r$i")" "$(tmp "re$i")" fade l 0 "$len" "$(awk "BEGIN{d=$decay/(1+$i*0.5); if (d>$len) d=$len; print d}")"
        parts+=("$(tmp "re$i")")
        i=$((i + 1))
    done
    mix "$out" "${parts[@]}"
}

# measure FILE -> "length peak-dBFS loudness-LUFS loudest-400-ms-LUFS"
measure() {
    local l p
    read -r l p < <(sox "$1" -n stats 2>&1 | awk '/^Pk lev dB/ {p = $4} /^Length s/ {l = $3}
        END {print l, p}')
    echo "$l $p $(PYTHONPATH="$here/sounds" "$PY" "$here/sounds/loudness.py" "$1" | cut -d' ' -f1,2)"
}

# aim TARGET LOUD MOM [MOM-MAX] -> the gain that brings the loudness to TARGET, or lower where the
# loudest 400 ms would pass MOM-MAX (never more than 1.4 LU below the target)
aim() {
    awk -v t="$1" -v l="$2" -v m="$3" -v cap="${4:-}" 'BEGIN { g = t - l
        if (cap != "" && m + g > cap) { g = cap - m; if (l + g < t - 1.4) g = t - 1.4 - l }
        print g }'
}

# finish CLASS IN OUT.mp3 [MOM-MAX]: bring a cue to its class loudness under the peak ceiling
# (and its loudest 400 ms under MOM-MAX LUFS, if given), then encode it. Limiting changes the
# loudness again, so gain and limiter alternate until both hold.
finish() {
    local in=$2 out=$3 target=${CLASS_LUFS[$1]} cap=${4:-}
    local cur next len pk loud mom g pass
    cur=$(tmp fin0)
    # Rumble and DC below hearing cost loudness a child cannot hear.
    fx "$in" "$cur" gain -3 highpass 40 rate "$RATE"
    for ((pass = 1; pass <= 12; pass++)); do
        read -r len pk loud mom < <(measure "$cur")
        g=$(aim "$target" "$loud" "$mom" "$cap")
        # Close enough: a quarter dB is below what anyone hears.
        awk "BEGIN{exit !($g * $g < 0.0625 && $pk <= $PEAK_MAX)}" && break
        next=$(tmp "fin$pass")
        if awk "BEGIN{exit !($pk + $g <= $PEAK_MAX)}"; then
            fx "$cur" "$next" gain "$g"
            cur=$next
            break
        fi
        # The gain and a soft limiter in one curve (in dB: the input, then where it goes), so
        # that nothing passes full scale on the way; a little look-ahead catches attacks.
        fx "$cur" "$next" compand 0,0.08 "$(awk -v g="$g" -v k="$LIMIT_KNEE" -v p="$pk" \
            -v m="$PEAK_MAX" 'BEGIN{printf "3:-90,%g,%g,%g,%g,%g", -90 + g, k - g, k, p, m}')" 0 -90 0.001
        cur=$next
    done
    read -r len pk loud mom < <(measure "$cur")
    if awk "BEGIN{exit !($pk > $PEAK_MAX)}"; then
        next=$(tmp fin_last)
        fx "$cur" "$next" gain "$(awk "BEGIN{print $PEAK_MAX - ($pk)}")"
        cur=$next
    fi
    mkdir -p "$(dirname "$out")"
    # A touch must be answered at once: whatever is quieter than -44 dBFS before the sound
    # starts goes (the limiter's look-ahead and the recipes' pads leave some), then 2 ms of fade
    # in and 12 ms of fade out, so that neither end clicks.
    fx "$cur" "$(tmp fin_trim)" silence 1 0.0005 -44d
    fx "$(tmp fin_trim)" "$(tmp fin_edge)" fade q 0.002 -0 0.012
    cur=$(tmp fin_edge)
    "${SOX[@]}" "$cur" -b 16 -e signed-integer "$(tmp fin16)" dither -s
    lame --quiet --noreplaygain -m m -b "$MP3_KBPS" -q 2 "$(tmp fin16)" "$out"
    # The encoder takes away some of the highs the measure weighs: heard back, the cue is
    # brought to its target once more where its peak leaves room.
    lame --quiet --decode "$out" "$(tmp fin_dec)"
    read -r len pk loud mom < <(measure "$(tmp fin_dec)")
    g=$(aim "$target" "$loud" "$mom" "$cap")
    g=$(awk "BEGIN{g = $g; if (g > $PEAK_MAX - ($pk)) g = $PEAK_MAX - ($pk); print g}")
    if awk "BEGIN{exit !($g * $g >= 0.04)}"; then
        "${SOX[@]}" "$cur" -b 16 -e signed-integer "$(tmp fin16)" gain "$g" dither -s
        lame --quiet --noreplaygain -m m -b "$MP3_KBPS" -q 2 "$(tmp fin16)" "$out"
    fi
}
