#!/usr/bin/env bash
# The binary under hostile conditions: files it cannot write, a second copy on the same
# data folder, quit signals in every mode. With "window" as the second argument (under an X
# server) the signal cases run against the window too.
set -u
BIN=$1
MODE=${2:-headless}
T=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$T"' EXIT
fail=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; fail=1; return 1; fi; }
# What a background run left, for a failed check on it.
show_bg() { echo "   exit $rc; stderr:"; head -c 4000 "$T/bg.err" | sed 's/^/   | /'; }
LONG=50000000  # headless frames: minutes of running, ended by the test

# Starts the binary in the background; waits until it holds its data folder.
start() {
  local dir=$1; shift
  "$BIN" --data-dir "$dir" "$@" >"$T/bg.out" 2>"$T/bg.err" &
  BG=$!
  PIDS+=("$BG")
  for _ in $(seq 1 200); do
    [ -s "$dir/ambrel.lock" ] && [ -e "$dir/settings.db" ] && return 0
    sleep 0.05
  done
  echo "FAIL: the game did not start"; fail=1
}
store_ok() {  # the store opens cleanly and, when sqlite3 is at hand, checks out
  local out
  out=$("$BIN" --headless --frames 1 --data-dir "$1" 2>&1) || return 1
  [ -z "$out" ] || return 1
  if command -v sqlite3 >/dev/null; then [ "$(sqlite3 "$1/settings.db" 'PRAGMA integrity_check')" = ok ] || return 1; fi
  return 0
}

if [ "$MODE" = headless ]; then
  # ---- files that cannot be written
  "$BIN" --headless --frames 2 --screenshot /dev/full --data-dir "$T/a" 2>"$T/e"; rc=$?
  check "a screenshot the disk refuses fails" '[ $rc -ne 0 ] && [ $(wc -l <"$T/e") -eq 1 ] && grep -q "/dev/full" "$T/e"'
  "$BIN" --headless --autoplay 5 --seed 2 --record /dev/full --data-dir "$T/b" >/dev/null 2>"$T/e"; rc=$?
  check "a record the disk refuses fails" '[ $rc -ne 0 ] && [ $(wc -l <"$T/e") -eq 1 ] && grep -q "/dev/full" "$T/e"'
  for bad in "$T/missing/x.png" "$T" "/proc/x.png"; do
    timeout 10 "$BIN" --headless --frames $LONG --screenshot "$bad" --data-dir "$T/c" 2>"$T/e"; rc=$?
    check "an unwritable screenshot path ($bad) fails at the start" \
      '[ $rc -eq 1 ] && [ $(wc -l <"$T/e") -eq 1 ] && grep -q "screenshot" "$T/e"'
  done
  echo old >"$T/keep.png"
  "$BIN" --headless --frames 2 --window 360x640 --screenshot "$T/keep.png" --data-dir "$T/c"; rc=$?
  check "a screenshot replaces the file it names" '[ $rc -eq 0 ] && [ "$(head -c 4 "$T/keep.png" | tail -c 3)" = PNG ]'
  check "...leaving nothing beside it" '[ $(ls "$T" | grep -c "keep.png") -eq 1 ]'

  # ---- no display: our line alone
  (unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; "$BIN" --data-dir "$T/nd" >"$T/o" 2>"$T/e"); rc=$?
  check "no display: one line of ours and exit 1" '[ $rc -eq 1 ] && [ $(wc -l <"$T/e") -eq 1 ] && grep -q "^ambrel: " "$T/e"'

  # ---- one game per data folder
  start "$T/one" --headless --frames $LONG
  "$BIN" --headless --frames 1 --data-dir "$T/one" >"$T/o" 2>"$T/e"; rc=$?
  check "a second game on the same data folder exits 1" '[ $rc -eq 1 ]'
  check "...saying so in one line" '[ $(wc -l <"$T/e") -eq 1 ] && grep -q "already running" "$T/e" && grep -q "$T/one" "$T/e"'
  "$BIN" --headless --autoplay 5 --seed 1 --data-dir "$T/two" >"$T/o" 2>"$T/e"; rc=$?
  check "a game on another folder is unaffected" '[ $rc -eq 0 ] && [ ! -s "$T/e" ] && grep -q "\"moves\":5" "$T/o"'
  kill -TERM "$BG"; wait "$BG"; rc=$?
  check "the first ends on SIGTERM with 143" '[ $rc -eq 143 ] && [ ! -s "$T/bg.err" ] && [ ! -e "$T/one/settings.db-shm" ]' || show_bg
  check "...and the folder is free again, its store intact" 'store_ok "$T/one"'
fi

# ---- quit signals, through the quit path, in every mode
n=0
for sig in TERM INT HUP; do
  n=$((n + 1))
  case $sig in TERM) code=143 ;; INT) code=130 ;; HUP) code=129 ;; esac
  if [ "$MODE" = headless ]; then
    modes=("headless:--headless --frames $LONG" "picture:--headless --frames $LONG --window 360x640 --screenshot $T/s$n.png")
  else
    modes=("window:--window 360x640 --mute --screenshot $T/s$n.png")
  fi
  for m in "${modes[@]}"; do
    name=${m%%:*}
    dir="$T/sig-$sig-$name"
    # shellcheck disable=SC2086
    start "$dir" ${m#*:}
    sleep 0.3
    kill -"$sig" "$BG"
    timeout 10 tail --pid="$BG" -f /dev/null; wait "$BG"; rc=$?
    check "SIG$sig ends the $name run cleanly with $code" '[ $rc -eq $code ] && [ ! -s "$T/bg.err" ]' || show_bg
    # A process the signal killed would leave the store's log and index files behind.
    check "...closing its store" '[ ! -e "$dir/settings.db-wal" ] && [ ! -e "$dir/settings.db-shm" ]'
    [ "$name" = headless ] || check "...writing its screenshot" '[ "$(head -c 4 "$T/s$n.png" | tail -c 3)" = PNG ]'
    check "...with the store intact" 'store_ok "$dir"'
  done
done
if [ "$MODE" = window ]; then
  # A still window sleeps until something wakes it: a signal does, well before the next
  # change it would otherwise wait for (the banner's network check, seconds away).
  # A few bot moves first, so that no first-game tip animates (as bench/sdl/idle.sh).
  dir="$T/sig-still"
  "$BIN" --headless --autoplay 12 --seed 2 --data-dir "$dir" >/dev/null
  start "$dir" --window 360x640 --mute
  sleep 3
  kill -TERM "$BG"
  timeout 2 tail --pid="$BG" -f /dev/null; gone=$?
  wait "$BG"; rc=$?
  check "SIGTERM wakes a still window, which ends cleanly" '[ $gone -eq 0 ] && [ $rc -eq 143 ] && [ ! -s "$T/bg.err" ]' || show_bg
  check "...with the store intact" 'store_ok "$dir"'
fi
exit $fail
