"""What the module's tests share: the built ivcurve-cli, whose output is the
yardstick the module must match."""

import os
import re
import subprocess

import pytest


class CliRun:
    """One run of ivcurve-cli: its output lines and its error message."""

    def __init__(self, arguments):
        cli = os.environ.get("IVCURVE_CLI")
        if not cli:
            pytest.fail("IVCURVE_CLI must name the built ivcurve-cli (ctest sets it)")
        done = subprocess.run([cli, *arguments], capture_output=True, text=True, check=False)
        self.status = done.returncode
        self.lines = done.stdout.splitlines()
        self.errors = errors = [line for line in done.stderr.splitlines() if line != "exp: OVERFLOW error"]
        # The tool's message without its own name and the option it names.
        self.error = re.sub(r"^ivcurve-cli: (--[\w-]+: )?", "", errors[-1]) if errors else ""

    def named_values(self):
        """The "name value" lines as a dict of texts."""
        return dict(line.split(" ", 1) for line in self.lines)

    def samples(self):
        """The "V,I" lines after the header as two lists of floats."""
        points = [tuple(map(float, line.split(","))) for line in self.lines[1:]]
        return [v for v, _ in points], [i for _, i in points]


def cli_options(cell):
    return [f"--{name}={text}" for name, text in cell.items()]


@pytest.fixture
def run_cli():
    return lambda *arguments: CliRun(arguments)


def same_bits(actual, expected):
    """Equal as stored doubles: the same values, signs of zero and NaNs."""
    import numpy as np

    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    return actual.shape == expected.shape and actual.tobytes() == expected.tobytes()
