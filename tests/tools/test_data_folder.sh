#!/usr/bin/env bash
# The data folder as players have it: reached through a link, shared by two games started at
# once, with things in it that are not the game's files.
# Usage: test_data_folder.sh BENDSHOT_TOOLS BENDSHOT
set -u
tools=$1
game=$2
work=$(realpath "$(mktemp -d)")  # messages name the real folder
first=""
trap '[ -n "$first" ] && kill -9 "$first" 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"

stored() {  # stored FOLDER KEY: the stored text of KEY as the prefs tool lists it
  "$tools" prefs --data-dir "$1" 2>/dev/null | awk -F'\t' -v key="\"$2\"" '$1 == key { print $3 }'
}

# Whether some process holds an flock on FILE, read from /proc/locks without taking the lock:
# a probe that took it, even for a moment, could meet a game starting and make it exit 5.
lock_held() {
  local inode
  inode=$(stat -c %i "$1" 2>/dev/null) || return 1
  grep -qE "FLOCK .* [0-9a-f]+:[0-9a-f]+:$inode " /proc/locks
}

# Waits until the game PID holds the lock of FOLDER; fails at once if that game has ended, and
# after 120 s (a loaded machine starts a sanitizer build slowly).
wait_for_lock() {
  for _ in $(seq 1 1200); do
    lock_held "$1/bendshot.lock" && return 0
    kill -0 "$2" 2>/dev/null || { echo "the game ended before it was seen holding the lock:" >&2; cat "${3:-/dev/null}" >&2; return 1; }
    sleep 0.1
  done
  return 1
}

# --- A home folder that is a link: play, quit, start again, the progress is there. ---
mkdir "$work/real-home"
ln -s "$work/real-home" "$work/home"
as_player() { env -u XDG_DATA_HOME -u BENDSHOT_DATA_DIR HOME="$work/home" "$@"; }
as_player "$game" --headless --autoplay --level 0 >"$work/link1.out" 2>"$work/link1.err"
check "a game in a linked home exits 0" test $? -eq 0
check "it wins level 1" grep -q "the player wins level 1" "$work/link1.out"
check "it never says progress is lost" bash -c "! grep -q 'progress will not be kept' '$work/link1.err'"
check "the store is in the real folder" test -f "$work/real-home/.local/share/bendshot/prefs.sqlite3"
check "the next level is kept" test "$(as_player "$tools" prefs | awk -F'\t' '$1 == "\"CurrentLevel\"" { print $3 }')" = 1

# The same through --data-dir: a later start plays on from where the first one stopped.
mkdir "$work/real-data"
ln -s "$work/real-data" "$work/data-link"
"$game" --headless --autoplay --levels 2 --seed 5 --data-dir "$work/data-link/game" >"$work/bot1.out" 2>&1
check "a bot run through a linked data folder exits 0" test $? -eq 0
check "it played two levels" grep -q "^summary: levels 2 " "$work/bot1.out"
won=$(sed -nE 's/^summary: levels [0-9]+ wins ([0-9]+) losses [0-9]+ skips ([0-9]+).*/\1 \2/p' "$work/bot1.out")
reached=$(( ${won% *} + ${won#* } ))
"$game" --headless --autoplay --levels 1 --seed 6 --data-dir "$work/data-link/game" >"$work/bot2.out" 2>&1
check "the second start exits 0" test $? -eq 0
check "the second start plays on at level $((reached + 1))" \
  grep -qE "^ +1 +level +$((reached + 1)) " "$work/bot2.out"

# --- Two games on one data folder: the second stops with exit code 5, the first goes on. ---
shared="$work/shared"
"$game" --headless --autoplay --levels 40 --seed 2 --data-dir "$shared" >"$work/first.out" 2>&1 &
first=$!
check "the first game takes the folder's lock" wait_for_lock "$shared" "$first" "$work/first.out"
"$game" --headless --data-dir "$shared" --seconds 2 >"$work/second.out" 2>"$work/second.err"
check "the second game exits with code 5" test $? -eq 5
check "it says the game is already running with that folder" \
  grep -q "already running with the data folder $shared" "$work/second.err"
"$game" --headless --autoplay --levels 1 --data-dir "$work/shared/../shared" >/dev/null 2>"$work/third.err"
check "so does a bot given another path to the folder" test $? -eq 5
"$tools" prefs --data-dir "$shared" >/dev/null 2>"$work/reading.err"
check "the prefs listing still reads the store meanwhile" test $? -eq 0
"$tools" profile --data-dir "$shared" >/dev/null 2>&1
check "so does the profile" test $? -eq 0
"$tools" prefs --reset --yes --data-dir "$shared" >/dev/null 2>"$work/reset.err"
check "a reset is refused while the game runs" test $? -eq 1
check "the refusal says the game is running" grep -q "the game is running" "$work/reset.err"
check "the first game was still running all along" kill -0 "$first"
wait "$first"
code=$?
first=""
check "the first game exits 0" test "$code" -eq 0
check "it played its forty levels" grep -q "^summary: levels 40 " "$work/first.out"
won=$(sed -nE 's/^summary: levels [0-9]+ wins ([0-9]+) losses [0-9]+ skips ([0-9]+).*/\1 \2/p' "$work/first.out")
check "its level count is right (wins + skips)" test "$(stored "$shared" CurrentLevel)" = $(( ${won% *} + ${won#* } ))

# A game killed outright leaves no lock behind.
"$game" --headless --autoplay --levels 40 --data-dir "$shared" >"$work/killed.out" 2>&1 &
first=$!
check "a game takes the lock again" wait_for_lock "$shared" "$first" "$work/killed.out"
kill -9 "$first"
wait "$first" 2>/dev/null
first=""
"$game" --headless --data-dir "$shared" --seconds 2 >/dev/null 2>"$work/after-kill.err"
check "after a kill -9 the next game starts" test $? -eq 0

# --- Not a store: the tool says what is there, and never waits on a FIFO. ---
mkdir -p "$work/fifo" "$work/folder/prefs.sqlite3"
mkfifo "$work/fifo/prefs.sqlite3"
for kind in fifo folder; do
  timeout 20 "$tools" prefs --data-dir "$work/$kind" >/dev/null 2>"$work/$kind.err"
  code=$?
  check "prefs on a $kind exits 1 at once" test "$code" -eq 1
  check "it does not say there is no store" bash -c "! grep -q 'no preference store' '$work/$kind.err'"
done
check "the FIFO is named as one" grep -q "FIFO" "$work/fifo.err"
check "the folder is named as one" grep -q "is a folder" "$work/folder.err"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
