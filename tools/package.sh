#!/usr/bin/env bash
# Makes the Debian package from the release build and checks it:
#   build/release/package/ambrel_<version>_amd64.deb
# CPack's DEB generator runs the build's install rules (what `cmake --install` does, the
# binaries stripped) into a staging root under /usr and packs that, with the dependencies
# dpkg-shlibdeps finds. Then the package is checked: desktop-file-validate on the menu entry,
# appstreamcli on the metadata and the tree it is installed in, lintian on the .deb (errors
# fail), and the game is run from the package unpacked in a scratch root (--version, a
# headless bot game, screenshots).
# The screenshots the metadata names are made there too, in build/release/package/screenshots/.
#   bash tools/package.sh              configure and build the release tree first
#   bash tools/package.sh --no-build   package the release tree as it is (tools/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=1
case "${1:-}" in
  --no-build) build=0 ;;
  "") ;;
  *) echo "package.sh: unknown argument '$1' (--no-build or nothing)" >&2; exit 2 ;;
esac
tree=build/release
if [ "$build" = 1 ]; then
  bash tools/deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target ambrel -j"$(nproc)"
fi
[ -f "$tree/CPackConfig.cmake" ] || { echo "package.sh: no release tree in $tree (run without --no-build)" >&2; exit 1; }

out=$tree/package
rm -rf "$out"
mkdir -p "$out"
cpack --config "$tree/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/ambrel_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
fail() { echo "package.sh: $*" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/fs"
for f in usr/games/ambrel usr/lib/*/ambrel/libambrel_sdl.so usr/share/ambrel/icons/play.svg \
         usr/share/applications/ambrel.desktop usr/share/metainfo/io.github.ambrel.ambrel.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/ambrel.svg usr/share/icons/hicolor/64x64/apps/ambrel.png \
         usr/share/icons/hicolor/128x128/apps/ambrel.png usr/share/icons/hicolor/256x256/apps/ambrel.png \
         usr/share/man/man6/ambrel.6.gz usr/share/doc/ambrel/copyright usr/share/doc/ambrel/changelog.gz; do
  compgen -G "$root/fs/$f" >/dev/null || fail "the package has no /$f"
done
for f in "$root"/fs/usr/games/ambrel "$root"/fs/usr/lib/*/ambrel/libambrel_sdl.so; do
  readelf -S "$f" | grep -q '\.symtab' && fail "${f#"$root"/fs} is not stripped"
done

desktop-file-validate "$root/fs/usr/share/applications/ambrel.desktop"
# The metadata, and with it the installed tree: the menu entry it launches, the icon.
appstreamcli validate-tree --pedantic --no-net "$root/fs"
# Errors fail; warnings are shown (the README says which are expected: none so far).
lintian --fail-on error "$deb"

# The installed game, run where it was unpacked: it finds its module and icons under
# its own prefix, not in this checkout.
game=$root/fs/usr/games/ambrel
[ "$("$game" --version)" = "ambrel $version" ] || fail "--version does not say $version"
summary=$("$game" --headless --autoplay 20 --seed 5 --data-dir "$root/data")
case "$summary" in *'"moves":20'*) ;; *) fail "the installed game's bot game: $summary" ;; esac
mkdir -p "$out/screenshots"
"$game" --headless --window 1080x1920 --autoplay 14 --seed 11 --data-dir "$root/play" \
  --screenshot "$out/screenshots/play.png" >/dev/null
"$game" --headless --window 1080x1920 --autoplay 45 --seed 3 --data-dir "$root/later" \
  --screenshot "$out/screenshots/later.png" >/dev/null
echo "package.sh: $deb ($(du -k "$deb" | cut -f1) KB, $(dpkg-deb -f "$deb" Installed-Size) KB installed)"
echo "package.sh: depends: $(dpkg-deb -f "$deb" Depends)"
