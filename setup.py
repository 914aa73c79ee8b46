"""Builds the package ivcurve with the project's own CMake build, for pip (see
pyproject.toml): its compiled module ivcurve._ivcurve is configured for the
interpreter that runs pip, without the window, the tests and the benchmarks,
and copied where setuptools puts extension modules; the package's Python files
come from python/ivcurve/."""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def project_version():
    """The version as CMake has it, its one home."""
    declaration = re.search(r"project\(ivcurve VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text())
    return declaration.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", f"-DPython3_EXECUTABLE={sys.executable}",
                        "-DIVCURVE_WITH_GUI=OFF", "-DIVCURVE_WITH_TESTS=OFF", "-DIVCURVE_WITH_BENCHMARKS=OFF"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "ivcurve_python"], check=True)
        built = list((build / "python" / "ivcurve").glob("_ivcurve*.so"))
        if len(built) != 1:
            sys.exit(f"the CMake build made {len(built)} modules in {build / 'python' / 'ivcurve'}, not one")
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[Extension("ivcurve._ivcurve", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    packages=["ivcurve"],
    package_dir={"ivcurve": "python/ivcurve"},
    options={"build": {"build_base": "build-pip"}},
)
