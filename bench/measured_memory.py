#!/usr/bin/env python3
"""The peak memory of ivcurve-cli --fit and --measured of a file of 10 million
points, in bytes a point, for each build named, side by side in one run:

    /usr/bin/python3 bench/measured_memory.py build/cli/ivcurve-cli [OTHER/ivcurve-cli ...]

The file is the default cell's exact curve at 1000 voltages from -0.1 V to
0.9 V (written by the first ivcurve-cli's --samples), each voltage read 10,000
times, as a tracer that averages nothing writes it: 10 million rows of V,I in
about 430 MB, in a temporary folder removed afterwards. --points=N takes
another count. Two layouts of the same rows: "repeated", the 1000 voltages
swept again and again, and "sweep", one slow sweep that reads each voltage
10,000 times before the next (the points already in the fit's order);
--layouts=repeated takes one. Each run's peak is its maximum resident set (ru_maxrss of the
child); the figure a point is that peak over the points, so that the process's
own few MB count too.
"""

import argparse
import os
import subprocess
import sys
import tempfile

VOLTAGES = 1000


def write_file(cli, path, points, layout):
    out = subprocess.run([cli, "--method=exact", "--samples", "--V-start=-0.1", "--V-stop=0.8995",
                          "--V-step=0.001"], capture_output=True, text=True, check=True).stdout
    rows = out.splitlines()[1:]
    assert len(rows) == VOLTAGES, len(rows)
    reads = points // VOLTAGES
    with open(path, "w") as file:
        file.write("V,I\n")
        if layout == "repeated":
            block = "\n".join(rows) + "\n"
            for _ in range(reads):
                file.write(block)
        else:
            for row in rows:
                file.write((row + "\n") * reads)


def peak_bytes(arguments):
    """The child's exit status and maximum resident set in bytes."""
    child = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    child.stderr.close()
    return os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", nargs="+", help="ivcurve-cli executables to measure")
    parser.add_argument("--points", type=int, default=10_000_000)
    parser.add_argument("--layouts", default="repeated,sweep")
    options = parser.parse_args()
    for layout in options.layouts.split(","):
        if layout not in ("repeated", "sweep"):
            parser.error(f"--layouts takes repeated and sweep, not {layout!r}")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "curve.csv")
            write_file(options.cli[0], path, options.points, layout)
            print(f"{layout}: {options.points} points, {os.path.getsize(path)} bytes")
            for cli in options.cli:
                for command in ("--fit", "--measured"):
                    status, peak = peak_bytes([cli, command, path])
                    print(f"{cli} {command}: exit {status}, peak {peak / 2**20:.0f} MiB, "
                          f"{peak / options.points:.1f} bytes a point")
    return 0


if __name__ == "__main__":
    sys.exit(main())
