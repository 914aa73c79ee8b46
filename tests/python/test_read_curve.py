"""ivcurve.read_curve: a measured curve file as ivcurve-cli --fit reads it,
as a DataFrame of forward points with the metadata read above its header."""

import pathlib

import numpy as np
import pytest

import ivcurve

DATA = pathlib.Path(__file__).resolve().parent.parent / "cli" / "data"


def test_a_flash_testers_file_gives_forward_points_and_its_metadata(run_cli):
    curve = ivcurve.read_curve(DATA / "flash_tester.txt")
    assert list(curve.columns) == ["V", "I"]
    assert curve["I"].iloc[0] < 0 < curve["I"].iloc[-1]  # lit, forward
    metadata = curve.attrs["metadata"]
    assert (metadata["S"], metadata["T"], metadata["irradiance"]) == (0.5, 300.0, 1000.0)
    assert metadata["lines"]["T"] == "line 4: Temperature\t26.85 degC"
    assert metadata["convention"] == ["generated"]
    fit = ivcurve.fit(curve["V"], curve["I"], S=metadata["S"], T=metadata["T"], convention="forward")
    # The same cell as --fit, which takes the file's area and temperature.
    report = run_cli("--fit", str(DATA / "flash_tester.txt")).named_values()
    for name in ["Jph", "Rs", "Rsh", "n", "Jo"]:
        assert fit["cell"][name] == pytest.approx(float(report[name]), rel=1e-9), name
    assert fit["measured"]["Voc"] == pytest.approx(float(report["measured_Voc"]), rel=1e-12)


def test_the_scans_of_a_file_come_with_their_column_and_fit_apart():
    curve = ivcurve.read_curve(DATA / "two_scans_reversal.csv")
    assert list(curve.columns) == ["V", "I", "scan"]
    assert list(dict.fromkeys(curve["scan"])) == ["scan 1 (reverse)", "scan 2 (forward)"]
    table = ivcurve.fit_many(curve, by="scan")
    np.testing.assert_allclose(table["Jph"], [0.01, 0.0095], rtol=1e-8)


def test_missing_readings_and_the_columns_picked():
    dropped = ivcurve.read_curve(DATA / "bad_cells.csv")
    assert len(dropped) == 22
    assert dropped.attrs["metadata"]["warnings"][0].startswith("4 rows are dropped")
    dump = ivcurve.read_curve(DATA / "readings_dump.txt", columns=(0, 1))
    assert len(dump) == 26 and dump.attrs["metadata"]["notes"] == []
    resistance = ivcurve.read_curve(DATA / "readings_dump.txt", columns=(0, 2), convention="forward")
    np.testing.assert_allclose(resistance["I"], dump["V"] / dump["I"], rtol=1e-9)


@pytest.mark.parametrize("text, error, message", [
    ("V,I\n0,-1\n\"0.1,0\n", ivcurve.CurveFileError,
     "line 3: the quoted field that starts on line 3 has no closing quote."),
    ("V," + ",".join(["x"] * 40000) + "\n", ivcurve.CurveFileError,
     "line 1 is longer than 65536 bytes: no header or row of a measured curve is that long."),
    ("V,I\n0,1\n", ivcurve.CurveFileError, "line 2: the curve ends with 1 distinct voltage; the fit needs at least 5."),
], ids=["unclosed quote", "long header", "one point"])
def test_a_file_that_holds_no_curve_raises_with_its_line(tmp_path, text, error, message):
    path = tmp_path / "curve.csv"
    path.write_text(text)
    with pytest.raises(error) as raised:
        ivcurve.read_curve(path)
    assert str(raised.value) == message


HEADERLESS_FIVE = "0 -0.5 1.0e6 0.01 0\n0.25 0.125 2.0 0.02 0\n"


@pytest.mark.parametrize("text, keywords, message", [
    ("X,I\n0,1\n", {}, "line 1: the header names no voltage column that it recognises among 'X', 'I'; pick them "
                        "with columns=('V_NAME', 'I_NAME') or columns=(0, 1)"),
    (HEADERLESS_FIVE, {"columns": (0, 5)}, "line 1: columns= names column 5, and the file has 5 columns, counted "
                                          "from 0."),
    (HEADERLESS_FIVE, {"columns": (0, 10**30)}, "line 1: columns= names column 1000000000000000000000000000000, and "
                                               "the file has 5 columns, counted from 0."),
    (HEADERLESS_FIVE, {"columns": (1, 1)}, "line 1: columns= names column 1 for both the voltage and the current; "
                                          "give two columns, as in columns=('V_NAME', 'I_NAME') or columns=(0, 1)"),
    ("V,I\n0,1\n", {"columns": ("Volt", "I")}, "line 1: the header names no column 'Volt' (columns=) among 'V', 'I'"),
    ("V,I\n0,1\n", {"by": "Sweep"}, "line 1: the header names no column 'Sweep' (by=) among 'V', 'I'"),
    ("V,J\n0,1\n", {}, "line 1: column 'J' holds a current density, which needs the cell area to become a current: "
                        "give it as S (S=AREA in cm2) or in a line above the header, as in 'Area: 0.09 cm2'"),
    ("0.1,-0.5,2\n0.2,-0.4,2\n1e5,7,2\n", {},
     "line 3: the file has no header, and its first two columns, '1e5' and '7', do not look like a voltage in V and "
     "a current in A; a header line or columns=(N, M) names the columns."),
], ids=["unrecognised header", "column past the last", "column past any count", "one column for both", "unknown name", "unknown scan column",
        "density without area", "headerless columns that are no curve"])
def test_the_readers_advice_names_pythons_keywords_and_counts_from_0(tmp_path, text, keywords, message):
    path = tmp_path / "curve.csv"
    path.write_text(text)
    with pytest.raises(ivcurve.CurveFileError) as raised:
        ivcurve.read_curve(path, **keywords)
    assert str(raised.value) == message


def test_numpy_positions_pick_columns_as_python_ints_do(tmp_path):
    path = tmp_path / "dump.txt"
    path.write_text("".join(f"7 {v} 8 {-0.5 + v}\n" for v in (0.0, 0.1, 0.2, 0.3, 0.4, 0.5)))
    curve = ivcurve.read_curve(path, columns=(np.int64(1), np.uint8(3)), convention="forward")
    assert curve["V"].tolist() == [0.0, 0.1, 0.2, 0.3, 0.4, 0.5]
    assert curve["I"].tolist() == [-0.5 + v for v in (0.0, 0.1, 0.2, 0.3, 0.4, 0.5)]


def test_a_file_without_a_header_is_noted_in_pythons_words(tmp_path):
    path = tmp_path / "dump.txt"
    path.write_text("".join(f"{v} {-0.5 + v} 7 0.01\n" for v in (0, 0.1, 0.2, 0.3, 0.4, 0.5)))
    assert ivcurve.read_curve(path).attrs["metadata"]["notes"] == [
        "the file has no header: of its 4 columns, the first is read as the voltage in V and the second as the "
        "current in A; a header line or columns=(N, M) names others"]


def test_the_area_given_turns_a_current_density_into_a_current(tmp_path):
    path = tmp_path / "density.csv"
    path.write_text("V,J (mA/cm2)\n0,-10\n0.1,-9.5\n0.2,-9\n0.3,-8\n0.4,-5\n0.5,2\n")
    curve = ivcurve.read_curve(path, S=0.25)
    assert list(curve["I"]) == [j * 1e-3 * 0.25 for j in (-10, -9.5, -9, -8, -5, 2)]
    path.write_text("Area: 4 cm2\n" + path.read_text())
    assert list(ivcurve.read_curve(path, S=0.25)["I"]) == list(curve["I"])  # the area given wins
    for area in (0, -0.25, float("nan")):
        with pytest.raises(ValueError, match="read_curve: S is the cell area in cm2 and must be positive"):
            ivcurve.read_curve(path, S=area)
    with pytest.raises(TypeError, match="S must be a number"):
        ivcurve.read_curve(path, S=True)


def test_a_folder_is_refused_as_python_refuses_to_open_one(tmp_path):
    with pytest.raises(IsADirectoryError) as raised:
        ivcurve.read_curve(tmp_path)
    assert raised.value.filename == str(tmp_path)


def test_what_cannot_be_asked_is_refused():
    with pytest.raises(FileNotFoundError):
        ivcurve.read_curve(DATA / "no such file.csv")
    with pytest.raises(TypeError, match="columns takes a"):
        ivcurve.read_curve(DATA / "slash_units.csv", columns="U/V")
    with pytest.raises(ValueError, match='read_curve: convention must be "auto", "forward" or "generated"'):
        ivcurve.read_curve(DATA / "slash_units.csv", convention="up")
    with pytest.raises(TypeError, match='convention must be "auto", "forward" or "generated", not NoneType'):
        ivcurve.read_curve(DATA / "slash_units.csv", convention=None)
