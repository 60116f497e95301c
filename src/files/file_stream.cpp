// file_stream.cpp: buffered streams over DOS handles.
//
// The buffer holds a window of the file starting at `base`. While it holds
// bytes read, the handle's position is base + fill; while it holds bytes to
// write (dirty), the handle's position is base. Changing direction or seeking
// first brings the handle to the logical position base + pos ("sync").
#include "files/file_stream.h"

#include <cstring>

namespace files {
StreamTable gStreams;

namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;

Stream* takeSlot(int handle, const char* name, bool text, bool writable, bool denyWrite) {
  for (Stream& s : gStreams.streams) {
    if (s.inUse) continue;
    s = Stream{};
    s.inUse = true;
    s.handle = handle;
    s.text = text;
    s.writable = writable;
    s.denyWrite = denyWrite;
    std::size_t n = std::strlen(name);
    if (n >= sizeof s.name) n = sizeof s.name - 1;
    std::memcpy(s.name, name, n);
    s.name[n] = '\0';
    return &s;
  }
  platform::dosClose(handle);
  gStreams.lastOpenError = platform::kDosTooManyOpenFiles;
  return nullptr;
}

Stream* openWith(const char* name, std::uint8_t mode, bool text) {
  int handle = -1;
  int error = platform::dosOpen(name, mode, &handle);
  if (error != platform::kDosOk) {
    gStreams.lastOpenError = error;
    return nullptr;
  }
  bool writable = (mode & 0x07) != platform::kAccessRead;
  bool denyWrite = (mode & 0x70) == platform::kShareDenyWrite || (mode & 0x70) == platform::kShareDenyAll;
  return takeSlot(handle, name, text, writable, denyWrite);
}

// Opens for reading and writing with deny write; when access is denied
// (another program holds the file, or it is read-only), read only, deny none.
Stream* openForReading(const char* name, bool text) {
  Stream* s = openWith(name, platform::kAccessReadWrite | platform::kShareDenyWrite, text);
  if (s == nullptr && gStreams.lastOpenError == platform::kDosAccessDenied) {
    s = openWith(name, platform::kAccessRead | platform::kShareDenyNone, text);
  }
  return s;
}

// Creates or truncates a file held with deny write.
Stream* create(const char* name, bool text) {
  constexpr std::uint8_t kMode = platform::kAccessWrite | platform::kShareDenyWrite;
  int handle = -1;
  int error = platform::dosOpen(name, kMode, &handle);
  if (error == platform::kDosFileNotFound) {
    error = platform::dosCreateNew(name, 0, &handle);
    if (error == platform::kDosOk) {
      platform::dosClose(handle);
      error = platform::dosOpen(name, kMode, &handle);
    }
  }
  if (error != platform::kDosOk) {
    gStreams.lastOpenError = error;
    return nullptr;
  }
  std::uint32_t done = 0;
  error = platform::dosWrite(handle, nullptr, 0, &done);  // truncate at position 0
  if (error != platform::kDosOk) {
    platform::dosClose(handle);
    gStreams.lastOpenError = error;
    return nullptr;
  }
  return takeSlot(handle, name, text, true, true);
}

bool fail(Stream* s, int error) {
  s->error = true;
  s->lastError = error;
  return false;
}

// Writes the dirty bytes of the buffer at `base`.
bool writeBuffer(Stream* s) {
  if (!s->dirty) return true;
  std::uint32_t done = 0;
  int error = platform::dosWrite(s->handle, s->buffer, static_cast<std::uint32_t>(s->fill), &done);
  bool complete = error == platform::kDosOk && done == static_cast<std::uint32_t>(s->fill);
  s->base += done;
  s->fill = 0;
  s->pos = 0;
  s->dirty = false;
  if (!complete) return fail(s, error != platform::kDosOk ? error : platform::kDosWriteFault);
  return true;
}

// Brings the handle to the logical position and empties the buffer.
bool sync(Stream* s) {
  std::uint32_t logical = s->base + static_cast<std::uint32_t>(s->pos);
  if (s->dirty) {
    if (!writeBuffer(s)) return false;
    logical = s->base;  // a write buffer's pos never passes its fill
  }
  std::uint32_t at = 0;
  int error = platform::dosSeek(s->handle, static_cast<std::int32_t>(logical), platform::kSeekSet, &at);
  s->base = logical;
  s->fill = 0;
  s->pos = 0;
  if (error != platform::kDosOk) return fail(s, error);
  return true;
}

// The next raw byte, or -1.
int rawGetc(Stream* s) {
  if (s->dirty && !sync(s)) return -1;
  if (s->pos == s->fill) {
    s->base += static_cast<std::uint32_t>(s->fill);
    s->fill = 0;
    s->pos = 0;
    std::uint32_t done = 0;
    int error = platform::dosRead(s->handle, s->buffer, kStreamBufferSize, &done);
    if (error != platform::kDosOk) {
      fail(s, error);
      return -1;
    }
    if (done == 0) {
      s->atEnd = true;
      return -1;
    }
    s->fill = static_cast<int>(done);
  }
  return s->buffer[s->pos++];
}

bool rawPutc(Stream* s, std::uint8_t c) {
  if (!s->dirty && s->fill > 0 && !sync(s)) return false;
  s->buffer[s->pos++] = c;
  if (s->pos > s->fill) s->fill = s->pos;
  s->dirty = true;
  if (s->fill == kStreamBufferSize) return writeBuffer(s);
  return true;
}

}  // namespace

Stream* updateOpen(const char* name) {
  return openWith(name, platform::kAccessReadWrite | platform::kShareDenyWrite, false);
}
Stream* createBinary(const char* name) { return create(name, false); }
Stream* createText(const char* name) { return create(name, true); }
Stream* readingOpen(const char* name) { return openForReading(name, false); }
Stream* readingOpenText(const char* name) { return openForReading(name, true); }
int lastOpenError() { return gStreams.lastOpenError; }

int streamGetc(Stream* s) {
  int c = rawGetc(s);
  if (!s->text || c < 0) return c;
  if (c == kCtrlZ) {
    s->atEnd = true;
    --s->pos;  // Ctrl-Z stays where it is: every later read ends there too
    return -1;
  }
  if (c == '\r') {
    int next = rawGetc(s);
    if (next == '\n') return '\n';
    if (next >= 0) --s->pos;  // a lone CR: the next byte is read again
  }
  return c;
}

std::size_t streamRead(Stream* s, void* bytes, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(bytes);
  std::size_t got = 0;
  if (!s->text) {
    // Whole buffers at a time: the common case of binary records.
    while (got < n) {
      if (s->pos == s->fill && rawGetc(s) >= 0) --s->pos;
      if (s->pos == s->fill) break;
      std::size_t chunk = static_cast<std::size_t>(s->fill - s->pos);
      if (chunk > n - got) chunk = n - got;
      std::memcpy(out + got, s->buffer + s->pos, chunk);
      s->pos += static_cast<int>(chunk);
      got += chunk;
    }
    return got;
  }
  while (got < n) {
    int c = streamGetc(s);
    if (c < 0) break;
    out[got++] = static_cast<std::uint8_t>(c);
  }
  return got;
}

std::size_t streamWrite(Stream* s, const void* bytes, std::size_t n) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < n; ++i) {
    if (s->text && in[i] == '\n' && !rawPutc(s, '\r')) return i;
    if (!rawPutc(s, in[i])) return i;
  }
  return n;
}

bool streamSeek(Stream* s, std::int32_t offset, int origin) {
  if (!sync(s)) return false;
  std::uint32_t at = 0;
  int error = platform::dosSeek(s->handle, offset, origin, &at);
  if (error != platform::kDosOk) return fail(s, error);
  s->base = at;
  s->atEnd = false;
  return true;
}

std::uint32_t streamTell(Stream* s) { return s->base + static_cast<std::uint32_t>(s->pos); }

bool streamFlush(Stream* s) { return writeBuffer(s); }

bool streamClose(Stream* s) {
  if (s == nullptr || !s->inUse) return true;
  bool flushed = writeBuffer(s);
  platform::dosClose(s->handle);
  s->inUse = false;
  return flushed;
}

void closeAllStreams() {
  for (Stream& s : gStreams.streams) {
    if (s.inUse) streamClose(&s);
  }
}

}  // namespace files
