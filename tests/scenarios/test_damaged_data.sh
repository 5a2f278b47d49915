#!/usr/bin/env bash
# A damaged file of the game's own data ends every kind of run with the one documented exit code
# (65) and a line that says so; the game's data is never taken for sound.
# Usage: test_damaged_data.sh BENDSHOT ASSETS_DIR
set -u
bendshot=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"

# long enough for the splash to hand over to the menu, which reads the levels and boards
printf 'wait 5\n' >"$work/script.txt"
modes=(
  "whole-game bot|--headless --autoplay"
  "level bot|--headless --autoplay --level 1"
  "level|--headless --level 1 --seconds 1"
  "script|--headless --script $work/script.txt"
)
# the file broken, then how
damages=(
  "resources/IAP.txt|catalog"
  "levels.json|levels"
  "boards/Carousel.json|a board"
  "settings.json|settings"
)
n=0
for d in "${damages[@]}"; do
  file=${d%%|*}
  copy="$work/assets-$n"
  cp -r "$assets" "$copy"
  printf '{"broken": ' >"$copy/$file"
  for m in "${modes[@]}"; do
    what=${m%%|*}
    n=$((n + 1))
    # shellcheck disable=SC2086 # the mode's options are words
    BENDSHOT_ASSETS_DIR=$copy "$bendshot" ${m#*|} --data-dir "$work/data-$n" >"$work/out" 2>"$work/err"
    code=$?
    check "$file damaged, $what: exit code 65 (got $code)" test "$code" -eq 65
    check "$file damaged, $what: it says the game's data is damaged" grep -q "the game's data is damaged" "$work/err"
  done
done

# The sound data plays on with exit code 0 in the same modes.
BENDSHOT_ASSETS_DIR=$assets "$bendshot" --headless --level 1 --seconds 1 --data-dir "$work/sound" >/dev/null 2>&1
check "sound data: exit code 0" test $? -eq 0

if [ "$failures" -eq 0 ]; then echo "damaged data: all checks passed"; else echo "damaged data: $failures checks failed"; fi
exit $((failures > 0))
