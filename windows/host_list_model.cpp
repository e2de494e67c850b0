/*
 * Holds an editable table of names and host counts, and turns its rows into a list of requests.
 * Each row keeps the texts as typed, along with either the parsed request or the problem found; a
 * blank row has neither. Edits parse the rows they touch, restore the blank row at the end for
 * further input, then drop the cached request list and signal the change. The list is built again
 * when it is next asked for.
 */
#include "host_list_model.h"

#include <QPalette>

#include "text_conversion.h"

namespace maskcraft {

HostListModel::HostListModel(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

int HostListModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows, as the table has no tree below it.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HostListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant HostListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    // The text is returned as typed even when it does not parse, so it can be corrected; the
    // tooltip tells the problem.
    case Qt::AccessibleTextRole: return index.column() == NameColumn ? row.name : row.hosts;
    case Qt::ToolTipRole: return row.problem.isEmpty() ? QVariant() : QVariant(row.problem);
    default: return {};
    }
}

bool HostListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) return false;
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    QString& cell = index.column() == NameColumn ? row.name : row.hosts;
    // Unchanged text counts as success but sends no signals, so the cached list survives.
    if (cell == value.toString()) return true;
    cell = value.toString();
    read(row);
    emit dataChanged(index, index);
    settleEnd();
    changed();
    return true;
}

Qt::ItemFlags HostListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QVariant HostListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers count from 1, whereas problemRow in requests() counts from 0.
    if (orientation == Qt::Vertical) return section + 1;
    return section == NameColumn ? tr("Name") : tr("Hosts");
}

// Clears the old result first, so that a row never holds both a request and a problem. The name is
// checked before the count, and only the first problem is kept.
void HostListModel::read(Row& row) {
    row.request.reset();
    row.problem.clear();
    if (blank(row)) return;
    const QString name = row.name.trimmed();
    if (auto problem = RequestNameProblem(ToStd(name))) {
        row.problem = FromStd(*problem);
        return;
    }
    const auto hosts = ParseHostCount(ToStd(row.hosts.trimmed()));
    if (!hosts) {
        row.problem = FromStd(hosts.Error());
        return;
    }
    row.request = HostRequest{ToStd(name), *hosts};
}

// Leaves exactly one blank row at the end; blank rows further up stay. With A and three blanks,
// keep goes from 4 to 2 and rows 2 to 3 are removed. One row is always left, which rows_.back()
// relies on.
void HostListModel::settleEnd() {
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

// The cache is dropped before the signal, so a slot that calls requests() gets the new list.
void HostListModel::changed() {
    requests_.reset();
    emit requestsChanged();
}

// Overwrites rows from the given one on and adds rows as needed: four lines at row 2 of a
// three-row table make six. settleEnd() comes after the reset because it announces its own
// insertions and removals.
void HostListModel::paste(int row, const std::vector<RequestLine>& lines) {
    if (lines.empty()) return;
    beginResetModel();
    const std::size_t first = static_cast<std::size_t>(std::clamp(row, 0, rowCount()));
    if (rows_.size() < first + lines.size()) rows_.resize(first + lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Row& target = rows_[first + i];
        target.name = FromStd(lines[i].Name);
        target.hosts = FromStd(lines[i].Hosts);
        read(target);
    }
    endResetModel();
    settleEnd();
    changed();
}

// Empties the selected cells rather than removing their rows. Trailing blanks go only after the
// loop, so row numbers hold for all the ranges.
void HostListModel::clear(const QItemSelection& selection) {
    if (selection.isEmpty()) return;
    for (const QItemSelectionRange& range : selection) {
        for (int r = range.top(); r <= range.bottom() && r < rowCount(); ++r) {
            Row& row = rows_[static_cast<std::size_t>(r)];
            if (range.left() <= NameColumn && NameColumn <= range.right()) row.name.clear();
            if (range.left() <= HostsColumn && HostsColumn <= range.right()) row.hosts.clear();
            read(row);
        }
        emit dataChanged(range.topLeft(), range.bottomRight());
    }
    settleEnd();
    changed();
}

void HostListModel::setRequests(const std::vector<HostRequest>& requests) {
    beginResetModel();
    rows_.assign(requests.size(), Row{});
    for (std::size_t i = 0; i < requests.size(); ++i) {
        rows_[i].name = FromStd(requests[i].Name);
        rows_[i].hosts = QString::number(requests[i].Hosts);
        read(rows_[i]);
    }
    // The blank row is added within the reset, so settleEnd() is not needed here.
    rows_.emplace_back();
    endResetModel();
    changed();
}

// Stops at the first row with a problem, so the list then holds only the requests above it. The
// reference points into the cache, which changed() empties.
const HostListModel::Requests& HostListModel::requests() const {
    if (requests_) return *requests_;
    auto list = std::make_shared<std::vector<HostRequest>>();
    list->reserve(rows_.size());
    Requests result;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        if (!row.problem.isEmpty()) {
            result.problemRow = static_cast<int>(i);
            result.problem = row.problem;
            break;
        }
        if (row.request) list->push_back(*row.request);
    }
    result.list = std::move(list);
    requests_ = std::move(result);
    return *requests_;
}

}  // namespace maskcraft
