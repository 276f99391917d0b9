#!/usr/bin/env bash
# A soak of the book: a seeded random-input script from tools/soak_script.sh, run headless.
#   tests/soak/run_soak.sh BOOK SEED LINES [TRACE]
# Holds when the run plays to the script's end and gives its verdict, says nothing on standard
# error (no fault, no sanitizer report), never looks up a child its content lacks, never quits,
# has shown every screen of the root timeline, and gives the same trace when run again. The
# trace is kept in TRACE when given.
set -euo pipefail

book="$1"
seed="$2"
lines="$3"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trace="${4:-$work/soak.trace}"

"$root/tools/soak_script.sh" "$seed" "$lines" >"$work/soak.kbs"
status=0
"$book" --headless --assets "$root/assets" --trace "$trace" --script "$work/soak.kbs" \
    >"$work/out" 2>"$work/err" || status=$?

fail() {
    # The same script gives the same trace, line for line.
"$book" --headless --assets "$root/assets" --trace "$work/again.trace" --script "$work/soak.kbs" \
    >/dev/null 2>&1 || true
cmp -s "$trace" "$work/again.trace" || fail "a second run gave another trace"
echo "soak seed $seed, $lines lines: $1" >&2
    exit 1
}
# 1: lines that failed, as random input does (a name that is not on this screen); anything else
# (a crash, a signal, a refused script) is a fault.
((status == 0 || status == 1)) || fail "exit status $status; $(tail -n 20 "$work/err")"
[[ -s "$work/err" ]] && fail "standard error: $(head -n 40 "$work/err")"
tail -n 1 "$work/out" | grep -Eq '^[0-9]+ passed, [0-9]+ failed$' || fail "no verdict"
grep -q ' missing ' "$trace" && fail "missed names: $(grep ' missing ' "$trace" | sort -u | head)"
grep -q ' exit$' "$trace" && fail "the book quit"
for frame in 1 11 21 31 41 51 61 71; do
    grep -Eq "^[0-9]+ screen $frame( |$)" "$trace" ||
        fail "screen $frame never shown: pick a seed that reaches every screen"
done
# The same script gives the same trace, line for line.
"$book" --headless --assets "$root/assets" --trace "$work/again.trace" --script "$work/soak.kbs" \
    >/dev/null 2>&1 || true
cmp -s "$trace" "$work/again.trace" || fail "a second run gave another trace"
echo "soak seed $seed, $lines lines: $(tail -n 1 "$work/out"), $(wc -l <"$trace") trace lines"
