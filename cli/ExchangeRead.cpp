/*
 * Reads an exchange file through ReadExchangeFile. Trailing bytes that make no whole record are
 * skipped rather than refused, and their count is reported on the error stream.
 */
#include "cli/ExchangeRead.h"

#include "core/ExchangeFile.h"

namespace velnor::cli {

WaterUserList ReadExchangeFileReporting(const std::string& path, std::ostream& err)
{
    std::size_t ignored = 0;
    WaterUserList users = ReadExchangeFile(path, &ignored);
    if (ignored > 0)
        err << "velnor-cli: " << path << ": the last " << ignored
            << " bytes of the file make no whole water user and were ignored\n";
    return users;
}

} // namespace velnor::cli
