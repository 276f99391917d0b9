#!/bin/sh
# Makes a studio script's data folder: prepare.sh DIR fresh|damaged|refused VOICE.wav
#   fresh    an empty folder
#   damaged  story 2 page 1's first text recorded, its file then cut short
#   refused  that text recorded, and a folder that refuses every new file
set -eu
dir=$1 mode=$2 voice=$3
[ -d "$dir" ] && chmod -R u+w "$dir"
rm -rf "$dir"
mkdir -p "$dir/recordings/EN"
kept="$dir/recordings/EN/story2-page1-text1.wav"
case "$mode" in
fresh) ;;
damaged) head -c 30 "$voice" > "$kept" ;;
refused)
    cp "$voice" "$kept"
    # Read-only, and for a user whom permissions do not stop, the new files' places taken.
    mkdir "$kept.part" "$dir/recordings/read-to-me.part"
    chmod -R a-w "$dir"
    ;;
*) echo "prepare.sh: no mode '$mode'" >&2; exit 2 ;;
esac
