// file_stream.h: buffered streams over DOS handles, and the five ways every
// file of the program is opened.
//
//   update open       read/write, binary, deny write              "r+b"
//   create binary     write, create or truncate, binary, deny write "wb"
//   create text       the same in text mode                       "wt"
//   reading open      read/write, binary, deny write; when that is refused
//                     with access denied: read only, deny none    "r+b", else "rb"
//   reading open text the same in text mode                       "r+t", else "rt"
//
// A stream opened for update with deny write keeps other programs from writing
// the file: that is how a file is reserved. Text mode reads CR LF as LF and
// stops at Ctrl-Z, and writes LF as CR LF. Each stream has a 2,048-byte buffer.
// Streams come from a fixed table; all of them are closed at program end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_files.h"

namespace files {

constexpr int kStreamBufferSize = 2048;
constexpr int kMaxStreams = 20;

struct Stream {
  bool inUse;               // the table slot holds an open stream
  int handle;               // DOS handle
  bool text;                // text mode translation
  bool writable;            // opened with write access
  bool denyWrite;           // opened with deny write (a reservation)
  std::uint32_t base;       // file position of buffer[0]
  int fill;                 // bytes of the buffer in use
  int pos;                  // next byte of the buffer
  bool dirty;               // the buffer holds bytes not yet written
  bool error;               // a read or write failed, or the disk was full
  bool atEnd;               // a read met the end of the file (or Ctrl-Z in text)
  int lastError;            // DOS error of the last failure
  std::uint8_t buffer[kStreamBufferSize];
  char name[platform::kDosPathMax];  // the name it was opened with
};

// The table of streams. Open streams outlive the run-time's resets (the
// program file stays open while an application is loaded); they are closed
// one by one, or all at program end.
struct StreamTable {
  Stream streams[kMaxStreams];
  int lastOpenError;  // DOS error of the last failed open
};
extern StreamTable gStreams;

// The five opens. Null on failure; lastOpenError says why (a DOS error code).
Stream* updateOpen(const char* name);
Stream* createBinary(const char* name);
Stream* createText(const char* name);
Stream* readingOpen(const char* name);
Stream* readingOpenText(const char* name);
int lastOpenError();

// Reads up to n bytes; returns how many came (fewer at the end or on an error).
std::size_t streamRead(Stream* s, void* bytes, std::size_t n);

// Writes n bytes; returns how many went out (fewer when the disk is full).
std::size_t streamWrite(Stream* s, const void* bytes, std::size_t n);

// The next byte, or -1 at the end or on an error.
int streamGetc(Stream* s);

// Moves to a position (origin as platform::kSeekSet ...); false on failure.
bool streamSeek(Stream* s, std::int32_t offset, int origin);

// The current position.
std::uint32_t streamTell(Stream* s);

// Writes out the buffer; false when not everything could be written.
bool streamFlush(Stream* s);

// Flushes and closes; false when the flush failed. A null stream is ignored.
bool streamClose(Stream* s);

// Closes every open stream (program end).
void closeAllStreams();

}  // namespace files
