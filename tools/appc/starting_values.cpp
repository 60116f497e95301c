// starting_values.cpp: the data file of starting values.
#include "starting_values.h"

#include <algorithm>

#include "files/data_file.h"
#include "files/data_file_writer.h"

namespace appc {

// Writes the values as records in the order given. The covering range must go out before the first
// value, so one pass finds it and a second writes a record for each value, its format set just
// before.
std::vector<std::uint8_t> DataFileBytes(const std::vector<InputValue>& values) {
  files::DataFileWriter w;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!values.empty()) {
    // Both minimums start at 32768, above the sheet's 32000 rows, so the first value replaces
    // them: B3 and D2 give columns 1 to 3 and rows 1 to 2. No values leave 0,0,0,0.
    c1 = r1 = 256 * 128;
    for (const InputValue& v : values) {
      c1 = std::min(c1, v.column - 1), r1 = std::min(r1, v.row - 1);
      c2 = std::max(c2, v.column - 1), r2 = std::max(r2, v.row - 1);
    }
  }
  w.range(c1, r1, c2, r2);
  for (const InputValue& v : values) {
    w.withFormat(v.format);
    switch (v.kind) {
      case InputValue::Kind::Integer: w.integer(v.column - 1, v.row - 1, static_cast<std::int16_t>(v.number)); break;
      case InputValue::Kind::Real: w.number(v.column - 1, v.row - 1, v.number); break;
      case InputValue::Kind::Label: w.label(v.column - 1, v.row - 1, v.text); break;
      case InputValue::Kind::Na: w.numberBits(v.column - 1, v.row - 1, files::kNaBits); break;
      case InputValue::Kind::Err: w.numberBits(v.column - 1, v.row - 1, files::kErrBits); break;
    }
  }
  return w.end().bytes();
}

bool WriteDataFile(const std::vector<InputValue>& values, const std::string& hostPath) {
  return files::WriteHostFile(hostPath, DataFileBytes(values));
}

}  // namespace appc
