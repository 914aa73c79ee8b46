"""ivcurve on a Dask cluster, in the README's form: exact_figures over the
partitions of a dask DataFrame and exact_current over the blocks of dask
arrays, on a LocalCluster of two worker processes, give the in-process call's
results bit for bit. Prints the cells per second of both (no limit is
asserted: the machine is shared)."""

import time

import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest
from dask.distributed import Client, LocalCluster

import ivcurve

CELLS = 1_000_000
PARTITIONS = 20
FIGURES = ["Isc", "Voc", "Pmax", "Vmp", "Imp", "FF", "Efficiency", "Roc", "Rsc", "Ix", "Ixx"]


def plausible_cells(count, seed):
    """Cells of the kind people simulate, and every thousandth one outside the
    model (Rs < 0), whose message must come back too."""
    rng = np.random.default_rng(seed)

    def log_uniform(low, high):
        return np.exp(rng.uniform(np.log(low), np.log(high), count))

    cells = pd.DataFrame({
        "S": log_uniform(0.1, 100),
        "Jph": log_uniform(1e-3, 0.05),
        "Rs": rng.uniform(0, 20, count),
        "Rsh": log_uniform(10, 1e6),
        "n": rng.uniform(1, 2, count),
        "T": rng.uniform(250, 350, count),
        "Jo": log_uniform(1e-15, 1e-8),
    })
    cells.loc[::1000, "Rs"] = -1.0
    return cells


def same_bits(actual, expected):
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    return actual.shape == expected.shape and actual.tobytes() == expected.tobytes()


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            yield client


def report(capsys, line):
    with capsys.disabled():
        print(f"\n{line}")


def test_figures_of_a_million_cells_on_two_workers_are_the_in_process_ones(client, capsys):
    cells = plausible_cells(CELLS, seed=29)

    start = time.perf_counter()
    expected = ivcurve.exact_figures(**cells)
    in_process = time.perf_counter() - start

    start = time.perf_counter()
    partitions = dd.from_pandas(cells, npartitions=PARTITIONS)
    figures = partitions.map_partitions(lambda part: ivcurve.exact_figures(**part, threads=1)).compute()
    on_cluster = time.perf_counter() - start

    assert list(figures.columns) == FIGURES + ["error"]
    assert figures.index.equals(cells.index)
    for name in FIGURES:
        assert same_bits(figures[name], expected[name]), name
    assert (figures["error"] == expected["error"]).all()
    assert (figures["error"][::1000] == expected["error"][0]).all()
    assert expected["error"][0].endswith("(Rs = -1)")
    assert (figures["error"] != "").sum() == CELLS // 1000
    report(capsys, f"exact_figures, {CELLS} cells: in process {CELLS / in_process:,.0f} cells/s "
                   f"({in_process:.2f} s), two-worker LocalCluster {CELLS / on_cluster:,.0f} cells/s "
                   f"({on_cluster:.2f} s)")


def test_currents_over_blocks_of_voltages_and_cells_are_the_in_process_ones(client):
    rng = np.random.default_rng(7)
    V = rng.uniform(-0.2, 0.9, 200_000)
    Rs = rng.uniform(0, 20, 200_000)
    Rs[::997] = -1.0
    expected = ivcurve.exact_current(V, Rs=Rs, n=1.3)

    blocks = dict(chunks=25_000)
    currents = da.map_blocks(lambda V, Rs: ivcurve.exact_current(V, Rs=Rs, n=1.3, threads=1)["I"],
                             da.from_array(V, **blocks), da.from_array(Rs, **blocks)).compute()

    assert same_bits(currents, expected["I"])
    assert np.isnan(currents[::997]).all()


def shading_scenarios(count, seed):
    """A year's worth of shade on a 96-cell module in the field's layout: each
    hour a random handful of cells, each at its own fraction of the light."""
    rng = np.random.default_rng(seed)
    base = ivcurve.array_cells(substrings=3, cells_per_substring=32, S=1, Jph=6.3, Rs=0.0043, Rsh=200, n=1,
                               T=298.15, Jo=2.3e-11, Jo2=1e-6, abr=1e-4, Vbr=-5.5).drop(columns="cell")
    base["substring"] = np.repeat([0, 1, 2], [24, 48, 24])
    scenarios = []
    for _ in range(count):
        cells = base.copy()
        shaded = rng.choice(96, size=rng.integers(0, 6), replace=False)
        cells.loc[shaded, "Jph"] *= rng.uniform(0.05, 1, len(shaded))
        scenarios.append(cells)
    return scenarios


def test_a_study_of_shaded_arrays_on_two_workers_is_the_in_process_one(client):
    import dask.bag as db

    scenarios = shading_scenarios(400, seed=11)
    expected = ivcurve.array_figures(scenarios)
    figures = db.from_sequence(scenarios, npartitions=8).map(
        lambda cells: ivcurve.array_figures(cells, threads=1)).compute()

    assert len(figures) == len(expected)
    for got, want in zip(figures, expected):
        for name in ["Isc", "Voc", "Pmax", "Vmp", "Imp", "FF"]:
            assert same_bits(got[name], want[name]), name
        assert same_bits(got["maxima"]["P"], want["maxima"]["P"])
        assert same_bits(got["cells"]["dissipated"], want["cells"]["dissipated"])
