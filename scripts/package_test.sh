#!/usr/bin/env bash
# Builds the Debian package with CPack, checks what it holds, installs it with
# dpkg -i, runs the installed tool as an unprivileged user with a fresh HOME,
# checks the manual page, the hardening and the shell completion as installed,
# then removes the package and checks that nothing of it is left. An error or
# a warning of lintian fails it. The user is an account made for the run and
# removed as it ends.
#   scripts/package_test.sh [BUILD]
# BUILD is a configured build folder to package (CI passes its plain build);
# without it, a Release build is made in build/package. Run as root, or as a
# user with sudo; the machine must have no ravlin installed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh --package
. scripts/accounts.sh
build=${1:-build/package}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRAVLIN_BUILD_FIXTURES=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target ravlin
build=$(cd "$build" && pwd)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
test_user=
work=$(mktemp -d /tmp/ravlin-package.XXXXXX)
installed=
cleanup() {
  local status=$?
  if [ -n "$installed" ]; then
    "${sudo[@]}" dpkg -r ravlin >/dev/null 2>&1 || true
  fi
  if [ -n "$test_user" ]; then scratch_account_remove "$test_user"; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "package_test: $*" >&2
  exit 1
}
step() {
  echo "package_test: $*"
}

if command -v ravlin >/dev/null || man -w ravlin >/dev/null 2>&1; then
  fail "a ravlin is installed already ($(command -v ravlin || man -w ravlin)); this test installs and removes one"
fi

# What users get: an optimised build, which alone has _FORTIFY_SOURCE.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case $build_type in
  Release | RelWithDebInfo | MinSizeRel) ;;
  *) fail "$build is a \"$build_type\" build; the package is made from an optimised one" ;;
esac
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/ravlin_${version}-1_${arch}.deb
rm -f "$deb"
# No maintainer is made up: with none named, packaging stops with one line
# that says how to name one. Then this test names its own.
maintainer=$(sed -n 's/^RAVLIN_PACKAGE_MAINTAINER:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -z "$maintainer" ]; then
  env -u DEBFULLNAME -u DEBEMAIL cmake "$build" >/dev/null
  if (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1); then fail "cpack packaged without a maintainer"; fi
  grep -q 'no maintainer for the package: set RAVLIN_PACKAGE_MAINTAINER, or DEBFULLNAME and DEBEMAIL' \
    "$work/cpack.log" || { cat "$work/cpack.log" >&2; fail "cpack without a maintainer did not say why"; }
  [ ! -f "$deb" ] || fail "cpack made $deb without a maintainer"
  DEBFULLNAME=${DEBFULLNAME:-ravlin package test} DEBEMAIL=${DEBEMAIL:-package-test@example.org} \
    cmake "$build" >/dev/null
  maintainer="${DEBFULLNAME:-ravlin package test} <${DEBEMAIL:-package-test@example.org}>"
  step "with no maintainer, packaging stops and says why; the test's own: $maintainer"
fi
homepage=$(sed -n 's/^RAVLIN_PACKAGE_HOMEPAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
(cd "$build" && cpack -G DEB >"$work/cpack.log") || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
[ -f "$deb" ] || fail "cpack made no $deb"
step "built $(basename "$deb")"

# What the package says of itself.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ravlin ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "package version is $(field Version), not $version-1"
[ "$(field Description | wc -l)" -gt 3 ] || fail "the description has no long part: $(field Description)"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is \"$(field Maintainer)\", not \"$maintainer\""
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage is \"$(field Homepage)\", not \"$homepage\""
# dpkg-shlibdeps: every library the tool links comes from a package it depends on.
depends=$(field Depends)
depends_names=$(sed 's/([^)]*)//g; s/[|,]/\n/g' <<<"$depends" | awk '{ print $1 }')
for library in $(readelf -d "$build/ravlin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldd "$build/ravlin" | awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3 }')
  [ -n "$path" ] || fail "cannot find $library"
  # By its folder and name: a merged /usr gives the file two paths, and dpkg knows one.
  real=$(readlink -f "$path")
  owner=$(dpkg -S "*/$(basename "$(dirname "$real")")/$(basename "$real")" | head -1 | cut -d: -f1)
  [ -n "$owner" ] || fail "no package holds $path"
  grep -qxF "$owner" <<<"$depends_names" || fail "Depends ($depends) lacks $owner, which holds $library"
done
step "Depends: $depends"

# Exactly these files; the licence in the copyright file, which points at
# Debian's copy of it; a changelog entry for this version; a stripped program.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./|/|' | sort >"$work/files"
sort >"$work/expected" <<'EOF'
/usr/bin/ravlin
/usr/share/bash-completion/completions/ravlin
/usr/share/doc/ravlin/README.md
/usr/share/doc/ravlin/changelog.Debian.gz
/usr/share/doc/ravlin/copyright
/usr/share/fish/vendor_completions.d/ravlin.fish
/usr/share/man/man1/ravlin.1.gz
/usr/share/zsh/vendor-completions/_ravlin
EOF
# Whether ICU is a shared library of the program, or linked into it.
icu_shared=false
if readelf -d "$build/ravlin" | grep -q 'NEEDED.*libicuuc'; then icu_shared=true; fi
# lintian's overrides are for ICU's own words, when ICU is linked in.
if ! $icu_shared; then
  echo /usr/share/lintian/overrides/ravlin >>"$work/expected"
  sort -o "$work/expected" "$work/expected"
fi
diff -u "$work/expected" "$work/files" >&2 || fail "the package holds other files than these"
dpkg-deb -x "$deb" "$work/unpacked"
copyright=$work/unpacked/usr/share/doc/ravlin/copyright
grep -q '^License: Apache-2.0$' "$copyright" || fail "copyright names no Apache-2.0 licence"
grep -qF '/usr/share/common-licenses/Apache-2.0' "$copyright" || fail "copyright does not point at Debian's Apache-2.0"
# ICU is named where it is linked in, and only there.
if $icu_shared; then
  if grep -q 'Unicode, Inc' "$copyright"; then fail "copyright names ICU, which the program does not hold"; fi
else
  grep -q 'Unicode, Inc' "$copyright" || fail "copyright does not name ICU, which is linked into the program"
fi
changelog=$(zcat "$work/unpacked/usr/share/doc/ravlin/changelog.Debian.gz")
entry=$(head -1 <<<"$changelog")
[ "$entry" = "ravlin ($version-1) unstable; urgency=medium" ] || fail "the changelog begins \"$entry\""
# One entry a release of NEWS.md, in its order.
releases=$(sed -n 's/^## \([0-9][^ ]*\) .*/ravlin (\1-1) unstable; urgency=medium/p' NEWS.md)
[ "$(grep '^ravlin (' <<<"$changelog")" = "$releases" ] || fail "the changelog's entries are not NEWS.md's releases"
sections=$(readelf -SW "$work/unpacked/usr/bin/ravlin")
for section in .comment .symtab .debug_info; do
  if grep -qF " $section " <<<"$sections"; then fail "the packaged program has a $section section"; fi
done
step "$(wc -l <"$work/files") files, a changelog entry a release down from $version-1, the licence in copyright"

# Lintian: an error or a warning fails the test; the rest is shown. Run as
# the super-user it says that it would rather not be, which is no finding.
status=0
lintian --fail-on error,warning --display-level ">=info" "$deb" >"$work/lintian.log" 2>&1 ||
  status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" | sed 's/^/  /' || true
if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' "$work/lintian.log"; then
  fail "lintian reports errors or warnings, or failed (status $status)"
fi
step "lintian: no error and no warning"

# Install, remembering which of its paths (folders included) were there before.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | sed '/^$/d' >"$work/paths"
while read -r path; do
  [ -e "$path" ] && echo "$path"
done <"$work/paths" >"$work/there-before" || true
"${sudo[@]}" dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
installed=1
step "installed with dpkg -i"

# The installed tool, as an unprivileged user made for this run, with HOME at
# a fresh folder.
test_user=$(scratch_account_make ravlin-package) || fail "cannot make an account to run ravlin as"
home=$work/home
mkdir -p "$home"
chmod 755 "$work"
"${sudo[@]}" chown "$test_user:$(id -g "$test_user")" "$home"
as_user() {
  "${sudo[@]}" setpriv --reuid="$test_user" --regid="$(id -g "$test_user")" --init-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin "$@"
}
[ "$(command -v ravlin)" = /usr/bin/ravlin ] || fail "ravlin is not /usr/bin/ravlin"

out=$(as_user ravlin -version) || fail "ravlin -version failed"
[ "$out" = "ravlin $version" ] || fail "ravlin -version printed \"$out\", not \"ravlin $version\""
step "ravlin -version: $out"

# A fresh HOME has no Dock preferences: an empty Dock.
out=$(as_user ravlin list) || fail "ravlin list in a fresh HOME failed"
[ -z "$out" ] || fail "ravlin list in a fresh HOME printed \"$out\""
# Then a Dock as a new account's holds it, and a folder added to it.
as_user mkdir -p "$home/Documents" "$home/Library/Preferences"
as_user python3 -c 'import plistlib, sys
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"persistent-apps": [], "persistent-others": []}, f, fmt=plistlib.FMT_BINARY)' \
  "$home/Library/Preferences/com.apple.dock.plist"
as_user ravlin add -no-kill "$home/Documents" || fail "ravlin add -no-kill failed"
out=$(as_user ravlin list) || fail "ravlin list failed"
want=$(printf 'others\t1\tdirectory\tDocuments\t%s' "$home/Documents")
[ "$out" = "$want" ] || fail "ravlin list printed \"$out\", not \"$want\""
step "ravlin list: the added folder, as an unprivileged user with a fresh HOME"

page=$(man -w ravlin) || fail "man -w ravlin finds no page"
[ "$page" = /usr/share/man/man1/ravlin.1.gz ] || fail "man -w ravlin gives $page"
zcat "$page" >"$work/ravlin.1"
bash scripts/check_manual.sh "$work/ravlin.1"
MANWIDTH=80 man ravlin 2>/dev/null | grep -q "ravlin $version" || fail "man ravlin does not show version $version"
step "man -w ravlin: $page"

# Debian 12's C start files carry no control-flow-protection marking, so no
# program linked there can have it (Debian's own neither); it is required
# wherever the toolchain's start files have it.
hardening=()
readelf -n "$(cc -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT' || hardening+=(--nocfprotection)
hardening-check "${hardening[@]}" /usr/bin/ravlin || fail "hardening-check ${hardening[*]} /usr/bin/ravlin failed"

bash scripts/check_completion.sh --installed

"${sudo[@]}" dpkg -r ravlin >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r failed"; }
installed=
status=$(dpkg-query -W -f='${db:Status-Status}' ravlin 2>/dev/null) || true
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r, the package's status is $status"
left=()
while read -r path; do
  if [ -e "$path" ] && ! grep -qxF "$path" "$work/there-before"; then left+=("$path"); fi
done <"$work/paths"
[ ${#left[@]} -eq 0 ] || fail "left after dpkg -r: ${left[*]}"
if command -v ravlin >/dev/null; then fail "ravlin is still on PATH after dpkg -r"; fi
if man -w ravlin >/dev/null 2>&1; then fail "man -w ravlin still finds a page after dpkg -r"; fi
step "removed with dpkg -r; nothing of it is left"
cd "$root"
echo "package_test: passed"
