#pragma once

// The file dialogs of the chart's menu: the question asked, the chooser that
// answers it (the dialog, or a stand-in in tests), and the folder the next
// dialog starts in, which only a file saved or opened without error moves.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace ivcurve {

// What the file dialog asks for.
struct FileQuestion {
  enum class Purpose { Save, Open };

  QString Caption;
  QString NameFilter;     // "CSV (*.csv);;All files (*)": the filters apart by ";;"
  QString DefaultSuffix;  // added to a name typed without one
  Purpose Asked = Purpose::Save;
};

// Asks the user for the name of a file to save or open; none when the user cancels.
using FileChooser =
    std::function<std::optional<std::string>(QWidget* parent, const FileQuestion& question)>;

// Installs the chooser and returns the one it replaces.
FileChooser InstallFileChooser(FileChooser chooser);

// Asks the installed chooser.
std::optional<std::string> ChooseFile(QWidget* parent, const FileQuestion& question);

// The chooser installed from the start: FileDialog's dialog, modal.
std::optional<std::string> AskFileName(QWidget* parent, const FileQuestion& question);

// The file dialog for the question, which for a file to open takes only one
// that exists. It starts in StartFolder() and never reads a file to tell its
// type: a folder such as /proc holds files whose reading never ends.
std::unique_ptr<QFileDialog> FileDialog(QWidget* parent, const FileQuestion& question);

// The folder of the last file saved or opened, kept in the user's settings,
// while it is still a folder that can be listed; else the working folder.
QString StartFolder();

// Keeps the folder of path as the next dialogs' start: called once the file
// was written or read, so that a failed save leaves the folder as it was.
void RememberFolderOf(const std::string& path);

}  // namespace ivcurve
