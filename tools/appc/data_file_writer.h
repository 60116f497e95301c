// data_file_writer.h: the starting values of an application's input cells as
// a data file, in the worksheet record format the run-time reads (plain, not
// compressed):
//
//   record   type  data
//   BOF      0     0x0404
//   range    6     first column, first row, last column, last row (0-based)
//   integer  13    format byte, column, row (0-based), 16-bit value
//   number   14    format byte, column, row, 8-byte real
//   label    15    format byte, column, row, prefix character, text, NUL
//   EOF      1     nothing
//
// Each record is a 16-bit type, a 16-bit data length and the data; all
// numbers little-endian. The format byte keeps the cell's format for other
// spreadsheet programs (the run-time takes the style from the program file).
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
