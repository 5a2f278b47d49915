#!/usr/bin/env bash
# A damaged balance is mended at start-up: the text is kept for support under "Gold.damaged", the
# balance reads 0, and a watched gold bonus pays (it paid nothing, and failed on every start).
# Usage: test_damaged_gold.sh BENDSHOT BENDSHOT_TOOLS
set -u
game=$1
tools=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"

data="$work/data"
# A first start writes the first-run defaults, 1500 gold among them.
printf 'until scene Main 20\nframes 2\n' >"$work/first.txt"
"$game" --headless --data-dir "$data" --script "$work/first.txt" >/dev/null 2>&1
check "the first start ran" test $? -eq 0

# The balance is damaged (YWJj is the stored form of "abc"), then the player watches the menu's
# gold bonus to its end.
cat >"$work/bonus.txt" <<'SCRIPT'
pref string Gold YWJj
until scene Main 20
wait 2
press ButtonAddReward
frames 2
ad finish
wait 1
SCRIPT
"$game" --headless --data-dir "$data" --script "$work/bonus.txt" --trace "$work/bonus.jsonl" 2>"$work/bonus.err"
check "the start with a damaged balance runs to the end of its script" test $? -eq 0
check "the advertisement rewarded the player" grep -q '"kind":"ad","what":"reward","format":"rewarded"' "$work/bonus.jsonl"
check "one warning names the damaged key" test "$(grep -c 'stored value of "Gold"' "$work/bonus.err")" -eq 1
check "no handler failed" bash -c "! grep -q 'handler failed' '$work/bonus.err'"

prefs=$("$tools" prefs --data-dir "$data")
check "the bonus was paid onto a balance of 0" grep -qE '^"Gold"\s+string\s+"MTUwMA=="\s+"1500"' <<<"$prefs"
check "the damaged text is kept under Gold.damaged" grep -qE '^"Gold.damaged"\s+string\s+"YWJj"' <<<"$prefs"

# The next start finds a sound balance: nothing is logged about it any more.
printf 'until scene Main 20\nframes 2\n' >"$work/again.txt"
"$game" --headless --data-dir "$data" --script "$work/again.txt" 2>"$work/again.err" >/dev/null
check "the next start says nothing about Gold" bash -c "! grep -q 'Gold' '$work/again.err'"
check "and keeps one copy" bash -c "! '$tools' prefs --data-dir '$data' | grep -q 'Gold.damaged-2'"

[ "$failures" -eq 0 ] && echo "all checks passed" || echo "$failures checks failed"
exit $((failures > 0))
