#!/usr/bin/env bash
# Remakes the web book's icons (web/icon-192.png, web/icon-512.png) from web/icon.svg.
# Needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
web="$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)"
for size in 192 512; do
    rsvg-convert -w "$size" -h "$size" "$web/icon.svg" -o "$web/icon-$size.png"
done
