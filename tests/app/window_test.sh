#!/usr/bin/env bash
# Under Xvfb: the window opens, a real mouse drag launches the group, so do the keys, and
# the game quits cleanly.
set -u
BIN=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
"$BIN" --window 540x960 --seed 5 --data-dir "$T/d" --frames 900 --record "$T/m.jsonl" --screenshot "$T/w.png" --mute &
PID=$!
WID=""
for i in $(seq 1 100); do
  WID=$(xdotool search --name '^Ambrel$' 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { echo "FAIL: no window"; kill $PID; exit 1; }
sleep 0.5
# A first launch offers the daily bonus: Back closes it. Then the home screen: press play
# (the middle of the window, a little above centre).
xdotool windowfocus "$WID" 2>/dev/null
xdotool key Escape; sleep 0.4
xdotool mousemove --window "$WID" 270 562 click 1
sleep 0.5
# The pad is at the bottom middle; drag up over the middle column and let go.
xdotool mousemove --window "$WID" 268 849 mousedown 1
for y in 820 780 700 600 500 400 300 200; do xdotool mousemove --window "$WID" 270 $y; sleep 0.03; done
sleep 0.2
xdotool mouseup 1
# Then the keyboard: focus the window, turn the group (the tutorial's second tip waits for
# that tap), move one column right twice and launch.
sleep 1.5
xdotool windowfocus "$WID" 2>/dev/null
xdotool key space; sleep 0.4
xdotool key Right; sleep 0.4; xdotool key Right; sleep 0.4; xdotool key Return
wait $PID; rc=$?
fail=0
[ $rc -eq 0 ] && echo "ok: quit cleanly" || { echo "FAIL: exit status $rc"; fail=1; }
[ -s "$T/w.png" ] && echo "ok: screenshot" || { echo "FAIL: no screenshot"; fail=1; }
moves=$(wc -l <"$T/m.jsonl" 2>/dev/null || echo 0)
if [ "$moves" -ge 1 ]; then echo "ok: the drag launched a group"; else echo "FAIL: no move recorded"; fail=1; fi
if [ "$moves" -ge 2 ]; then echo "ok: the keys launched a group"; else echo "FAIL: the keys launched nothing"; fail=1; fi
exit $fail
