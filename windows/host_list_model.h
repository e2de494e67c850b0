// The planner's list of host requests: a name and a number of hosts a row,
// with one empty row at the end for the next request. A row is read when it
// changes, and a change of many rows (a paste, a cleared selection) is one
// change, so a list of 200,000 requests is planned once per user action
// from values already read.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelection>
#include <memory>
#include <optional>
#include <vector>

#include "maskcraft/plan_input.h"

namespace maskcraft {

class HostListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, HostsColumn, ColumnCount };

    explicit HostListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Puts `lines` into the rows from `row` on, adding rows as needed.
    void paste(int row, const std::vector<RequestLine>& lines);
    // Empties the cells of `selection`.
    void clear(const QItemSelection& selection);
    // Replaces the whole list.
    void setRequests(const std::vector<HostRequest>& requests);

    // The requests of the rows that hold one, in order; or the first row
    // that cannot be one, with the reason ("expected at least 1 host").
    struct Requests {
        std::shared_ptr<const std::vector<HostRequest>> list;
        int problemRow = -1;
        QString problem;
    };
    const Requests& requests() const;

signals:
    // Once per change, however many rows it touched.
    void requestsChanged();

private:
    struct Row {
        QString name, hosts;
        std::optional<HostRequest> request;  // when the row reads as one
        QString problem;                     // when it does not and is not empty
    };
    static void read(Row& row);
    static bool blank(const Row& row) { return row.name.trimmed().isEmpty() && row.hosts.trimmed().isEmpty(); }
    // Exactly one empty row at the end.
    void settleEnd();
    void changed();

    std::vector<Row> rows_;
    mutable std::optional<Requests> requests_;
};

}  // namespace maskcraft
