#!/usr/bin/env bash
# The Debian packages as a maintainer and a user meet them: builds them,
# checks them without installing (lintian silent, the libraries' SONAMEs and
# links, which folder and which package each file is in, the desktop entry, no
# path of this machine's source or build folder inside), then installs them
# with apt one by one: the development package alone builds the pkg-config
# example; the programs, without it, run from an empty folder with a fresh
# HOME and no LANTERRA_* variable and pull in no office suite; then the Impress
# extension. Removes them and checks that no file of theirs is left. Then the
# self-contained vistrel.oxt, added to a fresh profile from a copy of the
# build whose lib/ is renamed away.
#
#   tools/package-test.sh [BUILD]      (as root; .ci/run runs it after the tests)
#
# It refuses to run where a Lanterra package is installed already, and then
# touches nothing. Otherwise what it installs is purged again on every way out
# (while installed, the extension in LibreOffice's shared folder loads into
# every soffice on the machine), failures included.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
started=$SECONDS

fail() { echo "package-test: FAILED: $*" >&2; exit 1; }
step() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - started)); }

version=$(sed -n 's/^project(Lanterra VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
abi=$(sed -n 's/^set(LANTERRA_ABI_VERSION \([0-9]*\))$/\1/p' "$src/cmake/Install.cmake")
[[ -n $version && -n $abi ]] || fail "no version or ABI version in the CMake files"
runtime_package=liblanterra$abi
packages=(lanterra-impress lanterra liblanterra-dev "$runtime_package")
# Every package of ours dpkg knows in any state but "not installed", under
# these names or an earlier version's.
known_packages() {
  { dpkg-query -W -f='${Package} ${Status}\n' 'lanterra*' 'liblanterra*' 2>/dev/null || true; } |
    awk '$NF != "not-installed" { print $1 }'
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Before anything is set to be cleaned up: an installation found here is the
# user's, and a refusal leaves it as it is.
already=$(known_packages)
[[ -z $already ]] || fail "Lanterra is installed already ($(tr '\n' ' ' <<<"$already")); remove it first"

work=$(mktemp -d "${TMPDIR:-/tmp}/lanterra-package-test.XXXXXX")
pjsim_pid=
# Purged, so that dpkg forgets the packages as well.
remove_packages() {
  local left
  left=$(known_packages)
  [[ -z $left ]] && return 0
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $left >/dev/null 2>&1 ||
    dpkg --purge $left >/dev/null 2>&1 || true
}
cleanup() {
  [[ -n $pjsim_pid ]] && kill "$pjsim_pid" 2>/dev/null
  remove_packages
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

step "building the packages"
cmake --build "$build" --target deb
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$triplet
declare -A deb
for package in "${packages[@]}"; do
  deb[$package]=$build/${package}_${version}_${arch}.deb
  [[ -f ${deb[$package]} ]] || fail "${deb[$package]} was not written"
  echo "$package: $(stat -c %s "${deb[$package]}") bytes, installed $(dpkg-deb -f "${deb[$package]}" Installed-Size) KiB"
  echo "  Depends: $(dpkg-deb -f "${deb[$package]}" Depends)"
done
all_debs=("${deb[@]}")

step "lintian"
# Silent: no error, no warning; what is overridden carries its reason in the
# package (packaging/lintian/).
lintian --fail-on error,warning --tag-display-limit 0 "${all_debs[@]}"

step "the packaged files"
unpacked=$work/unpacked
files_of() { dpkg-deb --fsys-tarfile "${deb[$1]}" | tar -t | sed 's|^\./|/|' | grep -v '/$'; }
for package in "${packages[@]}"; do
  dpkg-deb -x "${deb[$package]}" "$unpacked"
  files_of "$package" >"$work/files.$package"
done
package_files=$work/package-files
cat "$work"/files.* >"$package_files"
leaks=$(grep -rlaF -e "$src/" -e "$build/" "$unpacked" || true)
[[ -z $leaks ]] || fail "files naming the source or build folder: $leaks"
desktop-file-validate "$unpacked/usr/share/applications/pictavo.desktop"
for program in pictavo pictavo-cli pjctl pjdevices pjsim lanterra-reg metaplot-render vistrel-host; do
  grep -qx "/usr/bin/$program" "$work/files.lanterra" || fail "no program $program in lanterra"
  grep -qx "/usr/share/man/man1/$program.1.gz" "$work/files.lanterra" ||
    fail "no manual page for $program"
done

step "SONAMEs, folders and the package split"
soname() { readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'; }
runtime_files=$work/files.$runtime_package
dev_files=$work/files.liblanterra-dev
# The public libraries: SONAME libX.so.ABI, the file and its SONAME link in
# the runtime package, the .so link and the pkg-config file only in the
# development package.
for library in quorvex noticor netsetra metaplot seekwire linqwire convoria lanterra_pjlink vistrel; do
  file=$libdir/lib$library.so.$version
  grep -qx "$file" "$runtime_files" || fail "$file is not in $runtime_package"
  [[ $(soname "$unpacked$file") == lib$library.so.$abi ]] ||
    fail "$file has the SONAME '$(soname "$unpacked$file")', not lib$library.so.$abi"
  [[ $(readlink "$unpacked$libdir/lib$library.so.$abi") == lib$library.so.$version ]] ||
    fail "lib$library.so.$abi is no link to lib$library.so.$version"
  grep -qx "$libdir/lib$library.so.$abi" "$runtime_files" || fail "lib$library.so.$abi not in $runtime_package"
  grep -qx "$libdir/lib$library.so" "$dev_files" || fail "no lib$library.so link in liblanterra-dev"
  if grep -qx "$libdir/lib$library.so" "$runtime_files"; then fail "lib$library.so is in $runtime_package"; fi
done
for library in quorvex noticor netsetra metaplot seekwire lanterra_pjlink; do
  grep -qx "$libdir/pkgconfig/$library.pc" "$dev_files" || fail "no $library.pc in liblanterra-dev"
done
# The private modules, where no program finds them by accident.
for module in "$runtime_package:liblanterra_qt.so" "$runtime_package:liblanterra_gdi.so" \
  lanterra-impress:liblanterra_awt.so lanterra-impress:liblanterra_office_uno.so; do
  grep -qx "$libdir/lanterra/${module#*:}" "$work/files.${module%%:*}" ||
    fail "${module#*:} is not in ${module%%:*}'s $libdir/lanterra/"
done
stray=$(grep -E '^/usr/lib/[^/]+$|^/usr/lib/'"$triplet"'/liblanterra_(qt|gdi|awt|office_uno)' "$package_files" || true)
[[ -z $stray ]] || fail "libraries outside their folders: $stray"
# Each kind of file in its package only.
wrong=$({
  grep -v -E "^$libdir/|^/usr/share/(doc|lintian)/" "$runtime_files"
  grep -v -E "^/usr/include/lanterra/|^$libdir/[^/]+\.so$|^$libdir/pkgconfig/|^/usr/share/doc/" "$dev_files"
  grep -E "^/usr/lib/|^/usr/include/" "$work/files.lanterra"
  grep -E "^/usr/(bin|include)/" "$work/files.lanterra-impress"
} || true)
[[ -z $wrong ]] || fail "files in the wrong package: $wrong"
# Run paths: relative to $ORIGIN, and the office's folder for the one module
# lintian's override names.
grep -E "^$libdir/|^/usr/bin/" "$package_files" | while read -r file; do
  if [[ -L $unpacked$file ]]; then continue; fi
  runpath=$({ readelf -d "$unpacked$file" 2>/dev/null || true; } | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  for entry in ${runpath//:/ }; do
    case $entry in
      \$ORIGIN*) ;;
      /usr/lib/libreoffice/program) [[ $file == */liblanterra_office_uno.so ]] || fail "$file: RUNPATH $entry" ;;
      *) fail "$file: RUNPATH $entry" ;;
    esac
  done
done
# The libraries' shlibs file: each SONAME to the runtime package.
shlibs=$(dpkg-deb --ctrl-tarfile "${deb[$runtime_package]}" | tar -xO ./shlibs)
echo "$shlibs"
for library in quorvex noticor netsetra metaplot seekwire linqwire convoria lanterra_pjlink vistrel; do
  grep -qx "lib$library $abi $runtime_package (>= $version)" <<<"$shlibs" ||
    fail "no shlibs line for lib$library"
done

step "liblanterra-dev alone builds the pkg-config example"
apt_install "${deb[$runtime_package]}" "${deb[liblanterra-dev]}"
if installed lanterra; then fail "liblanterra-dev pulled in lanterra"; fi
example=$work/example
mkdir -p "$example"
cp -r "$src/quorvex/examples" "$example/examples"
# shellcheck disable=SC2016  # expanded by the inner shell
(cd "$example" && env -i PATH=/usr/bin:/bin sh -c \
  'cc -o power_on examples/power_on.c -Iexamples $(pkg-config --cflags --libs quorvex)') ||
  fail "the pkg-config example does not build against liblanterra-dev"
# The programs must do without the development package's links.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq liblanterra-dev >/dev/null
[[ ! -e $libdir/libquorvex.so ]] || fail "libquorvex.so is left after removing liblanterra-dev"

step "apt install lanterra: no office suite comes with it"
apt_install "${deb[lanterra]}"
# What installing lanterra brings along on any machine: its dependencies and
# recommendations, followed all the way down.
office=$(apt-cache depends --recurse --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances lanterra 2>/dev/null | sed -n 's/^ *|\{0,1\}\(Pre\)\{0,1\}Depends: \(.*\)$/\2/p; s/^ *Recommends: \(.*\)$/\1/p' |
  grep -E '^<?(libreoffice|lanterra-impress)' | sort -u || true)
[[ -z $office ]] || fail "installing lanterra pulls in: $(tr '\n' ' ' <<<"$office")"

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

step "the pkg-config example, built against liblanterra-dev, runs without it"
cp "$example/power_on" "$user/cwd/power_on"
as_user ./power_on "$port" | tee "$work/power_on.out"
grep -q '^result 0 power 1' "$work/power_on.out" || fail "the C program did not switch pjsim on"
kill "$pjsim_pid"
pjsim_pid=

step "man pjctl"
as_user man -P cat pjctl 2>/dev/null | grep -q "control a projector" || fail "man pjctl does not render"

step "apt install lanterra-impress"
apt_install "${deb[lanterra-impress]}"
[[ -d /usr/lib/libreoffice/share/extensions/vistrel ]] || fail "the shared extension is missing"

step "Impress with a fresh profile: the shared extension's toolbar and a slide show on pjsim"
HOME="$user/home" /usr/bin/python3 "$src/packaging/tests/installed_impress_test.py" shared /usr

step "apt remove"
# Every package of ours depends on the runtime libraries: removing them
# removes all.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$runtime_package" >/dev/null
for package in "${packages[@]}"; do
  if installed "$package"; then fail "$package stayed installed without $runtime_package"; fi
done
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

step "done: packages $(for package in "${packages[@]}"; do printf '%s %s bytes; ' "$package" "$(stat -c %s "${deb[$package]}")"; done)"
echo "package test took $((SECONDS - started)) s"
