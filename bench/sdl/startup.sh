#!/usr/bin/env bash
# Time from launching the game to its first frame on screen, in a real window.
#   bench/sdl/startup.sh [path/to/ambrel] [runs] [-- extra ambrel arguments]
# Starts its own Xvfb when there is no DISPLAY, one that does not reset when its last client
# leaves: a bare Xvfb does, and the next client then waits for it (keymap and all) in its
# display start, which a desktop with a window manager connected never does. Each run prints launch-to-first-present
# (from the AMBREL_TRACE_STARTUP line) and launch-to-exit; the last line is the median.
# AMBREL_RENDERER=gpu compares the OpenGL path. With --floor as the path it times
# build/release/bench/sdl/ambrel_first_frame_floor instead: SDL alone showing one frame,
# the least any SDL game can take here.
set -u
BIN=${1:-build/release/app/ambrel}
RUNS=${2:-5}
shift $(( $# < 2 ? $# : 2 ))
[ "${1:-}" = "--" ] && shift
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$BIN" "$RUNS" -- "$@"
fi
FLOOR=0
FLOOR_BIN=build/release/bench/sdl/ambrel_first_frame_floor
if [ "$BIN" = --floor ]; then
  FLOOR=1
  BIN=$FLOOR_BIN
fi
[ -x "$BIN" ] || { echo "startup.sh: $BIN is not an executable (build the ambrel target)" >&2; exit 2; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
now() { date +%s.%N; }
run() {
  local s e present
  s=$(now)
  if [ "$FLOOR" = 1 ]; then
    "$FLOOR_BIN" >"$T/err" 2>&1
  else
    AMBREL_TRACE_STARTUP=1 "$BIN" --window 540x960 --frames 1 --data-dir "$T/d" --mute "$@" 2>"$T/err" >/dev/null
  fi
  local rc=$?
  e=$(now)
  present=$(sed -n -e 's/^ambrel: startup first-present .*(wall \([0-9.]*\))$/\1/p' -e 's/^first-present \([0-9.]*\)$/\1/p' "$T/err" | head -1)
  if [ $rc -ne 0 ] || [ -z "$present" ]; then
    echo "startup.sh: run failed (exit $rc):" >&2
    cat "$T/err" >&2
    return 1
  fi
  awk -v s="$s" -v p="$present" -v e="$e" 'BEGIN { printf "%.1f %.1f\n", (p - s) * 1000, (e - s) * 1000 }'
}
run "$@" >/dev/null || exit 1  # the first run makes the save file and warms the disk cache
: >"$T/times"
for i in $(seq 1 "$RUNS"); do
  line=$(run "$@") || exit 1
  echo "$line" >>"$T/times"
  read -r p e <<<"$line"
  echo "run $i: first present ${p} ms, exit ${e} ms"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
what="renderer ${AMBREL_RENDERER:-surface}"
[ "$FLOOR" = 1 ] && what="SDL alone"
echo "median of $RUNS: first present $(cut -d' ' -f1 "$T/times" | median) ms, exit $(cut -d' ' -f2 "$T/times" | median) ms ($what)"
