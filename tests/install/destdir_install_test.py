"""`cmake --install` of the build into a scratch root (DESTDIR): every file in
its place under the prefix, and the installed tool, plot helper, module,
desktop entry and manual page working from there, not from the build tree."""

import configparser
import gzip
import os
import re
import shutil
import subprocess
import sys

import pytest

BUILD = os.environ["IVCURVE_BUILD_DIR"]
PREFIX = os.environ["IVCURVE_PREFIX"]
VERSION = os.environ["IVCURVE_VERSION"]

INSTALLED = [
    "bin/ivcurve",
    "bin/ivcurve-cli",
    "libexec/ivcurve/ivcurve-plot",
    "share/applications/ivcurve.desktop",
    "share/icons/hicolor/scalable/apps/ivcurve.svg",
    "share/man/man1/ivcurve-cli.1.gz",
    "share/doc/ivcurve/cli.md",
]


@pytest.fixture(scope="module")
def root(tmp_path_factory):
    root = tmp_path_factory.mktemp("root")
    subprocess.run(["cmake", "--install", BUILD], env={**os.environ, "DESTDIR": str(root)},
                   check=True, capture_output=True)
    return root


def under_prefix(root, path):
    return root / PREFIX.lstrip("/") / path


def installed_package(root):
    """The package's __init__.py, beside its compiled module."""
    packages = list(root.rglob("ivcurve/__init__.py"))
    assert len(packages) == 1, packages
    assert len(list(packages[0].parent.glob("_ivcurve*.so"))) == 1
    return packages[0]


def test_every_file_lands_under_the_prefix_and_only_the_programs_on_path(root):
    for path in INSTALLED:
        assert under_prefix(root, path).is_file(), path
    files = [path for path in root.rglob("*") if path.is_file()]
    prefix = under_prefix(root, "")
    assert all(path.is_relative_to(prefix) for path in files), files
    assert sorted(path.name for path in (prefix / "bin").iterdir()) == ["ivcurve", "ivcurve-cli"]


def test_the_installed_tool_runs_and_draws_with_the_installed_helper(root, tmp_path):
    tool = under_prefix(root, "bin/ivcurve-cli")
    picture = tmp_path / "iv.png"
    done = subprocess.run([tool, "--Rs", "5", f"--plot={picture}"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[0] == "Pmax 0.00356663871593236"
    assert picture.read_bytes().startswith(b"\x89PNG\r\n\x1a\n")


def test_the_plot_helper_is_the_installed_one_and_never_from_path(root, tmp_path):
    helper = under_prefix(root, "libexec/ivcurve/ivcurve-plot")
    helper.rename(helper.with_suffix(".away"))
    try:
        built_helpers = os.path.join(BUILD, "libexec", "ivcurve")
        environment = {**os.environ, "PATH": built_helpers + os.pathsep + os.environ["PATH"]}
        picture = tmp_path / "iv.png"
        done = subprocess.run([under_prefix(root, "bin/ivcurve-cli"), f"--plot={picture}"],
                              capture_output=True, text=True, env=environment)
    finally:
        helper.with_suffix(".away").rename(helper)
    assert done.returncode == 1
    assert f"{helper} cannot be started: No such file or directory" in done.stderr
    assert not picture.exists()


def test_the_module_is_where_the_interpreter_looks_and_imports_from_there(root):
    module = installed_package(root)
    site = os.sep + str(module.parent.parent.relative_to(root))
    clean = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    path = subprocess.run([sys.executable, "-c", "import sys; print('\\n'.join(sys.path))"],
                          capture_output=True, text=True, check=True, env=clean).stdout.splitlines()
    assert site in path
    done = subprocess.run(
        [sys.executable, "-c",
         "import ivcurve; print(ivcurve.__file__); print(ivcurve.__version__); "
         "print(repr(ivcurve.exact_figures(Rs=5)['Pmax']))"],
        capture_output=True, text=True, check=True, env={**clean, "PYTHONPATH": str(module.parent.parent)})
    assert done.stdout.splitlines() == [str(module), VERSION, "0.0035666532122694003"]


def test_the_packages_python_files_are_installed_beside_the_compiled_module(root):
    package = installed_package(root).parent
    clean = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    done = subprocess.run(
        [sys.executable, "-c",
         "from ivcurve import compat; print(compat.__file__); "
         "print(repr(compat.i_from_v(0.4, 7.0, 6e-7, 0.1, 20.0, 0.5)))"],
        capture_output=True, text=True, check=True, env={**clean, "PYTHONPATH": str(package.parent)})
    assert done.stdout.splitlines() == [str(package / "compat.py"), "6.9452688994453124"]


def test_the_desktop_entry_starts_the_installed_window_with_its_icon(root):
    entry = under_prefix(root, "share/applications/ivcurve.desktop")
    desktop = configparser.ConfigParser(interpolation=None)
    desktop.optionxform = str
    desktop.read(entry)
    fields = desktop["Desktop Entry"]
    assert fields["Type"] == "Application"
    assert under_prefix(root, "bin/" + fields["Exec"].split()[0]).is_file()
    assert under_prefix(root, f"share/icons/hicolor/scalable/apps/{fields['Icon']}.svg").is_file()
    validate = shutil.which("desktop-file-validate")
    assert validate, "desktop-file-validate (desktop-file-utils) checks the entry"
    done = subprocess.run([validate, entry], capture_output=True, text=True)
    assert (done.returncode, done.stdout) == (0, "")
    libraries = subprocess.run(["ldd", under_prefix(root, "bin/ivcurve")], capture_output=True,
                               text=True, check=True).stdout
    assert "not found" not in libraries


def test_the_manual_page_lists_every_option_that_help_lists(root):
    page = gzip.decompress(under_prefix(root, "share/man/man1/ivcurve-cli.1.gz").read_bytes()).decode()
    text = re.sub(r"\\f[BIRP]|\\[,/]", "", page).replace("\\-", "-")
    help_text = subprocess.run([under_prefix(root, "bin/ivcurve-cli"), "--help"], capture_output=True,
                               text=True, check=True).stdout
    options = set(re.findall(r"--[a-z][a-zA-Z-]*", help_text))
    assert len(options) > 10
    assert sorted(option for option in options if option not in text) == []
    assert f'"ivcurve-cli {VERSION}"' in page


def test_the_manual_page_has_the_exit_statuses_and_examples_of_the_command_line_page(root):
    page = gzip.decompress(under_prefix(root, "share/man/man1/ivcurve-cli.1.gz").read_bytes()).decode()
    assert '.SH "EXIT STATUS"' in page and ".SH EXAMPLES" in page
    assert "$ ivcurve-cli --method=exact --current=-0.004\nV 0.79013891768956768\n" in page
