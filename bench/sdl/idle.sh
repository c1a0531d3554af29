#!/usr/bin/env bash
# CPU a still game window uses, in % of one core, and how often its threads wake: starts the
# game (tutorial done), waits for the first frames, then reads the process's scheduler
# figures over a while of nobody touching it. Wake-ups are the times a thread was put on a
# CPU (the third schedstat field), summed over the threads; the main thread's are apart.
#   bench/sdl/idle.sh [path/to/ambrel] [WxH] [seconds]
# Starts its own Xvfb when there is no DISPLAY.
set -u
BIN=${1:-build/release/app/ambrel}
SIZE=${2:-1080x1920}
SECS=${3:-10}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x2048x24" bash "$0" "$BIN" "$SIZE" "$SECS"
fi
[ -x "$BIN" ] || { echo "idle.sh: $BIN is not an executable (build the ambrel target)" >&2; exit 2; }
T=$(mktemp -d)
# A few bot moves first, so the first-game tutorial (which animates its hints) is done.
"$BIN" --headless --autoplay 12 --seed 2 --data-dir "$T/d" >/dev/null || exit 1
"$BIN" --window "$SIZE" --mute --data-dir "$T/d" >/dev/null 2>"$T/err" &
P=$!
trap 'kill $P 2>/dev/null; wait $P 2>/dev/null; rm -rf "$T"' EXIT
sleep 3
kill -0 $P 2>/dev/null || { echo "idle.sh: the game ended early:" >&2; cat "$T/err" >&2; exit 1; }
# Nanoseconds on the CPU and times run, summed over every thread of the process; then the
# main thread's times run.
stats() {
  local ns=0 runs=0 n _w r
  for t in /proc/$P/task/*/schedstat; do read -r n _w r <"$t" && ns=$((ns + n)) && runs=$((runs + r)); done
  read -r _ _ r <"/proc/$P/task/$P/schedstat"
  echo "$ns $runs $r"
}
read -r a wa ma <<<"$(stats)"
sleep "$SECS"
read -r b wb mb <<<"$(stats)"
awk -v a="$a" -v b="$b" -v wa="$wa" -v wb="$wb" -v ma="$ma" -v mb="$mb" -v t="$SECS" -v s="$SIZE" 'BEGIN {
  printf "still window %s: %.3f %% of one core, %.1f wake-ups/s (main thread %.1f/s) over %d s\n",
         s, (b - a) / 1e7 / t, (wb - wa) / t, (mb - ma) / t, t }'
