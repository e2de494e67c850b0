#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

class QTableView;

namespace maskcraft {

// Sizes a table's shown columns to their widest text, as
// QTableView::resizeColumnsToContents does, at a fraction of its cost: ASCII
// text is measured by AsciiText. The planner's cells hold addresses and
// numbers and change at every keystroke, and laying each one out to measure
// it cost more than painting it.
class ColumnFit {
public:
    // What a column must hold: `texts`, any digit of which may be any other
    // (and any hex digit any other, with `hex`), and at most `most` pixels
    // wide when that is not 0.
    struct Widest {
        QStringList texts;
        bool digits = false, hex = false;
        int most = 0;
    };

    // To the rows the table shows.
    void fit(QTableView& table);
    // To what each column may hold, whatever rows the table shows.
    void fit(QTableView& table, const QVector<Widest>& widest);

private:
    int headerWidth(QTableView& table, int column);
    QFont headerFont_;
    QVector<QString> headerTexts_;
    QVector<int> headerWidths_;
};

}  // namespace maskcraft
