#include "planner/host_list_model.h"

#include "common/text_conversion.h"

namespace maskcraft {

HostListModel::HostListModel(QObject* parent) : EditableListModel({tr("Name"), tr("Hosts")}, parent) {}

void HostListModel::read(Row& row) const {
    row.value = std::monostate{};
    row.problem.clear();
    if (blank(row)) return;
    const QString name = row.cells[NameColumn].trimmed();
    if (auto problem = RequestNameProblem(ToStd(name))) {
        row.problem = FromStd(*problem);
        return;
    }
    const auto size = ParseRequestSize(ToStd(row.cells[HostsColumn].trimmed()));
    if (!size) {
        row.problem = FromStd(size.Error());
        return;
    }
    HostRequest request = *size;
    request.Name = ToStd(name);
    row.value = std::move(request);
}

int HostListModel::paste(int row, const std::vector<RequestLine>& lines) {
    std::vector<QStringList> cells;
    cells.reserve(lines.size());
    for (const RequestLine& line : lines) cells.push_back({FromStd(line.Name), FromStd(line.Hosts)});
    return paste(row, cells);
}

void HostListModel::setRequests(const std::vector<HostRequest>& requests) {
    std::vector<Row> rows(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        rows[i].cells[NameColumn] = FromStd(requests[i].Name);
        rows[i].cells[HostsColumn] = requests[i].Prefix >= 0 ? QStringLiteral("/%1").arg(requests[i].Prefix)
                                                             : QString::number(requests[i].Hosts);
    }
    setRows(std::move(rows));
}

const HostListModel::Requests& HostListModel::requests() const {
    if (requests_) return *requests_;
    auto list = std::make_shared<std::vector<HostRequest>>();
    list->reserve(rows().size());
    Requests result;
    std::tie(result.problemRow, result.problem) =
        readValues<HostRequest>([&](const HostRequest& request, const Row&) { list->push_back(request); });
    result.list = std::move(list);
    requests_ = std::move(result);
    return *requests_;
}

}  // namespace maskcraft
