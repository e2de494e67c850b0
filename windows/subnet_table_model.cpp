/*
 * Presents a PlanListing to a Qt table view through a sliding window of rows. The listing counts
 * in 128 bits while Qt counts rows in int, so scrollableRows caps the reachable rows at INT_MAX
 * and moreRows gives the number beyond. setWindow picks the part on show, and data() turns a model
 * row into a listing row by adding first_, asking the listing for each cell when the view wants
 * it.
 */
#include "subnet_table_model.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <algorithm>
#include <climits>

namespace maskcraft {

void SubnetTableModel::setListing(std::shared_ptr<const PlanListing> listing) {
    beginResetModel();
    listing_ = std::move(listing);
    stale_ = false;
    // Keeps the window's start inside a shorter new listing; for an empty one the inner minimum is
    // -1 and becomes 0. The listing is read at once, so it must not be null.
    first_ = std::max(0, std::min(first_, scrollableRows() - 1));
    endResetModel();
}

void SubnetTableModel::setStale(bool stale) {
    if (stale == stale_) return;
    stale_ = stale;
    // Staleness changes the colour of each cell, so the whole window is repainted. An empty model
    // has no valid corner indexes to report.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

UInt128 SubnetTableModel::moreRows() const {
    return listing_->RowCount() - UInt128{static_cast<std::uint64_t>(scrollableRows())};
}

int SubnetTableModel::scrollableRows() const {
    const UInt128 all = listing_->RowCount();
    return all > UInt128{static_cast<std::uint64_t>(INT_MAX)} ? INT_MAX : static_cast<int>(all.Low());
}

void SubnetTableModel::setWindow(int first, int rows) {
    first = std::max(0, std::min(first, scrollableRows() - 1));
    if (first == first_ && rows == window_) return;
    const int before = rowCount();
    first_ = first;
    window_ = rows;
    if (rowCount() != before) {
        beginResetModel();
        endResetModel();
    } else if (before > 0) {
        // The same number of rows now shows other listing rows, so only their contents are
        // announced.
        emit dataChanged(index(0, 0), index(before - 1, columnCount() - 1));
    }
}

int SubnetTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The window may reach past the end: 100 rows with first_ at 90 and a window of 20 leave 10.
    return std::max(0, std::min(window_, scrollableRows() - first_));
}

int SubnetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PlanListing::ColumnCount;
}

bool SubnetTableModel::unused(const UInt128& row) const {
    return row < listing_->RowCount() && listing_->RowAt(row).Kind == PlanListing::RowKind::Unused;
}

QVariant SubnetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // With first_ at 40, model row 3 is listing row 43. The sum is made in 64 bits, so it cannot
    // overflow an int near INT_MAX.
    const UInt128 row{static_cast<std::uint64_t>(first_) + static_cast<std::uint64_t>(index.row())};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(listing_->Cell(row, static_cast<PlanListing::Column>(index.column())));
    case Qt::ForegroundRole:
        if (stale_ || unused(row)) return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (unused(row)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == PlanListing::NumberColumn || index.column() == PlanListing::UsableHostsColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant SubnetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    return QString::fromLatin1(PlanListing::ColumnTitle(static_cast<PlanListing::Column>(section)));
}

}  // namespace maskcraft
