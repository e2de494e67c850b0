// The two range notices the network details window shows when a number is
// out of range. Each is a modeless top-level window that exists at most once
// and is centred afresh whenever it is loaded.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace maskcraft {

class RangeNotice : public QDialog {
    Q_OBJECT

protected:
    RangeNotice(const QString& caption, QSize twips, const char* labelName, const QString& text, QRect labelTwips,
                QRect buttonTwips);
    void keyPressEvent(QKeyEvent* event) override;

    QLabel* const label_;  // Eac or Label1: the notice's text
    QPushButton* const Command1;  // "&OK", closes the notice
};

// "Octet out of range": an octet field held more than 255.
class Error255 : public RangeNotice {
    Q_OBJECT
public:
    static Error255* showNotice();

private:
    Error255();
};

// "Out of range": more than 254 subnets were asked for.
class Error254 : public RangeNotice {
    Q_OBJECT
public:
    static Error254* showNotice();

private:
    Error254();
};

}  // namespace maskcraft
