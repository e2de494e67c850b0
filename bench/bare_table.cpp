// The floor for a keystroke that repaints a table: a bare Qt window holding
// a focused line edit above a table view over a trivial model, where every
// key in the field changes the text of the visible rows (one dataChanged
// over them), as a replan changes the planner's.
//
// usage: bare_table WIDTH HEIGHT ROWS COLUMNS
//   the window's size, and the rows and columns the table shows
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class Rows : public QAbstractTableModel {
public:
    explicit Rows(int columns) : columns_(columns) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1 << 20; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    // Address-like text of about the planner's width, different after every key.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const int n = index.row() + generation_;
        return QStringLiteral("10.%1.%2.%3/30").arg((n >> 14) & 255).arg((n >> 6) & 255).arg((n & 63) * 4 + index.column());
    }
    void next(int top, int bottom) {
        ++generation_;
        emit dataChanged(index(top, 0), index(bottom, columns_ - 1), {Qt::DisplayRole});
    }

private:
    int columns_;
    int generation_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: bare_table WIDTH HEIGHT ROWS COLUMNS\n");
        return 2;
    }
    const int rows = std::atoi(argv[3]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare table"));
    auto* field = new QLineEdit;
    auto* table = new QTableView;
    Rows model(std::atoi(argv[4]));
    table->setModel(&model);
    table->verticalHeader()->hide();  // the planner numbers its rows in a column
    // Rows as high as the planner's, so the same rows fill about the same area.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(table);
    layout->addStretch();
    window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    // Tall enough for ROWS rows, as many as the planner's table shows.
    table->setFixedHeight(rows * table->verticalHeader()->defaultSectionSize() + table->horizontalHeader()->sizeHint().height() +
                          table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth());
    QObject::connect(field, &QLineEdit::textEdited, [&] {
        const int top = table->rowAt(0);
        const int bottom = table->rowAt(table->viewport()->height() - 1);
        model.next(top, bottom < 0 ? model.rowCount() - 1 : bottom);
    });
    window.show();
    window.activateWindow();
    field->setFocus();
    return QApplication::exec();
}
