#!/usr/bin/env python3
"""Writes CHANGELOG.md as a Debian changelog (the form lintian and
dpkg-parsechangelog read), for the package's /usr/share/doc/qelvo/changelog.gz.
Each "## VERSION — DATE" section becomes one entry, each "- " item (with its
continuation lines) one "  * " line; headings inside a section, comments and
the placeholders of a release still being completed ("…") are left out.
Usage: debian-changelog.py CHANGELOG.md MAINTAINER OUT
"""
import datetime
import email.utils
import re
import sys
import textwrap

SECTION = re.compile(r"^## (\d[\w.~+-]*) \S+ (\d{4}-\d{2}-\d{2})\s*$")


def sections(lines):
    current = None
    for line in lines:
        found = SECTION.match(line)
        if found:
            current = {"version": found.group(1), "date": found.group(2), "items": []}
            yield current
        elif current is not None:
            if line.startswith("- "):
                current["items"].append(line[2:].strip())
            elif line.startswith("  ") and line.strip() and current["items"]:
                current["items"][-1] += " " + line.strip()


def entry(section, maintainer):
    items = [item for item in section["items"] if not item.endswith("…")]
    body = []
    for item in items:
        item = item.replace("`", "")
        body += textwrap.wrap(item, width=76, initial_indent="  * ", subsequent_indent="    ")
    day = datetime.datetime.strptime(section["date"], "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    return (f"qelvo ({section['version']}) unstable; urgency=medium\n\n" + "\n".join(body) +
            f"\n\n -- {maintainer}  {email.utils.format_datetime(day)}\n")


def main():
    source, maintainer, out = sys.argv[1:4]
    with open(source, encoding="utf-8") as text:
        found = list(sections(text.read().splitlines()))
    if not found:
        sys.exit(f"debian-changelog.py: no '## VERSION — DATE' section in {source}")
    with open(out, "w", encoding="utf-8") as text:
        text.write("\n".join(entry(section, maintainer) for section in found))


if __name__ == "__main__":
    main()
