#!/usr/bin/env bash
# bendshot-promo-server as an operator runs it: codes, campaign, serve, stop, redemptions.
# Usage: test_promo_server.sh BENDSHOT_PROMO_SERVER
set -u
server=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../support/check.sh"

# post PORT PATH BODY: the answer's status line and body (bash's own TCP, no curl needed).
post() {
  local port=$1 path=$2 body=$3
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "$path" "${#body}" "$body" >&3
  local answer
  answer=$(cat <&3)
  exec 3<&-
  printf '%s\n' "$answer" | head -1 | tr -d '\r'
  printf '%s\n' "${answer#*$'\r\n\r\n'}"
}

db="$work/promo.sqlite3"

# Wrong command lines: usage errors, exit 2, nothing created.
"$server" >/dev/null 2>&1
check "no subcommand exits 2" test $? -eq 2
"$server" codes --db "$db" --postgres "dbname=x" --game G --count 1 --out "$work/x.json" >/dev/null 2>&1
check "--db with --postgres exits 2" test $? -eq 2
"$server" codes --db "$db" --game "a/b" --count 1 --out "$work/x.json" 2>"$work/err" >/dev/null
check "a bad game name exits 2" test $? -eq 2
check "and says what a game name is" grep -q "letters, digits" "$work/err"
"$server" campaign --db "$db" --game Bendshot --reward gems:5 2>"$work/err" >/dev/null
check "an unknown reward exits 2" test $? -eq 2
check "and names the forms it takes" grep -q "gold:N nor item:NAME" "$work/err"
"$server" serve --db "$db" --listen nowhere 2>"$work/err" >/dev/null
check "a bad --listen exits 2" test $? -eq 2
check "no database made by wrong command lines" test ! -e "$db"

# Codes: plain codes once, in a private file; the database has digests only.
"$server" campaign --db "$db" --game Bendshot --reward gold:500 --reward item:skin3 >"$work/campaign.out"
check "campaign exits 0" test $? -eq 0
check "campaign prints its reward list" grep -qF '[{"category":1,"vc":6,"vi":0,"value":500},{"category":2,"vc":0,"vi":4,"value":1}]' "$work/campaign.out"
"$server" codes --db "$db" --game Bendshot --count 3 --out "$work/codes.json" >/dev/null
check "codes exits 0" test $? -eq 0
check "the code file is mode 0600" test "$(stat -c %a "$work/codes.json")" = 600
check "the code file lists ids 0 to 2 with their codes" \
  grep -qE '^\{"pwPromoList":\[\{"Id":0,"Pass":"[a-z2-9]{16}"\},\{"Id":1,"Pass":"[a-z2-9]{16}"\},\{"Id":2,"Pass":"[a-z2-9]{16}"\}\]\}$' "$work/codes.json"
cp "$work/codes.json" "$work/codes.before"
"$server" codes --db "$db" --game Bendshot --count 3 --out "$work/codes.json" 2>"$work/err" >/dev/null
check "codes refuses to overwrite a code file" test $? -eq 1
check "and says why" grep -q "written once" "$work/err"
check "the earlier code file is untouched" cmp -s "$work/codes.json" "$work/codes.before"
"$server" codes --db "$db" --game Bendshot --count 2 --out "$work/more.json" >/dev/null
check "more codes take the next free ids" grep -q '"Id":3,.*"Id":4,' "$work/more.json"
codes=$(grep -oE '"Pass":"[a-z2-9]+"' "$work/codes.json" | cut -d'"' -f4)
first=$(head -1 <<<"$codes")
plain_found=0
for code in $codes; do
  for f in "$db" "$db-wal"; do
    if [ -e "$f" ] && grep -qaF "$code" "$f"; then plain_found=1; fi
  done
done
check "no plain code is in the database" test $plain_found -eq 0
digest=$(printf '%s' "$first" | md5sum | cut -d' ' -f1)

# The default database lives in the XDG data folder.
XDG_DATA_HOME="$work/xdg" "$server" codes --game Bendshot --count 1 --out "$work/xdg-codes.json" >/dev/null
check "the default database is in \$XDG_DATA_HOME/bendshot-promo" test -s "$work/xdg/bendshot-promo/promo.sqlite3"

# Serve on a free port; the first line says where.
# Started without this script's EXIT trap: a signal that met the child before its exec would
# otherwise run the cleanup there and remove the work folder under the test.
( trap - EXIT; exec "$server" serve --db "$db" --listen 127.0.0.1:0 >"$work/serve.out" 2>"$work/serve.err" ) &
pid=$!
for _ in $(seq 1 600); do [ -s "$work/serve.out" ] && break; sleep 0.05; done
line=$(head -1 "$work/serve.out")
check "the first line is 'listening on http://127.0.0.1:PORT'" grep -qE '^listening on http://127\.0\.0\.1:[0-9]+$' <<<"$line"
port=${line##*:}
table=$(post "$port" /FR/PromoCodeTable/APIZorbel.aspx "namegame=Bendshot&NameGame=Bendshot")
check "the code table answers 200" grep -q "^HTTP/1.1 200" <<<"$table"
check "the code table has the first code's digest and no plain code" \
  bash -c 'grep -qF "{\"Id\":0,\"Pass\":\"\",\"Hash\":\"$1\"}" <<<"$2" && ! grep -qF "$3" <<<"$2"' _ "$digest" "$table" "$first"
report=$(post "$port" /FR/PromoCodeTable/SetPromoPlayer.aspx "PlayerName=Guest_abcde&Promo=0&count=0&namegame=Bendshot&NameGame=Bendshot")
check "a report is answered Sccessfull" test "$(tail -1 <<<"$report")" = Sccessfull
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
check "SIGTERM stops the service with exit 0" test $status -eq 0
check "the access log has the report without the player's name" \
  bash -c 'grep -q "SetPromoPlayer.aspx 200 .* code=0 recorded" "$1" && ! grep -q Guest_abcde "$1"' _ "$work/serve.err"

lines=$("$server" redemptions --db "$db" --game Bendshot --player Guest_abcde)
check "redemptions lists the report as a JSON line" \
  grep -qE '^\{"player":"Guest_abcde","id":0,"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"\}$' <<<"$lines"
check "another player has none" test -z "$("$server" redemptions --db "$db" --game Bendshot --player Guest_other)"

# The commands that only read never turn a wrong path into a new database.
"$server" redemptions --db "$work/typo/promo.sqlite3" --game Bendshot >/dev/null 2>"$work/err"
check "redemptions on a missing database exits 1" test $? -eq 1
check "and says there is none" grep -q "no promo database" "$work/err"
check "and creates nothing" test ! -e "$work/typo"

# An access log that was there keeps no loose mode; a link in its place is refused.
printf 'old line\n' >"$work/access.log"
chmod 644 "$work/access.log"
ln -s "$work/elsewhere" "$work/link.log"
"$server" serve --db "$db" --listen 127.0.0.1:0 --access-log "$work/link.log" >/dev/null 2>"$work/err"
check "an access log that is a symbolic link is refused" test $? -eq 1
check "and nothing is written through it" test ! -e "$work/elsewhere"
# Its own output file: the first service's would read as started at once, and the stop below
# would then come before the service had even begun.
( trap - EXIT; exec "$server" serve --db "$db" --listen 127.0.0.1:0 --access-log "$work/access.log" >"$work/serve2.out" 2>/dev/null ) &
pid=$!
for _ in $(seq 1 600); do grep -q '^listening on ' "$work/serve2.out" 2>/dev/null && break; sleep 0.05; done
kill -TERM "$pid"; wait "$pid"; pid=
check "an existing access log is made 0600" test "$(stat -c %a "$work/access.log")" = 600
check "and kept, not truncated" grep -q "old line" "$work/access.log"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
