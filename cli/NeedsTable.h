#pragma once

#include "core/VolumeUnit.h"
#include "core/WaterUser.h"

#include <ostream>
#include <string_view>

namespace velnor::cli {

// CSV (RFC 4180 quoting): id,category,toponym,units,January..December,year; one row
// per water user in list order; values in `unit`.
void WriteNeedsTable(std::ostream& out, const WaterUserList& users, VolumeUnit unit);
// The same table as one text, for a command that prints all or nothing.
std::string NeedsTableText(const WaterUserList& users, VolumeUnit unit);

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

} // namespace velnor::cli
