#!/usr/bin/env bash
# The import check on two tiny Windows programs: one linked statically
# passes; one that needs the C++ runtime's DLL fails and names it.
set -u
checker=$(dirname "$0")/../../scripts/check-win-imports.sh
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null || { echo "no $compiler: scripts/install-deps.sh win"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '#include <string>\n#include <cstdio>\nint main() { std::string s("x"); std::puts(s.c_str()); }\n' >"$scratch/p.cpp"
"$compiler" -O1 -static "$scratch/p.cpp" -o "$scratch/static.exe" || exit 1
"$compiler" -O1 "$scratch/p.cpp" -o "$scratch/shared.exe" || exit 1
failures=0
if ! out=$(bash "$checker" "$scratch/static.exe" 2>&1); then
  echo "FAIL a static program: expected a pass, got: $out"; failures=$((failures + 1))
fi
if out=$(bash "$checker" "$scratch/shared.exe" 2>&1) || ! grep -qi 'libstdc++-6.dll' <<<"$out"; then
  echo "FAIL a program needing libstdc++-6.dll: expected a fault naming it, got: $out"; failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "check-win-imports: passes the static program, fails the other and names its DLL"
exit $((failures > 0))
