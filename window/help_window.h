#pragma once

// The window's page of the manual, docs/window.md with its pictures, built
// into the program as a Qt resource so that it can never go missing; shown in
// one non-modal window that F1 or the chart's "Help" opens and raises.

class QTextBrowser;
class QWidget;

namespace ivcurve {

// The resource path of the page and the folder of its pictures.
constexpr char HelpPagePath[] = ":/docs/window.md";
constexpr char HelpPictureFolder[] = ":/docs";

// Opens the help window beside parent, or raises it when it is open; it
// stays until closed and is deleted with parent.
QTextBrowser* ShowWindowHelp(QWidget* parent);

}  // namespace ivcurve
