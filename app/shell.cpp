#include "app/shell.h"

#include <QWidget>
#include <memory>
#include <utility>

#include "core/math_error_report.h"
#include "run/error_message.h"
#include "chart/decimal_separator.h"
#include "window/event_guard.h"
#include "window/main_window.h"

namespace ivcurve {
namespace {

MessageBoxReporter& InstalledReporter() {
  static MessageBoxReporter reporter = ShowMessageBox;
  return reporter;
}

void Report(const MessageBoxContent& content) { InstalledReporter()(content); }

std::string ThisExecutablePath() {
  return QCoreApplication::applicationFilePath().toStdString();
}

}  // namespace

MessageBoxReporter InstallMessageBoxReporter(MessageBoxReporter reporter) {
  return std::exchange(InstalledReporter(), std::move(reporter));
}

void ShowMessageBox(const MessageBoxContent& content) {
  QMessageBox box(content.Icon, QString::fromStdString(content.Caption),
                  QString::fromStdString(content.Text), QMessageBox::Ok, content.Owner);
  box.setTextFormat(Qt::PlainText);  // a message quoting a field's text is never markup
  box.exec();
}

std::string ExecutableFileName(std::string_view executablePath) {
  const std::size_t lastSlash = executablePath.rfind('/');
  return std::string(lastSlash == std::string_view::npos ? executablePath
                                                         : executablePath.substr(lastSlash + 1));
}

std::string ApplicationTitle(std::string_view executablePath) {
  const std::string fileName = ExecutableFileName(executablePath);
  const QString name = QString::fromStdString(fileName.substr(0, fileName.find('.')));
  return (name.left(1) + name.mid(1).toLower()).toStdString();
}

void ReportException(const std::exception& error) {
  // The window's own Japanese texts, with the separator its fields use.
  const MessageStyle style{MessageLanguage::Japanese, Form1 ? Form1->DecimalSeparator() : FallbackDecimalSeparator};
  Report({ShownErrorText(error, style), ApplicationTitle(ThisExecutablePath()),
          QMessageBox::Critical, Form1});
}

void ReportMathError(std::string_view function, std::string_view condition) {
  std::string text(function);
  text.append(": ").append(condition).append(" error");
  Report({text, ExecutableFileName(ThisExecutablePath()), QMessageBox::Critical, nullptr});
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallMathErrorReport(ReportMathError);
  InstallEventErrorHandler([this](const std::exception& error) { HandleEventException(error); });
}

TApplication::~TApplication() {
  InstallEventErrorHandler(nullptr);
  InstallMathErrorReport(nullptr);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {  // the system's Exception and every other
    HandleEventException(error);
    return true;
  }
}

void TApplication::HandleEventException(const std::exception& error) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  ReportException(error);
}

int RunMainWindow() {
  std::unique_ptr<TForm1> window;
  try {
    window = std::make_unique<TForm1>();
    Form1 = window.get();
    Form1->show();
    QApplication::exec();
  } catch (const std::exception& error) {
    ReportException(error);
  }
  Form1 = nullptr;
  return 0;
}

}  // namespace ivcurve
