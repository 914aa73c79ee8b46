"""Memory that cannot be had: the module's own error, a MemoryError too,
never an abort of the interpreter."""

import subprocess
import sys
import textwrap

import ivcurve

# Runs in a child process: arrays of a few ten MB, then an address space
# limit that leaves too little room for the fit's copy of the points.
UNDER_A_MEMORY_LIMIT = textwrap.dedent("""
    import resource
    import numpy as np
    import ivcurve

    POINTS = 4_000_000
    V = np.linspace(-0.2, 0.9, POINTS)
    I = np.zeros(POINTS)
    with open("/proc/self/status") as status:
        used_kib = next(int(line.split()[1]) for line in status if line.startswith("VmSize:"))
    room = (used_kib + 16 * 1024) * 1024  # less than the 64 MB the points take
    resource.setrlimit(resource.RLIMIT_AS, (room, room))
    try:
        ivcurve.fit(V, I)
    except ivcurve.OutOfMemoryError as error:
        print(type(error).__name__, isinstance(error, MemoryError), isinstance(error, ivcurve.Error), error)
""")


def test_memory_that_runs_out_raises_the_modules_error():
    done = subprocess.run([sys.executable, "-c", UNDER_A_MEMORY_LIMIT], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout == ("OutOfMemoryError True True out of memory; smaller arrays or a higher memory limit "
                           "let the call run\n")


def test_the_class_sits_under_both_bases():
    assert issubclass(ivcurve.OutOfMemoryError, ivcurve.Error)
    assert issubclass(ivcurve.OutOfMemoryError, MemoryError)
