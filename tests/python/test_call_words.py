"""A call that does not fit a function's parameters (a required argument left
out, one too many, a keyword it does not take or one given twice) raises
TypeError in Python's own words, from every public function of the package:
the words Python gives for a function of the same parameters."""

import inspect
import math

import pytest

import ivcurve
from ivcurve import compat


def public_functions():
    for module, names in ((ivcurve, dir(ivcurve)), (compat, compat.__all__)):
        for name in names:
            function = getattr(module, name)
            if not name.startswith("_") and callable(function) and not inspect.isclass(function):
                yield f"{module.__name__}.{name}", function


def parameters_text(function):
    """Its parameters as Python writes them: from inspect where the function
    tells them, else from its docstring's first line, "name(...) -> type"."""
    try:
        return str(inspect.signature(function))
    except ValueError:
        first_line = function.__doc__.splitlines()[0]
        return first_line[len(function.__name__):]


def python_twin(function):
    """A Python function of the same name and parameters."""
    namespace = {"inf": math.inf, "nan": math.nan}  # as the defaults' reprs write them
    exec(f"def {function.__name__}{parameters_text(function)}: pass", namespace)
    return namespace[function.__name__]


def message_of(function, *arguments, **keywords):
    with pytest.raises(TypeError) as raised:
        function(*arguments, **keywords)
    return str(raised.value)


FUNCTIONS = dict(public_functions())


def required(function):
    return [p.name for p in inspect.signature(python_twin(function)).parameters.values()
            if p.default is p.empty and p.kind is p.POSITIONAL_OR_KEYWORD]


def test_the_functions_found_include_the_compiled_and_the_python_ones():
    assert {"ivcurve.fit", "ivcurve.exact_voltage", "ivcurve.read_curve", "ivcurve.array_cells",
            "ivcurve.compat.singlediode"} <= FUNCTIONS.keys()
    assert required(ivcurve.fit) == ["V", "I"] and required(ivcurve.sweep) == []


@pytest.mark.parametrize("name", [n for n in FUNCTIONS if required(FUNCTIONS[n])])
def test_a_call_without_its_required_arguments_names_them(name):
    function = FUNCTIONS[name]
    names = required(function)
    for given in sorted({0, len(names) - 1}):
        message = message_of(function, *[None] * given)
        assert message == message_of(python_twin(function), *[None] * given)
        for missing in names[given:]:
            assert f"'{missing}'" in message
    if len(names) > 1:  # one given by keyword counts as given
        assert message_of(function, **{names[-1]: None}) == message_of(python_twin(function), **{names[-1]: None})


@pytest.mark.parametrize("name", FUNCTIONS)
def test_a_keyword_given_twice_or_unknown_is_named(name):
    function, twin = FUNCTIONS[name], python_twin(FUNCTIONS[name])
    names = required(function)
    if names:
        assert message_of(function, None, **{names[0]: None}) == message_of(twin, None, **{names[0]: None})
    if not any(p.kind is p.VAR_KEYWORD for p in inspect.signature(twin).parameters.values()):
        message = message_of(function, *[None] * len(names), no_such_keyword=None)
        assert message == f"{function.__name__}() got an unexpected keyword argument 'no_such_keyword'"


# The functions of the cell's keywords say so in their own words.
CELL_KEYWORDS = "takes the cell's parameters as keywords"


@pytest.mark.parametrize("name", FUNCTIONS)
def test_one_positional_argument_too_many_is_counted(name):
    function, twin = FUNCTIONS[name], python_twin(FUNCTIONS[name])
    parameters = inspect.signature(twin).parameters.values()
    if any(p.kind is p.VAR_POSITIONAL for p in parameters):
        return
    given = [None] * (sum(p.kind is p.POSITIONAL_OR_KEYWORD for p in parameters) + 1)
    message = message_of(function, *given)
    assert message == message_of(twin, *given) or message.startswith(f"{function.__name__}() {CELL_KEYWORDS}")
