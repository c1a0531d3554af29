#!/usr/bin/env bash
# A long windowed bot game that opens every popup on a schedule: its autoplay summary
# (frame times, the worst frames phase by phase) and the resident memory sampled every 10 s.
#   bench/sdl/long_game.sh [path/to/ambrel] [moves] [WxH] [seed] [popups]
# popups: moves between two tours of every popup (AMBREL_AUTOPLAY_POPUPS; 0: none).
# 400 moves at 1080x1920 with a tour every 20 take about 20 minutes. Starts its own Xvfb
# when there is no DISPLAY. Prints the summary line, then "frames: ..." (the frame times
# and the tours) and "rss MB: first minute A; after it B..C, slope S".
set -u
BIN=${1:-build/release/app/ambrel}
MOVES=${2:-400}
SIZE=${3:-1080x1920}
SEED=${4:-5}
POPUPS=${5:-20}
case $POPUPS in ''|*[!0-9]*) echo "long_game.sh: popups must be a number of moves (0: no tours)" >&2; exit 2;; esac
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x2048x24" bash "$0" "$BIN" "$MOVES" "$SIZE" "$SEED" "$POPUPS"
fi
[ -x "$BIN" ] || { echo "long_game.sh: $BIN is not an executable (build the ambrel target)" >&2; exit 2; }
T=$(mktemp -d)
AMBREL_AUTOPLAY_POPUPS=$POPUPS "$BIN" --window "$SIZE" --mute --autoplay "$MOVES" --seed "$SEED" --data-dir "$T/d" >"$T/out" 2>"$T/err" &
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
# The summary's frame figures on a line of their own.
sed -n 's/.*"frameMsP50":\([0-9.]*\),"frameMsP99":\([0-9.]*\),"frameMsMax":\([0-9.]*\).*/frames ms: p50 \1, p99 \2, max \3/p' "$T/out" | tr '\n' ' '
sed -n 's/.*"popupTours":\([0-9]*\).*/(popup tours: \1)/p' "$T/out"
echo
# The slope is a least-squares line through the samples after the first minute, in MB per
# 10 minutes: a cache or log that only grows shows there, where the range alone hides it.
awk '{ mb = $2 / 1024; if ($1 <= 60) { if (mb > first) first = mb } else {
         if (lo == "" || mb < lo) lo = mb; if (mb > hi) hi = mb
         n++; sx += $1; sy += mb; sxx += $1 * $1; sxy += $1 * mb } }
     END { slope = (n > 1 && n * sxx - sx * sx > 0) ? (n * sxy - sx * sy) / (n * sxx - sx * sx) * 600 : 0
           printf "rss MB: first minute up to %.1f; after it %.1f..%.1f, slope %+.2f MB per 10 min (%d samples)\n", first, lo, hi, slope, NR }' "$T/rss"
