#pragma once

#include <QFont>
#include <QString>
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
    void fit(QTableView& table);

private:
    QFont headerFont_;
    QVector<QString> headerTexts_;
    QVector<int> headerWidths_;
};

}  // namespace maskcraft
