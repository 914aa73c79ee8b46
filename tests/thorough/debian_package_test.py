"""The Debian package that scripts/package builds (IVCURVE_DEB names it): its
name, its files in their places under /usr, and the dependencies that make it
work on a fresh Debian 12 machine."""

import os
import pathlib
import re
import subprocess

import pytest

DEB = os.environ.get("IVCURVE_DEB", "")
SOURCE = pathlib.Path(__file__).resolve().parents[2]
MANUAL = SOURCE / "docs"
PYTHON_FILES = sorted(path.name for path in (SOURCE / "python" / "ivcurve").glob("*.py"))


def interpreter(expression):
    """What Debian's interpreter, the one the module is built for, says."""
    return subprocess.run(["/usr/bin/python3", "-c", f"import sys, sysconfig; print({expression})"],
                          capture_output=True, text=True, check=True).stdout.strip()


@pytest.fixture(scope="module")
def deb():
    if not DEB:
        pytest.fail("IVCURVE_DEB must name the package that scripts/package built")
    return DEB


def project_version(deb):
    """The version CMake gave the build that made the package."""
    cache = open(os.path.join(os.path.dirname(deb), "CMakeCache.txt")).read()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.MULTILINE).group(1)


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout.strip()


def test_the_package_is_named_by_its_version_and_architecture(deb):
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                  check=True).stdout.strip()
    version = project_version(deb)
    assert os.path.basename(deb) == f"ivcurve_{version}_{architecture}.deb"
    assert (field(deb, "Package"), field(deb, "Version")) == ("ivcurve", version)


def test_the_package_holds_the_programs_module_entry_icon_and_manual_in_their_places(deb):
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
    files = sorted(line.split()[-1] for line in listing.splitlines() if not line.startswith("d"))
    assert files == sorted([
        "./usr/bin/ivcurve",
        "./usr/bin/ivcurve-cli",
        "./usr/lib/python3/dist-packages/ivcurve/_ivcurve" + interpreter("sysconfig.get_config_var('EXT_SUFFIX')"),
        "./usr/libexec/ivcurve/ivcurve-plot",
        "./usr/share/applications/ivcurve.desktop",
        "./usr/share/icons/hicolor/scalable/apps/ivcurve.svg",
        "./usr/share/man/man1/ivcurve-cli.1.gz",
    ] + [f"./usr/lib/python3/dist-packages/ivcurve/{name}" for name in PYTHON_FILES]
      + [f"./usr/share/doc/ivcurve/{page.name}" for page in MANUAL.iterdir() if page.suffix in (".md", ".png")])


def test_the_package_depends_on_qt_the_font_the_interpreter_and_numpy(deb):
    depends = [alternative.strip() for alternative in field(deb, "Depends").split(",")]
    names = {dependency.split()[0] for dependency in depends}
    assert {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6", "libc6"} <= names
    assert {"qt6-qpa-plugins", "fonts-ipafont-gothic", "python3-numpy"} <= names
    minor = int(interpreter("sys.version_info.minor"))
    assert f"python3 (>= 3.{minor}~)" in depends
    assert f"python3 (<< 3.{minor + 1})" in depends
