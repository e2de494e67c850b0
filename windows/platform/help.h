// Help: our own HTML document, shown in a help window of the program, and F1
// opening it at the topic of whatever has the focus.
#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

namespace maskcraft {

// Beside the executable, else in the install prefix's share folder. The first
// that exists, else the first candidate, so that a message can name it.
QString HelpFilePath();

// Opens the help window on `path` at anchor `topic` (empty: the top). A missing
// file gets a modeless message naming the path, and false.
bool ShowHelpFile(const QString& path, const QString& topic = {});
bool ShowHelp(const QString& topic = {});

// F1 in `window` opens help at CurrentHelpTopic(). Installing twice is harmless.
void InstallHelpKey(QWidget* window);

// The first "helpTopic" property on the focus widget or its ancestors, else on
// the active window or its ancestors, else "contents".
QString CurrentHelpTopic();

// The open help window's browser, or nullptr.
QTextBrowser* HelpBrowser();

}  // namespace maskcraft
