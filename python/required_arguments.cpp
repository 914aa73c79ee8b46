#include "python/required_arguments.h"

namespace py = pybind11;

namespace ivcurve::python {
namespace {

// As Python lists them: 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += names.size() == 2 ? " and " : i + 1 == names.size() ? ", and " : ", ";
    list += "'" + names[i] + "'";
  }
  return list;
}

std::string MissingSentence(const char* function, const std::vector<std::string>& missing) {
  return std::string(function) + "() missing " + std::to_string(missing.size()) + " required positional " +
         (missing.size() == 1 ? "argument: " : "arguments: ") + NameList(missing);
}

}  // namespace

std::string DocOf(const char* name, const py::object& bound) {
  const std::string doc = py::str(bound.attr("__doc__"));
  const py::object signature = py::getattr(bound, "__text_signature__", py::none());
  if (signature.is_none()) return doc;
  return std::string(name) + signature.cast<std::string>() + "\n--\n\n" + doc;
}

void CheckRequiredArguments(const char* function, const std::vector<std::string>& required, const py::args& args,
                            const py::kwargs& kwargs) {
  std::vector<std::string> missing;
  for (std::size_t i = args.size(); i < required.size(); ++i) {
    if (!kwargs.contains(required[i])) missing.push_back(required[i]);
  }
  if (!missing.empty()) throw py::type_error(MissingSentence(function, missing));
}

}  // namespace ivcurve::python
