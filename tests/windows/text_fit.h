// Where a label's or button's text may go, and the room it needs there.
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

namespace text_fit {

// Where the text of a label or button may go, in the window's coordinates.
inline QRect TextRoom(const QWidget* control) {
    QRect room;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const int margin = label->margin();
        room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    } else {
        QStyleOptionButton option;
        option.initFrom(control);
        option.rect = control->rect();
        room = control->style()->subElementRect(QStyle::SE_PushButtonContents, &option, control);
    }
    return room.translated(control->mapTo(control->window(), QPoint(0, 0)));
}

// The rectangle the text needs when drawn into that room.
inline QRect TextNeeds(const QWidget* control, const QRect& room) {
    const QFontMetrics metrics(control->font());
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // A label with a buddy shows its access key underlined, without the '&'.
        QString text = label->text();
        if (label->buddy()) text.remove(QRegularExpression(QStringLiteral("&(?=.)")));
        return metrics.boundingRect(room, flags, text);
    }
    QString text = qobject_cast<const QAbstractButton*>(control)->text();
    text.remove(QLatin1Char('&'));
    return metrics.boundingRect(room, Qt::AlignCenter, text);
}

}  // namespace text_fit
