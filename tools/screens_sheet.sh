#!/bin/sh
# Every screen of the book before and after its task, one contact sheet per language, so that the
# art and the texts can be looked at together: tools/screens_sheet.sh OUTDIR [LANG ...]
# (default: en ja de). Needs a built build/kelmo-book and imagemagick's montage. With KELMO_SITE
# set to the address of a running test site (tests/server's promo_server), the sheets also show the
# menu with the promotion banner and the parental gate. KELMO_ASSETS plays another asset folder
# (the assets of an earlier commit, to compare).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
book=${KELMO_BOOK:-$root/build/kelmo-book}
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [LANG ...]" >&2; exit 2; }
out=$1
shift
[ $# -ge 1 ] || set -- en ja de
command -v montage >/dev/null || { echo "$0: needs imagemagick's montage" >&2; exit 2; }
[ -x "$book" ] || { echo "$0: no $book; build the book first" >&2; exit 2; }
set -- --assets "${KELMO_ASSETS:-$root/assets}" -- "$@"

# Each page's task as a child does it, with a screenshot on arrival and one once the stars came.
walk() {
    d=$1
    cat <<SCRIPT
wait 2100
screenshot $d/00-menu.png
tap option
wait 600
screenshot $d/01-options.png
tap optionClip
wait 600

tap mainMenuClip/Histoire001
tick 2
screenshot $d/s1p1-1before.png
tap ACTballon01Page01
tick 20
tap ACTballon02Page01
wait 1500
screenshot $d/s1p1-3after.png
tap nextBtn
tick 2
screenshot $d/s1p2-1before.png
tap ACTballon01Page02
wait 1500
screenshot $d/s1p2-3after.png
tap nextBtn
tick 2
screenshot $d/s1p3-1before.png
accel 0.01 0.02 -0.99
accel 0.02 0.01 -1
accel 0.4 0.05 -0.95
wait 4500
screenshot $d/s1p3-3after.png
tap nextBtn
tick 2
screenshot $d/s1p4-1before.png
drag drag005 to 200,400
drag drag009 to 160,330
drag drag012 to 560,300
drag drag013 to 520,380
drag drag007 to 930,300
drag drag011 to 860,250
drag drag014 to 620,380
wait 1500
screenshot $d/s1p4-3after.png
tap nextBtn
wait 600

tap mainMenuClip/Histoire002
tick 2
screenshot $d/s2p1-1before.png
drag feuille01Page01 to 470,590
drag feuille02Page01 to 470,590
drag feuille03Page01 to 470,590
screenshot $d/s2p1-2during.png
drag feuille04Page01 to 470,590
drag feuille05Page01 to 470,590
drag feuille06Page01 to 470,590
wait 1500
screenshot $d/s2p1-3after.png
tap nextBtn
tick 2
screenshot $d/s2p2-1before.png
tap feuilleVolante01
tap feuilleVolante02
tap feuilleVolante03
tap feuilleVolante04
wait 1500
screenshot $d/s2p2-3after.png
tap nextBtn
tick 2
screenshot $d/s2p3-1before.png
tap ACTrenardPage02
wait 1600
screenshot $d/s2p3-3after.png
tap ACTrenardPage03
wait 600
screenshot $d/s2p3-4hidden.png
tap nextBtn
tick 2
screenshot $d/s2p4-1before.png
tap ACTkelmo01Page04
wait 1600
screenshot $d/s2p4-3after.png
tap nextBtn
wait 600

tap mainMenuClip/Histoire003
tick 2
screenshot $d/s3p1-1before.png
drag drag02 to 400,300
drag drag04 to 620,300
drag drag05 to 730,300
wait 1500
screenshot $d/s3p1-3after.png
tap nextBtn
tick 2
screenshot $d/s3p2-1before.png
drag 250,390 to 800,390 steps 12
drag 800,460 to 250,460 steps 12
screenshot $d/s3p2-2during.png
drag 250,540 to 800,540 steps 12
drag 800,620 to 250,620 steps 12
tap ACTpatateTerre01
tap ACTpatateTerre02
tap ACTpatateTerre03
tap ACTpatateTerre04
wait 1500
screenshot $d/s3p2-3after.png
tap nextBtn
tick 2
screenshot $d/s3p3-1before.png
tap ACTcochon01Page03
wait 2500
screenshot $d/s3p3-3after.png
tap nextBtn
tick 2
screenshot $d/s3p4-1before.png
drag potiron02 to 600,470 steps 1
wait 2500
screenshot $d/s3p4-3after.png
tap nextBtn
wait 600

tap mainMenuClip/Histoire004
tick 2
screenshot $d/s4p1-1before.png
tap ACTcarotte01
tap ACTcarotte02
tap ACTcarotte03
tap ACTpatate01
tap ACTpatate02
tap ACTpatate03
tap ACTpatate04
tap ACTpotiron
wait 1500
screenshot $d/s4p1-3after.png
tap nextBtn
tick 2
screenshot $d/s4p2-1before.png
accel -0.6 0 -0.8
wait 2500
screenshot $d/s4p2-3after.png
tap nextBtn
tick 2
screenshot $d/s4p3-1before.png
tap cuillerePage03
drag cuillere02Page03 to 1000,400 steps 4
drag cuillere02Page03 to 720,400 steps 4
wait 1500
screenshot $d/s4p3-3after.png
tap nextBtn
tick 2
screenshot $d/s4p4-1before.png
tap ACTboutonCuisiniere
wait 1500
screenshot $d/s4p4-3after.png
tap nextBtn
wait 600

tap mainMenuClip/Histoire005
tick 2
screenshot $d/s5p1-1before.png
tap ACTbolPage01
tick 30
tap ACTcuillerePage01
tap ACTcochonPage01
wait 1500
screenshot $d/s5p1-3after.png
tap nextBtn
tick 2
screenshot $d/s5p2-1before.png
drag louche to ACTbol01Page02
drag louche to ACTbol02Page02
screenshot $d/s5p2-2during.png
drag louche to ACTbol03Page02
wait 1500
screenshot $d/s5p2-3after.png
tap nextBtn
tick 2
screenshot $d/s5p3-1before.png
tap ACTcochonPage03
tap ACTlapinPage03
wait 1500
screenshot $d/s5p3-3after.png
tap nextBtn
tick 2
screenshot $d/s5p4-1before.png
tap ACTkelmoPage04
tick 5
tap ACTcochonPage04
tap ACTlapinPage04
wait 1500
screenshot $d/s5p4-3after.png
tap nextBtn
wait 600

tap mainMenuClip/Bonus
tick 2
screenshot $d/t1-colouring-1before.png
tap bonusClip/potPage01Couleur03
tap bonusClip/zone01Page01
tap bonusClip/potPage01Couleur06
tap bonusClip/zone10Page01
tick 2
screenshot $d/t1-colouring-3after.png
back
tick 5
screenshot $d/u-quit.png
SCRIPT
}

# The menu with the promotion's banner, then the gate it opens.
promo() {
    d=$1
    cat <<SCRIPT
wait 2100
settle
screenshot $d/02-banner.png
tap imageLoader
tick 5
screenshot $d/03-gate.png
SCRIPT
}

assets=$2
shift 3
for lang in "$@"; do
    d=$out/$lang
    # The book knows Chinese by its region.
    code=$lang
    [ "$lang" != zh ] || code=zh-CN
    rm -rf "$d"
    mkdir -p "$d"
    walk "$d" | "$book" --headless --assets "$assets" --lang "$code" --languages "$code" --script - >"$d/run.log" 2>&1 || true
    if [ -n "${KELMO_SITE:-}" ]; then
        promo "$d" | "$book" --headless --assets "$assets" --lang "$code" --languages "$code" --channel android \
            --probe-url "$KELMO_SITE/probe/redirect" --site-url "$KELMO_SITE/" --seed 2 \
            --script - >>"$d/run.log" 2>&1 || true
    fi
    grep FAIL "$d/run.log" >&2 || true
    montage -label '%t' "$d"/*.png -tile 6x -geometry 384x288+6+6 -pointsize 18 "$out/sheet-$lang.png"
    echo "$out/sheet-$lang.png"
done
