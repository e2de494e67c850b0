#include "planner/editable_list_model.h"

#include <algorithm>

namespace maskcraft {
namespace {

// The rows [first, end) of `rows`, those there are.
std::shared_ptr<const std::vector<EditableListModel::Row>> Slice(const std::vector<EditableListModel::Row>& rows,
                                                                  std::size_t first, std::size_t end) {
    const std::size_t last = std::min(end, rows.size());
    if (first >= last) return std::make_shared<const std::vector<EditableListModel::Row>>();
    return std::make_shared<const std::vector<EditableListModel::Row>>(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                                                       rows.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace

EditableListModel::EditableListModel(QStringList titles, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)), rows_(1) {
    Q_ASSERT(titles_.size() >= 1 && titles_.size() <= kMostColumns);
}

int EditableListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EditableListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant EditableListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole: return row.cells[static_cast<std::size_t>(index.column())];
    case Qt::ToolTipRole: return row.problem.isEmpty() ? QVariant() : QVariant(row.problem);
    default: return {};
    }
}

bool EditableListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    QString& cell = row.cells[static_cast<std::size_t>(index.column())];
    if (cell == value.toString()) return true;
    const auto at = static_cast<std::size_t>(index.row());
    Change change = begin(at, at + 1);
    cell = value.toString();
    read(row);
    emit dataChanged(index, index);
    settleEnd();
    keep(std::move(change), at + 1);
    changed();
    return true;
}

Qt::ItemFlags EditableListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QVariant EditableListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return section < titles_.size() ? QVariant(titles_[section]) : QVariant();
}

bool EditableListModel::blank(const Row& row) {
    return std::all_of(row.cells.begin(), row.cells.end(), [](const QString& c) { return c.trimmed().isEmpty(); });
}

void EditableListModel::settleEnd() {
    std::size_t keep = rows_.size();
    while (keep > 1 && blank(rows_[keep - 1]) && blank(rows_[keep - 2])) --keep;
    if (keep < rows_.size()) {
        beginRemoveRows({}, static_cast<int>(keep), static_cast<int>(rows_.size()) - 1);
        rows_.resize(keep);
        endRemoveRows();
    }
    if (!blank(rows_.back())) {
        beginInsertRows({}, rowCount(), rowCount());
        rows_.emplace_back();
        endInsertRows();
    }
}

void EditableListModel::changed() {
    invalidate();
    emit edited();
}

int EditableListModel::paste(int row, const std::vector<QStringList>& lines) {
    std::vector<Row> rows(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t c = 0; c < rows[i].cells.size(); ++c)
            if (c < static_cast<std::size_t>(lines[i].size())) rows[i].cells[c] = lines[i][static_cast<int>(c)];
        read(rows[i]);
    }
    return pasteRows(row, std::move(rows));
}

int EditableListModel::pasteRows(int row, std::vector<Row> rows) {
    const std::size_t first = static_cast<std::size_t>(std::clamp(row, 0, rowCount()));
    if (rows.empty()) return static_cast<int>(first);
    Change change = begin(first, first + rows.size());
    beginResetModel();
    // Over the rows there are, the rest added with room for the blank row:
    // a million rows are neither made twice nor moved again.
    const std::size_t over = std::min(rows.size(), rows_.size() - first);
    const auto from = rows.begin() + static_cast<std::ptrdiff_t>(over);
    std::move(rows.begin(), from, rows_.begin() + static_cast<std::ptrdiff_t>(first));
    rows_.reserve(first + rows.size() + 1);
    rows_.insert(rows_.end(), std::make_move_iterator(from), std::make_move_iterator(rows.end()));
    endResetModel();
    settleEnd();
    keep(std::move(change), first + rows.size());
    changed();
    return static_cast<int>(first + rows.size());
}

void EditableListModel::clear(const QItemSelection& selection) {
    if (selection.isEmpty()) return;
    int top = rowCount(), bottom = -1;
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, std::min(range.bottom(), rowCount() - 1));
    }
    if (bottom < top) return;
    Change change = begin(static_cast<std::size_t>(top), static_cast<std::size_t>(bottom) + 1);
    for (const QItemSelectionRange& range : selection) {
        for (int r = range.top(); r <= range.bottom() && r < rowCount(); ++r) {
            Row& row = rows_[static_cast<std::size_t>(r)];
            for (int c = range.left(); c <= range.right() && c < columnCount(); ++c)
                row.cells[static_cast<std::size_t>(c)].clear();
            read(row);
        }
        emit dataChanged(range.topLeft(), range.bottomRight());
    }
    settleEnd();
    keep(std::move(change), static_cast<std::size_t>(bottom) + 1);
    changed();
}

void EditableListModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    for (Row& row : rows_) read(row);
    rows_.emplace_back();
    endResetModel();
    changed();
}

std::vector<QStringList> EditableListModel::cells() const {
    std::vector<QStringList> cells;
    cells.reserve(rows_.size());
    for (const Row& row : rows_) {
        if (&row == &rows_.back() && blank(row)) break;
        cells.emplace_back(row.cells.begin(), row.cells.begin() + columnCount());
    }
    return cells;
}

void EditableListModel::setCells(const std::vector<QStringList>& cells) {
    std::vector<Row> rows(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (qsizetype c = 0; c < std::min<qsizetype>(columnCount(), cells[i].size()); ++c)
            rows[i].cells[static_cast<std::size_t>(c)] = cells[i][c];
    setRows(std::move(rows));
}

EditableListModel::Change EditableListModel::begin(std::size_t first, std::size_t end) const {
    Change change;
    change.first = first;
    change.sizeBefore = rows_.size();
    change.before = Slice(rows_, first, end);
    return change;
}

void EditableListModel::keep(Change change, std::size_t end) {
    change.sizeAfter = rows_.size();
    change.after = Slice(rows_, change.first, end);
    lastChange_ = std::move(change);
    emit changeKept();
}

void EditableListModel::restore(std::size_t first, const std::vector<Row>& rows, std::size_t size) {
    const auto count = static_cast<int>(rows_.size()), wanted = static_cast<int>(size);
    if (wanted < count) {
        beginRemoveRows({}, wanted, count - 1);
        rows_.resize(size);
        endRemoveRows();
    } else if (wanted > count) {
        beginInsertRows({}, count, wanted - 1);
        rows_.resize(size);
        endInsertRows();
    }
    std::copy(rows.begin(), rows.end(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
    if (!rows.empty())
        emit dataChanged(index(static_cast<int>(first), 0),
                         index(static_cast<int>(first + rows.size()) - 1, columnCount() - 1));
    changed();
}

bool EditableListModel::put(const Change& change, bool back) {
    // The rows it left must be there, or it would land on others.
    const std::vector<Row>& was = back ? *change.after : *change.before;
    const std::size_t size = back ? change.sizeAfter : change.sizeBefore;
    if (rows_.size() != size || change.first + was.size() > size) return false;
    const auto same = [](const Row& a, const Row& b) { return a.cells == b.cells; };
    if (!std::equal(was.begin(), was.end(), rows_.begin() + static_cast<std::ptrdiff_t>(change.first), same)) return false;
    if (back) restore(change.first, *change.before, change.sizeBefore);
    else restore(change.first, *change.after, change.sizeAfter);
    return true;
}

}  // namespace maskcraft
