#!/bin/bash
# cmake --install puts qelvo-sort, its man pages, the udev rule, the systemd
# user unit and its helper in their places under the prefix, the unit and
# the helper naming the installed programs. Usage: install_test.sh BUILD_DIR
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cmake --install "$build" --prefix "$root/usr" >"$root/log" 2>&1 || { cat "$root/log"; fail "cmake --install"; }
for file in bin/qelvo-sort share/man/man1/qelvo-sort.1.gz share/man/ja/man1/qelvo-sort.1.gz \
    lib/udev/rules.d/90-qelvo-sort.rules lib/systemd/user/qelvo-sort@.service libexec/qelvo/qelvo-sort-stick; do
  [ -f "$root/usr/$file" ] || fail "$file is not installed"
done
[ -x "$root/usr/libexec/qelvo/qelvo-sort-stick" ] || fail "the helper cannot be run"
grep -qx "ExecStart=$root/usr/libexec/qelvo/qelvo-sort-stick /dev/qelvo/%I" "$root/usr/lib/systemd/user/qelvo-sort@.service" ||
  fail "the unit does not start the installed helper"
grep -q "^sort=\${QELVO_SORT:-$root/usr/bin/qelvo-sort}\$" "$root/usr/libexec/qelvo/qelvo-sort-stick" ||
  fail "the helper does not run the installed qelvo-sort"
version=$("$root/usr/bin/qelvo-sort" --version) || fail "the installed qelvo-sort does not run"
[[ $version == "qelvo-sort "* ]] || fail "--version printed $version"
# The installed page is the one the program writes from its option table.
QELVO_LANG=en "$root/usr/bin/qelvo-sort" --man | cmp -s - <(gzip -dc "$root/usr/share/man/man1/qelvo-sort.1.gz") || fail "the English page differs"
QELVO_LANG=ja "$root/usr/bin/qelvo-sort" --man | cmp -s - <(gzip -dc "$root/usr/share/man/ja/man1/qelvo-sort.1.gz") || fail "the Japanese page differs"
if command -v man >/dev/null; then
  page=$(MANWIDTH=100 man -l "$root/usr/share/man/man1/qelvo-sort.1.gz" 2>&1) || fail "man cannot show the page"
  for option in --by --numbers --placement --prefix --skip --reverse --only --dry-run --list --check --yes --quiet \
      --verbose --no-settings --watch --settle --help --version; do
    grep -q -- "$option" <<<"$page" || fail "the page lacks $option"
  done
fi
echo "installed: $(cd "$root/usr" && find . -type f | sort | tr '\n' ' ')"
