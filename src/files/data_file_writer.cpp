// data_file_writer.cpp: data-file records as bytes.
#include "files/data_file_writer.h"

#include <cstdio>
#include <cstring>

#include "core/coding.h"
#include "files/data_file.h"
#include "files/lzw_stream.h"

namespace files {
namespace {

// Shifting the value puts the low byte first whatever the host's byte order: ERR,
// 0x7FF0000000000000, goes out as six zero bytes, then F0 7F.
void put64(std::vector<std::uint8_t>& out, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Copies the pattern unchanged; reading the double through an integer pointer would break the
// aliasing rules.
std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

DataFileWriter::DataFileWriter() { record(kRecordBeginning, {0x04, 0x04}); }

// Stays in force for later cell records until the next call; records already in `bytes_` keep
// their format byte.
DataFileWriter& DataFileWriter::withFormat(std::uint8_t format) {
  format_ = format;
  return *this;
}

// The length field has 16 bits, so `data` must not exceed 65,535 bytes.
DataFileWriter& DataFileWriter::record(int type, const std::vector<std::uint8_t>& data) {
  core::append16(bytes_, type);
  core::append16(bytes_, static_cast<int>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

// The cell header goes in front of the value and counts in the record's length. Integer 7 at
// column 2, row 4 with format 0xFF has length 7 and data FF 02 00 04 00 07 00.
DataFileWriter& DataFileWriter::cell(int type, int column, int row, const std::vector<std::uint8_t>& value) {
  std::vector<std::uint8_t> data{format_};
  core::append16(data, column);
  core::append16(data, row);
  data.insert(data.end(), value.begin(), value.end());
  return record(type, data);
}

DataFileWriter& DataFileWriter::range(int firstColumn, int firstRow, int lastColumn, int lastRow) {
  std::vector<std::uint8_t> data;
  core::append16(data, firstColumn);
  core::append16(data, firstRow);
  core::append16(data, lastColumn);
  core::append16(data, lastRow);
  return record(kRecordRange, data);
}

DataFileWriter& DataFileWriter::name(const std::string& text, int firstColumn, int firstRow, int lastColumn,
                                     int lastRow, int type) {
  std::vector<std::uint8_t> data(kNameFieldSize, 0);
  // The field starts as zeros, so a short name is NUL-padded; one of 16 bytes or more fills it
  // with no NUL, the excess dropped.
  std::memcpy(data.data(), text.data(), text.size() < data.size() ? text.size() : data.size());
  core::append16(data, firstColumn);
  core::append16(data, firstRow);
  core::append16(data, lastColumn);
  core::append16(data, lastRow);
  return record(type, data);
}

DataFileWriter& DataFileWriter::blank(int column, int row) { return cell(kRecordBlank, column, row, {}); }

DataFileWriter& DataFileWriter::integer(int column, int row, std::int16_t value) {
  std::vector<std::uint8_t> data;
  core::append16(data, value);
  return cell(kRecordInteger, column, row, data);
}

DataFileWriter& DataFileWriter::number(int column, int row, double value) {
  return numberBits(column, row, bitsOf(value));
}

DataFileWriter& DataFileWriter::numberBits(int column, int row, std::uint64_t bits) {
  std::vector<std::uint8_t> data;
  put64(data, bits);
  return cell(kRecordNumber, column, row, data);
}

DataFileWriter& DataFileWriter::label(int column, int row, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // The NUL is written even for an empty text, since it alone marks the end.
  data.push_back(0);
  return cell(kRecordLabel, column, row, data);
}

DataFileWriter& DataFileWriter::formula(int column, int row, double value) {
  return formulaBits(column, row, bitsOf(value));
}

DataFileWriter& DataFileWriter::formulaBits(int column, int row, std::uint64_t bits) {
  std::vector<std::uint8_t> data;
  put64(data, bits);
  // The formula's own code, as a worksheet file carries it: its size, then
  // the bytes (a constant 1 and the end). The loader uses only the value.
  core::append16(data, 10);
  // These bytes must add up to the size just written: 1 + 8 + 1 = 10.
  data.push_back(0x00);
  put64(data, bitsOf(1.0));
  data.push_back(0x03);
  return cell(kRecordFormula, column, row, data);
}

// Belongs directly after the formula record whose text it holds, one written by `formulaBits` with
// `kFormulaTextBits`.
DataFileWriter& DataFileWriter::formulaText(int column, int row, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return cell(kRecordFormulaText, column, row, data);
}

DataFileWriter& DataFileWriter::override(int column, int row) { return cell(kRecordOverride, column, row, {}); }

DataFileWriter& DataFileWriter::end() { return record(kRecordEnd, {}); }

// Encodes what has been written so far and leaves `bytes_` alone, so a complete file needs `end`
// called first.
std::vector<std::uint8_t> DataFileWriter::compressed() const {
  std::vector<std::uint8_t> out;
  EncodeLzw(bytes_, LzwEnding::EndCode, &out);
  return out;
}

bool WriteHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // `fclose` stands first so that it runs even after a failed write; it can itself fail when
  // buffered bytes go out.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace files
