#pragma once

// The words the reader's advice uses for the request's options, as the front
// end that asks for the file spells them and counts its columns: the command
// line's "--columns=1,2" counts from 1, Python's "columns=(0, 1)" from 0.

#include <cstddef>
#include <string>
#include <string_view>

namespace ivcurve {

enum class RequestFrontEnd { CommandLine, Python };

struct RequestWords {
  std::string_view Columns;          // the option that picks the columns, as a message names it
  std::string_view ColumnsByName;    // an example that picks them by name
  std::string_view ColumnsByNumber;  // an example that picks them by number
  std::string_view ColumnsOthers;    // the general form by number
  std::string_view Area;             // the option of the cell area, with its unit
  std::string_view By;               // the option that names the column of scans
  std::size_t FirstColumn;           // the number of the first column
  std::string_view Counting;         // said after a count of columns where the count from 1 is not the rule
};

const RequestWords& WordsOf(RequestFrontEnd frontEnd);

// "pick them with --columns=V_NAME,I_NAME or --columns=1,2"
std::string PickColumnsAdvice(const RequestWords& words);

}  // namespace ivcurve
