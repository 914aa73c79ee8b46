#pragma once

// The application shell: the application object, whose event loop never lets
// an error object escape into Qt, the two error boxes through which the user
// learns of errors, and the run of the main window from start to close.

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace ivcurve {

// What one message box shows, and the window that owns it (none: the box is
// modal to the whole application).
struct MessageBoxContent {
  std::string Text;
  std::string Caption;
  QMessageBox::Icon Icon = QMessageBox::Critical;
  QWidget* Owner = nullptr;
};

// Shows a message box and returns when the user has dismissed it. Every box of
// the application goes through the one installed reporter.
using MessageBoxReporter = std::function<void(const MessageBoxContent&)>;

// Installs the reporter and returns the one it replaces.
MessageBoxReporter InstallMessageBoxReporter(MessageBoxReporter reporter);

// The reporter installed from the start: a modal box with one OK button.
void ShowMessageBox(const MessageBoxContent& content);

// The title of the error boxes: the executable's file name cut before its first
// ".", every character after the first lower-cased.
//   "/usr/bin/SOLAR" -> "Solar", "cell.sim" -> "cell", "IV" -> "Iv"
std::string ApplicationTitle(std::string_view executablePath);

// The executable's file name as it is, extension and case kept:
//   "/usr/bin/cell.sim" -> "cell.sim"
std::string ExecutableFileName(std::string_view executablePath);

// The error box: the error's message with the period rule, under the
// application's title, owned by the main window.
void ReportException(const std::exception& error);

// The math-library box, e.g. "exp: OVERFLOW error" under the executable's file
// name. The run that called it goes on once the box is dismissed.
void ReportMathError(std::string_view function, std::string_view condition);

class TApplication : public QApplication {
 public:
  // Installs ReportMathError as the report of an overflowing exponential, and
  // HandleEventException as the handler of errors that leave the window's
  // event handlers.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Delivers the event; an error that escapes its handler is reported and the
  // loop goes on with the next event. The window's own handlers report their
  // errors before these reach Qt's code; this catches whatever else escapes.
  bool notify(QObject* receiver, QEvent* event) override;
  // Releases any mouse grab and shows the error with ReportException.
  void HandleEventException(const std::exception& error);
};

// Builds the main window Form1, shows it and runs the event loop until it is
// closed. A window that cannot be built is reported. Always returns 0.
int RunMainWindow();

}  // namespace ivcurve
