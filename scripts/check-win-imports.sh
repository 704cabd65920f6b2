#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that Windows itself does not
# ship: qelvo.exe must stay one self-contained file (TagLib, the C and C++
# runtimes and winpthreads linked in statically).
# Usage: check-win-imports.sh PROGRAM.exe
set -euo pipefail
program=$1
system='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|ole32|oleaut32|advapi32|uxtheme|msvcrt|ws2_32|version|imm32|dwmapi|shcore|bcrypt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print $3}')
[ -n "$imports" ] || { echo "check-win-imports: no import table read from $program" >&2; exit 1; }
bad=$(echo "$imports" | tr 'A-Z' 'a-z' | grep -vE "$system" || true)
echo "$(basename "$program") imports: $(echo "$imports" | tr '\n' ' ')"
if [ -n "$bad" ]; then
  echo "check-win-imports: $(basename "$program") needs DLLs that are not the system's: $bad" >&2
  exit 1
fi
