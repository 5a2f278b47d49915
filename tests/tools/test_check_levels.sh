#!/usr/bin/env bash
# check-levels over the shipped assets, then over copies with one board swapped for a faulty
# fixture: each fault must fail the run and name the file.
set -u
tools="$1"
assets="${BENDSHOT_ASSETS_DIR:?}"
fixtures="$(cd "$(dirname "$0")/../fixtures/check_levels" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

out="$("$tools" check-levels 2>&1)" || fail "shipped assets: exit $? $out"
echo "$out" | grep -q "^0 *0 *Straight .*goal .*goal *ok" || fail "no row for level 0 stage 0 from both tees: $out"

out="$("$tools" check-levels --level 0 2>&1)" || fail "--level 0: exit $?"
echo "$out" | grep -q "^1 " && fail "--level 0 printed level 1: $out"

"$tools" check-levels --level 999 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--level 999 is not a usage error"

for fault in missing_marker unreachable_goal; do
  rm -rf "$tmp/assets"
  cp -r "$assets" "$tmp/assets"
  cp "$fixtures/$fault/boards/"*.json "$tmp/assets/boards/"
  out="$(BENDSHOT_ASSETS_DIR="$tmp/assets" "$tools" check-levels 2>&1)"
  code=$?
  [ $code -eq 1 ] || fail "$fault: exit $code, expected 1: $out"
  echo "$out" | grep -q "FAIL .*boards/Straight.json" || fail "$fault: the file is not named: $out"
done
out="$(BENDSHOT_ASSETS_DIR="$tmp/assets" "$tools" check-levels 2>&1)"
echo "$out" | grep -q "no curve from the player's tee" || fail "unreachable goal: not said why: $out"

# A pillar the opponent's thin rays slip past but its ball does not: the player's side scores,
# the opponent's would stall there for good. Given with --assets, as a designer would.
rm -rf "$tmp/assets"
cp -r "$assets" "$tmp/assets"
cp "$fixtures/opponent_blocked/boards/TwinPillars.json" "$tmp/assets/boards/"
out="$(env -u BENDSHOT_ASSETS_DIR "$tools" check-levels --assets "$tmp/assets" 2>&1)"
code=$?
[ $code -eq 1 ] || fail "opponent blocked: exit $code, expected 1: $out"
echo "$out" | grep -q "FAIL .*boards/TwinPillars.json: .*from the opponent's tee .* hits PillarRight" ||
  fail "opponent blocked: the board and the reason are not named: $out"
echo "$out" | grep -q "from the player's tee" && fail "opponent blocked: the player's side was failed too: $out"
echo "$out" | grep -Eq "^2 +1 +TwinPillars +[-+0-9.]+ +goal " || fail "opponent blocked: the player's side does not score: $out"

# Designer data that would keep the checker running for ever (a search step of nothing, a flight
# that never lands) or fly a level of the wrong length: refused at load, naming file and field.
check_refused() {  # fixture, file, message
  rm -rf "$tmp/assets"
  cp -r "$assets" "$tmp/assets"
  cp "$fixtures/$1/$2" "$tmp/assets/$2"
  out="$(BENDSHOT_ASSETS_DIR="$tmp/assets" "$tools" check-levels 2>&1)"
  code=$?
  [ $code -eq 1 ] || fail "$1: exit $code, expected 1: $out"
  echo "$out" | grep -qF "FAIL $tmp/assets/$2: $3" || fail "$1: not refused with \"$3\": $out"
  echo "$out" | grep -q "^[0-9]" && fail "$1: stages were checked: $out"
}
check_refused endless_search level_scene.json "opponent.LoopRoadAddition: must be from 0.001 to 1.2"
check_refused endless_flight level_scene.json "opponent.shotTime: must be above 0 and at most 10"
check_refused nine_stages levels.json "LevelsContainer[3].Level.stages: a level has 3 to 5 stages, not 9"
echo ok
