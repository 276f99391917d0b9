#!/usr/bin/env bash
# The VTech store view in the window, under Xvfb: builds with KELMO_WEBVIEW=ON, starts the test
# site and store service, opens the gate, answers it, and writes screenshots of the menu, the
# gate, the store view and the menu after closing it into OUT (default: shots/).
# Needs: libwebkit2gtk-4.1-dev xvfb xdotool imagemagick.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$(realpath -m "${1:-shots}")"
mkdir -p "$out"
build="$root/build-webview"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMO_WEBVIEW=ON -DKELMO_TESTS=ON \
    -DKELMO_BENCH=OFF >/dev/null
cmake --build "$build" --target kelmo-book promo_server >/dev/null

work="$(mktemp -d)"
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -wr -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
"$build/tests/promo_server" start "$root/tests/fixtures/promo" 18491 18492 "$work/server.pid"
key="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')"
cleanup() {
    [[ -n "${book:-}" ]] && kill "$book" 2>/dev/null || true
    "$build/tests/promo_server" stop "$work/server.pid" || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
sleep 1
export DISPLAY="$display"
KELMO_STORE_KEY="$key" SDL_AUDIODRIVER=dummy "$build/kelmo-book" --channel vtech \
    --languages fr-CA --probe-url http://127.0.0.1:18491/probe/redirect \
    --site-url http://127.0.0.1:18491 --store-port 18492 --seed 2 \
    --trace "$work/trace.txt" >"$work/out.txt" 2>"$work/err.txt" &
book=$!
sleep 4
pos="$(xdotool search --name Kelmo getwindowgeometry | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p')"
ox="${pos%,*}" oy="${pos#*,}"
click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click 1; sleep "$3"; }
import -window root "$out/store_0_menu.png"
click 120 50 2          # the banner: the gate opens
import -window root "$out/store_1_gate.png"
click 332 504 5         # button 1 holds the right answer with this seed
import -window root "$out/store_2_view.png"
click 18 18 2           # the close button
import -window root "$out/store_3_closed.png"
for f in "$work/trace.txt" "$work/out.txt" "$work/err.txt"; do
    if grep -q "$key" "$f"; then echo "the store key leaked into $(basename "$f")" >&2; exit 1; fi
done
echo "screenshots in $out"
