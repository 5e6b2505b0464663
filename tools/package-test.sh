#!/usr/bin/env bash
# The Debian packages as a user meets them: builds them, checks them (lintian,
# the desktop entry, no path of this machine's source or build folder inside),
# installs them with apt, uses the installed programs from an empty folder
# with a fresh HOME and no LANTERRA_* variable, removes them and checks that
# no file of theirs is left. Then the self-contained vistrel.oxt, added to a
# fresh profile from a copy of the build whose lib/ is renamed away.
#
#   tools/package-test.sh [BUILD]      (as root; .ci/run runs it after the tests)
#
# While installed, the extension in LibreOffice's shared folder loads into
# every soffice on the machine: the packages are removed again on every way
# out of this script, failures included.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/lanterra-package-test.XXXXXX")
pjsim_pid=

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
known() { dpkg-query -W "$1" >/dev/null 2>&1; }
# Purged, so that dpkg forgets the packages as well.
remove_packages() {
  if known lanterra-impress || known lanterra; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lanterra-impress lanterra >/dev/null 2>&1 ||
      dpkg --purge lanterra-impress lanterra >/dev/null 2>&1 || true
  fi
}
cleanup() {
  [[ -n $pjsim_pid ]] && kill "$pjsim_pid" 2>/dev/null
  remove_packages
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() { echo "package-test: FAILED: $*" >&2; exit 1; }
step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }

step "building the packages"
if installed lanterra; then fail "lanterra is installed already; remove it first"; fi
cmake --build "$build" --target deb
version=$(sed -n 's/^project(Lanterra VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
arch=$(dpkg --print-architecture)
main_deb=$build/lanterra_${version}_${arch}.deb
impress_deb=$build/lanterra-impress_${version}_${arch}.deb
for deb in "$main_deb" "$impress_deb"; do
  [[ -f $deb ]] || fail "$deb was not written"
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
  echo "  Depends: $(dpkg-deb -f "$deb" Depends)"
done

step "lintian"
lintian --fail-on error --no-tag-display-limit "$main_deb" "$impress_deb"

step "the packaged files"
unpacked=$work/unpacked
for deb in "$main_deb" "$impress_deb"; do dpkg-deb -x "$deb" "$unpacked"; done
leaks=$(grep -rlaF -e "$src/" -e "$build/" "$unpacked" || true)
[[ -z $leaks ]] || fail "files naming the source or build folder: $leaks"
desktop-file-validate "$unpacked/usr/share/applications/pictavo.desktop"
for program in pictavo pictavo-cli pjctl pjdevices pjsim lanterra-reg metaplot-render vistrel-host; do
  [[ -x $unpacked/usr/bin/$program ]] || fail "no program $program"
  [[ -f $unpacked/usr/share/man/man1/$program.1.gz ]] || fail "no manual page for $program"
done
package_files=$work/package-files
for deb in "$main_deb" "$impress_deb"; do
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$'
done >"$package_files"

step "apt install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$main_deb" "$impress_deb" >/dev/null
[[ -d /usr/lib/libreoffice/share/extensions/vistrel ]] || fail "the shared extension is missing"

# A user of the installed programs: an empty folder, a fresh HOME, no
# LANTERRA_* variable and no display.
user=$work/user
mkdir -p "$user/home" "$user/cwd" "$user/tmp"
user_env=(env -i -C "$user/cwd" PATH=/usr/local/bin:/usr/bin:/bin HOME="$user/home" LANG=C.UTF-8
  TMPDIR="$user/tmp" LANTERRA_SEEKWIRE_SUBNETS=127.0.0.1/8)
as_user() {
  "${user_env[@]}" "$@"
}

step "pictavo-cli convert onto a card given as a folder"
"$src/tools/sample-deck/make-deck.sh" --slides 3 "$user/cwd/talk.fodp" >/dev/null
mkdir -p "$user/cwd/CARD"
as_user pictavo-cli convert talk.fodp --drive "$user/cwd/CARD" --name talk
[[ -f $user/cwd/CARD/talk.idx ]] || fail "no index on the card"
[[ $(find "$user/cwd/CARD/talk" -iname '*.jpg' | wc -l) -eq 3 ]] || fail "not 3 slide images on the card"

step "pjctl against the installed pjsim"
# Not through the function: started as a plain command, pjsim itself is the
# process $! names, and the kills below reach it (through a function they
# reached only the shell that ran it, and pjsim stayed).
"${user_env[@]}" pjsim --tcp 127.0.0.1:0 >"$work/pjsim.out" 2>&1 &
pjsim_pid=$!
for _ in $(seq 100); do grep -q '^ready' "$work/pjsim.out" && break; sleep 0.1; done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/pjsim.out")
[[ -n $port ]] || fail "pjsim did not start: $(cat "$work/pjsim.out")"
status=$(as_user pjctl --host "127.0.0.1:$port" --json status)
echo "$status"
grep -q '"power"' <<<"$status" || fail "no power in pjctl's status"

step "a C program built with pkg-config against the installed library"
cp -r "$src/quorvex/examples" "$user/cwd/examples"
as_user sh -c 'cc -o power_on examples/power_on.c -Iexamples $(pkg-config --cflags --libs quorvex)'
as_user ./power_on "$port" | tee "$work/power_on.out"
grep -q '^result 0 power 1' "$work/power_on.out" || fail "the C program did not switch pjsim on"
kill "$pjsim_pid"
pjsim_pid=

step "man pjctl"
as_user man -P cat pjctl 2>/dev/null | grep -q "control a projector" || fail "man pjctl does not render"

step "Impress with a fresh profile: the shared extension's toolbar and a slide show on pjsim"
HOME="$user/home" /usr/bin/python3 "$src/packaging/tests/installed_impress_test.py" shared /usr

step "apt remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lanterra >/dev/null
if installed lanterra-impress; then fail "lanterra-impress stayed installed without lanterra"; fi
left=$(while read -r file; do
  if [[ -e $file || -L $file ]]; then echo "$file"; fi
done <"$package_files")
[[ -z $left ]] || fail "files left after apt remove: $left"
if [[ -e /usr/lib/libreoffice/share/extensions/vistrel ]]; then fail "the extension's folder is left"; fi
remove_packages

step "the self-contained vistrel.oxt from a copy of the build without its lib/"
copy=$work/build-copy
mkdir -p "$copy"
cp -a "$build/bin" "$build/lib" "$copy/"
mv "$copy/lib" "$copy/lib.away"
/usr/bin/python3 "$src/packaging/tests/installed_impress_test.py" package "$build" "$copy/bin/vistrel.oxt"

step "done: packages $(stat -c %s "$main_deb") + $(stat -c %s "$impress_deb") bytes"
echo "package test took $((SECONDS - started)) s"
