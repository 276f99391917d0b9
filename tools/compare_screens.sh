#!/usr/bin/env bash
# Shows whether two builds of the book draw every screen alike, pixel for pixel.
#
#   tools/compare_screens.sh BEFORE_EXE AFTER_EXE [OUT_DIR] [SIZE]
#
# Every scenario script under tests/book/ is played headless by both builds, with a screenshot
# after each line that gives the book input or time (a tap, a drag, a wait, a Back...), so the
# screenshots walk every screen: the logo, the menu, the options panel, the quit dialog, every
# story page before, during and after its task, the colouring book with its tints, and the
# promotion's banner and gate. The promotion's scripts need the test site: the AFTER build's
# tests/promo_server is started on the ports the scripts name, in a network namespace of its own
# where one can be made, so that it meets no other test site. SIZE (default 1024x768) is the
# screenshots' size.
#
# Headless screenshots are a pure function of the script (art is made without threads, on the
# book's own clock), so each build plays every script once. A BEFORE build older than that, whose
# art worker threads race its screenshots, can play every script RUNS times (environment
# BEFORE_RUNS, default 1): where its own runs differ, a screenshot caught art a worker thread was
# still making (a piece just picked up), and AFTER's may match any of them; such screenshots are
# listed as unsteady. Exits 0 when every AFTER screenshot matches a BEFORE one, 1 naming those
# that match none.
set -euo pipefail

if (($# < 2)); then
    # The comment above, as help.
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
before="$(realpath "$1")"
after="$(realpath "$2")"
out="$(realpath -m "${3:-$(mktemp -d)}")"
size="${4:-1024x768}"

# Alone in a network namespace of its own where that can be had (root, or user namespaces).
if [[ -z "${KELMO_SCREENS_NETNS:-}" ]] && command -v unshare >/dev/null &&
    unshare -rn true 2>/dev/null; then
    KELMO_SCREENS_NETNS=1 exec unshare -rn bash -c \
        'ip link set lo up 2>/dev/null || true; exec "$0" "$@"' "$0" "$@"
fi

site_port=18471
store_port=18472
promo_server="$(dirname "$after")/tests/promo_server"
key="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')"
runs="${BEFORE_RUNS:-1}"
sides=()
for ((i = 1; i <= runs; i++)); do sides+=("before$i"); done
sides+=(after)
for side in "${sides[@]}"; do mkdir -p "$out/$side"; done
mkdir -p "$out/scripts"

server_pid=""
stop_server() { [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true; }
trap stop_server EXIT
if [[ -x "$promo_server" ]]; then
    "$promo_server" start "$root/tests/fixtures/promo" "$site_port" "$store_port" \
        "$out/promo_server.pid" >/dev/null
    server_pid="$(cat "$out/promo_server.pid")"
fi

# The scenario with a screenshot after each line that moves the book on.
shots_of() {
    local script="$1" name="$2" dir="$3"
    awk -v dir="$dir" -v name="$name" '
        { print }
        /^(tap|drag|down|move|up|accel|back|wait|tick|settle|deactivate|activate)( |$)/ {
            n++
            printf "screenshot %s/%s-%04d.png\n", dir, name, n
        }' "$script"
}

count=0
differ=()
while IFS= read -r script; do
    rel="${script#"$root/tests/book/"}"
    name="${rel%.kbs}"
    name="${name//\//.}"
    args=(--assets "$root/assets" --size "$size")
    if [[ "$rel" == automation/* ]]; then
        args=(--assets "$root/tests/fixtures/automation" --channel kurio --size "$size")
    fi
    # The studio's gate asks what its seed gives; its data folder and microphone are left out.
    if [[ "$rel" == studio/* ]]; then
        seed="$(sed -n 's/^# options: .*--seed \([0-9]*\).*/\1/p' "$script" | head -n 1)"
        [[ -z "$seed" ]] || args+=(--seed "$seed")
    fi
    if [[ "$rel" == promo/* ]]; then
        [[ -n "$server_pid" ]] || continue
        while IFS= read -r line; do
            line="${line#\# options: }"
            line="${line//SITE/http://127.0.0.1:$site_port}"
            line="${line//STORE/$store_port}"
            read -r -a more <<<"$line"
            args+=("${more[@]}")
        done < <(grep '^# options: ' "$script" || true)
    fi
    for side in "${sides[@]}"; do
        exe="$before"
        [[ "$side" == after ]] && exe="$after"
        shots_of "$script" "$name" "$out/$side" >"$out/scripts/$name.$side.kbs"
        # In a folder of its own: a script's own screenshots are written where it runs.
        mkdir -p "$out/cwd/$side"
        (cd "$out/cwd/$side" && KELMO_STORE_KEY="$key" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
            "$exe" --headless "${args[@]}" --script "$out/scripts/$name.$side.kbs" \
            >"$out/scripts/$name.$side.out" 2>&1) &
    done
    wait
done < <(find "$root/tests/book" -name '*.kbs' | sort)

# Identical files are identical pictures; files that differ are decoded and their pixels compared,
# since two encodings of one picture may differ.
same() { [[ -f "$2" ]] && { cmp -s "$1" "$2" || python3 "$root/tools/png_pixels.py" "$1" "$2" >/dev/null; }; }
unsteady=()
for shot in "$out"/after/*.png; do
    base="$(basename "$shot")"
    count=$((count + 1))
    steady=1
    for ((i = 2; i <= runs; i++)); do
        same "$out/before1/$base" "$out/before$i/$base" || steady=0
    done
    ((steady)) || unsteady+=("$base")
    matched=0
    for ((i = 1; i <= runs; i++)); do
        if same "$shot" "$out/before$i/$base"; then
            matched=1
            break
        fi
    done
    ((matched)) || differ+=("$base")
done
for shot in "$out"/before1/*.png; do
    [[ -f "$out/after/$(basename "$shot")" ]] || differ+=("$(basename "$shot") (no after)")
done

echo "compare_screens: $count screenshots in $out, ${#unsteady[@]} of them unsteady before"
((${#unsteady[@]} == 0)) || printf 'unsteady: %s\n' "${unsteady[@]}"
if ((${#differ[@]} > 0)); then
    printf 'differ: %s\n' "${differ[@]}"
    echo "compare_screens: ${#differ[@]} differ"
    exit 1
fi
echo "compare_screens: every screenshot identical pixel for pixel to one of BEFORE's"
