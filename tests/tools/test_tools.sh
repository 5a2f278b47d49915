#!/usr/bin/env bash
# The support tools run as a person runs them: digests, a fresh profile, a damaged balance.
# Usage: test_tools.sh BENDSHOT_TOOLS BENDSHOT
set -u
tools=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"

# hash: the game's digest is the MD5 of the UTF-8 text.
long=$(printf 'x%.0s' $(seq 1 1000))
for text in "" "abc" "é" "$long"; do
  expected=$(printf '%s' "$text" | md5sum | cut -d' ' -f1)
  check "hash of a ${#text}-character text" test "$("$tools" hash "$text")" = "$expected"
done

# A folder's state: every entry with its bytes, so "nothing changed" can be checked.
state() { (cd "$1" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec md5sum {} + | sort); }

# No store yet: the profile is a fresh one, and the tool creates nothing.
fresh="$work/fresh"
profile=$("$tools" profile --data-dir "$fresh" 2>"$work/fresh.err")
check "profile exits 0 on an empty folder" test $? -eq 0
check "profile owns skin1 and ball1 only" grep -qzE '"items": \[\s*"skin1",\s*"ball1"\s*\]' <<<"$profile"
check "profile has gold 0" grep -q '"gold": 0,' <<<"$profile"
check "guest name is Guest_ and five hex digits" grep -qE '"name": "Guest_[0-9a-f]{5}"' <<<"$profile"
check "profile says there is no store" grep -q "no preference store" "$work/fresh.err"
check "profile created nothing" test ! -e "$fresh"
"$tools" prefs --data-dir "$fresh" >/dev/null 2>"$work/fresh-prefs.err"
check "prefs exits 1 without a store" test $? -eq 1
check "prefs created nothing" test ! -e "$fresh"

# What a first start-up stores, as the tools show it; reading it changes nothing.
"$game" --headless --data-dir "$fresh" --seconds 3 >/dev/null 2>&1
before=$(state "$fresh")
prefs=$("$tools" prefs --data-dir "$fresh")
for key in TotalPoint CountAdsAfterMission CountPlayGame; do
  check "$key stored as the value form of 0" grep -qE "^\"$key\"\s+string\s+\"MA==\"\s+\"0\"" <<<"$prefs"
done
for key in CurrentScore CurrentPlayer CurrentShield PlayerName INSTALLATION ItemPlayer; do
  check "$key stored" grep -q "^\"$key\"" <<<"$prefs"
done
itemLine=$(grep -E '^"ItemPlayer"' <<<"$prefs")
check "ItemPlayer holds both items" grep -q 'skin1.*ball1' <<<"$itemLine"
"$tools" profile --data-dir "$fresh" >/dev/null 2>&1
check "prefs and profile leave the folder as it was" test "$(state "$fresh")" = "$before"

# A store that is not a database: the tools report it and never move it aside.
broken="$work/broken"
mkdir -p "$broken"
head -c 4096 /dev/urandom >"$broken/prefs.sqlite3"
before=$(state "$broken")
"$tools" prefs --data-dir "$broken" >/dev/null 2>"$work/broken.err"
check "prefs exits 1 on a store that is not a database" test $? -eq 1
check "prefs names the store" grep -q "prefs.sqlite3" "$work/broken.err"
"$tools" profile --data-dir "$broken" >/dev/null 2>&1
check "profile exits 1 on a store that is not a database" test $? -eq 1
check "the broken store is left where it is" test "$(state "$broken")" = "$before"

# A balance that is not a number. The profile tool shows what the load makes of it (logs the
# step, gold 0) and mends nothing on disk; the game keeps the text aside, stores 0 in its place
# and goes on, so the menu's first-run gift is paid.
damaged="$work/damaged"
printf 'pref string Gold YWJj\n' >"$work/gold.txt"
"$game" --headless --data-dir "$damaged" --script "$work/gold.txt" --seconds 0.1 >/dev/null 2>&1
profile=$("$tools" profile --data-dir "$damaged" 2>"$work/damaged.err")
check "profile exits 0 with a damaged balance" test $? -eq 0
check "the failed step is logged" grep -q "Error in update data player" "$work/damaged.err"
check "gold shows 0" grep -q '"gold": 0,' <<<"$profile"
prefs=$("$tools" prefs --data-dir "$damaged")
check "the profile tool leaves the damaged text where it is" grep -qE '^"Gold"\s+string\s+"YWJj"' <<<"$prefs"
check "and keeps no copy" bash -c "! grep -q '^\"Gold.damaged\"' <<<'$prefs'"
"$game" --headless --data-dir "$damaged" --seconds 3 >/dev/null 2>"$work/damaged-game.err"
check "the game logs the failed step" grep -q "Error in update data player" "$work/damaged-game.err"
prefs=$("$tools" prefs --data-dir "$damaged")
check "the unreadable text is kept under Gold.damaged" grep -qE '^"Gold.damaged"\s+string\s+"YWJj"' <<<"$prefs"
check "the first-run gift is paid onto the mended balance" grep -qE '^"Gold"\s+string\s+"MTUwMA=="\s+"1500"' <<<"$prefs"

# promo-codes: two tables never share a code, the digests are the codes' MD5, plain codes stay private.
"$tools" promo-codes create100 --out "$work/promo1" >"$work/digests1.json" 2>/dev/null
check "promo-codes create100 exits 0" test $? -eq 0
"$tools" promo-codes create100 --out "$work/promo2" >/dev/null 2>&1
keys="$work/promo1/Resources/PromoKeys.json"
check "the plain codes file is private" test "$(stat -c %a "$keys")" = 600
check "100 codes of 8 lower-case letters" test "$(grep -oE '"Pass":"[a-z]{8}"' "$keys" | wc -l)" -eq 100
check "two runs give different codes" test "$(cat "$keys")" != "$(cat "$work/promo2/Resources/PromoKeys.json")"
first=$(grep -oE '"Pass":"[a-z]{8}"' "$keys" | head -1 | cut -d'"' -f4)
check "the printed table holds the digest of code 0" grep -q "\"Id\":0,\"Hash\":\"$(printf '%s' "$first" | md5sum | cut -d' ' -f1)\"" "$work/digests1.json"
check "the printed table holds no plain code" bash -c "! grep -q '$first' '$work/digests1.json'"
campaign=$("$tools" promo-codes create-json --key spring --reward gold:500 --reward item:skin3)
check "create-json seals the key and lists the rewards" test "$campaign" = \
  "{\"promoCodeKey\":\"$(printf spring | md5sum | cut -d' ' -f1)\",\"dateTime\":\"\",\"listPromo\":[{\"category\":1,\"vc\":6,\"vi\":0,\"value\":500},{\"category\":2,\"vc\":0,\"vi\":4,\"value\":1}]}"
"$tools" promo-codes create-json --key k --reward gold:-5 >/dev/null 2>"$work/bad.err"
check "a negative gold reward is refused with a message" test $? -ne 0
check "the message names the reward" grep -q "gold:-5" "$work/bad.err"
check "random-string gives SIZE capitals with --upper" grep -qE '^[A-Z]{12}$' <<<"$("$tools" promo-codes random-string 12 --upper)"

# prefs --reset: refused without a terminal or --yes, and then nothing is lost; with --yes the
# store is empty and the next start writes the first-run defaults again.
reset="$work/reset"
printf 'until scene Main 10\nframes 2\n' >"$work/menu.txt"
"$game" --headless --data-dir "$reset" --script "$work/menu.txt" >/dev/null 2>&1
before=$("$tools" prefs --data-dir "$reset" | grep -c '^"')
check "the first run stored its defaults" test "$before" -gt 1000
"$tools" prefs --reset --data-dir "$reset" </dev/null >/dev/null 2>"$work/reset.err"
check "reset without a terminal or --yes is refused (exit 2)" test $? -eq 2
check "the refusal says --yes is needed" grep -q -- "--yes" "$work/reset.err"
check "nothing was erased" test "$("$tools" prefs --data-dir "$reset" | grep -c '^"')" -eq "$before"
"$tools" prefs --reset --yes --data-dir "$reset" >/dev/null
check "reset --yes exits 0" test $? -eq 0
check "the store is empty" grep -q '^keys: 0$' <<<"$("$tools" prefs --data-dir "$reset")"
"$tools" prefs --yes --data-dir "$reset" >/dev/null 2>&1
check "--yes alone is a usage error" test $? -eq 2

# soak: seeds it cannot read are a usage error; a run that fails fails the soak, and the table
# says which and why.
"$tools" soak --seeds 3-1 --levels 1 >/dev/null 2>"$work/soak.err"
check "soak --seeds 3-1 is a usage error (exit 2)" test $? -eq 2
check "the refusal names --seeds" grep -q -- "--seeds" "$work/soak.err"
table=$("$tools" soak --seeds 5-6 --levels 1 --bendshot /bin/false)
check "soak with failing runs exits 1" test $? -eq 1
check "each failed run is in the table with its exit code" test "$(grep -cE '^ +[56] .* exit 1$' <<<"$table")" -eq 2
check "the soak says where the failed runs are kept" grep -q "2 of 2 runs failed" <<<"$table"
rm -rf "$(sed -n 's/.*output are in //p' <<<"$table")"

if [ "$failures" -eq 0 ]; then echo "tools: all checks passed"; else echo "tools: $failures checks failed"; fi
exit $((failures > 0))
