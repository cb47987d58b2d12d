#pragma once

#include "core/VolumeUnit.h"
#include "core/WaterUser.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velnor::app {

// The main list's texts as of one rebuild. It keeps the values the rows show
// and makes a cell's text only when the cell is painted or read, so a rebuild
// of a national scenario costs one pass over the users and no formatting.
// Later changes of the model show at the next rebuild, as with texts made at
// once.
class MainListTexts {
public:
    // The needs column in `unit`.
    MainListTexts(const WaterUserList& users, VolumeUnit unit);

    // The header line and a row per water user.
    int rowCount() const { return int(rows_.size()) + 1; }
    static constexpr int colCount() { return 6; }
    // The text of a cell; row 0 is the header line, row r water user r - 1.
    QString text(int col, int row) const;
    // The category of the water user of row r (1 and on); none for the header line.
    std::optional<int> category(int row) const;

private:
    struct Row {
        int category;
        int geoId;
        int consumptors;
        int units;
        double needs;
        std::uint32_t toponymEnd;
    };
    const QString& categoryName(int category) const;

    std::vector<Row> rows_;
    // The toponyms one after another; row r's ends at rows_[r].toponymEnd.
    std::string toponyms_;
    std::vector<std::pair<int, QString>> categoryNames_;
    VolumeUnit unit_;
};

} // namespace velnor::app
