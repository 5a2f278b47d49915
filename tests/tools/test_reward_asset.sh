#!/usr/bin/env bash
# pack-catalog --check also checks the chests' reward list: the shipped one passes, a faulty one
# fails naming its file and the field.
# Usage: test_reward_asset.sh BENDSHOT_TOOLS FIXTURES_DIR
set -u
tools=$1
fixtures=$2

source "$(dirname "$0")/../support/check.sh"

"$tools" pack-catalog --check >/dev/null 2>&1
check "the shipped reward list passes" test $? -eq 0

# fixture, then the "file: field" the message must name
cases=(
  "five_slots.json|five_slots.json: reward[0].Id: chest 1 has 5 entries; the chest screen has 6 slots"
  "unknown_item.json|unknown_item.json: reward[7].VI: \"skin99\" is not an item type"
)
for c in "${cases[@]}"; do
  file=${c%%|*}
  want=${c#*|}
  err=$("$tools" pack-catalog --check --rewards "$fixtures/$file" 2>&1 >/dev/null)
  code=$?
  check "$file is refused" test $code -eq 1
  check "$file: the message names the file and the field" grep -qF "$want" <<<"$err"
done

if [ "$failures" -eq 0 ]; then echo "reward asset: all checks passed"; else echo "reward asset: $failures checks failed"; fi
exit $((failures > 0))
