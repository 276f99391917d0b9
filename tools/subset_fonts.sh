#!/usr/bin/env bash
# Remakes the bundled fonts in assets/fonts/ from Debian's Noto fonts, cut down to the characters
# the book can show: ASCII, Latin-1, Latin Extended-A, common punctuation, and every character of
# every text symbol in assets/scenes/*.json. Re-run it whenever a text changes.
#
# Needs: fonttools (pyftsubset), fonts-noto-core, fonts-noto-cjk.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets/fonts"
latin="${NOTO_SANS:-/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf}"
cjk="${NOTO_CJK:-/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc}"
cjk_copyright="${NOTO_CJK_COPYRIGHT:-/usr/share/doc/fonts-noto-cjk/copyright}"

for f in "$latin" "$cjk" "$cjk_copyright"; do
    [[ -r "$f" ]] || { echo "subset_fonts: cannot read $f (apt-get install fonttools fonts-noto-core fonts-noto-cjk)" >&2; exit 1; }
done
command -v pyftsubset >/dev/null || { echo "subset_fonts: pyftsubset missing (apt-get install fonttools)" >&2; exit 1; }

# The Python that runs pyftsubset is the one that has fontTools.
py="$(sed -n '1s/^#! *//p' "$(command -v pyftsubset)")"
[[ -x "${py%% *}" ]] || py=python3

mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Characters of every text, whatever font it names: a font keeps only what it has, and the
# content test reports any character a text's own font lacks.
$py - "$root/assets/scenes" >"$work/texts.txt" <<'EOF'
import json, pathlib, sys
chars = set()
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    try:
        doc = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as e:
        print(f"subset_fonts: skipping {path.name}: {e}", file=sys.stderr)
        continue
    symbols = doc.get("symbols", {}) if isinstance(doc, dict) else {}
    for sym in symbols.values() if isinstance(symbols, dict) else []:
        text = sym.get("text") if isinstance(sym, dict) else None
        frames = text.get("frames", []) if isinstance(text, dict) else []
        for s in frames if isinstance(frames, list) else []:
            if isinstance(s, str):
                chars.update(c for c in s if c != "\n")
sys.stdout.write("".join(sorted(chars)))
EOF
echo "subset_fonts: $($py -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$work/texts.txt") distinct characters in the texts"

# ASCII, Latin-1, Latin Extended-A, general punctuation, the euro sign.
base="U+0020-007E,U+00A0-00FF,U+0100-017F,U+2010-2027,U+2030-203A,U+20AC"
# CJK fonts also keep the CJK punctuation, the full-width forms and the whole kana.
cjk_base="$base,U+3000-303F,U+3041-309F,U+30A0-30FF,U+FF01-FF5E"

# The index of a region's face inside the collection, found by its family name.
face_index() {
    $py - "$cjk" "$1" <<'EOF'
import sys
from fontTools.ttLib import TTCollection
for i, font in enumerate(TTCollection(sys.argv[1]).fonts):
    if font["name"].getDebugName(1) == sys.argv[2]:
        print(i)
        break
else:
    sys.exit(f"subset_fonts: no face '{sys.argv[2]}' in {sys.argv[1]}")
EOF
}

subset() {  # source, output, unicodes, [font number]
    local number=()
    [[ $# -ge 4 ]] && number=(--font-number="$4")
    pyftsubset "$1" "${number[@]}" --unicodes="$3" --text-file="$work/texts.txt" \
        --output-file="$2" --layout-features='*' --name-IDs='*' --notdef-outline
    echo "subset_fonts: $(basename "$2") $(stat -c %s "$2") bytes"
}

subset "$latin" "$out/kelmo-sans.ttf" "$base"
# Each language gets its own region's face, so that shared ideographs take local shapes.
subset "$cjk" "$out/kelmo-ja.otf" "$cjk_base" "$(face_index 'Noto Sans CJK JP')"
subset "$cjk" "$out/kelmo-ko.otf" "$cjk_base" "$(face_index 'Noto Sans CJK KR')"
subset "$cjk" "$out/kelmo-zh.otf" "$cjk_base" "$(face_index 'Noto Sans CJK SC')"

# The licence travels with the fonts: each font's own copyright line, then Debian's copy of the OFL.
{
    for f in kelmo-sans.ttf kelmo-ja.otf kelmo-ko.otf kelmo-zh.otf; do
        $py -c 'import sys; from fontTools.ttLib import TTFont; n = TTFont(sys.argv[1])["name"]
print(f"{sys.argv[2]}: subset of {n.getDebugName(4)}, {n.getDebugName(0)}")' "$out/$f" "$f"
    done
    echo "The subsets are Modified Versions of the Font Software under the licence below."
    echo
    awk '/^License: SIL-1.1/ {buf = ""; on = 1; next} on && /^[^ ]/ {on = 0}
         on {buf = buf $0 "\n"} END {printf "%s", buf}' "$cjk_copyright" |
        sed -e 's/^ //' -e 's/^\.$//'
} >"$out/LICENSE-OFL.txt"
