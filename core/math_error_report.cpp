#include "core/math_error_report.h"

#include <utility>

namespace ivcurve {
namespace {

// The one installable hook of the core, one per thread; silent once it lets
// no more reports through.
struct Installed {
  MathErrorReport Report;
  bool Silent = false;
};

Installed& InstalledReport() {
  thread_local Installed installed;
  return installed;
}

}  // namespace

MathErrorReport InstallMathErrorReport(MathErrorReport report) {
  InstalledReport().Silent = false;
  return std::exchange(InstalledReport().Report, std::move(report));
}

void CallMathErrorReport(std::string_view function, std::string_view condition) {
  if (const MathErrorReport& report = InstalledReport().Report) report(function, condition);
}

void CallMathErrorReports(std::string_view function, std::string_view condition, std::int64_t count) {
  for (std::int64_t i = 0; i < count && !InstalledReport().Silent; ++i) CallMathErrorReport(function, condition);
}

ScopedMathErrorReport::ScopedMathErrorReport(MathErrorReport report)
    : outer_(InstallMathErrorReport(std::move(report))) {}

ScopedMathErrorReport::~ScopedMathErrorReport() { InstallMathErrorReport(std::move(outer_)); }

OneMathErrorReportPerRun::OneMathErrorReportPerRun() {
  outer_ = InstallMathErrorReport([this](std::string_view function, std::string_view condition) {
    if (reported_) return;
    reported_ = true;
    InstalledReport().Silent = true;
    if (outer_) outer_(function, condition);
  });
}

OneMathErrorReportPerRun::~OneMathErrorReportPerRun() { InstallMathErrorReport(std::move(outer_)); }

}  // namespace ivcurve
