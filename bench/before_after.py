#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Joins the Markdown tables of two saved runs of scripts/bench.sh, one per
library, into one set of tables reading "before -> after" for the library and
the bare client's figure of the later run:

  python3 bench/before_after.py BEFORE_OUTPUT AFTER_OUTPUT
"""
import re
import sys

MARKER = "== Markdown for README's performance section"
# "219 vs 195 µs, 1.13×", "4 (+1 root) vs 4", "1091.3 vs 1078.0", "-0.1 vs 1059.4"
PAIR = re.compile(r"^(?P<library>-?[\d.]+(?: \(\+[\d.]+ root\))?) vs (?P<bare>-?[\d.]+)(?P<unit> [^,]+)?"
                  r"(?:, (?P<ratio>[\d.]+×))?$")


def markdown_of(path):
    """The run's 'Measured on' line and its tables: header line -> {first cell: cells}."""
    lines = open(path, encoding="utf-8").read().splitlines()
    lines = lines[lines.index(MARKER) + 1:]
    measured, tables, notes, header = lines[0], {}, [], None
    for line in lines[1:]:
        if line.startswith("|---"):
            continue
        if line.startswith("| "):
            cells = [cell.strip() for cell in line.strip("|").split("|")]
            if header is None:
                header = line
                tables[header] = {}
            else:
                tables[header][cells[0]] = cells[1:]
        else:
            header = None
            if line.strip():
                notes.append(line)
    return measured, tables, notes


def joined(before, after):
    old, new = PAIR.match(before), PAIR.match(after)
    if not old or not new:
        return f"{before} → {after}"
    text = f"{old['library']} → {new['library']} vs {new['bare']}{new['unit'] or ''}"
    if old["ratio"] and new["ratio"]:
        text += f", {old['ratio']} → {new['ratio']}"
    return text


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    measured_before, before, notes_before = markdown_of(sys.argv[1])
    measured_after, after, notes_after = markdown_of(sys.argv[2])
    print(f"Before: {measured_before}")
    print(f"After: {measured_after}")
    for header, rows in after.items():
        print()
        print(header)
        print("|" + "---|" * header.count(" | ") + "---|")
        for name, cells in rows.items():
            old = before.get(header, {}).get(name)
            shown = [joined(b, a) for b, a in zip(old, cells)] if old else cells
            print(f"| {name} | " + " | ".join(shown) + " |")
    for old, new in zip(notes_before, notes_after):
        print(f"\nBefore: {old}\nAfter: {new}")


if __name__ == "__main__":
    main()
