// The About box: product name and version, a short legal notice, and a way
// into the desktop's system information program where one is installed.
// A modeless top-level window that exists at most once.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace maskcraft {

class frm_About : public QDialog {
    Q_OBJECT

public:
    // Creates the box if it is not open (looking up the system information
    // program afresh), otherwise brings the open one to the front.
    static frm_About* showAbout();

    // The system information program, for the life of the box; empty when none.
    QString SysInfoPath;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit frm_About(QWidget* parent = nullptr);
    void lookUpSysInfo();
    void cmd_SysInfo_Click();  // starts the system information program

    QLabel* const img_Icon;  // application icon
    QLabel* const lbl_ProductVersion;  // product name and version
    QFrame* const Line5;  // etched rule, shadow
    QFrame* const Line6;  // etched rule, highlight
    QLabel* const lbl_Warning;  // legal notice
    QPushButton* const cmd_SysInfo;  // "&System Info...", shown when there is one
    QPushButton* const cmd_OK;  // default button, closes the box
};

}  // namespace maskcraft
