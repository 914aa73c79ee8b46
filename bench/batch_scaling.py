#!/usr/bin/env python3
"""How ivcurve-cli --batch --method=exact scales with threads: a file of random
plausible cells (bench/plausible_cells.py) on one thread and on JOBS threads,
side by side in one run, with the peak memory of each run.

Usage: bench/batch_scaling.py CLI [ROWS] [JOBS] [ROUNDS]
CLI is the ivcurve-cli to time (build/cli/ivcurve-cli); ROWS defaults to
1,000,000, JOBS to 8, ROUNDS to 3. The thread counts take turns within every
round so that both meet the same load on the machine; each figure is the
median of its rounds. The rows go to a file; the output of every run must be
the same bytes, or the script stops. Beside the clock, the processor time of
each run, and the machine's load average: on a machine that others share, the
threads share its cores with them.
"""

import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"  # GNU time, the Debian package time


def timed_run(cli, batch, jobs, output):
    """Seconds of clock and of processor time, peak resident kB and the digest of
    the output, which goes to a file beside the batch (read back untimed, so that
    no reader of a pipe sets the pace). GNU time starts the run and reports its
    peak: a process started from this one would count this interpreter's memory
    in its own."""
    with tempfile.TemporaryFile("w+") as report, open(output, "wb") as out:
        start = time.perf_counter()
        status = subprocess.call([TIME, "-f", "%e %U %S %M", cli, "--batch", batch, "--method=exact",
                                  f"--jobs={jobs}"], stdout=out, stderr=report)
        clock = time.perf_counter() - start
        if status != 0:
            sys.exit(f"{cli} --jobs={jobs} failed with status {status}")
        report.seek(0)
        _, user, system, peak = report.read().split()[-4:]
    digest = hashlib.sha256()
    with open(output, "rb") as written:
        for piece in iter(lambda: written.read(1 << 20), b""):
            digest.update(piece)
    return clock, float(user) + float(system), int(peak), digest.hexdigest()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as folder:
        batch = os.path.join(folder, "cells.csv")
        with open(batch, "w") as out:
            subprocess.run([sys.executable, os.path.join(HERE, "plausible_cells.py"), str(rows)], stdout=out,
                           check=True)
        measured = {1: [], jobs: []}
        digests = set()
        for _ in range(rounds):
            for count in measured:
                clock, processor, memory, digest = timed_run(cli, batch, count, os.path.join(folder, "rows.csv"))
                measured[count].append((clock, processor, memory))
                digests.add(digest)
        if len(digests) != 1:
            sys.exit("the runs wrote different output")
    print(f"ivcurve-cli --batch --method=exact, {rows:,} plausible cells, medians of {rounds} rounds"
          f" (the machine's load average {load_before:.1f} before, {os.getloadavg()[0]:.1f} after):")
    one = statistics.median(clock for clock, _, _ in measured[1])
    for count, runs in measured.items():
        clock = statistics.median(c for c, _, _ in runs)
        processor = statistics.median(p for _, p, _ in runs)
        memory = max(m for _, _, m in runs)
        print(f"  --jobs={count:<3} {clock:7.2f} s ({processor:7.2f} s CPU)  {rows / clock:>12,.0f} rows/s"
              f"  peak {memory / 1024:6.1f} MB  {one / clock:5.2f} x one thread")
    print("  the output of every run is the same bytes")


if __name__ == "__main__":
    main()
