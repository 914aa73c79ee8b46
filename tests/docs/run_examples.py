#!/usr/bin/env python3
"""Runs the examples of one page of the manual and compares their output.

A ```console block holds commands, each on a line that starts with "$ ",
followed by the lines it must print (standard output and standard error
together, in order). A ```pycon block is a doctest: ">>> " and "... " lines,
then the output. In either, a line "..." stands for any number of lines, and
"..." inside a line for any text, so that an example may leave out what does
not matter to it. Other fenced blocks are shown to the reader and not run.

Every example of a page runs in one fresh folder, in the page's order, with
the files of the examples folder (docs/examples/) copied into it, ivcurve-cli first
on PATH and the module first on PYTHONPATH, in the C locale (LANG, no LC_ variable) unless a
command sets another. A failure names the page, the line and the example.
"""

import argparse
import doctest
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)\s*$")
# One command may run this long before its example counts as failed: the
# slowest example of the manual takes well under a second.
COMMAND_SECONDS = 120


class Example:
    def __init__(self, kind, line, text):
        self.kind = kind  # "console" or "pycon"
        self.line = line  # the line of the page where the block's text starts
        self.text = text


def ExamplesOf(page_text):
    examples = []
    kind = None
    start = 0
    lines = []
    for number, line in enumerate(page_text.splitlines(), start=1):
        fence = FENCE.match(line)
        if fence and kind is None:
            kind = fence.group(1) or "text"
            start = number + 1
            lines = []
        elif fence and not fence.group(1):
            if kind in ("console", "pycon"):
                examples.append(Example(kind, start, "\n".join(lines) + "\n"))
            kind = None
        elif kind is not None:
            lines.append(line)
    if kind is not None:
        raise SystemExit(f"a fenced block that starts at line {start - 1} is never closed")
    return examples


def Commands(example):
    """The (line, command, expected lines) of a console block."""
    commands = []
    for offset, line in enumerate(example.text.splitlines()):
        if line.startswith("$ "):
            commands.append((example.line + offset, line[2:], []))
        elif commands:
            commands[-1][2].append(line)
        elif line.strip():
            raise ValueError(f"line {example.line + offset}: output before any command: {line!r}")
    return commands


def LineMatches(expected, actual):
    if "..." not in expected:
        return expected == actual
    pattern = ".*".join(re.escape(part) for part in expected.split("..."))
    return re.fullmatch(pattern, actual) is not None


def OutputMatches(expected, actual):
    """Whether the actual lines match the expected ones, a lone "..." line
    standing for any number of lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(OutputMatches(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return bool(actual) and LineMatches(expected[0], actual[0]) and OutputMatches(expected[1:], actual[1:])


def WithoutTrailingBlanks(lines):
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    return [line.rstrip() for line in lines]


def RunConsole(example, folder, environment, failures, page, rewrites):
    for line, command, expected in Commands(example):
        try:
            finished = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder,
                                      env=environment, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=COMMAND_SECONDS)
            actual = finished.stdout.decode("utf-8", "replace").splitlines()
        except subprocess.TimeoutExpired:
            failures.append(f"{page}:{line}: `{command}` did not end within {COMMAND_SECONDS} s")
            continue
        expected = WithoutTrailingBlanks(expected)
        actual = WithoutTrailingBlanks(actual)
        if not OutputMatches(expected, actual):
            failures.append(f"{page}:{line}: `{command}` printed\n" + "\n".join(actual) +
                            "\n--- where the page shows\n" + "\n".join(expected))
            rewrites.append((line, len(expected), actual))


def Rewritten(page_text, rewrites):
    """The page with each failed command's shown output replaced by what it
    printed, for a person to read over before committing (--update)."""
    lines = page_text.split("\n")
    for line, shown, actual in sorted(rewrites, reverse=True):
        lines[line:line + shown] = actual
    return "\n".join(lines)


def RunPycon(example, folder, globals_, failures, page):
    parser = doctest.DocTestParser()
    test = parser.get_doctest(example.text, globals_, page, page, example.line - 1)
    report = []
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        runner.run(test, out=report.append, clear_globs=False)
    finally:
        os.chdir(cwd)
    globals_.update(test.globs)  # a page's blocks go on from each other, as a session would
    if runner.failures:
        failures.append(f"{page}:{example.line}: Python example\n" + "".join(report))


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("--cli-folder", required=True, help="the folder of ivcurve-cli")
    arguments.add_argument("--python-folder", help="the folder of the Python module")
    arguments.add_argument("--examples-folder", help="files the examples read, copied into their folder")
    arguments.add_argument("--name", help="the page's name in messages (default: its path)")
    arguments.add_argument("--update", action="store_true",
                           help="write what the failed commands printed into the page, to be read over")
    arguments.add_argument("page")
    options = arguments.parse_args()

    page = options.name or os.path.relpath(options.page)
    with open(options.page, encoding="utf-8") as file:
        page_text = file.read()
    examples = ExamplesOf(page_text)

    environment = dict(os.environ)
    environment["PATH"] = os.path.abspath(options.cli_folder) + os.pathsep + environment.get("PATH", "")
    for name in [name for name in environment if name.startswith("LC_") or name == "LANGUAGE"]:
        del environment[name]
    environment["LANG"] = "C.UTF-8"
    if options.python_folder:
        python_folder = os.path.abspath(options.python_folder)
        environment["PYTHONPATH"] = python_folder + os.pathsep + environment.get("PYTHONPATH", "")
        sys.path.insert(0, python_folder)
    os.environ.clear()
    os.environ.update(environment)

    failures = []
    rewrites = []
    with tempfile.TemporaryDirectory(prefix="ivcurve-docs-") as folder:
        if options.examples_folder:
            shutil.copytree(options.examples_folder, folder, dirs_exist_ok=True)
        globals_ = {"__name__": "__main__"}
        for example in examples:
            if example.kind == "console":
                RunConsole(example, folder, environment, failures, page, rewrites)
            elif options.python_folder:
                RunPycon(example, folder, globals_, failures, page)
    for failure in failures:
        print(failure, end="\n\n")
    if options.update and rewrites:
        with open(options.page, "w", encoding="utf-8") as file:
            file.write(Rewritten(page_text, rewrites))
        print(f"{page}: {len(rewrites)} outputs rewritten; read them over")
    run = sum(len(Commands(e)) if e.kind == "console" else 1 for e in examples
              if e.kind == "console" or options.python_folder)
    print(f"{page}: {run - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
