#!/usr/bin/env bash
# A long windowed bot game that opens every popup on a schedule: its autoplay summary
# (frame times, the worst frames phase by phase) and the resident memory sampled every 10 s.
#   bench/sdl/long_game.sh [path/to/ambrel] [moves] [WxH] [seed] [popups]
# popups: moves between two tours of every popup (AMBREL_AUTOPLAY_POPUPS; 0: none).
# 400 moves at 1080x1920 with a tour every 20 take about 20 minutes. Starts its own Xvfb
# when there is no DISPLAY. Prints the summary line, then "frames: ..." (the frame times
# and the tours), "rss MB: first minute A; after it B..C, slope S" and "rss MB after the
# warm-up: ..." (the level and slope once the caches have filled, and what the resident
# memory was made of at the end). AMBREL_RSS_LOG=FILE keeps the samples (seconds, kB).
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
  # Heap and stacks, mapped files (the binary, libraries, fonts) and memory shared with
  # the X server (the frame) apart, so that a slope shows whose it is.
  parts=$(awk '/^RssAnon/ { a = $2 } /^RssFile/ { f = $2 } /^RssShmem/ { s = $2 } END { print a, f, s }' /proc/$P/status 2>/dev/null)
  [ -n "$kb" ] && echo "$(( $(date +%s) - start )) $kb $parts" >>"$T/rss"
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
# The caches fill over the first tours of every popup; what matters for a long session is
# the level after that and whether it still rises: the slope over the samples after the
# warm-up (5 minutes, or the first quarter of a shorter run), and the median of its first
# and of its last 5 minutes (medians, since one sample may catch a frame's buffers).
sort -n "$T/rss" | awk '{ t[NR] = $1; mb[NR] = $2 / 1024; an[NR] = $3 / 1024; fi[NR] = $4 / 1024; sh[NR] = $5 / 1024 }
     function median(from, to,   n, i, j, v, x) {
       n = 0; for (i = from; i <= to; i++) v[++n] = mb[i]
       for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
       return n == 0 ? 0 : (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) }
     END { if (NR < 4) exit
           warm = t[NR] / 4 < 300 ? t[NR] / 4 : 300
           for (i = 1; i <= NR && t[i] < warm; i++) ; w = i
           for (i = w; i <= NR; i++) { n++; sx += t[i]; sy += mb[i]; sxx += t[i] * t[i]; sxy += t[i] * mb[i] }
           slope = (n > 1 && n * sxx - sx * sx > 0) ? (n * sxy - sx * sy) / (n * sxx - sx * sx) * 600 : 0
           for (e = w; e <= NR && t[e] < t[w] + 300; e++) ; e--
           for (b = NR; b >= w && t[b] > t[NR] - 300; b--) ; b++
           printf "rss MB after the warm-up (%d s): %.1f at first, %.1f at the end (medians of 5 min), slope %+.2f MB per 10 min; at the end anon %.1f, files %.1f, shared %.1f\n",
                  warm, median(w, e), median(b, NR), slope, an[NR], fi[NR], sh[NR] }'
[ -n "${AMBREL_RSS_LOG:-}" ] && cp "$T/rss" "$AMBREL_RSS_LOG"
exit 0
