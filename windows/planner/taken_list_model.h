// The planner's list of blocks already in use, one a row.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "planner/editable_list_model.h"
#include "maskcraft/address_set.h"

namespace maskcraft {

class TakenListModel : public EditableListModel {
    Q_OBJECT

public:
    explicit TakenListModel(QObject* parent = nullptr);

    // Fills the rows from `row` on with the lines of `text`, one block a
    // line; returns the row after the last one filled.
    int pasteLines(int row, const QString& text);
    // The rows pasteLines would fill from `lines`, read: safe on any thread.
    static std::vector<Row> readLines(const QStringList& lines);
    static std::vector<Row> readLines(const std::vector<std::string>& lines);
    void setBlocks(const std::vector<std::string>& blocks);

    // The blocks, ranges and addresses of the rows that hold one, in order, with the text each
    // was typed as; or the first row that cannot be one, and why.
    struct Taken {
        std::shared_ptr<const std::vector<Span>> list;
        std::shared_ptr<const std::vector<std::string>> typed;
        int problemRow = -1;
        QString problem;
    };
    const Taken& taken() const;

private:
    static void readRow(Row& row);
    // Adds the row of one line, unless it is blank or a comment.
    static void addLine(std::vector<Row>& rows, const QString& line);
    void read(Row& row) const override { readRow(row); }
    void invalidate() override { taken_.reset(); }
    mutable std::optional<Taken> taken_;
};

}  // namespace maskcraft
