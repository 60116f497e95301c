// data_file_writer.cpp: data-file records as bytes, for the tests.
#include "files/data_file_writer.h"

#include <cstring>
#include <fstream>

#include "core/coding.h"
#include "files/data_file.h"
#include "files/lzw_stream.h"

namespace datafiletest {
namespace {


// Emits the low byte first: each pass shifts the next eight bits down and the cast drops the rest.
// The bits of 1.0, 0x3FF0000000000000, come out as six zero bytes, then F0, then 3F.
void put64(std::vector<std::uint8_t>& out, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Copying the bytes keeps the exact representation, sign of zero included; a numeric cast would
// convert the value instead.
std::uint64_t bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

constexpr std::uint8_t kDefaultFormat = 0xFF;  // protected, default format

}  // namespace

// Starts the stream with its beginning record, so a test only appends what follows. The end record
// is not automatic: a test calls end() itself, or leaves it out to get a stream without one.
DataFileWriter::DataFileWriter() { record(files::kRecordBeginning, {0x04, 0x04}); }

// Every other record method ends up here. The length counts the data alone, not the type and
// length fields in front of it, and returning the writer lets calls be chained.
DataFileWriter& DataFileWriter::record(int type, const std::vector<std::uint8_t>& data) {
  core::append16(bytes_, type);
  core::append16(bytes_, static_cast<int>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

// Puts the header shared by all cell records, format byte, column, then row, in front of the
// value. Callers pass only the bytes that differ by type; blank() and override() pass none.
DataFileWriter& DataFileWriter::cell(int type, int column, int row, const std::vector<std::uint8_t>& value) {
  std::vector<std::uint8_t> data{kDefaultFormat};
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
  return record(files::kRecordRange, data);
}

DataFileWriter& DataFileWriter::name(const std::string& text, int firstColumn, int firstRow, int lastColumn,
                                     int lastRow, int type) {
  // The field is zero-filled first, so a short name is padded to the fixed size. A longer one is
  // cut to fit, and a name that fills the field has no zero after it.
  std::vector<std::uint8_t> data(files::kNameFieldSize, 0);
  std::memcpy(data.data(), text.data(), text.size() < data.size() ? text.size() : data.size());
  core::append16(data, firstColumn);
  core::append16(data, firstRow);
  core::append16(data, lastColumn);
  core::append16(data, lastRow);
  return record(type, data);
}

DataFileWriter& DataFileWriter::blank(int column, int row) { return cell(files::kRecordBlank, column, row, {}); }

DataFileWriter& DataFileWriter::integer(int column, int row, std::int16_t value) {
  std::vector<std::uint8_t> data;
  core::append16(data, value);
  return cell(files::kRecordInteger, column, row, data);
}

DataFileWriter& DataFileWriter::number(int column, int row, double value) {
  return numberBits(column, row, bitsOf(value));
}

// Taking raw bits lets a test store any 64-bit pattern, such as a particular NaN, without passing
// it through a double.
DataFileWriter& DataFileWriter::numberBits(int column, int row, std::uint64_t bits) {
  std::vector<std::uint8_t> data;
  put64(data, bits);
  return cell(files::kRecordNumber, column, row, data);
}

DataFileWriter& DataFileWriter::label(int column, int row, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  // The zero ends the text, so an empty label still carries one value byte.
  data.push_back(0);
  return cell(files::kRecordLabel, column, row, data);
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
  // These pieces must add up to the size written above: 1 byte here, 8 for the double and 1 for
  // the end make 10.
  data.push_back(0x00);
  put64(data, bitsOf(1.0));
  data.push_back(0x03);
  return cell(files::kRecordFormula, column, row, data);
}

// Writes only the text record. A test that wants the formula's value as well calls formula()
// separately.
DataFileWriter& DataFileWriter::formulaText(int column, int row, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return cell(files::kRecordFormulaText, column, row, data);
}

DataFileWriter& DataFileWriter::override(int column, int row) { return cell(files::kRecordOverride, column, row, {}); }

DataFileWriter& DataFileWriter::end() { return record(files::kRecordEnd, {}); }

// Leaves the collected bytes as they are, so more records can be added afterwards. The end code
// lets a reader stop without knowing the unpacked length.
std::vector<std::uint8_t> DataFileWriter::compressed() const {
  std::vector<std::uint8_t> out;
  files::EncodeLzw(bytes_, files::LzwEnding::EndCode, &out);
  return out;
}

// Replaces any existing file, and an empty vector gives an empty file. If the open fails, the
// stream is already in a failed state, the write does nothing and the result is false.
bool writeHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace datafiletest
