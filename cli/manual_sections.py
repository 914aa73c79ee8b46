#!/usr/bin/env python3
"""Writes the manual page's further sections, in help2man's --include form,
from the command line's page of the manual: its exit statuses, the files the
tool reads, and its examples. So the manual page says what the page says,
whose examples the tests run.

    manual_sections.py docs/cli.md OUTPUT
"""

import re
import sys

FENCE = re.compile(r"^```(\S*)\s*$")


def Escaped(text):
    """Text for roff: backslashes doubled, a leading dot or quote guarded."""
    text = text.replace("\\", "\\e").replace("`", "")
    return "\\&" + text if text[:1] in (".", "'") else text


def ExitStatuses(lines):
    rows = []
    inside = False
    for line in lines:
        if line.startswith("## "):
            inside = line.strip() == "## Exit status"
        elif inside and re.match(r"^\| \d+ \|", line):
            status, meaning = [cell.strip() for cell in line.strip().strip("|").split("|", 1)]
            rows.append((status, meaning))
    if not rows:
        raise SystemExit("the command line's page has no exit status table")
    return rows


def Examples(lines):
    examples = []
    inside = False
    for line in lines:
        fence = FENCE.match(line)
        if fence:
            inside = fence.group(1) == "console" and not inside
            continue
        if inside:
            examples.append(line)
    return examples


def main():
    page, output = sys.argv[1], sys.argv[2]
    with open(page, encoding="utf-8") as file:
        lines = file.read().splitlines()
    sections = ["[EXIT STATUS]"]
    for status, meaning in ExitStatuses(lines):
        sections += [".TP", f"\\fB{status}\\fR", Escaped(meaning)]
    sections += [
        "[FILES]",
        ".TP",
        "\\fI../libexec/ivcurve/ivcurve-plot\\fR",
        "seen from the tool's own folder: the helper that draws \\fB--plot\\fR (never taken from PATH).",
        "[EXAMPLES]",
        ".nf",
    ]
    sections += [Escaped(line) for line in Examples(lines)]
    sections += [".fi", "[SEE ALSO]", "The pages of the manual, installed in share/doc/ivcurve/ beside the programs."]
    with open(output, "w", encoding="utf-8") as file:
        file.write("\n".join(sections) + "\n")


if __name__ == "__main__":
    main()
