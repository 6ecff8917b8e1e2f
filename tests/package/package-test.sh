#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# package-test.sh BUILD_DIR VERSION: packs the build folder as a Debian package with cpack,
# installs it into a scratch root and starts the installed programs from there:
#  - the package's fields and its computed Depends line;
#  - lintian finds no error and no warning;
#  - as root, dpkg installs it into the scratch root against this machine's package database, so
#    every dependency must be satisfied here; otherwise dpkg-deb unpacks it;
#  - the desktop entry is valid and its Exec and Icon are where it says;
#  - rvconfig-cli --help and rvunit-sim --help run from the scratch root;
#  - rvconfig --self-check starts offscreen from the scratch root, with no environment of the build,
#    shows its main window and loads the package's own copy of Qt's Chinese texts;
#  - as root, removing the package leaves none of its files behind.
# Exit code 77 (skipped) where a packaging tool is missing.
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate file timeout lintian man; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is missing (scripts/setup.sh installs the packages of scripts/packages.txt)"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/rvconfig-package.XXXXXX")
work=$(realpath "$work")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # check WHAT COMMAND...: runs COMMAND, counts a failure naming WHAT
    local what=$1
    shift
    if ! "$@"; then
        fail "$what"
    fi
}
lacks() { ! grep -q -- "$1" <<< "$2"; }
installed_in() { dpkg --root="$1" -s rvconfig | grep -q '^Status: install ok installed'; }
stripped() { ! file -L "$1" | grep -q 'not stripped'; }
png_of_size() { file -b "$1" | grep -q "^PNG image data, $2,"; }

echo "== cpack"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
deb="$work/out/rvconfig_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls -l "$work/out"
    echo "FAIL: cpack made no $(basename "$deb")"
    exit 1
fi
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is $(field Package)" test "$(field Package)" = rvconfig
check "Version is $(field Version), not $version" test "$(field Version)" = "$version"
check "Section is $(field Section)" test "$(field Section)" = net
check "no Maintainer" test -n "$(field Maintainer)"
check "no Description" test -n "$(field Description)"
depends=$(field Depends)
# The libraries come with the versions dpkg-shlibdeps computed from the programs; the font is
# named by hand; Qt's translation package is not needed, since the package carries the file.
for library in libc6 'libstdc\+\+6' libqt6core6 libqt6gui6 libqt6widgets6; do
    check "Depends lacks a computed '${library//\\/} (>= ...)': $depends" \
        grep -Eq "(^|, )$library \(>= [^)]+\)(,|$)" <<< "$depends"
done
check "Depends lacks fonts-wqy-zenhei: $depends" grep -Eq '(^|, )fonts-wqy-zenhei(,|$)' <<< "$depends"
check "Depends names qt6-translations-l10n: $depends" lacks qt6-translations-l10n "$depends"

echo "== lintian"
# No error and no warning is kept: a tag at either level fails the test. Informational tags (I:)
# are printed and accepted: hardening-no-bindnow and hardening-no-fortify-functions (the build
# does not add Debian's hardening flags) and binary-has-unneeded-section (.comment).
lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" || true
check "lintian reports errors or warnings (see above)" lacks '^[EW]: ' "$(cat "$work/lintian.log")"

echo "== install into a scratch root"
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
as_root=0
if [ "$(id -u)" -eq 0 ]; then
    as_root=1
    # This machine's package database and file lists, without its maintainer scripts and
    # triggers: dpkg checks the dependencies and file conflicts against what is installed here
    # and unpacks into the scratch root only.
    cp /var/lib/dpkg/status "$admin/status"
    cp /var/lib/dpkg/info/*.list "$admin/info/"
    : > "$admin/available"
    if ! PATH="/usr/sbin:/sbin:$PATH" dpkg --root="$root" --force-unsafe-io -i "$deb" > "$work/dpkg.log" 2>&1; then
        cat "$work/dpkg.log"
        echo "FAIL: dpkg could not install the package here"
        exit 1
    fi
    cat "$work/dpkg.log"
    check "dpkg does not list rvconfig as installed" installed_in "$root"
else
    echo "(not root: unpacked with dpkg-deb, dependencies not checked)"
    dpkg-deb -x "$deb" "$root"
fi

echo "== files"
expect=(usr/bin/rvconfig usr/bin/rvconfig-cli usr/bin/rvunit-sim usr/share/applications/rvconfig.desktop
    usr/share/rvconfig/translations/qtbase_zh_CN.qm usr/share/doc/rvconfig/copyright)
for f in "${expect[@]}"; do
    check "$f is missing" test -f "$root/$f"
done
check "usr/share/doc/rvconfig/changelog.gz is missing" test -f "$root/usr/share/doc/rvconfig/changelog.gz"
for exe in rvconfig rvconfig-cli rvunit-sim; do
    page="$root/usr/share/man/man1/$exe.1.gz"
    check "$exe has no manual page" test -f "$page"
    check "man cannot render the page of $exe" sh -c "MANROFFSEQ='' MANWIDTH=80 man -l '$page' 2> /dev/null | grep -q '^NAME'"
    check "$exe is not executable" test -x "$root/usr/bin/$exe"
    check "$exe is not stripped" stripped "$root/usr/bin/$exe"
done

echo "== desktop entry"
desktop="$root/usr/share/applications/rvconfig.desktop"
check "desktop-file-validate" desktop-file-validate "$desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_name=$(entry Exec | cut -d' ' -f1)
icon_name=$(entry Icon)
check "Exec=$exec_name is not a program in usr/bin" test -x "$root/usr/bin/$exec_name"
icons=0
for png in "$root"/usr/share/icons/hicolor/*/apps/"$icon_name".png; do
    [ -f "$png" ] || continue
    icons=$((icons + 1))
    size=$(basename "$(dirname "$(dirname "$png")")") # 48x48
    check "$png is not a ${size/x/ x } PNG: $(file -b "$png")" png_of_size "$png" "${size/x/ x }"
done
check "Icon=$icon_name has no hicolor PNG" test "$icons" -gt 0
check "Icon=$icon_name has no 48x48 PNG" test -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png"
echo "$icons icon sizes"

# The programs run from the scratch root with an environment of their own: nothing of the build
# (paths, Qt variables) reaches them.
run() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 LANGUAGE=en \
        QT_QPA_PLATFORM=offscreen timeout 60 "$@"
}
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

echo "== rvconfig-cli --help, rvunit-sim --help"
for exe in rvconfig-cli rvunit-sim; do
    if run "$root/usr/bin/$exe" --help > "$work/$exe.out" 2>&1; then
        head -3 "$work/$exe.out"
        check "$exe --help names no options" grep -q -- '--help' "$work/$exe.out"
    else
        cat "$work/$exe.out"
        fail "$exe --help"
    fi
done

echo "== rvconfig --self-check"
# In a network namespace of its own where one can be made: the GUI binds port 1901 as it starts
# (it sends nothing before a search).
netns=()
if unshare --net true 2> /dev/null; then
    netns=(unshare --net)
fi
if run "${netns[@]}" "$root/usr/bin/rvconfig" --self-check > "$work/gui.out" 2> "$work/gui.err"; then
    cat "$work/gui.out"
else
    cat "$work/gui.out" "$work/gui.err"
    fail "rvconfig --self-check"
fi
line() { sed -n "s/^$1: //p" "$work/gui.out"; }
check "the main window did not come up: $(line window)" \
    test "$(line window | sed 's/, .*, /, /')" = "RV-7640-MQD-250 主机配置软件 V3.0, exposed"
check "the GUI did not load the package's translation: $(line qt-translations)" \
    test "$(line qt-translations)" = "$root/usr/share/rvconfig/translations/qtbase_zh_CN.qm"
check "OK reads '$(line ok-button)'" test "$(line ok-button)" = "确定"
check "the dialogs' font is '$(line font)'" test "$(line font)" = "WenQuanYi Zen Hei Mono"

if [ "$as_root" -eq 1 ]; then
    echo "== remove"
    check "dpkg -r" env PATH="/usr/sbin:/sbin:$PATH" dpkg --root="$root" -r rvconfig
    left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print | head -5)
    check "files left after removal: $left" test -z "$left"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package installs and starts"
