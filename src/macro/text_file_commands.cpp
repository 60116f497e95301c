// text_file_commands.cpp: the one text file a macro reads and writes: OPEN,
// CLOSE, READ, READLN, WRITE, WRITELN, SETPOS, GETPOS and FILESIZE, straight
// over a DOS handle with the sharing mode of the access letter.
//
// Wrong arguments stop the macro (message 278); whatever the file itself
// refuses (a missing file, a directory, a file another program holds, the
// end of the file, no file open) is a failure of the command, which the
// macro meets only as the flow: it goes on with the rest of the cell.
#include "macro/text_file_commands.h"

#include <cstring>
#include <string>

#include "macro/macro_arguments.h"
#include "macro/macro_cells.h"
#include "macro/macro_engine.h"
#include "platform/dos_files.h"

namespace macro {

TextFileState gTextFile;

namespace {

constexpr std::int32_t kLastPosition = 0x7FFFFFFF;  // the furthest a DOS seek goes

// The end of a command: a success goes on in the cell below, a failure with
// the rest of this cell.
CommandResult succeeded(bool success) {
  if (success) continueInNextCell();
  return CommandResult::Continue;
}

void closeFile() {
  if (gTextFile.handle != 0) platform::dosClose(gTextFile.handle);
  gTextFile.handle = 0;
}

// Opens a file by its access letter; the DOS error code.
int openByAccess(char access, const char* name, int* handle) {
  using namespace platform;
  switch (access) {
    case 'R': return dosOpen(name, kAccessRead | kShareDenyNone, handle);
    case 'M': return dosOpen(name, kAccessReadWrite | kShareDenyWrite, handle);
    case 'A': {
      int rc = dosOpen(name, kAccessReadWrite | kShareDenyWrite, handle);
      std::uint32_t end = 0;
      if (rc == kDosOk && (rc = dosSeek(*handle, 0, kSeekEnd, &end)) != kDosOk) dosClose(*handle);
      return rc;
    }
    default: {  // 'W'
      // An existing file is emptied under the exclusive open; a new one is
      // made first (a create shares with everyone) and then opened so.
      int rc = dosOpen(name, kAccessReadWrite | kShareDenyAll, handle);
      if (rc == kDosFileNotFound) {
        int made = 0;
        rc = dosCreateNew(name, 0, &made);
        if (rc != kDosOk) return rc;
        dosClose(made);
        return dosOpen(name, kAccessReadWrite | kShareDenyAll, handle);
      }
      std::uint32_t written = 0;
      if (rc == kDosOk && (rc = dosWrite(*handle, nullptr, 0, &written)) != kDosOk) dosClose(*handle);
      return rc;
    }
  }
}

// WRITE and WRITELN: the text, then the line end when one is given.
CommandResult writeText(const CommandCall& call, std::string_view lineEnd) {
  if (call.count != 1) return wrongCommand();
  std::string text = argumentText(call.argument[0]);
  text += lineEnd;
  if (gTextFile.handle == 0) return succeeded(false);
  std::uint32_t written = 0;
  int rc = platform::dosWrite(gTextFile.handle, text.data(), static_cast<std::uint32_t>(text.size()), &written);
  return succeeded(rc == platform::kDosOk && written == text.size());
}

// GETPOS and FILESIZE: a number about the file into a cell.
CommandResult storeFileNumber(const CommandCall& call, bool size) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  if (gTextFile.handle == 0) return succeeded(false);
  std::uint32_t position = 0, end = 0;
  if (platform::dosSeek(gTextFile.handle, 0, platform::kSeekCurrent, &position) != platform::kDosOk) {
    return succeeded(false);
  }
  if (size) {
    // The end, and back to where the file was.
    bool found = platform::dosSeek(gTextFile.handle, 0, platform::kSeekEnd, &end) == platform::kDosOk;
    std::uint32_t back = 0;
    platform::dosSeek(gTextFile.handle, static_cast<std::int32_t>(position), platform::kSeekSet, &back);
    if (!found) return succeeded(false);
  }
  storeNumberInCell(column, row, size ? end : position);
  flagRecalculation();
  return succeeded(true);
}

}  // namespace

void ResetTextFile() { closeFile(); }

bool fileNameArgument(std::string_view argument, char* name) {
  std::string text = argumentText(argument);
  if (text.empty() || text.size() >= static_cast<std::size_t>(platform::kDosPathMax)) return false;
  return platform::dosTrueName(text.c_str(), name) == platform::kDosOk;
}

// OPEN file name, access: any open file is closed first.
CommandResult open(const CommandCall& call) {
  if (call.count != 2) return wrongCommand();
  std::string access = argumentText(call.argument[1]);
  char letter = access.empty() ? '\0' : access[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter == '\0' || std::strchr("RWMA", letter) == nullptr) return wrongCommand();
  closeFile();
  char name[platform::kDosPathMax];
  if (!fileNameArgument(call.argument[0], name)) return succeeded(false);
  int handle = 0;
  if (openByAccess(letter, name, &handle) != platform::kDosOk) return succeeded(false);
  gTextFile.handle = handle;
  return succeeded(true);
}

// CLOSE: closes the file; the macro goes on in the cell below either way.
CommandResult close(const CommandCall& call) {
  if (call.count != 0) return wrongCommand();
  closeFile();
  return succeeded(true);
}

// READ count, location: up to count bytes (240 for a count outside 0-240)
// as a label. Nothing left to read is a failure.
CommandResult read(const CommandCall& call) {
  if (call.count != 2) return wrongCommand();
  double n = 0;
  if (!argumentNumber(call.argument[0], &n)) return wrongCommand();
  int count = n < 0 || n > kMaxFileRead ? kMaxFileRead : static_cast<int>(n);
  int column = 0, row = 0;
  if (!cellArgument(call, 1, &column, &row)) return CommandResult::Continue;
  if (gTextFile.handle == 0) return succeeded(false);
  char bytes[kMaxFileRead];
  std::uint32_t got = 0;
  if (platform::dosRead(gTextFile.handle, bytes, static_cast<std::uint32_t>(count), &got) != platform::kDosOk ||
      (count > 0 && got == 0)) {
    return succeeded(false);
  }
  storeLabelInCell(column, row, std::string_view(bytes, got));
  flagRecalculation();
  return succeeded(true);
}

// READLN location: the bytes up to and with the next line feed, at most 240,
// without their carriage returns and line feeds. The file is left after the
// line feed. Nothing left to read is a failure.
CommandResult readLine(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  int column = 0, row = 0;
  if (!cellArgument(call, 0, &column, &row)) return CommandResult::Continue;
  if (gTextFile.handle == 0) return succeeded(false);
  char bytes[kMaxFileRead];
  std::uint32_t got = 0;
  if (platform::dosRead(gTextFile.handle, bytes, kMaxFileRead, &got) != platform::kDosOk || got == 0) {
    return succeeded(false);
  }
  const void* lineFeed = std::memchr(bytes, '\n', got);
  std::uint32_t used = lineFeed == nullptr ? got : static_cast<std::uint32_t>(static_cast<const char*>(lineFeed) - bytes) + 1;
  std::uint32_t position = 0;
  if (used < got &&
      platform::dosSeek(gTextFile.handle, -static_cast<std::int32_t>(got - used), platform::kSeekCurrent, &position) !=
          platform::kDosOk) {
    return succeeded(false);
  }
  std::string line;
  for (std::uint32_t i = 0; i < used; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') line.push_back(bytes[i]);
  }
  storeLabelInCell(column, row, line);
  flagRecalculation();
  return succeeded(true);
}

// WRITE text.
CommandResult write(const CommandCall& call) { return writeText(call, {}); }

// WRITELN text: the text and a carriage return and line feed.
CommandResult writeLine(const CommandCall& call) { return writeText(call, "\r\n"); }

// SETPOS offset: the file moves to the byte offset (a negative one: 0).
CommandResult setPosition(const CommandCall& call) {
  if (call.count != 1) return wrongCommand();
  double offset = 0;
  if (!argumentNumber(call.argument[0], &offset)) return wrongCommand();
  if (gTextFile.handle == 0) return succeeded(false);
  std::int32_t to = offset < 0 ? 0 : offset > kLastPosition ? kLastPosition : static_cast<std::int32_t>(offset);
  std::uint32_t position = 0;
  return succeeded(platform::dosSeek(gTextFile.handle, to, platform::kSeekSet, &position) == platform::kDosOk);
}

// GETPOS location: the current offset.
CommandResult getPosition(const CommandCall& call) { return storeFileNumber(call, false); }

// FILESIZE location: the size of the file in bytes.
CommandResult fileSize(const CommandCall& call) { return storeFileNumber(call, true); }

}  // namespace macro
