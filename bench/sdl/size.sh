#!/usr/bin/env bash
# What the game ships: the stripped executable and SDL module, their sum against the 3 MB (10^6 bytes)
# goal, and the largest sections of each (code, unwind tables, constants).
#   bench/sdl/size.sh [build/release/app]
set -u
DIR=${1:-build/release/app}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
total=0
for f in ambrel libambrel_sdl.so; do
  [ -f "$DIR/$f" ] || { echo "size.sh: no $DIR/$f (build the ambrel target)" >&2; exit 2; }
  strip -o "$T/$f" "$DIR/$f" || exit 1
  bytes=$(stat -c %s "$T/$f")
  total=$((total + bytes))
  printf '%-18s %9d bytes stripped;' "$f" "$bytes"
  size -A "$T/$f" | awk '$1 ~ /^\./ && $2 > 40000 { printf " %s %d KB", $1, $2 / 1024 }'
  echo
done
awk -v t="$total" 'BEGIN { printf "total %.2f MB (goal <= 3.00 MB)\n", t / 1e6 }'
