#!/usr/bin/env python3
"""Checks that the layers point one way: no source file includes a header of a
layer above its own, and only the window's layers include Qt.

Usage: check_layers.py SOURCE_DIR
Prints every offending include with its file and line, and exits 1 if any.
"""

import pathlib
import re
import sys

# Each layer and the project folders its files may include. fit, array, io and
# module
# stand beside each other on the core, run on both, batch on run; cli and python stand
# on run and never on the chart; the plot helper that draws --plot stands on
# the chart.
MAY_INCLUDE = {
    "core": {"core"},
    "fit": {"core", "fit"},
    "array": {"core", "array"},
    "io": {"core", "io"},
    "module": {"core", "module"},
    "run": {"core", "fit", "io", "run"},
    "batch": {"core", "fit", "io", "run", "batch"},
    "chart": {"core", "fit", "io", "run", "chart"},
    "window": {"core", "fit", "io", "run", "chart", "window"},
    "app": {"core", "fit", "io", "run", "chart", "window", "app"},
    "cli": {"core", "fit", "array", "io", "module", "run", "batch", "cli"},
    "plot": {"core", "fit", "io", "run", "chart", "plot"},
    "python": {"core", "fit", "array", "io", "module", "run", "batch", "python"},
}
QT_LAYERS = {"chart", "window", "app", "plot"}

# Inside the core, the search is the bottom: the sweep calls it, never the
# other way round.
SEARCH_MUST_NOT_INCLUDE = {"core/sweep.h", "core/figures_of_merit.h", "core/exact_curve.h"}

PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)>")


def offences(root: pathlib.Path):
    for layer, allowed in MAY_INCLUDE.items():
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in {".h", ".cpp"}:
                continue
            relative = path.relative_to(root).as_posix()
            in_search = relative.startswith("core/search/")
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                where = f"{relative}:{number}"
                project = PROJECT_INCLUDE.match(line)
                if project:
                    header = project.group(1)
                    target = header.split("/", 1)[0]
                    if "/" in header and target in MAY_INCLUDE and target not in allowed:
                        yield f"{where}: the {layer} layer includes {header} from the {target} layer above it"
                    if in_search and header in SEARCH_MUST_NOT_INCLUDE:
                        yield f"{where}: the search includes {header}, its caller"
                if SYSTEM_INCLUDE.match(line) and layer not in QT_LAYERS:
                    yield f"{where}: the {layer} layer includes Qt ({line.strip()})"


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    found = list(offences(root))
    for offence in found:
        print(offence)
    print(f"{len(found)} includes against the layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
