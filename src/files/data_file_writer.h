// data_file_writer.h: data files built record by record, in the worksheet
// record format that data_file.h reads: the application compiler's file of
// starting values, the loader's tests and the fuzz corpus. Addresses are the
// file's own, 0-based (column A row 1 is 0, 0). Every cell record starts with
// a format byte, which other spreadsheet programs read as the cell's format
// (the run-time takes styles from the program file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace files {

class DataFileWriter {
 public:
  // Starts with the beginning-of-file record (type 0, 0x0404).
  DataFileWriter();

  DataFileWriter& range(int firstColumn, int firstRow, int lastColumn, int lastRow);
  DataFileWriter& name(const std::string& name, int firstColumn, int firstRow, int lastColumn, int lastRow,
                       int type = 11);
  // The format byte of the cell records written next (0xFF, protected in
  // the default format, until changed).
  DataFileWriter& withFormat(std::uint8_t format);
  DataFileWriter& blank(int column, int row);
  DataFileWriter& integer(int column, int row, std::int16_t value);
  DataFileWriter& number(int column, int row, double value);
  DataFileWriter& numberBits(int column, int row, std::uint64_t bits);  // NA, ERR and other patterns
  DataFileWriter& label(int column, int row, const std::string& text);  // text with its prefix
  DataFileWriter& formula(int column, int row, double value);
  DataFileWriter& formulaBits(int column, int row, std::uint64_t bits);
  DataFileWriter& formulaText(int column, int row, const std::string& text);  // type 51
  DataFileWriter& override(int column, int row);                              // type 211
  DataFileWriter& record(int type, const std::vector<std::uint8_t>& data);   // any record
  DataFileWriter& end();                                                      // type 1

  // The bytes as written so far, plain or as one LZW stream.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> compressed() const;

 private:
  DataFileWriter& cell(int type, int column, int row, const std::vector<std::uint8_t>& value);
  std::vector<std::uint8_t> bytes_;
  std::uint8_t format_ = 0xFF;
};

// The bits of a formula whose value is text: ERR's top bytes and a set low byte.
constexpr std::uint64_t kFormulaTextBits = 0x7FF0000000000001;

// Writes bytes to a host file (the tools and tests work with host paths);
// false on failure, and then nothing is left at the path.
bool WriteHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace files
