#!/usr/bin/env bash
# Writes a seeded random-input script for the headless runner: taps, drags, two fingers at once,
# tilts and shakes, Back (answered "no"), losing and regaining the foreground, waits and ticks,
# over every screen. The same seed and length give the same script on any machine.
#   tools/soak_script.sh SEED LINES > soak.kbs
#   kelmo-book --headless --trace soak.trace --script soak.kbs
# The script holds no expectations: a run is judged by how it ends (no crash, no sanitizer
# report, no missed name) and by its trace, which must be the same from every build.
# The bonus screen has no way back but quitting, so it is reached only in the last tenth.
set -euo pipefail

if (($# != 2)) || ! [[ "$1" =~ ^[0-9]+$ && "$2" =~ ^[0-9]+$ ]]; then
    echo "usage: tools/soak_script.sh SEED LINES" >&2
    exit 2
fi
seed="$1"
lines="$2"

# A 31-bit linear congruential generator of our own, so that no shell's RANDOM decides.
state=$((seed % 2147483648))
r=0
rand() {  # rand N: r = a number in 0..N-1
    state=$(((state * 1103515245 + 12345) % 2147483648))
    r=$(((state >> 8) % $1))
}

# The bonus button's square on the main menu, kept clear of blind touches until the end.
bonus_clear=1
px=0
py=0
point() {  # px, py: a stage point, outside the bonus button while that is kept clear
    while :; do
        rand 1024; px=$r
        rand 768; py=$r
        ((bonus_clear && px >= 850 && px <= 990 && py >= 610 && py <= 750)) || return 0
    done
}

pieces=(290,500 230,665 400,455 640,690 820,640 900,510 420,230 470,410 880,250 290,510)
piles=(470,590 395,620 440,635 590,668)
named=(nextBtn nextBtn nextBtn prevBtn option optionClip mainMenuClip/Histoire001 mainMenuClip/Histoire002
    mainMenuClip/Histoire003 mainMenuClip/Histoire004 mainMenuClip/Histoire005
    mainMenuClip/ACTkelmo mainMenuClip/ACTdoudou ACTarbre ACTbalai)
decimal() {  # decimal N: d = a number in -N..N with two decimals
    rand $((200 * $1 + 1))
    local v=$((r - 100 * $1)) sign=""
    ((v < 0)) && sign="-" && v=$((-v))
    d=$(printf '%s%d.%02d' "$sign" $((v / 100)) $((v % 100)))
}

echo "# Soak: seed $seed, $lines lines (tools/soak_script.sh)"
n=1
out() {  # one line, the last one at exactly LINES
    ((n < lines)) || exit 0
    echo "$1"
    n=$((n + 1))
}
while ((n < lines)); do
    ((n > lines - lines / 10)) && bonus_clear=0
    rand 100
    k=$r
    if ((k < 24)); then
        point; out "tap $px,$py"
    elif ((k < 42)); then
        if ((!bonus_clear)) && ((r % 2 == 0)); then
            out "tap mainMenuClip/Bonus"
        else
            rand ${#named[@]}; out "tap ${named[r]}"
        fi
    elif ((k < 54)); then
        rand 2
        if ((r)); then rand ${#pieces[@]}; from=${pieces[r]}; else point; from="$px,$py"; fi
        rand 2
        if ((r)); then rand ${#piles[@]}; to=${piles[r]}; else point; to="$px,$py"; fi
        rand 12; out "drag $from to $to steps $((r + 1))"
    elif ((k < 62)); then
        # A second finger with touch 0 down or not: down, a few moves with ticks, up. A finger
        # that stayed down would take every later click from touch 0.
        rand 3
        id=$((r + 1))
        rand 2
        held=$r
        ((held)) && { point; out "down 0 $px,$py"; }
        point; out "down $id $px,$py"
        rand 4
        moves=$r
        for ((m = 0; m < moves; m++)); do
            point; out "move $id $px,$py"
            out "tick"
        done
        out "up $id"
        ((held)) && out "up 0"
    elif ((k < 70)); then
        rand 4
        if ((r == 0)); then
            decimal 3; x=$d; decimal 3; out "accel $x $d 1"  # a shake
        else
            decimal 1; x=$d; decimal 1; y=$d; decimal 1; out "accel $x $y $d"
        fi
    elif ((k < 84)); then
        rand 2500; out "wait $r"
    elif ((k < 93)); then
        rand 20; out "tick $((r + 1))"
    elif ((k < 96)); then
        out "deactivate"
        rand 2
        ((r)) && out "activate"
    elif ((k < 98)); then
        # Back asks; the answer is always no, so that the run goes on to its end.
        out "back"
        out "settle"
        out "tap quitDialog/quit/ACTnon"
    else
        out "mark"
    fi
done
