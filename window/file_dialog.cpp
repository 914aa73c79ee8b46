#include "window/file_dialog.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

#include "window/user_settings.h"

namespace ivcurve {

namespace {

// The folder of the last file saved or opened, where the next file dialog starts.
constexpr char FileFolderKey[] = "files/lastFolder";

FileChooser& InstalledChooser() {
  static FileChooser chooser = AskFileName;
  return chooser;
}

// Icons and types from the name alone. Qt's own provider asks the MIME
// database, which opens a file to look at its content: a FIFO or a file of
// /proc holds the dialog, and the window under it, for good.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  QIcon icon(const QFileInfo& info) const override {
    return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" file");
  }
};

NameOnlyIconProvider& IconProvider() {
  static NameOnlyIconProvider provider;
  return provider;
}

}  // namespace

FileChooser InstallFileChooser(FileChooser chooser) {
  return std::exchange(InstalledChooser(), std::move(chooser));
}

std::optional<std::string> ChooseFile(QWidget* parent, const FileQuestion& question) {
  return InstalledChooser()(parent, question);
}

QString StartFolder() {
  const QString kept = UserSettings().value(QLatin1String(FileFolderKey)).toString();
  const QFileInfo folder(kept);
  if (!kept.isEmpty() && folder.isDir() && folder.isReadable() && folder.isExecutable()) return kept;
  return QDir::currentPath();
}

void RememberFolderOf(const std::string& path) {
  const QString folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
  UserSettings().setValue(QLatin1String(FileFolderKey), folder);
}

std::unique_ptr<QFileDialog> FileDialog(QWidget* parent, const FileQuestion& question) {
  auto dialog = std::make_unique<QFileDialog>(parent, question.Caption, StartFolder());
  // The platform's dialog would bring its own type guessing: Qt's own takes the provider.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setIconProvider(&IconProvider());
  if (question.Asked == FileQuestion::Purpose::Open) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
  }
  dialog->setNameFilter(question.NameFilter);
  dialog->setDefaultSuffix(question.DefaultSuffix);
  return dialog;
}

std::optional<std::string> AskFileName(QWidget* parent, const FileQuestion& question) {
  const std::unique_ptr<QFileDialog> dialog = FileDialog(parent, question);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  // File names are bytes on the system; the dialog's text is Unicode.
  return QFile::encodeName(dialog->selectedFiles().constFirst()).toStdString();
}

}  // namespace ivcurve
