#!/usr/bin/env python3
"""Checks that no Japanese text stands in the program's code outside the
catalogue of texts (app/texts.inc), where every text the user sees belongs
with its English. Looks at the .h, .cpp, .inc and .rc files of the program's
folders. Usage: check-texts.py [ROOT]; exit 1 and one line per fault.
"""
import os
import re
import sys

FOLDERS = ("platform", "model", "tags", "ops", "app", "frontends")
SUFFIXES = (".h", ".cpp", ".inc", ".rc")
CATALOGUE = "app/texts.inc"
# Kana, ideographs, their punctuation (the ideographic space too), full-width forms.
JAPANESE = re.compile("[\u3000-\u30ff\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]")


def sources(root):
    for top in FOLDERS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = []
    count = 0
    for path in sources(root):
        count += 1
        if path == CATALOGUE:
            continue
        with open(os.path.join(root, path), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                found = JAPANESE.search(line)
                if found:
                    faults.append(f"{path}:{number}: '{found.group(0)}' outside {CATALOGUE}: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-texts: {len(faults)} fault(s); a text the user sees goes into {CATALOGUE}")
        return 1
    print(f"check-texts: {count} files, every Japanese text in {CATALOGUE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
