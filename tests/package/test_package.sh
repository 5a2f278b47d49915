#!/usr/bin/env bash
# The Debian package holds everything a player needs and nothing of the build tree: it is
# unpacked into a throwaway root and the game, the tools and the service run from there.
# Usage: test_package.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: test_package.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/bendshot_*.deb)
[ -f "${debs[0]}" ] || fail "no bendshot_*.deb in $(ls "$work/out")"
deb=${debs[0]}
dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' || fail "Depends lacks the labels' font"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "Depends lacks SDL2 (shlibdeps did not run)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/bendshot usr/bin/bendshot-tools usr/bin/bendshot-promo-server \
    usr/share/bendshot/settings.json usr/share/bendshot/levels.json usr/share/bendshot/boards \
    usr/share/applications/bendshot.desktop usr/share/icons/hicolor/scalable/apps/bendshot.svg \
    usr/share/man/man6/bendshot.6.gz usr/share/man/man1/bendshot-tools.1.gz \
    usr/share/man/man8/bendshot-promo-server.8.gz; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
grep -q '^Exec=bendshot$' "$root/usr/share/applications/bendshot.desktop" || fail "desktop entry does not start bendshot"
zcat "$root/usr/share/man/man6/bendshot.6.gz" | grep -q 'headless' || fail "man page of bendshot lacks --headless"

# The installed programs, with no hint of where the assets are: they find /usr/share/bendshot of
# their own root.
unset BENDSHOT_ASSETS_DIR
mkdir "$work/data"
"$root/usr/bin/bendshot" --headless --autoplay --level 0 --seed 3 --data-dir "$work/data" \
  --trace "$work/trace.jsonl" >"$work/play.out" 2>&1 || { cat "$work/play.out" >&2; fail "the installed game did not play level 1"; }
grep -q 'the player wins level 1' "$work/play.out" || { cat "$work/play.out" >&2; fail "the installed game did not win level 1"; }
[ "$("$root/usr/bin/bendshot-tools" hash abc)" = 900150983cd24fb0d6963f7d28e17f72 ] || fail "installed bendshot-tools hash"
"$root/usr/bin/bendshot-promo-server" --help | grep -q 'serve' || fail "installed promo server's --help"

# Proof that the assets came from the package, not from a source tree that happens to be here:
# the package's levels damaged, the installed game names that very file.
echo '{' >"$root/usr/share/bendshot/levels.json"
rm -rf "$work/data" && mkdir "$work/data"
if "$root/usr/bin/bendshot" --headless --autoplay --level 0 --seed 3 --data-dir "$work/data" >"$work/bad.out" 2>&1; then
  fail "the installed game played with damaged levels"
fi
grep -qF "$root/usr/share/bendshot/levels.json" "$work/bad.out" || { cat "$work/bad.out" >&2; fail "the message does not name the package's levels.json"; }
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1)) installs and plays"
