// A list edited as a spreadsheet: a few text cells a row, with one empty row
// at the end for the next entry. A row is read when it changes, and a change
// of many rows (a paste, a cleared selection) is one change, so a list of
// 200,000 rows is planned once per user action from values already read.
// Each such change is kept, to be taken back and put back again.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "maskcraft/address_set.h"
#include "maskcraft/vlsm.h"

namespace maskcraft {

class EditableListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kMostColumns = 2;
    // The changes that can be taken back.
    static constexpr std::size_t kKeptChanges = 100;

    // One title a column, at most kMostColumns.
    EditableListModel(QStringList titles, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Puts the cells of `lines` into the rows from `row` on, adding rows as
    // needed; returns the row after the last one filled.
    int paste(int row, const std::vector<QStringList>& lines);
    // Empties the cells of `selection`.
    void clear(const QItemSelection& selection);

    // Every row's cells as typed, the blank last row left out.
    std::vector<QStringList> cells() const;
    // Replaces every row with these cells, as a plan opened does.
    void setCells(const std::vector<QStringList>& cells);

    using Value = std::variant<std::monostate, HostRequest, Span>;
    struct Row {
        std::array<QString, kMostColumns> cells;
        Value value;      // when the row reads as one
        QString problem;  // when it does not and is not blank
        std::string text;  // the cell trimmed, as plans keep what was typed, where a list wants it
    };
    // As paste, with rows already read (a large import reads them off the
    // window's thread).
    int pasteRows(int row, std::vector<Row> rows);
    // A change: the rows from `first` on that it may have touched, before
    // and after it, and the list's length then. Rows past those were left
    // as they were, or were blank ones added or taken off at the end.
    struct Change {
        std::size_t first = 0;
        // Shared: the change is kept both here and on the undo stack, and
        // an import's may hold a million rows.
        std::shared_ptr<const std::vector<Row>> before, after;
        std::size_t sizeBefore = 0, sizeAfter = 0;
    };
    // The last change the user made, to be taken back or put back later.
    const Change& lastChange() const { return lastChange_; }
    // Takes `change` back, or puts it back, when the list is as the change
    // left it (or found it): false, and nothing changed, when it is not.
    bool put(const Change& change, bool back);

signals:
    // Once per change, however many rows it touched.
    void edited();
    // Once per change the user made (not one taken back or put back), before edited().
    void changeKept();

protected:
    // Reads the row's cells into its value, or its problem.
    virtual void read(Row& row) const = 0;
    static bool blank(const Row& row);
    // Replaces every row with these, read.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    // Calls `each` with every row that holds a T, in order, up to the first
    // row that cannot be read: that row's index (or -1) and its problem.
    template <class T, class Each>
    std::pair<int, QString> readValues(Each&& each) const {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (!rows_[i].problem.isEmpty()) return {static_cast<int>(i), rows_[i].problem};
            if (const auto* value = std::get_if<T>(&rows_[i].value)) each(*value, rows_[i]);
        }
        return {-1, {}};
    }
    // Called whenever the rows changed, before edited().
    virtual void invalidate() = 0;

private:
    // Exactly one empty row at the end.
    void settleEnd();
    void changed();

    // The rows [first, end) as they are, before a change to them.
    Change begin(std::size_t first, std::size_t end) const;
    // Keeps `change` once made, the rows being as it left them.
    void keep(Change change, std::size_t end);
    // Puts `rows` from `first` on into a list `size` rows long.
    void restore(std::size_t first, const std::vector<Row>& rows, std::size_t size);

    QStringList titles_;
    std::vector<Row> rows_;
    Change lastChange_;
};

}  // namespace maskcraft
