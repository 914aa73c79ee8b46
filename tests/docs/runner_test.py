"""The manual's example runner fails a page whose example is wrong, and says where."""

import os
import pathlib
import subprocess
import sys

import pytest

RUNNER = pathlib.Path(__file__).with_name("run_examples.py")


def Run(tmp_path, page_text):
    page = tmp_path / "page.md"
    page.write_text(page_text, encoding="utf-8")
    return subprocess.run([sys.executable, str(RUNNER), "--cli-folder", os.environ["IVCURVE_CLI_FOLDER"],
                           "--python-folder", str(tmp_path),
                           str(page)], cwd=tmp_path, capture_output=True, text=True)


@pytest.mark.parametrize("page_text, passes, where", [
    ("```console\n$ ivcurve-cli --version\nivcurve-cli ...\n```\n", True, None),
    ("intro\n\n```console\n$ echo one\none\n$ echo two\nthree\n```\n", False, "page.md:6: `echo two`"),
    ("```console\n$ printf 'a\\nb\\nc\\n'\na\n...\n```\n", True, None),
    ("```console\n$ printf 'a\\nb\\n'\na\n```\n", False, "page.md:2:"),
    ("```pycon\n>>> 1 + 1\n3\n```\n", False, "page.md:2: Python example"),
    ("```sh\n$ false\nnot run\n```\n", True, None),
    ("```console\n$ echo state > file\n```\n\n```console\n$ cat file\nstate\n```\n", True, None),
])
def test_a_page_passes_exactly_when_its_examples_print_what_it_shows(tmp_path, page_text, passes, where):
    finished = Run(tmp_path, page_text)
    assert (finished.returncode == 0) == passes, finished.stdout
    if where:
        assert where in finished.stdout
