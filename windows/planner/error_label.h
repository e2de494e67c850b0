// Why an input cannot be planned, in red under it. The label keeps room for
// a few lines whatever it says, or whether it shows at all, so an error that
// comes, goes or grows as the user types never moves the inputs: a click
// aimed at a row lands on that row. A longer text ends in an ellipsis and
// shows whole as the tooltip and to a screen reader.
#pragma once

#include <QLabel>

namespace maskcraft {

class ErrorLabel : public QLabel {
    Q_OBJECT
    // The lines of room it keeps.
    Q_PROPERTY(int lines READ lines WRITE setLines)

public:
    static constexpr int kLines = 3;

    explicit ErrorLabel(QWidget* parent = nullptr);

    int lines() const { return lines_; }
    void setLines(int lines);

    // Shows `text`, or hides the label when it is empty; its room stays.
    void say(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its height is the same at every width.
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int) const override { return -1; }
    // While hidden, whether it keeps its room.
    void keepRoom(bool keep);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lines_ = kLines;
};

// The lines `text` wraps into at `width` with `metrics`, at most `most` of
// them, the last one elided when the text needs more.
QStringList ElidedLines(const QString& text, const QFont& font, int width, int most);

}  // namespace maskcraft
