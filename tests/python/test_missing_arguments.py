"""A call that leaves out a required argument raises TypeError in Python's own
words, naming what is missing, from every public function of the package."""

import ast
import inspect

import pytest

import ivcurve
from ivcurve import compat


def public_functions():
    for module, names in ((ivcurve, dir(ivcurve)), (compat, compat.__all__)):
        for name in names:
            function = getattr(module, name)
            if not name.startswith("_") and callable(function) and not inspect.isclass(function):
                yield f"{module.__name__}.{name}", function


def signature_of(function):
    """Its parameters as (positional, keyword-only) names without defaults:
    from inspect where the function tells them, else from its docstring's
    first line."""
    try:
        parameters = inspect.signature(function).parameters.values()
        positional = [p.name for p in parameters if p.default is p.empty
                      and p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]
        keyword_only = [p.name for p in parameters if p.default is p.empty and p.kind is p.KEYWORD_ONLY]
        return positional, keyword_only
    except ValueError:
        first_line = function.__doc__.splitlines()[0]
        arguments = ast.parse(f"def {first_line}: pass").body[0].args
        defaulted = len(arguments.defaults)
        plain = arguments.posonlyargs + arguments.args
        positional = [a.arg for a in plain[:len(plain) - defaulted]]
        keyword_only = [a.arg for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults) if d is None]
        return positional, keyword_only


def what_python_says(name, positional, given):
    """The message of a Python function of these positional parameters called
    with the first `given` of them."""
    namespace = {}
    exec(f"def {name}({', '.join(positional)}): pass", namespace)
    with pytest.raises(TypeError) as raised:
        namespace[name](*[None] * given)
    return str(raised.value)


FUNCTIONS = dict(public_functions())
REQUIRING = {name: function for name, function in FUNCTIONS.items() if signature_of(function)[0]}


def test_the_functions_found_include_the_compiled_and_the_python_ones():
    assert {"ivcurve.fit", "ivcurve.exact_voltage", "ivcurve.read_curve",
            "ivcurve.compat.singlediode"} <= REQUIRING.keys()
    assert not signature_of(ivcurve.sweep)[0]


@pytest.mark.parametrize("name", REQUIRING)
def test_a_call_without_its_required_arguments_names_them(name):
    function = REQUIRING[name]
    positional, _ = signature_of(function)
    for given in sorted({0, len(positional) - 1}):
        with pytest.raises(TypeError) as raised:
            function(*[None] * given)
        assert str(raised.value) == what_python_says(function.__name__, positional, given)
        for missing in positional[given:]:
            assert f"'{missing}'" in str(raised.value)


@pytest.mark.parametrize("name", [n for n in REQUIRING if len(signature_of(REQUIRING[n])[0]) > 1])
def test_a_required_argument_given_by_keyword_counts_as_given(name):
    function = REQUIRING[name]
    positional, _ = signature_of(function)
    with pytest.raises(TypeError) as raised:
        function(**{positional[-1]: None})
    assert str(raised.value) == what_python_says(function.__name__, positional[:-1], 0)
