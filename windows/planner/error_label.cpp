#include "planner/error_label.h"

#include <QPainter>
#include <QTextLayout>

namespace maskcraft {

QStringList ElidedLines(const QString& text, const QFont& font, int width, int most) {
    QStringList lines;
    if (text.isEmpty() || most <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == most) {
            // The last line there is room for takes the rest of the text.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

ErrorLabel::ErrorLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = palette();
    red.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    setPalette(red);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void ErrorLabel::say(const QString& text) {
    // A hidden label keeps its last text: it is what a screen reader read last.
    if (!text.isEmpty()) {
        setText(text);
        setToolTip(text);
    }
    setVisible(!text.isEmpty());
    setAccessibleName(text);
}

void ErrorLabel::setLines(int lines) {
    lines_ = lines;
    updateGeometry();
}

void ErrorLabel::keepRoom(bool keep) {
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(keep);
    setSizePolicy(policy);
}

QSize ErrorLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 30 + margins.left() + margins.right(),
            fontMetrics().lineSpacing() * lines_ + margins.top() + margins.bottom() + 2 * margin()};
}

QSize ErrorLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ErrorLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics metrics = fontMetrics();
    int y = room.top();
    for (const QString& line : ElidedLines(text(), font(), room.width(), lines_)) {
        painter.drawText(QRect(room.left(), y, room.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop, line);
        y += metrics.lineSpacing();
    }
}

}  // namespace maskcraft
