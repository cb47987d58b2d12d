#pragma once

#include "core/WaterUser.h"

#include <nlohmann/json_fwd.hpp>

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velnor {
struct CompareTable;
}

namespace velnor::cli {

// Each takes the words after its command name and returns the exit status.
int RunEto(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int RunCompute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The bodies of eto and compute: they print the table on success and throw the
// model's errors (InputError, IoError) otherwise; anything else they throw is a fault.
void EtoCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out);
void ComputeCommand(const std::vector<std::string>& args, std::ostream& out);
int RunReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// compare A B: A and B are exchange files or stored scenarios (db:ID).
int RunCompare(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// A comparison's table as CSV: a header line of the column titles, then its rows.
std::string CompareTableCsv(const CompareTable& table);
// Applies changes (factors, a temperature shift) to the scenario of an exchange
// file, writes the result to another and prints its needs table.
int RunDerive(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
void DeriveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The scenario described, built through the editors' operations (the working
// scenario is left alone). Throws InputError with the editors' messages.
WaterUserList BuildScenario(const nlohmann::json& scenario);

} // namespace velnor::cli
