/*
 * Keeps a snapshot of the water users' shown values and formats a cell's text only when text()
 * asks for it. The constructor makes one pass over the users. It stores a Row of numbers per user,
 * adds each distinct category's name the first time that category appears, and appends every
 * toponym to one string. A row's toponym is the slice between the previous row's toponymEnd and
 * its own. Row 0 of text() is the header line and row r is rows_[r - 1].
 */
#include "app/MainListTexts.h"

#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "widgets/TextNumbers.h"

#include <QStringList>

#include <algorithm>

namespace velnor::app {

namespace {

QString CategoryName(int category)
{
    // A category missing from the type table gets an empty name rather than failing.
    const int i = FindWatUsTypeIndxId(category);
    return i == NotFound ? QString() : QString::fromStdString(WatUsTypRec[std::size_t(i)].Name);
}

const QStringList& ListHeaders()
{
    static const QStringList headers{QStringLiteral("Category"), QStringLiteral("Category id"),
                                     QStringLiteral("WaterUser id"), QStringLiteral("Toponym"),
                                     QStringLiteral("Units")};
    return headers;
}

} // namespace

MainListTexts::MainListTexts(const WaterUserList& users, VolumeUnit unit) : unit_(unit)
{
    rows_.reserve(users.size());
    for (const TWaterUser& u : users) {
        // The name lookup runs only at a category's first user; later users of the same category
        // reuse the stored pair.
        if (std::none_of(categoryNames_.begin(), categoryNames_.end(),
                         [&](const auto& n) { return n.first == u.Category; }))
            categoryNames_.emplace_back(u.Category, CategoryName(u.Category));
        // The end offset is taken after appending, e.g. toponyms "Ab" then "Cde" give ends 2 and
        // 5.
        toponyms_ += u.Toponym.str();
        rows_.push_back({u.Category, u.Geo_id, int(u.WatConsRec.size()), u.UnitsNum, InVolumeUnit(u.YearNeeds, unit),
                         std::uint32_t(toponyms_.size())});
    }
}

const QString& MainListTexts::categoryName(int category) const
{
    // Called only with a category of some row, which the constructor has registered, so the search
    // finds an entry.
    return std::find_if(categoryNames_.begin(), categoryNames_.end(),
                        [&](const auto& n) { return n.first == category; })
        ->second;
}

std::optional<int> MainListTexts::category(int row) const
{
    // The header line (row 0) and rows past the end have no category.
    if (row < 1 || row >= rowCount())
        return std::nullopt;
    return rows_[std::size_t(row - 1)].category;
}

QString MainListTexts::text(int col, int row) const
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return {};
    if (row == 0) {
        // Columns 0 to 4 have fixed headers; only the needs header depends on the unit.
        if (col < 5)
            return ListHeaders()[col];
        return unit_ == VolumeUnit::Hm3 ? QStringLiteral("Needs (hm3/y)") : QStringLiteral("Needs (m3/y)");
    }
    const Row& r = rows_[std::size_t(row - 1)];
    switch (col) {
    case 0:
        // A water supply shows its bare name, other categories add their consumptor count in
        // brackets.
        if (r.category == CatWaterSupply)
            return categoryName(r.category);
        return categoryName(r.category) + QStringLiteral(" (%1)").arg(r.consumptors);
    case 1:
        return QString::number(r.category);
    case 2:
        return QString::number(r.geoId);
    case 3: {
        // Row 2 with the ends above starts at 2 and takes 5 - 2 = 3 characters, "Cde"; row 1
        // starts at 0.
        const std::uint32_t begin = row == 1 ? 0 : rows_[std::size_t(row - 2)].toponymEnd;
        return ui::FromModel(std::string_view(toponyms_).substr(begin, r.toponymEnd - begin));
    }
    case 4:
        // A group's Units column shows its member count instead of units.
        return QString::number(r.category == CatGroup ? r.consumptors : r.units);
    default:
        // The needs value was already converted to the unit at construction.
        return ui::FixedText("%5.3f", r.needs);
    }
}

} // namespace velnor::app
