# shellcheck shell=bash
# Noises of the stories (HIST/HIST09 to HIST13) and of the colouring book (BONUS/).
# Each recipe writes one sound; the table at the end says which file it becomes.

# rustle OUT LEN FLUTTER BAND: leaves moving, band-limited noise under an irregular envelope
# (slow random noise multiplied in), so that it flutters like foliage and never like a motor.
# FLUTTER is how fast the envelope moves, in Hz.
rustle() {
    local out=$1 len=$2 rate=$3 band=$4
    noise "$(tmp ru0)" "$len" pinknoise bandpass "$band" 0.9q lowpass 9000
    # Every sox run draws the same random numbers: start the envelope's noise further along, at
    # a point that depends on the band, so that it is not the same noise as the sound's.
    noise "$(tmp ru1)" "$(awk "BEGIN{print $len + $band / 10000}")" whitenoise \
        trim "$(awk "BEGIN{print $band / 10000}")" lowpass "$rate" lowpass "$rate" gain -n -1
    "${SOX[@]}" -T "$(tmp ru0)" "$(tmp ru1)" "${FMT[@]}" "$(tmp ru2)"
    fx "$(tmp ru2)" "$out" fade h 0.08 "$len" "$(awk "BEGIN{print $len*0.45}")"
}

# crackle OUT LEN BAND: dry leaves crushed, sparse clicks picked out of noise by an expander
crackle() {
    local out=$1 len=$2 band=$3
    noise "$(tmp cr0)" "$len" whitenoise lowpass 4000
    fx "$(tmp cr0)" "$out" compand 0,0 -90,-90,-20,-90,-12,-24,0,0 vol 0.5 highpass 800 \
        bandpass "$band" 0.7q fade q 0.01 "$len" "$(awk "BEGIN{print $len*0.4}")"
}

# squeak OUT LEN SWEEP: rubber rubbed, a bright buzz sliding in pitch with a fast wobble
squeak() {
    local out=$1 len=$2 sweep=$3
    syn "$(tmp sq0)" "$len" sawtooth "$sweep" synth "$len" sine fmod 23 0 0 3
    fx "$(tmp sq0)" "$out" vol 0.5 bandpass 1800 1.2q lowpass 5000 fade h 0.03 "$len" 0.06
}

# creak OUT LEN SWEEP: wicker or wood bending: single slips at an uneven pace (SWEEP: slips per
# second at the start and the end), each ringing the wood's modes (tools/sounds/creak.py)
creak() {
    "$PY" "$here/sounds/creak.py" "$(tmp ck0)" "$2" "$3"
    fx "$(tmp ck0)" "$1" fade h 0.001 "$2" 0.1
}

# thud OUT LEN FREQ: something soft and heavy landing: the falling body note, the thing's own
# higher modes that die quickly and the slap of the contact (what a small speaker plays of it)
thud() {
    local out=$1 len=$2 f=$3
    syn "$(tmp th0)" "$len" sine "$f:$(awk "BEGIN{print $f*0.55}")" fade q 0.002 "$len" "$(awk "BEGIN{print $len*0.85}")"
    noise "$(tmp th1)" 0.07 brownnoise lowpass 700 fade q 0.002 0.07 0.06
    syn "$(tmp th2)" "$len" sine "$(awk "BEGIN{print $f*2.9}"):$(awk "BEGIN{print $f*1.8}")" \
        fade q 0.001 "$len" "$(awk "BEGIN{print $len*0.9}")" vol 0.6
    fx "$(tmp th2)" "$(tmp th3)" fade l 0 "$len" "$(awk "BEGIN{print $len*0.5}")"
    noise "$(tmp th4)" 0.04 pinknoise bandpass "$(awk "BEGIN{print $f*6}")" 1q fade q 0.001 0.04 0.035 vol 0.7
    mix "$out" "$(tmp th0)" "$(tmp th1)" "$(tmp th3)" "$(tmp th4)"
}

# plop OUT LEN SWEEP: a drop into liquid or a pop out of the ground, a fast rising whistle
plop() {
    local out=$1 len=$2 sweep=$3
    syn "$out" "$len" sine "$sweep" fade q 0.002 "$len" "$(awk "BEGIN{print $len*0.7}")"
}

# train OUT GAP IN COUNT [STEP-CENTS]: COUNT copies of IN, GAP seconds apart, each STEP cents
# above the last (a series of chops, knocks or clinks that never sounds like a loop)
train() {
    local out=$1 gap=$2 in=$3 count=$4 step=${5:-0} parts=() i
    for ((i = 0; i < count; i++)); do
        fx "$in" "$(tmp "tr$i")" pitch $((i * step)) pad "$(awk "BEGIN{print $i*$gap}")" 0 \
            vol "$(awk "BEGIN{print 1-$i*0.08}")"
        parts+=("$(tmp "tr$i")")
    done
    mix "$out" "${parts[@]}"
}

# --- story 1: the tree and the balloon ---

n_arbre() { # the tree shaken: a long rustle that swells and settles
    rustle "$(tmp a)" 1.6 18 3200
    rustle "$(tmp b)" 1.2 27 5500
    at "$(tmp b2)" 0.2 "$(tmp b)"
    mix "$1" "$(tmp a)" "$(tmp b2)"
}
n_ballon() { # the balloon touched: two short rubbery squeaks
    squeak "$(tmp s1)" 0.22 520:700
    squeak "$(tmp s2)" 0.28 640:480
    at "$(tmp s2b)" 0.28 "$(tmp s2)"
    mix "$1" "$(tmp s1)" "$(tmp s2b)"
}
n_ballonBouge() { # the balloon swings on its string: a long wobbling squeak and a soft boing
    squeak "$(tmp s1)" 0.7 450:800
    # The boing's overtones carry it on a small speaker.
    syn "$(tmp bo0)" 0.5 sine 180:120 synth 0.5 sine fmod 9 0 0 8
    syn "$(tmp bo1)" 0.5 sine 540:360 synth 0.5 sine fmod 9 0 0 8 vol 0.6
    syn "$(tmp bo4)" 0.5 sine 900:600 synth 0.5 sine fmod 9 0 0 8 vol 0.3
    mix "$(tmp bo3)" "$(tmp bo0)" "$(tmp bo1)" "$(tmp bo4)"
    fx "$(tmp bo3)" "$(tmp bo)" fade q 0.005 0.5 0.4
    at "$(tmp bo2)" 0.55 "$(tmp bo)"
    mix "$1" "$(tmp s1)" "$(tmp bo2)"
}
n_feuillageChute() { # leaves tumbling down: rustles that drift lower and fade
    rustle "$(tmp a)" 1.8 21 4500
    rustle "$(tmp b)" 1.3 15 2200
    at "$(tmp b2)" 0.45 "$(tmp b)"
    crackle "$(tmp c)" 1.0 3000
    at "$(tmp c2)" 0.3 "$(tmp c)"
    mix "$1" "$(tmp a)" "$(tmp b2)" "$(tmp c2)"
}
n_feuillage() { # the foliage brushed: one short rustle
    rustle "$1" 0.9 24 3800
}
n_ballonChute() { # the balloon drops through the leaves: falling whistle, rustle, bounce
    # Down the notes of C major's pentatonic scale: a shake drops five at once, in one key.
    "$PY" "$here/sounds/whistle.py" "$(tmp wh0)" 0.9 1319 1047 880 784 659 523 440 392
    fx "$(tmp wh0)" "$(tmp wh)" fade q 0.02 0.9 0.1 vol 0.25
    rustle "$(tmp ru)" 0.8 30 4000
    at "$(tmp ru2)" 0.2 "$(tmp ru)"
    thud "$(tmp t1)" 0.3 150
    thud "$(tmp t2)" 0.25 170
    at "$(tmp t1b)" 0.9 "$(tmp t1)"
    fx "$(tmp t2)" "$(tmp t2b)" pad 1.25 0 vol 0.5
    mix "$1" "$(tmp wh)" "$(tmp ru2)" "$(tmp t1b)" "$(tmp t2b)"
}

# --- story 2: raking the leaves ---

n_arbreH10() { # a windy autumn tree: the wind blows in two gusts through crisp dry leaves
    rustle "$(tmp a)" 1.0 21 3000
    rustle "$(tmp b)" 1.1 18 3600
    at "$(tmp b2)" 0.8 "$(tmp b)"
    crackle "$(tmp c)" 1.6 4500
    # The wind itself: a low whoosh whose colour follows the gusts.
    noise "$(tmp w)" 1.9 pinknoise lowpass 1200 highpass 150 synth 1.9 sine amod 0.9 60 vol 0.6 \
        fade h 0.05 1.9 0.5
    mix "$1" "$(tmp a)" "$(tmp b2)" "$(tmp c)" "$(tmp w)"
}
n_feuille() { # one dry leaf picked up: a crisp papery rustle, broadband, with crackles in it
    noise "$(tmp lf0)" 0.45 pinknoise highpass 900 lowpass 10000
    # Its loudness flickers as the leaf's edges catch (fast random envelope, as in rustle).
    noise "$(tmp lf1)" 0.5 whitenoise trim 0.05 lowpass 45 lowpass 45 gain -n -1
    "${SOX[@]}" -T "$(tmp lf0)" "$(tmp lf1)" "${FMT[@]}" "$(tmp lf2)"
    fx "$(tmp lf2)" "$(tmp lf3)" fade q 0.004 0.45 0.25
    crackle "$(tmp lf4)" 0.4 3500
    mix "$1" "$(tmp lf3)" "$(tmp lf4)"
}
n_feuilleTas() { # the leaf pile: a soft crunchy settle
    crackle "$(tmp c)" 0.8 2500
    rustle "$(tmp r)" 0.8 27 2400
    mix "$1" "$(tmp c)" "$(tmp r)"
}
n_rateau() { # the rake pulled three times across the ground: tines scratching grit and leaves
    local i parts=()
    for i in 0 1 2; do
        # Each pull: gritty scrape (noise through the tines' ring, its loudness jumping as they
        # catch), sparse crackles of grit, and the leaves it drags.
        noise "$(tmp rs$i)" 0.34 whitenoise trim "0.0$i" vol 0.5 highpass 1500 bandpass $((3200 + i * 400)) 0.5q
        noise "$(tmp re$i)" "1.$i" whitenoise trim "0.$((i + 3))" 0.36 lowpass 30 lowpass 30 gain -n -1
        "${SOX[@]}" -T "$(tmp rs$i)" "$(tmp re$i)" "${FMT[@]}" "$(tmp rm$i)"
        crackle "$(tmp rc$i)" 0.34 2500
        rustle "$(tmp rl$i)" 0.34 30 2000
        mix "$(tmp rp$i)" "$(tmp rm$i)" "$(tmp rc$i)" "$(tmp rl$i)"
        fx "$(tmp rp$i)" "$(tmp rq$i)" fade q 0.01 0.34 0.12 pad "$(awk "BEGIN{print $i * 0.41}")" 0
        parts+=("$(tmp rq$i)")
    done
    mix "$1" "${parts[@]}"
}

# --- story 3: the vegetable garden ---

n_beche() { # the spade pushed into soil: a crunch of earth with a metal tink
    noise "$(tmp so)" 0.35 brownnoise lowpass 1800 fade q 0.005 0.35 0.3
    crackle "$(tmp cr)" 0.4 1500
    ring "$(tmp tk)" 0.4 0.2 1850 3120 4650
    fx "$(tmp tk)" "$(tmp tk2)" vol 0.35
    mix "$(tmp dig)" "$(tmp so)" "$(tmp cr)" "$(tmp tk2)"
    fx "$(tmp dig)" "$1" pad 0 0.4
}
n_carottePop() { # a carrot pulled out: a round "pop", then earth crumbling off the root
    plop "$(tmp p)" 0.09 300:900
    # The pop itself: a short burst of air, low and round.
    noise "$(tmp a)" 0.04 pinknoise lowpass 1500 fade q 0.001 0.04 0.035
    mix "$(tmp pp)" "$(tmp p)" "$(tmp a)"
    crackle "$(tmp cr)" 0.35 1200
    noise "$(tmp so)" 0.3 brownnoise lowpass 1500 fade q 0.01 0.3 0.25 vol 0.4
    mix "$(tmp ea)" "$(tmp cr)" "$(tmp so)"
    at "$(tmp ea2)" 0.07 "$(tmp ea)"
    mix "$(tmp all)" "$(tmp pp)" "$(tmp ea2)"
    fx "$(tmp all)" "$1" pad 0 0.1 gain -4 reverb 15 50 30
}
n_feuilleH11() { # the carrot tops shaken: a quick leafy rustle
    rustle "$1" 0.7 33 3000
}
n_panier() { # the basket: wicker creaking
    creak "$(tmp c1)" 0.5 32:24
    creak "$(tmp c2)" 0.45 26:38
    at "$(tmp c2b)" 0.45 "$(tmp c2)"
    mix "$1" "$(tmp c1)" "$(tmp c2b)"
}
n_patate() { # a potato dropped: a dull thud on soft earth, and a small bounce
    thud "$(tmp t)" 0.25 190
    # The body of the hit, where a small speaker can play it: a damped knock and a dusty puff.
    knock "$(tmp k)" 420 0.1
    noise "$(tmp d)" 0.12 brownnoise lowpass 2000 fade q 0.002 0.12 0.11
    mix "$(tmp hit)" "$(tmp t)" "$(tmp k)" "$(tmp d)"
    fx "$(tmp hit)" "$(tmp b)" vol 0.35 pitch 200 pad 0.22 0
    mix "$(tmp all)" "$(tmp hit)" "$(tmp b)"
    fx "$(tmp all)" "$1" pad 0 0.1
}
n_potiron() { # the pumpkin: a big hollow "bonk" that bounces once
    thud "$(tmp t)" 0.5 110
    ring "$(tmp h)" 0.5 0.35 210 330
    # The hollow shell answers higher up, where a child's tablet can play it.
    knock "$(tmp s)" 340 0.3
    mix "$(tmp b)" "$(tmp t)" "$(tmp h)" "$(tmp s)"
    fx "$(tmp b)" "$(tmp b2)" vol 0.45
    at "$(tmp b3)" 0.38 "$(tmp b2)"
    mix "$1" "$(tmp b)" "$(tmp b3)"
}

# --- story 4: cooking soup ---

n_bouton() { # the stove knob turned: a click and two ratchet ticks
    knock "$(tmp k)" 2600 0.05
    train "$(tmp kk)" 0.09 "$(tmp k)" 3 -150
    fx "$(tmp kk)" "$1" pad 0 0.15
}
n_casserole() { # the pan: a bright metal clang ringing out, its partials beating
    ring "$(tmp r)" 1.6 1.4 523 1297 2210 3417 4890
    ring "$(tmp r2)" 1.4 1.0 529 1311 2236 3460
    fx "$(tmp r2)" "$(tmp r3)" vol 0.5
    knock "$(tmp k)" 900 0.05
    # The strike: a short bright burst of noise.
    noise "$(tmp n)" 0.03 whitenoise vol 0.5 highpass 1500 fade q 0.001 0.03 0.028
    mix "$1" "$(tmp r)" "$(tmp r3)" "$(tmp k)" "$(tmp n)"
}
n_couper() { # vegetables chopped on the board: three crisp chops
    knock "$(tmp w)" 320 0.12
    noise "$(tmp n)" 0.05 whitenoise bandpass 2500 1q fade q 0.001 0.05 0.045
    mix "$(tmp chop)" "$(tmp w)" "$(tmp n)"
    train "$1" 0.27 "$(tmp chop)" 3 60
}
n_couteau() { # the knife drawn: a metallic "shing"
    swish "$(tmp sw)" 0.35 4000-8500 fade q 0.01 0.35 0.2
    ring "$(tmp r)" 0.6 0.55 3150 4730 6020
    fx "$(tmp r)" "$(tmp r2)" vol 0.4 pad 0.12 0
    mix "$1" "$(tmp sw)" "$(tmp r2)"
}
n_cuillere() { # a metal spoon tapped on the pan: two clinks
    ring "$(tmp c)" 0.35 0.25 2650 4210 6390
    train "$1" 0.2 "$(tmp c)" 2 120
}
n_cuisiniere() { # the stove lit: the igniter ticks, the gas catches with a soft "whoomp"
    # and hisses as the flame burns
    knock "$(tmp k)" 2400 0.05
    train "$(tmp kk)" 0.11 "$(tmp k)" 2
    noise "$(tmp f)" 1.0 brownnoise lowpass 900 tremolo 9 25 fade h 0.08 1.0 0.4
    noise "$(tmp h)" 1.0 pinknoise highpass 2500 lowpass 9000 fade h 0.15 1.0 0.4 vol 0.4
    mix "$(tmp fl)" "$(tmp f)" "$(tmp h)"
    at "$(tmp f2)" 0.2 "$(tmp fl)"
    mix "$1" "$(tmp kk)" "$(tmp f2)"
}
n_legumesGlissent() { # the vegetables slide off the board into the pot: bumps, then a splash
    noise "$(tmp sl)" 0.6 pinknoise bandpass 1200 0.8q fade h 0.1 0.6 0.2
    thud "$(tmp t)" 0.15 260
    train "$(tmp ts)" 0.12 "$(tmp t)" 4 90
    splash "$(tmp sp)" 0.6
    at "$(tmp sp2)" 0.6 "$(tmp sp)"
    mix "$1" "$(tmp sl)" "$(tmp ts)" "$(tmp sp2)"
}
n_panierH12() { # the basket set down on the counter: one creak and a light bump
    # The wicker ticks as the hand lets go, then creaks under the load.
    knock "$(tmp w)" 1400 0.04
    creak "$(tmp c)" 0.4 30:22
    thud "$(tmp t)" 0.2 200
    at "$(tmp t2)" 0.35 "$(tmp t)"
    mix "$1" "$(tmp w)" "$(tmp c)" "$(tmp t2)"
}
n_table() { # knuckles on the wooden table: knock knock
    knock "$(tmp k)" 240 0.16
    train "$1" 0.22 "$(tmp k)" 2 -40
}
n_touiller() { # stirring the soup: the spoon goes round, swishing and scraping
    noise "$(tmp s)" 1.9 pinknoise bandpass 1600 0.7q lowpass 4000 tremolo 1.6 70 fade h 0.15 1.9 0.3
    ring "$(tmp c)" 0.2 0.12 2650 4210
    fx "$(tmp c)" "$(tmp c1)" vol 0.3 pad 0.55 0
    fx "$(tmp c)" "$(tmp c2)" vol 0.3 pad 1.2 0
    mix "$1" "$(tmp s)" "$(tmp c1)" "$(tmp c2)"
}

# splash OUT LEN: liquid disturbed, a few bubbles over a wet hiss
splash() {
    local out=$1 len=$2
    noise "$(tmp spn)" "$len" whitenoise bandpass 2200 0.6q fade q 0.005 "$len" "$(awk "BEGIN{print $len*0.9}")" vol 0.5
    plop "$(tmp b1)" 0.07 500:1400
    plop "$(tmp b2)" 0.06 700:1800
    plop "$(tmp b3)" 0.05 900:2100
    at "$(tmp b2b)" 0.09 "$(tmp b2)"
    at "$(tmp b3b)" 0.2 "$(tmp b3)"
    mix "$out" "$(tmp spn)" "$(tmp b1)" "$(tmp b2b)" "$(tmp b3b)"
}

# --- story 5: the meal ---

n_bol() { # a bowl set down: a round ceramic "tonk"
    ring "$(tmp r)" 0.8 0.6 880 2130 3710
    knock "$(tmp k)" 500 0.06
    mix "$1" "$(tmp r)" "$(tmp k)"
}
n_cochonRote() { # the pig burps: a long low rattling "broap" from its own throat
    "$PY" "$here/sounds/voice.py" "$WORK" cochonRote
    cp "$WORK/cochonRote.wav" "$1"
}
n_cuillereH13() { # the spoon clinks around the bowl: three quick clinks
    ring "$(tmp c)" 0.3 0.2 2950 4580 6810
    train "$1" 0.14 "$(tmp c)" 3 -100
}
n_cuillereBois() { # the wooden spoon: hollow tok-tok
    knock "$(tmp k)" 720 0.12
    train "$(tmp kk)" 0.16 "$(tmp k)" 3 -200
    fx "$(tmp kk)" "$1" pad 0 0.15
}
n_lapinPete() { # the rabbit's little comic toot, short and soft, ending on a squeak
    # Over within 0.16 s, softer after: the chapter's end follows it closely.
    syn "$(tmp f)" 0.16 square 150:110 synth 0.16 sine amod 28 vol 0.5 lowpass 1600 fade q 0.01 0.16 0.06
    plop "$(tmp q)" 0.1 800:1400
    fx "$(tmp q)" "$(tmp q1)" vol 0.3
    at "$(tmp q2)" 0.15 "$(tmp q1)"
    mix "$(tmp t)" "$(tmp f)" "$(tmp q2)"
    fx "$(tmp t)" "$1" pad 0 0.06
}
n_manger() { # munching: four crunchy bites and a contented hum
    crackle "$(tmp c)" 0.18 2200
    # The crunch: a short burst of bright noise that breaks up as the teeth go through.
    noise "$(tmp n)" 0.12 whitenoise bandpass 2800 0.6q synth 0.12 square amod 70 fade q 0.003 0.12 0.09 vol 0.6
    thud "$(tmp t)" 0.12 130
    mix "$(tmp bite)" "$(tmp c)" "$(tmp n)" "$(tmp t)"
    train "$(tmp bites)" 0.26 "$(tmp bite)" 4 30
    # The hum of a full mouth, its harmonics up to where a small speaker plays them.
    syn "$(tmp hum)" 0.4 sawtooth 220:250 vol 0.5 lowpass 2000 equalizer 1100 1q 6 fade h 0.08 0.4 0.15 vol 0.3
    at "$(tmp hum2)" 1.05 "$(tmp hum)"
    mix "$1" "$(tmp bites)" "$(tmp hum2)"
}
n_kelmoRote() { # Kelmo burps: a short "burp", his voice dropped low and rough
    "$PY" "$here/sounds/voice.py" "$WORK" kelmoRote
    cp "$WORK/kelmoRote.wav" "$1"
}
n_tableH13() { # a plate knocked down on the table: a single woody knock with a rattle
    knock "$(tmp k)" 280 0.2
    ring "$(tmp r)" 0.3 0.2 1230 1810
    fx "$(tmp r)" "$(tmp r2)" vol 0.25
    mix "$(tmp kr)" "$(tmp k)" "$(tmp r2)"
    fx "$(tmp kr)" "$1" pad 0 0.2
}
n_tabouret() { # the stool dragged and set down: a wooden scrape and a bump
    # A leg catches on the floor as the drag begins.
    knock "$(tmp w)" 900 0.04
    creak "$(tmp s)" 0.5 45:60
    knock "$(tmp k)" 200 0.2
    at "$(tmp k2)" 0.5 "$(tmp k)"
    mix "$1" "$(tmp w)" "$(tmp s)" "$(tmp k2)"
}
n_tremper() { # bread dipped in the soup: a plop and a little splash
    plop "$(tmp p)" 0.1 350:1200
    splash "$(tmp s)" 0.4
    at "$(tmp s2)" 0.05 "$(tmp s)"
    mix "$(tmp d)" "$(tmp p)" "$(tmp s2)"
    fx "$(tmp d)" "$1" pad 0 0.1
}

# --- the colouring book ---

# pop OUT NOTE: a bright bubble pop on a note, for the three tool buttons
pop() {
    plop "$(tmp po)" 0.08 "$(awk "BEGIN{print $2*0.5}"):$2"
    ring "$(tmp pr)" 0.3 0.25 "$2" "$(awk "BEGIN{print $2*2.01}")"
    mix "$(tmp pm)" "$(tmp po)" "$(tmp pr)"
    fx "$(tmp pm)" "$1" pad 0 0.1
}
n_bouton01Bonus() { pop "$1" 1047; }  # C6
n_bouton02Bonus() { pop "$1" 1319; }  # E6
n_bouton03Bonus() { pop "$1" 1568; }  # G6
n_resetBonus() { # the picture wiped clean: a swoosh down and back up
    swish "$(tmp d)" 0.4 6000-1200 fade h 0.08 0.4 0.15
    swish "$(tmp u)" 0.4 1200-6500 fade h 0.1 0.4 0.2
    at "$(tmp u2)" 0.3 "$(tmp u)"
    mix "$1" "$(tmp d)" "$(tmp u2)"
}
n_peindre() { # the brush stroking paint on: two soft bristly strokes
    noise "$(tmp s)" 0.42 pinknoise bandpass 3800 0.7q tremolo 40 20 \
        fade h 0.1 0.42 0.15
    train "$1" 0.45 "$(tmp s)" 2 150
}
n_tremperBonus() { # the brush dipped in the water pot: a swirl and a drip
    splash "$(tmp s)" 0.35
    plop "$(tmp p)" 0.06 800:1700
    at "$(tmp p2)" 0.45 "$(tmp p)"
    mix "$1" "$(tmp s)" "$(tmp p2)"
}

# File below soundAS/ (without .mp3) and the recipe that makes it.
NOISES=(
    HIST/HIST09/arbre:n_arbre
    HIST/HIST09/ballon:n_ballon
    HIST/HIST09/ballonBouge:n_ballonBouge
    HIST/HIST09/feuillageChute:n_feuillageChute
    HIST/HIST09/feuillage:n_feuillage
    HIST/HIST09/ballonChute:n_ballonChute
    HIST/HIST10/arbre:n_arbreH10
    HIST/HIST10/feuille:n_feuille
    HIST/HIST10/feuilleTas:n_feuilleTas
    HIST/HIST10/rateau:n_rateau
    HIST/HIST11/beche:n_beche
    HIST/HIST11/carottePop:n_carottePop
    HIST/HIST11/feuille:n_feuilleH11
    HIST/HIST11/panier:n_panier
    HIST/HIST11/patate:n_patate
    HIST/HIST11/potiron:n_potiron
    HIST/HIST12/bouton:n_bouton
    HIST/HIST12/casserole:n_casserole
    HIST/HIST12/couper:n_couper
    HIST/HIST12/couteau:n_couteau
    HIST/HIST12/cuillere:n_cuillere
    HIST/HIST12/cuisiniere:n_cuisiniere
    HIST/HIST12/legumesGlissent:n_legumesGlissent
    HIST/HIST12/panier:n_panierH12
    HIST/HIST12/table:n_table
    HIST/HIST12/touiller:n_touiller
    HIST/HIST13/bol:n_bol
    HIST/HIST13/cochonRote:n_cochonRote
    HIST/HIST13/cuillere:n_cuillereH13
    HIST/HIST13/cuillereBois:n_cuillereBois
    HIST/HIST13/lapinPete:n_lapinPete
    HIST/HIST13/manger:n_manger
    HIST/HIST13/kelmoRote:n_kelmoRote
    HIST/HIST13/table:n_tableH13
    HIST/HIST13/tabouret:n_tabouret
    HIST/HIST13/tremper:n_tremper
    BONUS/BONUS01/bouton01Bonus:n_bouton01Bonus
    BONUS/BONUS01/bouton02Bonus:n_bouton02Bonus
    BONUS/BONUS01/bouton03Bonus:n_bouton03Bonus
    BONUS/BONUS01/resetBonus:n_resetBonus
    BONUS/BONUS03/peindre:n_peindre
    BONUS/BONUS03/tremper:n_tremperBonus
)

make_noises() {
    local entry
    for entry in "${NOISES[@]}"; do
        want "${entry%%:*}" || continue
        "${entry##*:}" "$(tmp cue)"
        emit "${entry%%:*}" "$(tmp cue)"
    done
}
