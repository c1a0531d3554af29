#!/usr/bin/env bash
# Under Xvfb: the window opens, a real mouse drag launches the group, so do the keys, and
# the game quits cleanly.
set -u
BIN=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
# The game says where its buttons and the waiting group are (AMBREL_TRACE_BUTTONS), in
# window coordinates here: the window has no bars and no high-DPI scaling.
AMBREL_TRACE_BUTTONS=1 "$BIN" --window 540x960 --seed 5 --data-dir "$T/d" --frames 900 --record "$T/m.jsonl" \
  --screenshot "$T/w.png" --mute 2>"$T/err" &
PID=$!
# The latest layout the game printed.
layout() { grep '^ambrel: buttons ' "$T/err" | tail -1 | sed 's/^ambrel: buttons //'; }
# "x y" of the centre of the named reachable button, or of the waiting group; nothing
# until the latest layout has it (waits up to 5 s).
where() {
  local p=""
  for i in $(seq 1 50); do
    if [ "$1" = group ]; then
      p=$(layout | grep -o '"group":\[[-0-9,]*\]' | tr -d '"group:[]' | tr , ' ')
    else
      p=$(layout | grep -o "\"name\":\"$1\",\"rect\":\[[-0-9,]*\]" | head -1 | sed 's/.*\[//; s/\]//' |
        awk -F, '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }')
    fi
    [ -n "$p" ] && { echo "$p"; return; }
    sleep 0.1
  done
}
WID=""
for i in $(seq 1 100); do
  WID=$(xdotool search --name '^Ambrel$' 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { echo "FAIL: no window"; kill $PID; exit 1; }
sleep 0.5
# A first launch asks for advertising consent above the daily bonus: Back answers the one
# (non-personalised) and closes the other. Then the home screen: press play.
xdotool windowfocus "$WID" 2>/dev/null
xdotool key Escape; sleep 0.4
xdotool key Escape; sleep 0.4
play=$(where PlayButton)
[ -n "$play" ] || { echo "FAIL: no play button: $(layout)"; kill $PID; exit 1; }
read -r px py <<<"$play"
xdotool mousemove --window "$WID" "$px" "$py" click 1
# Once the home screen has gone, the group waits on its pad: drag it straight up over the
# board and let go.
for i in $(seq 1 50); do layout | grep -q '"PlayButton"' || break; sleep 0.1; done
sleep 0.5
group=$(where group)
[ -n "$group" ] || { echo "FAIL: no waiting group: $(layout)"; kill $PID; exit 1; }
read -r gx gy <<<"$group"
xdotool mousemove --window "$WID" "$gx" "$gy" mousedown 1
for dy in 30 70 150 250 350 450 550 650; do
  y=$((gy - dy)); [ $y -lt 10 ] && y=10
  xdotool mousemove --window "$WID" "$gx" $y; sleep 0.03
done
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
# The run ended in the middle of a game: the next launch resumes it under the welcome back.
last=$(tail -1 "$T/m.jsonl" | sed 's/.*"after":"\([^"]*\)".*/\1/')
sum=$("$BIN" --headless --autoplay 0 --data-dir "$T/d")
case "$sum" in *'"state":"Pause"'*) echo "ok: the next launch resumes, paused";; *) echo "FAIL: no resume: $sum"; fail=1;; esac
case "$sum" in *"\"board\":\"$last\""*) echo "ok: the same board";; *) echo "FAIL: another board: $sum"; fail=1;; esac

# Ctrl+Q quits through the same path: launch, resume, quit, and the game is still there.
"$BIN" --window 540x960 --seed 5 --data-dir "$T/d" --mute &
PID=$!
WID=""
for i in $(seq 1 100); do
  WID=$(xdotool search --name '^Ambrel$' 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.1
done
sleep 0.5
xdotool windowfocus "$WID" 2>/dev/null
xdotool key ctrl+q
for i in $(seq 1 50); do kill -0 $PID 2>/dev/null || break; sleep 0.1; done
if kill -0 $PID 2>/dev/null; then echo "FAIL: Ctrl+Q left the game running"; kill $PID; fail=1; else
  wait $PID && echo "ok: Ctrl+Q quit cleanly" || { echo "FAIL: Ctrl+Q exit status"; fail=1; }
fi
sum=$("$BIN" --headless --autoplay 0 --data-dir "$T/d")
case "$sum" in *'"state":"Pause"'*"\"board\":\"$last\""*|*"\"board\":\"$last\""*'"state":"Pause"'*) echo "ok: kept across Ctrl+Q";; *) echo "FAIL: lost across Ctrl+Q: $sum"; fail=1;; esac
exit $fail
