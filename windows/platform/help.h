// Help: our own HTML document, shown in a help window of the program, and F1
// opening it at the topic of whatever has the focus.
#pragma once

#include <QString>
#include <QStringList>

class QTextBrowser;
class QWidget;

namespace maskcraft {

// Where the help document is looked for, in order: beside the executable,
// then in the install prefix's share folder.
QStringList HelpFileCandidates();

// The first candidate that exists, else the first candidate.
QString HelpFilePath();

// Opens the help window on the first of `candidates` that exists, at anchor
// `topic` (empty: the top). When none exists, the one "helpMissing" message
// names every candidate, and the result is false.
bool ShowHelpFile(const QStringList& candidates, const QString& topic = {});
bool ShowHelp(const QString& topic = {});

// F1 in `window` opens help at CurrentHelpTopic(). Installing twice is harmless.
void InstallHelpKey(QWidget* window);

// The first "helpTopic" property on the focus widget or its ancestors, else on
// the active window or its ancestors, else "contents".
QString CurrentHelpTopic();

// The open help window's browser, or nullptr.
QTextBrowser* HelpBrowser();

}  // namespace maskcraft
