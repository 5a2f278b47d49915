#!/usr/bin/env bash
# JSON nested 100,000 levels deep, from each place outside text reaches the game, is refused with
# a message naming where it came from; nothing crashes, and the game starts again after it.
# Usage: test_deep_json.sh BENDSHOT_TOOLS BENDSHOT
set -u
tools=$1
game=$2
work=$(mktemp -d)
service=
trap '[ -n "$service" ] && kill "$service" 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$0")/../support/check.sh"
# A run that ended by itself: no signal (a stack overflow is SIGSEGV) and no sanitizer report.
ended_cleanly() {  # ended_cleanly EXIT_CODE STDERR_FILE
  [ "$1" -lt 128 ] && ! grep -q "AddressSanitizer\|runtime error:" "$2"
}

deep=100000
brackets() { printf "%${deep}s" "" | tr ' ' "$1"; }
limit="nesting deeper than 128 levels"

# A stored owned-items list (the profile's "ItemPlayer") 40,000 levels deep, with a member after
# the deep one: short enough to pass the list's length bound, so the depth limit is what refuses
# it. The store holds Base64 of the text.
{
  printf '{"version":2,"list":'
  deep=40000 brackets '['
  deep=40000 brackets ']'
  printf ',"more":1}'
} | base64 -w0 >"$work/item.b64"
printf 'pref string ItemPlayer %s\n' "$(cat "$work/item.b64")" >"$work/item.txt"
"$game" --headless --data-dir "$work/item" --script "$work/item.txt" --seconds 3 >/dev/null 2>"$work/item.err"
code=$?
check "a deep ItemPlayer: the game exits 0" test $code -eq 0
check "a deep ItemPlayer: no crash" ended_cleanly $code "$work/item.err"
check "a deep ItemPlayer: the message names the key and the limit" \
  grep -qE "The stored value of \"ItemPlayer\" .*cannot be read \(ItemPlayerList: not valid JSON: $limit\)" "$work/item.err"
check "a deep ItemPlayer: the text is kept aside" grep -qF 'kept it as "ItemPlayer.damaged"' "$work/item.err"
"$game" --headless --data-dir "$work/item" --seconds 3 >/dev/null 2>"$work/item-again.err"
code=$?
check "a deep ItemPlayer: the next start-up runs too" test $code -eq 0
check "a deep ItemPlayer: the next start-up does not crash" ended_cleanly $code "$work/item-again.err"
prefs=$("$tools" prefs --data-dir "$work/item" 2>"$work/item-prefs.err")
check "a deep ItemPlayer: the tools read the store" test $? -eq 0
check "a deep ItemPlayer: the kept copy is the stored text" \
  grep -qF "\"ItemPlayer.damaged\" string \"$(head -c 40 "$work/item.b64")" <<<"$(tr -s ' \t' ' ' <<<"$prefs")"

# A promo service answering every request with a code table 100,000 levels deep. The menu asks
# for the table at every start while it holds none, so this used to crash every start.
{
  printf '{"promoPass":{"pwPromoList":'
  brackets '['
  brackets ']'
  printf '},"promoCode":{}}'
} >"$work/answer.json"
python3 -c '
import http.server, signal, sys
signal.alarm(300)  # never outlives a test that was killed before its trap ran
body = open(sys.argv[1], "rb").read()
requests = open(sys.argv[2], "a")
class Answer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        requests.write(self.path + "\n")
        requests.flush()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
print(server.server_port, flush=True)
server.serve_forever()
' "$work/answer.json" "$work/requests" >"$work/port" &
service=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
check "the fake service listens" test -n "$port"
BENDSHOT_SERVER_URL="http://127.0.0.1:$port" \
  "$game" --headless --data-dir "$work/promo" --seconds 10 >/dev/null 2>"$work/promo.err"
code=$?
check "a deep promo answer: the game exits 0" test $code -eq 0
check "a deep promo answer: no crash" ended_cleanly $code "$work/promo.err"
check "a deep promo answer: the game asked the service" grep -q "PromoCodeTable" "$work/requests"
check "a deep promo answer: the code table is ignored with the limit named" \
  grep -qF "promo service: code table ignored (PromoCodeScript: not valid JSON: $limit)" "$work/promo.err"
check "a deep promo answer: the redemption list is ignored with the limit named" \
  grep -qF "promo service: redemption list ignored (PromoUser: not valid JSON: $limit)" "$work/promo.err"

# A packaged asset and a file a tool is given: refused by name, no crash.
assets="$work/assets"
cp -r "${BENDSHOT_ASSETS_DIR:?}" "$assets"
{
  printf '{"LevelsContainer":'
  brackets '['
  brackets ']'
  printf ',"more":1}'
} >"$assets/levels.json"
BENDSHOT_ASSETS_DIR="$assets" "$game" --headless --data-dir "$work/asset" --autoplay --levels 1 >/dev/null 2>"$work/asset.err"
code=$?
check "a deep asset: no crash" ended_cleanly $code "$work/asset.err"
check "a deep asset: the message names the file and the limit" grep -qF "$assets/levels.json: $limit" "$work/asset.err"
cp "$assets/levels.json" "$work/rewards.json"
"$tools" pack-catalog --check --rewards "$work/rewards.json" >/dev/null 2>"$work/tool.err"
code=$?
check "a deep file given to a tool: refused" test $code -eq 1
check "a deep file given to a tool: no crash" ended_cleanly $code "$work/tool.err"
check "a deep file given to a tool: the message names the file and the limit" \
  grep -qF "$work/rewards.json: $limit" "$work/tool.err"

if [ "$failures" -eq 0 ]; then echo "deep JSON: all checks passed"; else echo "deep JSON: $failures checks failed"; fi
exit $((failures > 0))
