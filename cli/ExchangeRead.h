#pragma once

#include "core/WaterUser.h"

#include <ostream>
#include <string>

namespace velnor::cli {

// Reads an exchange file as every command does (ReadExchangeFile: checked whole,
// refused with the record, water user, field and rule) and, when bytes after its
// last whole record were ignored, says how many on `err`.
WaterUserList ReadExchangeFileReporting(const std::string& path, std::ostream& err);

} // namespace velnor::cli
