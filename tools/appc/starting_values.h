// starting_values.h: the starting values of an application's input cells as
// a data file, plain: the beginning, the range the values cover, one integer,
// number or label record a value (with the format byte of its style, which
// other spreadsheet programs read), the end (files/data_file_writer.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "application_builder.h"

namespace appc {

// The file's bytes for these values (sorted by row, then column).
std::vector<std::uint8_t> DataFileBytes(const std::vector<InputValue>& values);

// Writes them to a host path; false when it cannot be written.
bool WriteDataFile(const std::vector<InputValue>& values, const std::string& hostPath);

}  // namespace appc
