#include "planner/taken_list_model.h"

#include "maskcraft/address_set.h"
#include "common/text_conversion.h"

namespace maskcraft {

TakenListModel::TakenListModel(QObject* parent) : EditableListModel({tr("Taken block")}, parent) {}

void TakenListModel::readRow(Row& row) {
    row.value = std::monostate{};
    row.problem.clear();
    // Kept for the plan's inputs: converted once, not at every re-plan.
    const QString trimmed = row.cells[0].trimmed();
    row.text = ToStd(trimmed);
    std::string untrimmed;
    if (trimmed.size() != row.cells[0].size()) untrimmed = ToStd(row.cells[0]);
    const auto block = ParseSpanLine(untrimmed.empty() ? row.text : untrimmed);
    if (!block) row.problem = FromStd(block.Error());
    else if (*block) row.value = **block;
}

void TakenListModel::addLine(std::vector<Row>& rows, const QString& line) {
    const QString trimmed = line.trimmed();
    // Blank lines and comments hold nothing, as in a file of blocks.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return;
    rows.emplace_back().cells[0] = trimmed;
    readRow(rows.back());
}

std::vector<TakenListModel::Row> TakenListModel::readLines(const QStringList& lines) {
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) addLine(rows, line);
    return rows;
}

std::vector<TakenListModel::Row> TakenListModel::readLines(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) addLine(rows, FromStd(line));
    return rows;
}

int TakenListModel::pasteLines(int row, const QString& text) {
    return pasteRows(row, readLines(text.split(QLatin1Char('\n'))));
}

void TakenListModel::setBlocks(const std::vector<std::string>& blocks) {
    std::vector<Row> rows(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) rows[i].cells[0] = FromStd(blocks[i]);
    setRows(std::move(rows));
}

const TakenListModel::Taken& TakenListModel::taken() const {
    if (taken_) return *taken_;
    auto list = std::make_shared<std::vector<Span>>();
    auto typed = std::make_shared<std::vector<std::string>>();
    Taken result;
    std::tie(result.problemRow, result.problem) = readValues<Span>([&](const Span& span, const Row& row) {
        list->push_back(span);
        typed->push_back(row.text);
    });
    result.list = std::move(list);
    result.typed = std::move(typed);
    taken_ = std::move(result);
    return *taken_;
}

}  // namespace maskcraft
