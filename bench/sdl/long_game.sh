#!/usr/bin/env bash
# A long windowed bot game: its autoplay summary (frame times, the worst frames phase by
# phase) and the resident memory sampled every 10 s.
#   bench/sdl/long_game.sh [path/to/ambrel] [moves] [WxH] [seed]
# 476 moves at 1080x1920 take about 20 minutes. Starts its own Xvfb when there is no
# DISPLAY. Prints the summary line, then "rss MB: first minute A; after it B..C".
set -u
BIN=${1:-build/release/app/ambrel}
MOVES=${2:-476}
SIZE=${3:-1080x1920}
SEED=${4:-5}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x2048x24" bash "$0" "$BIN" "$MOVES" "$SIZE" "$SEED"
fi
[ -x "$BIN" ] || { echo "long_game.sh: $BIN is not an executable (build the ambrel target)" >&2; exit 2; }
T=$(mktemp -d)
"$BIN" --window "$SIZE" --mute --autoplay "$MOVES" --seed "$SEED" --data-dir "$T/d" >"$T/out" 2>"$T/err" &
P=$!
trap 'kill $P 2>/dev/null; wait $P 2>/dev/null; rm -rf "$T"' EXIT
start=$(date +%s)
: >"$T/rss"
while kill -0 $P 2>/dev/null; do
  kb=$(awk '/^VmRSS/ { print $2 }' /proc/$P/status 2>/dev/null)
  [ -n "$kb" ] && echo "$(( $(date +%s) - start )) $kb" >>"$T/rss"
  sleep 10
done
wait $P
rc=$?
cat "$T/out"
[ $rc -eq 0 ] || { echo "long_game.sh: the game exited with $rc:" >&2; cat "$T/err" >&2; exit 1; }
# The slope is a least-squares line through the samples after the first minute, in MB per
# 10 minutes: a cache or log that only grows shows there, where the range alone hides it.
awk '{ mb = $2 / 1024; if ($1 <= 60) { if (mb > first) first = mb } else {
         if (lo == "" || mb < lo) lo = mb; if (mb > hi) hi = mb
         n++; sx += $1; sy += mb; sxx += $1 * $1; sxy += $1 * mb } }
     END { slope = (n > 1 && n * sxx - sx * sx > 0) ? (n * sxy - sx * sy) / (n * sxx - sx * sx) * 600 : 0
           printf "rss MB: first minute up to %.1f; after it %.1f..%.1f, slope %+.2f MB per 10 min (%d samples)\n", first, lo, hi, slope, NR }' "$T/rss"
