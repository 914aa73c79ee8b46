"""The Python source package: `pip install --no-build-isolation .` into a
virtual environment on Debian's interpreter (with its site packages, which hold
numpy and the build tools) builds the module with CMake and installs it there."""

import os
import pathlib
import shutil
import subprocess

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def test_pip_builds_and_installs_the_module_into_a_virtual_environment(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv], check=True)
    environment = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    if shutil.which("ccache"):
        environment["CMAKE_CXX_COMPILER_LAUNCHER"] = "ccache"
    subprocess.run([venv / "bin/pip", "install", "--no-build-isolation", "--no-index", "--quiet", SOURCE],
                   check=True, env=environment)
    done = subprocess.run(
        [venv / "bin/python", "-c",
         "import ivcurve; print(ivcurve.__file__); print(ivcurve.__version__); "
         "print(repr(ivcurve.exact_figures(Rs=5)['Pmax']))"],
        capture_output=True, text=True, check=True, env=environment, cwd=tmp_path)
    module, version, pmax = done.stdout.splitlines()
    assert pathlib.Path(module).is_relative_to(venv)
    listed = subprocess.run([venv / "bin/pip", "show", "ivcurve"], capture_output=True, text=True,
                            check=True, env=environment).stdout
    assert f"Version: {version}" in listed
    assert pmax == "0.0035666532122694003"
    compat = subprocess.run(
        [venv / "bin/python", "-c", "from ivcurve import compat; print(repr(compat.i_from_v(0.4, 7.0, 6e-7, 0.1, 20.0, 0.5)))"],
        capture_output=True, text=True, check=True, env=environment, cwd=tmp_path)
    assert compat.stdout.strip() == "6.9452688994453124"
