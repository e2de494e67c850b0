// The planner's list of requests: a name and the hosts (or a prefix length,
// "/26") a row.
#pragma once

#include <memory>
#include <optional>

#include "planner/editable_list_model.h"
#include "maskcraft/plan_input.h"

namespace maskcraft {

class HostListModel : public EditableListModel {
    Q_OBJECT

public:
    enum Column { NameColumn, HostsColumn, ColumnCount };

    explicit HostListModel(QObject* parent = nullptr);

    using EditableListModel::paste;
    int paste(int row, const std::vector<RequestLine>& lines);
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

private:
    void read(Row& row) const override;
    void invalidate() override { requests_.reset(); }
    mutable std::optional<Requests> requests_;
};

}  // namespace maskcraft
