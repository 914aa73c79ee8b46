/*
 * Checks a call's arguments against the names a function declares and raises TypeError in Python's
 * wording when they do not fit. The wrapper made by DefineInPythonsWords calls CheckCall with the
 * CallShape it built, and hands the call to the bound function only when nothing was thrown. No
 * state is kept between calls. DocOf runs at definition time, to give the wrapper the bound
 * function's docstring.
 */
#include "python/call_arguments.h"

#include <algorithm>

namespace py = pybind11;

namespace ivcurve::python {
namespace {

// As Python lists them: 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Two names are tested first: at i = 1 of 2 the last-name test holds as well and would put a
    // comma before "and".
    if (i > 0) list += names.size() == 2 ? " and " : i + 1 == names.size() ? ", and " : ", ";
    list += "'" + names[i] + "'";
  }
  return list;
}

std::string Plural(std::size_t count) { return count == 1 ? "" : "s"; }

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// With two required names, three values and one keyword-only argument: "f() takes 2 positional
// arguments but 3 positional arguments (and 1 keyword-only argument) were given". Without the
// keyword the part after 3 is just "were given".
std::string TooManySentence(const char* function, const CallShape& shape, std::size_t given, std::size_t keywordOnly) {
  const std::size_t most = shape.Positional.size();
  // A range takes the plural even when it ends at one: "from 0 to 1 positional arguments".
  const bool range = shape.RequiredPositional < most;
  const std::string takes = range ? "from " + std::to_string(shape.RequiredPositional) + " to " + std::to_string(most)
                                  : std::to_string(most);
  const std::string keywords = keywordOnly == 0 ? ""
                                                : " positional argument" + Plural(given) + " (and " +
                                                      std::to_string(keywordOnly) + " keyword-only argument" +
                                                      Plural(keywordOnly) + ")";
  return std::string(function) + "() takes " + takes + " positional argument" + (range ? "s" : Plural(most)) +
         " but " + std::to_string(given) + keywords + (given == 1 && keywordOnly == 0 ? " was" : " were") + " given";
}

}  // namespace

// CPython splits a docstring that opens with a signature into __text_signature__ and __doc__, so
// the two are joined again here for the wrapper's docstring to be split the same way.
std::string DocOf(const char* name, const py::object& bound) {
  const std::string doc = py::str(bound.attr("__doc__"));
  const py::object signature = py::getattr(bound, "__text_signature__", py::none());
  if (signature.is_none()) return doc;
  return std::string(name) + signature.cast<std::string>() + "\n--\n\n" + doc;
}

// In the order Python checks a call: the keywords, the count of positional
// arguments, then the required ones left out.
void CheckCall(const char* function, const CallShape& shape, const py::args& args, const py::kwargs& kwargs) {
  const std::string name(function);
  std::size_t keywordOnly = 0;
  for (const auto& item : kwargs) {
    const std::string keyword = py::str(item.first);
    const auto at = std::find(shape.Positional.begin(), shape.Positional.end(), keyword);
    if (at != shape.Positional.end()) {
      // With Positional {V, I} and one positional value, V (0 < 1) is already filled and raises,
      // while I (1 < 1 fails) may come by keyword.
      if (static_cast<std::size_t>(at - shape.Positional.begin()) < args.size()) {
        throw py::type_error(name + "() got multiple values for argument '" + keyword + "'");
      }
    } else if (Holds(shape.KeywordOnly, keyword)) {
      ++keywordOnly;
    } else if (!shape.TakesKwargs) {
      throw py::type_error(name + "() got an unexpected keyword argument '" + keyword + "'");
    }
  }
  if (!shape.TakesArgs && args.size() > shape.Positional.size()) {
    throw py::type_error(TooManySentence(function, shape, args.size(), keywordOnly));
  }
  std::vector<std::string> missing;
  // Names before args.size() are filled by position, so the search starts there; with enough
  // positional values it does not run at all.
  for (std::size_t i = args.size(); i < shape.RequiredPositional; ++i) {
    if (!kwargs.contains(shape.Positional[i])) missing.push_back(shape.Positional[i]);
  }
  if (!missing.empty()) {
    throw py::type_error(name + "() missing " + std::to_string(missing.size()) + " required positional argument" +
                         Plural(missing.size()) + ": " + NameList(missing));
  }
}

}  // namespace ivcurve::python
