#include "window/help_window.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>

// The resource is compiled into the window's static library, whose linking
// keeps it only when something names it; Qt asks for the global namespace.
static void LoadHelpResource() { Q_INIT_RESOURCE(window_help); }

namespace ivcurve {

namespace {

constexpr char HelpCaption[] = "ivcurve: the window";
constexpr int HelpWidthPx = 720;
constexpr int HelpHeightPx = 640;

}  // namespace

QTextBrowser* ShowWindowHelp(QWidget* parent) {
  static const bool loaded = (LoadHelpResource(), true);
  static_cast<void>(loaded);
  static QPointer<QTextBrowser> open;
  if (open == nullptr || open->parentWidget() != parent) {
    auto* browser = new QTextBrowser(parent);
    browser->setWindowFlag(Qt::Window);
    browser->setObjectName(QStringLiteral("WindowHelp"));
    browser->setWindowTitle(QString::fromLatin1(HelpCaption));
    browser->setOpenExternalLinks(true);
    browser->setSearchPaths({QString::fromLatin1(HelpPictureFolder)});
    QFile page(QString::fromLatin1(HelpPagePath));
    if (page.open(QIODevice::ReadOnly)) browser->setMarkdown(QString::fromUtf8(page.readAll()));
    browser->resize(HelpWidthPx, HelpHeightPx);
    open = browser;
  }
  open->show();
  open->raise();
  return open;
}

}  // namespace ivcurve
