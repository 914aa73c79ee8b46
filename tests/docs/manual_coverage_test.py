"""The manual covers what the tools offer: every option that ivcurve-cli --help
lists and every public function of the module is named on a page, and every
link between the pages leads to a page or picture that exists."""

import os
import pathlib
import re
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))
LINK = re.compile(r"\]\(([^)#\s]+)(#[^)]*)?\)")


def ManualText():
    return "\n".join(page.read_text(encoding="utf-8") for page in PAGES)


@pytest.mark.parametrize("page", PAGES, ids=lambda page: page.name)
def test_every_link_of_a_page_leads_to_a_file(page):
    targets = [match.group(1) for match in LINK.finditer(page.read_text(encoding="utf-8"))]
    local = [target for target in targets if "://" not in target]
    assert [target for target in local if not (page.parent / target).exists()] == []


def Named(option, text):
    """Whether a page names the option: as itself, or, for a field of the
    cell, by the field's name in the model's table (`Vbi`)."""
    return re.search(re.escape(option) + r"\b", text) is not None or f"`{option[2:]}`" in text


def test_every_option_of_the_help_is_on_a_page():
    cli = pathlib.Path(os.environ["IVCURVE_CLI_FOLDER"]) / "ivcurve-cli"
    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    options = set(re.findall(r"--[a-zA-Z][a-zA-Z0-9-]*", help_text))
    text = ManualText()
    assert sorted(option for option in options if not Named(option, text)) == []


def test_every_function_of_the_module_is_on_a_page():
    ivcurve = pytest.importorskip("ivcurve")
    functions = [name for name in dir(ivcurve) if not name.startswith("_") and callable(getattr(ivcurve, name))
                 and not isinstance(getattr(ivcurve, name), type)]
    text = ManualText()
    assert [name for name in functions if f"{name}(" not in text and f"`{name}`" not in text] == []
