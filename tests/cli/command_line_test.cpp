/*
 * Checks how the tool's arguments become a CommandLine, and that each mistake raises a UsageError
 * with an exact reason. The first tests give fixed arguments and look at the fields they set. The
 * later ones walk the option table itself, building arguments from each row's name, kind, needs
 * and exclusions, so that the help, the table and the parser cannot drift apart. A new row is
 * covered by them without a new test, as long as SampleValue yields a value which that option
 * accepts.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace ivcurve::cli {
namespace {

using Arguments = std::vector<std::string>;

// The result of the search is dereferenced at once, so the name must be one of the table's. The
// names passed in come from the Needs and Excludes of the rows, cut before any '|' or '='.
const OptionRow& FindRow(const std::string& name) {
  return *std::find_if(OptionRows().begin(), OptionRows().end(), [&](const OptionRow& row) { return row.Name == name; });
}

// With no arguments the parser must succeed and leave a complete set of settings, the cell's texts
// included.
TEST(ParseCommandLineTest, NoArgumentsGiveTheWindowsDefaults) {
  const CommandLine line = ParseCommandLine({});
  EXPECT_EQ(line.Parameters, DefaultInputTexts);
  EXPECT_EQ(line.DecimalSeparator, '.');
  EXPECT_EQ(line.Search, SearchMethod::Fast);
  EXPECT_FALSE(line.Samples);
  EXPECT_FALSE(line.Stats);
  EXPECT_FALSE(line.Help);
  // An empty optional means the option was not given, which differs from any value it could hold.
  EXPECT_FALSE(line.BatchInput.has_value());
  EXPECT_EQ(line.Method, CurveMethod::Sweep);
  EXPECT_FALSE(line.PlotFile.has_value());
  EXPECT_EQ(line.PlotPixels.Width, 409);
  EXPECT_EQ(line.PlotPixels.Height, 401);
}

TEST(ParseCommandLineTest, EachParameterOptionSetsItsOwnFieldTextAsGiven) {
  // The options come in the reverse of the field order and each has its own digit, so a value
  // stored by position, or in a neighbour's field, would show. The texts are held in the order S,
  // Jph, Rs, Rsh, n, T, Jo.
  const CommandLine line =
      ParseCommandLine({"--Jo=7", "--T=6", "--n=5", "--Rsh=4", "--Rs=3", "--Jph=2", "--S=1"});
  EXPECT_EQ(line.Parameters, (InputTexts{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST(ParseCommandLineTest, ValuesAreTakenWhole) {
  // The argument is split at its first '=' only, so --T==3 leaves =3 as the value. Spaces and an
  // empty value are kept, because the parser stores the cell's texts without reading them as
  // numbers; that comes later, in ParseCellParameters.
  const CommandLine line = ParseCommandLine({"--Rs=", "--n= 1,5 ", "--T==3"});
  EXPECT_EQ(line.Parameters[2], "");
  EXPECT_EQ(line.Parameters[4], " 1,5 ");
  EXPECT_EQ(line.Parameters[5], "=3");
}

TEST(ParseCommandLineTest, ReadsTheOtherOptions) {
  const CommandLine line = ParseCommandLine({"--decimal-separator=,", "--search=literal", "--stats"});
  EXPECT_EQ(line.DecimalSeparator, ',');
  EXPECT_EQ(line.Search, SearchMethod::Literal);
  EXPECT_TRUE(line.Stats);
  EXPECT_TRUE(ParseCommandLine({"--samples", "--search=fast"}).Samples);
  EXPECT_EQ(ParseCommandLine({"--search=fast"}).Search, SearchMethod::Fast);
  // The dash is stored as it stands; the parser does not turn it into a stream or a file name.
  EXPECT_EQ(ParseCommandLine({"--batch=-"}).BatchInput, "-");
  EXPECT_EQ(ParseCommandLine({"--batch=sets.csv"}).BatchInput, "sets.csv");
}

TEST(ParseCommandLineTest, ReadsTheMethodAndThePicture) {
  EXPECT_EQ(ParseCommandLine({"--method=exact"}).Method, CurveMethod::Exact);
  EXPECT_EQ(ParseCommandLine({"--method=sweep", "--stats"}).Method, CurveMethod::Sweep);
  // The size comes before the plot it needs, so needs must be judged after all the arguments are
  // read. 1 and 8192 are the two ends of the accepted range, and the space in the file name is
  // kept.
  const CommandLine line = ParseCommandLine({"--size=1x8192", "--plot=a b.png", "--samples"});
  EXPECT_EQ(line.PlotFile, "a b.png");
  EXPECT_EQ(line.PlotPixels.Width, 1);
  EXPECT_EQ(line.PlotPixels.Height, 8192);
  EXPECT_TRUE(line.Samples);
  const CommandLine exact = ParseCommandLine({"--method=exact", "--plot=-", "--size=800x600"});
  EXPECT_EQ(exact.PlotFile, "-");
  EXPECT_EQ(exact.PlotPixels.Width, 800);
  EXPECT_EQ(exact.PlotPixels.Height, 600);
}

TEST(ParseCommandLineTest, AValueMayAlsoBeTheNextArgumentWhateverItHolds) {
  // An option that takes a value and has no '=' consumes the next argument, even one that looks
  // like an option. Here --n takes --T=3 as its text, so the temperature is never set.
  const CommandLine line = ParseCommandLine({"--Rs", "-1", "--n", "--T=3", "--method", "exact", "--S", "",
                                             "--batch", "-", "--jobs", "3", "--format", "json"});
  EXPECT_EQ(line.Parameters[2], "-1");
  EXPECT_EQ(line.Parameters[4], "--T=3");
  // T still has its default, which proves that --T=3 was not read a second time as an option.
  EXPECT_EQ(line.Parameters[5], DefaultInputTexts[5]);
  // An empty argument counts as a value, unlike a missing one, which is a mistake.
  EXPECT_EQ(line.Parameters[0], "");
  EXPECT_EQ(line.Method, CurveMethod::Exact);
  EXPECT_EQ(line.BatchInput, "-");
  EXPECT_EQ(line.Jobs, 3);
  EXPECT_EQ(line.Format, OutputFormat::Json);
  const CommandLine plot = ParseCommandLine({"--plot", "a b.png", "--size", "8x6", "--samples"});
  EXPECT_EQ(plot.PlotFile, "a b.png");
  EXPECT_EQ(plot.PlotPixels.Width, 8);
  EXPECT_TRUE(plot.Samples);
}

TEST(ParseCommandLineTest, ReadsTheBatchOptionsAndTheFormat) {
  const CommandLine defaults = ParseCommandLine({"--batch=sets.csv"});
  // Without the option the number of jobs stays unset instead of being filled in here, so the code
  // that runs the batch can tell that none was asked for.
  EXPECT_FALSE(defaults.Jobs.has_value());
  EXPECT_FALSE(defaults.Format.has_value());
  const CommandLine exact = ParseCommandLine({"--batch=sets.csv", "--method=exact", "--jobs=256", "--format=csv"});
  EXPECT_EQ(exact.Method, CurveMethod::Exact);
  // 256 is the largest number accepted; the table of mistakes below has 257 refused.
  EXPECT_EQ(exact.Jobs, 256);
  EXPECT_EQ(exact.Format, OutputFormat::Csv);
  EXPECT_EQ(ParseCommandLine({"--samples", "--format=json"}).Format, OutputFormat::Json);
}

TEST(ParseCommandLineTest, TheArgumentsBesideFitAreMoreFilesInTheOrderGiven) {
  // Once --fit is present, loose arguments are input files, including those before it, and all
  // keep their order on the line. The last one, e.csv, is not among them because --T takes it as
  // its value.
  const CommandLine line = ParseCommandLine({"a.csv", "--fit", "b.csv", "c d.csv", "--jobs=2", "-", "--T", "e.csv"});
  EXPECT_EQ(line.FitInputs, (std::vector<std::string>{"a.csv", "b.csv", "c d.csv", "-"}));
  EXPECT_EQ(line.Parameters[5], "e.csv");
  EXPECT_EQ(line.Jobs, 2);
  // A single dash stands for standard input and is one entry like any other; a second dash is
  // refused, as the mistakes below show.
  EXPECT_EQ(ParseCommandLine({"--fit=-"}).FitInputs, std::vector<std::string>{"-"});
  EXPECT_TRUE(ParseCommandLine({"--Rs=1"}).FitInputs.empty());
}

// Asking for help must work on a line that is otherwise wrong, so an unknown option raises nothing
// when help or the version is also requested.
TEST(ParseCommandLineTest, HelpWinsOverEverythingElseThenVersion) {
  EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
  EXPECT_TRUE(ParseCommandLine({"-h"}).Help);
  // Even if --Rs took the first --help as its value, the second would still ask for the help.
  EXPECT_TRUE(ParseCommandLine({"--bogus", "--Rs", "--help", "--help"}).Help);
  EXPECT_TRUE(ParseCommandLine({"--version", "-h"}).Help);
  // The version also overrides the unknown option, but help stays false since it was not asked
  // for.
  const CommandLine version = ParseCommandLine({"--bogus", "--version"});
  EXPECT_TRUE(version.Version);
  EXPECT_FALSE(version.Help);
}

TEST(ParseCommandLineTest, UntouchedDefaultsTakeTheSeparatorGiven) {
  // Only the fields not given are rewritten, with the point of each default changed to the
  // separator: 0.5 becomes 0,5. Otherwise the defaults could not be read with the comma that the
  // user chose for the other values.
  const CommandLine line = ParseCommandLine({"--decimal-separator=,", "--n=1,4"});
  EXPECT_EQ(line.Parameters, (InputTexts{"0,5", "10e-3", "10", "50e3", "1,4", "300", "10e-13"}));
  // Reading the rewritten texts with the comma gives 0.5 again, so the change of separator does
  // not change the cell.
  EXPECT_EQ(ParseCellParameters(line.Parameters, ',').S, 0.5);
}

// The macro is joined to the texts beside it by the compiler, so it must expand to a string
// literal.
TEST(VersionTextTest, NamesTheToolAndItsVersion) { EXPECT_EQ(VersionText(), "ivcurve-cli " IVCURVE_VERSION "\n"); }

// A value that each kind of option takes.
std::string SampleValue(const OptionRow& row) {
  // Flags take no value, so they have no sample. The names below need a value of a special form
  // that their ValueName does not spell out.
  if (row.Kind != OptionKind::Value) return "";
  if (row.Name == "decimal-separator") return ",";
  if (row.Name == "size") return "8x6";
  if (row.Name == "jobs") return "2";
  if (row.Name == "columns") return "V,I";
  if (row.Name == "hold") return "n=1.3";
  if (row.Name == "bypass") return "-0.5";
  if (row.Name == "bypass-diode") return "1e-9,1.1";
  if (row.Name == "module-values") return "I_L_ref=9.4";
  // These kinds of quantity are read as numbers, and 0.5 is accepted by each option that shows one
  // of these names.
  if (row.ValueName == "V" || row.ValueName == "W/m2" || row.ValueName == "I" || row.ValueName == "degC") return "0.5";
  const std::string& shape = row.ValueName;
  // A ValueName that lists choices, as in x|y, gives the first, x. Without a bar the letter a
  // serves, which suits options that take a file or column name.
  return shape.find('|') == std::string::npos ? "a" : shape.substr(0, shape.find('|'));
}

TEST(OptionRowsTest, EveryRowIsInTheHelpAndParsesWithWhatItNeeds) {
  const std::string help = UsageText();
  for (const OptionRow& row : OptionRows()) {
    SCOPED_TRACE(row.Name);
    const std::string spelled = "--" + row.Name + (row.ValueName.empty() ? "" : "=" + row.ValueName);
    // The space in front and the space or newline behind make this a match of the whole spelling,
    // so an option is not taken as documented because a longer one contains it.
    EXPECT_TRUE(help.find(" " + spelled + " ") != std::string::npos ||
                help.find(" " + spelled + "\n") != std::string::npos);
    // The row's own option comes first and what it needs after it, so this also checks that the
    // order does not matter.
    Arguments arguments = {row.Kind == OptionKind::Value ? "--" + row.Name + "=" + SampleValue(row) : "--" + row.Name};
    // Each entry of Needs must be met, and an entry may offer alternatives of which the first is
    // used. An entry x|y adds --x with a sample value, while one written x=v already carries its
    // value and is added as --x=v.
    for (const std::string& alternatives : row.Needs) {
      const std::string needed = alternatives.substr(0, alternatives.find('|'));
      const bool valued = needed.find('=') != std::string::npos;
      arguments.push_back("--" + needed + (valued ? "" : "=" + SampleValue(FindRow(needed))));
    }
    // The row and its needs alone must be enough, so a need that the parser has but the table
    // lacks makes this throw.
    EXPECT_NO_THROW(ParseCommandLine(arguments));
  }
}

TEST(OptionRowsTest, TheHelpFitsEightyColumns) {
  std::istringstream help(UsageText());
  // The size counts bytes, which equals columns as long as the help is plain ASCII.
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(OptionRowsTest, EveryFieldOfTheCatalogueIsAnOption) {
  for (const CellField& field : CellFieldRows) {
    const auto row = std::find_if(OptionRows().begin(), OptionRows().end(),
                                  [&](const OptionRow& r) { return r.Name == field.Name; });
    // The pointer is used on the next line, so a missing row has to end the test here.
    ASSERT_NE(row, OptionRows().end()) << field.Name;
    // The default in the help is compared with the catalogue's own text, so changing one without
    // the other fails.
    EXPECT_NE(row->Help.find(std::string(field.DefaultText)), std::string::npos) << field.Name;
  }
}

TEST(OptionRowsTest, EachExcludedPairIsAMistakeNamingBoth) {
  for (const OptionRow& row : OptionRows()) {
    // An exclusion is either a whole option or one value of it, such as format=csv, where other
    // values of that option remain allowed.
    for (const std::string& excluded : row.Excludes) {
      SCOPED_TRACE(row.Name + " " + excluded);
      const std::string excludedName = excluded.substr(0, excluded.find('='));
      // An empty text means that no particular value is excluded; the arguments then use a sample
      // value.
      const std::string excludedValue =
          excluded.find('=') == std::string::npos ? "" : excluded.substr(excluded.find('=') + 1);
      const bool excludedIsFlag = FindRow(excludedName).Kind != OptionKind::Value;
      // Only the pair is given, without what either option needs. For an option that has both
      // needs and exclusions, the exclusion must therefore be the mistake that is reported.
      Arguments arguments = {row.Kind == OptionKind::Value ? "--" + row.Name + "=" + SampleValue(row) : "--" + row.Name,
                             excludedIsFlag ? "--" + excludedName
                                            : "--" + excludedName + "=" +
                                                  (excludedValue.empty() ? SampleValue(FindRow(excludedName)) : excludedValue)};
      try {
        ParseCommandLine(arguments);
        // Reached only when the parser accepted the pair. It records a failure and lets the loop
        // go on to the other pairs.
        ADD_FAILURE() << "no mistake";
      } catch (const UsageError& mistake) {
        // The row that lists the exclusion is named first, and the other is spelled as in the
        // table, with its value if it has one: --fit cannot be used with --format=csv.
        EXPECT_EQ(mistake.Details().Reason, "--" + row.Name + " cannot be used with --" + excluded);
      }
    }
  }
}

// The message is the bare reason, without the tool's name in front or the pointer to the help that
// the tool adds when it prints it.
struct MistakeCase {
  Arguments Given;
  std::string Message;
};

TEST(ParseCommandLineTest, MistakesRaiseUsageErrorsThatSayWhatIsWrong) {
  // Several rows sit just outside a limit: a size of 0 or 8193, 0 or 257 jobs, and absolute zero
  // itself. 99999999999 is more than a 32-bit integer holds and must be refused, not wrapped. The
  // separator must be one ASCII character: the two bytes of a UTF-8 letter are too many, and \x80
  // is a single byte but still refused. The pair --measured and --format=csv is given in both
  // orders and must yield the same text.
  const MistakeCase cases[] = {
      {{"--foo=1"}, "unknown option '--foo'"},
      {{"--rs=1"}, "unknown option '--rs'"},
      {{"--"}, "unknown option '--'"},
      {{"-x"}, "unexpected argument '-x'"},
      {{"-"}, "unexpected argument '-'"},
      {{"Rs=1"}, "unexpected argument 'Rs=1'"},
      {{"--Rs"}, "--Rs needs a value: --Rs=..."},
      {{"--batch"}, "--batch needs a value: --batch=..."},
      {{"--Rs=1", "--Rs=1"}, "--Rs is given twice"},
      {{"--stats", "--Jo=1", "--stats"}, "--stats is given twice"},
      {{"--samples=yes"}, "--samples takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"--decimal-separator="}, "--decimal-separator takes one single-byte character, not ''"},
      {{"--decimal-separator=,,"}, "--decimal-separator takes one single-byte character, not ',,'"},
      {{"--decimal-separator=\xC3\xA9"},
       "--decimal-separator takes one single-byte character, not '\xC3\xA9'"},
      {{"--decimal-separator=\x80"}, "--decimal-separator takes one single-byte character, not '\x80'"},
      {{"--search=slow"}, "--search takes literal or fast, not 'slow'"},
      {{"--batch="}, "--batch needs a file name, or - for standard input"},
      {{"--batch=a.csv", "--samples"}, "--samples cannot be used with --batch"},
      {{"--stats", "--batch=a.csv"}, "--stats cannot be used with --batch"},
      {{"--samples", "--stats"}, "--samples cannot be used with --stats"},
      {{"--fit=a.csv", "--format=csv"}, "--fit cannot be used with --format=csv"},
      {{"--measured-current=generated"}, "--measured-current needs --fit or --measured"},
      {{"--by=Scan"}, "--by needs --fit or --measured"},
      {{"--fit=a.csv", "--log-current"}, "--log-current needs --plot"},
      {{"--plot=a.png", "--log-current"}, "--log-current needs --fit"},
      {{"--fit=a.csv", "--measured=b.csv"}, "--fit cannot be used with --measured"},
      {{"--measured=a.csv", "--batch=b.csv"}, "--measured cannot be used with --batch"},
      {{"--measured=a.csv", "--format=csv"}, "--measured cannot be used with --format=csv"},
      {{"--format=csv", "--measured=a.csv"}, "--measured cannot be used with --format=csv"},
      {{"--measured="}, "--measured needs a file name, or - for standard input"},
      {{"--columns=1"}, "--columns takes the voltage and the current column's names or numbers, V_NAME,I_NAME or 1,2, not '1'"},
      {{"--version=2"}, "--version takes no value"},
      {{"--decimal-separator=e"}, "--decimal-separator cannot be a digit, a sign or an exponent letter, not 'e'"},
      {{"--decimal-separator=-"}, "--decimal-separator cannot be a digit, a sign or an exponent letter, not '-'"},
      {{"--method=Exact"}, "--method takes sweep or exact, not 'Exact'"},
      {{"--method="}, "--method takes sweep or exact, not ''"},
      {{"--method=exact", "--stats"}, "--stats cannot be used with --method=exact"},
      {{"--search=fast", "--method=exact"}, "--search cannot be used with --method=exact"},
      {{"--plot"}, "--plot needs a value: --plot=..."},
      {{"--plot="}, "--plot needs a file name"},
      {{"--plot=a.png", "--batch=a.csv"}, "--plot cannot be used with --batch"},
      {{"--size=800x600"}, "--size needs --plot"},
      {{"--plot=a.png", "--size=800"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '800'"},
      {{"--plot=a.png", "--size=0x600"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '0x600'"},
      {{"--plot=a.png", "--size=800x8193"},
       "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '800x8193'"},
      {{"--plot=a.png", "--size=-8x6"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '-8x6'"},
      {{"--plot=a.png", "--size=8x+6"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '8x+6'"},
      {{"--plot=a.png", "--size=8X6"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '8X6'"},
      {{"--plot=a.png", "--size=8x6x"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '8x6x'"},
      {{"--plot=a.png", "--size=x6"}, "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not 'x6'"},
      {{"--Rs=1", "--Rs", "2"}, "--Rs is given twice"},
      {{"--Rs", "1", "--n"}, "--n needs a value: --n=..."},
      {{"--batch=a.csv", "--jobs=0"}, "--jobs takes a whole number from 1 to 256, not '0'"},
      {{"--batch=a.csv", "--jobs", "257"}, "--jobs takes a whole number from 1 to 256, not '257'"},
      {{"--batch=a.csv", "--jobs=two"}, "--jobs takes a whole number from 1 to 256, not 'two'"},
      {{"--batch=a.csv", "--jobs=+2"}, "--jobs takes a whole number from 1 to 256, not '+2'"},
      {{"--jobs=2"}, "--jobs needs --batch or --fit"},
      {{"--module=desoto", "--temperature=-300"},
       "--temperature takes a cell temperature in degC above absolute zero (-273.15), not '-300'"},
      {{"--module=desoto", "--temperature=-273.15"},
       "--temperature takes a cell temperature in degC above absolute zero (-273.15), not '-273.15'"},
      {{"--module=desoto", "--temperature=abc"},
       "--temperature takes a cell temperature in degC above absolute zero (-273.15), not 'abc'"},
      {{"a.csv", "--Rs=1"}, "unexpected argument 'a.csv'"},
      {{"--fit", "-", "a.csv", "-"}, "--fit reads standard input (-) once"},
      {{"--fit", "a.csv", "b.csv", "--plot=fit.png"}, "--plot draws the fit of one file, not of 2"},
      {{"--fit", "a.csv", "b.csv", "--format=csv"}, "--fit cannot be used with --format=csv"},
      {{"--format=xml"}, "--format takes csv or json, not 'xml'"},
      {{"--format", "JSON"}, "--format takes csv or json, not 'JSON'"},
      {{"--plot=a.png", "--size=99999999999x6"},
       "--size takes WIDTHxHEIGHT in pixels, each 1 to 8192, not '99999999999x6'"},
  };
  for (const MistakeCase& c : cases) {
    try {
      // Parsing stops at the first mistake it raises, so a line with more than one also fixes
      // which is reported: with --fit and --measured together, their exclusion is.
      ParseCommandLine(c.Given);
      // Naming the first argument needs a non-empty list, so a case without arguments cannot be
      // added to this table.
      ADD_FAILURE() << c.Given.front() << " raised nothing";
    } catch (const UsageError& mistake) {
      EXPECT_EQ(mistake.Details().Reason, c.Message);
    }
  }
}

}  // namespace
}  // namespace ivcurve::cli
