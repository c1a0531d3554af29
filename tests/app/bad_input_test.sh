#!/usr/bin/env bash
# Inputs from outside that are not what they should be: each gives one short line naming
# the real cause and the right exit status, and none of them hangs or fills the memory.
set -u
BIN=$1
. "$(dirname "$0")/check.sh"

long=$(head -c 100000 /dev/zero | tr '\0' a)
deep="$T/$(head -c 3000 /dev/zero | tr '\0' b)/m.jsonl"  # long, yet a path the system takes
mkdir -p "$T/folder" "$T/linked" "$T/piped" "$T/fifo"
ln -s "$T/nowhere" "$T/linked/ambrel.lock"
mkfifo "$T/piped/analytics.jsonl" "$T/fifo/m.jsonl"
echo kept >"$T/r.jsonl"

# name | exit status | what the first line says | what follows it | arguments
cases=(
  "a switch given a value|2|--headless takes no value|usage|--headless=1 --frames 1"
  "--help given a value|2|--help takes no value|usage|--help=yes"
  "--mute given a value|2|--mute takes no value|usage|--headless --mute=0"
  "--replay with --autoplay|2|--replay plays its record's moves; it takes no --autoplay|usage|--headless --replay $T/r.jsonl --autoplay 3"
  "--record into the file --replay plays|2|--record names the file --replay plays|usage|--headless --replay $T/r.jsonl --record $T/./r.jsonl"
  "--replay given a folder|2|is a folder, not a move record|nothing|--headless --replay $T/folder"
  "--replay of an endless line|2|longer than any record line|nothing|--headless --replay /dev/zero"
  "a huge --data-dir|2|--data-dir: the path|usage|--headless --data-dir /tmp/$long"
  "a huge --record|2|--record: the path|usage|--headless --record /tmp/$long"
  "a huge --replay|2|--replay: the path|usage|--headless --replay /tmp/$long"
  "a huge --screenshot|2|--screenshot: the path|usage|--headless --screenshot /tmp/$long.png"
  "a long record path that cannot be opened|1|cannot open the record file .* (30[0-9]* characters): File name too long|nothing|--headless --frames 1 --data-dir $T/d --record $deep"
  "a lock file that is a symbolic link|1|lock file .* is a symbolic link|nothing|--headless --frames 1 --data-dir $T/linked"
  "a record into a pipe nothing reads|1|record file .*: it is a pipe that nothing reads|nothing|--headless --frames 1 --data-dir $T/d --record $T/fifo/m.jsonl"
  "a pipe where analytics.jsonl goes|0|analytics off: .*analytics.jsonl (it is not a plain file); the game plays on|nothing|--headless --frames 10 --data-dir $T/piped"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want said after args <<<"$c"
  # shellcheck disable=SC2086
  timeout -s KILL 30 "$BIN" $args >"$T/o" 2>"$T/e"; rc=$?
  check "$name: exit $want" '[ $rc -eq $want ]'
  check "...saying so" 'head -1 "$T/e" | grep -q -- "^ambrel: .*$said"'
  check "...in a short line" '[ "$(head -1 "$T/e" | wc -c)" -lt 400 ]'
  if [ "$after" = usage ]; then
    check "...then the usage" '[ "$(sed -n 2p "$T/e")" = "usage: ambrel [options]" ]'
  else
    check "...alone" '[ "$(wc -l <"$T/e")" -eq 1 ]'
  fi
done
check "the record to replay was not touched" '[ "$(cat "$T/r.jsonl")" = kept ]'
check "the game played on without analytics" '[ -p "$T/piped/analytics.jsonl" ] && [ -s "$T/piped/settings.db" ]'
exit $fail
