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

    QLabel* const label_;
    QPushButton* const Command1;
};

// "Octet out of range": an octet field held more than 255.
class Error255 : public RangeNotice {
    Q_OBJECT
public:
    static Error255* ShowNotice();

private:
    Error255();
};

// "Out of range": more than 254 subnets were asked for.
class Error254 : public RangeNotice {
    Q_OBJECT
public:
    static Error254* ShowNotice();

private:
    Error254();
};

}  // namespace maskcraft
