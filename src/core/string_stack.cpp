// string_stack.cpp: the string stack and its text area.
#include "core/string_stack.h"

#include <cstdio>
#include <cstring>

#include "core/failure.h"

namespace core {

// Keeps a stack of typed items in parallel arrays, indexed by level, with the bytes of its strings
// in one shared area. A push raises the level through pushLevel and fills in the arrays its kind
// needs; a string's place comes from nextTextStart. The appending functions all end in AppendBytes
// or AppendRepeated, where text is cut at the end of the area. The editing functions change the
// top string's length, shifting bytes where needed, through topBytes and setTopLength. Everything
// works on this one global, so a caller must pop what it pushes before it reaches its own items
// again.
StringStack gStack;

namespace {

// The level the operations act on; a stray Pop below the base must not turn
// into an index before the arrays.
int top() { return gStack.level > 0 ? gStack.level : 0; }

// Where a new string at level `level` starts: after the text of the nearest
// string at or below the level beneath it.
int nextTextStart(int level) {
  // Items of other kinds own no text and are skipped. With "abc" at level 1 (offset 0) and an
  // integer at level 2, a string pushed at level 3 starts at 0 + 3 = 3.
  for (int l = level - 1; l > 0; --l) {
    if (gStack.kind[l] == kKindString) return gStack.offset[l] + gStack.word[l];
  }
  return 0;
}

// Raises the level by one for a new item; a 51st item is an internal error.
int pushLevel() {
  // The stack is emptied before the error is reported, so InternalError starts with all levels
  // free; if it returned, the new item would land on level 1.
  if (gStack.level >= kStackLevels) {
    ResetStack();
    InternalError("STRSTK", __LINE__);
  }
  // A stray Pop can leave the level at -1. The next push then goes to level 1, not 0, because the
  // base entry must never hold an item.
  gStack.level = static_cast<std::int16_t>(gStack.level < 0 ? 1 : gStack.level + 1);
  return gStack.level;
}

// Records only where the text lies and touches no byte, which lets SplitAt point a new item at
// text that is already there.
void setString(int level, int offset, int length) {
  gStack.kind[level] = kKindString;
  gStack.offset[level] = static_cast<std::uint16_t>(offset);
  gStack.word[level] = static_cast<std::uint16_t>(length);
}

// The top item as a string, so that text can be appended: an item of another
// kind becomes an empty string first.
int topString() {
  // On the empty stack this pushes an item, so an append there leaves one more level for the
  // caller to pop. Otherwise the item keeps its level and loses its old value.
  int l = top();
  if (l == 0 || gStack.kind[l] != kKindString) {
    if (l == 0) l = pushLevel();
    setString(l, nextTextStart(l), 0);
  }
  return l;
}

// Does not look at the kind; callers limit themselves by TopLength, which is 0 for anything but a
// string.
std::uint8_t* topBytes() {
  int l = top();
  return gStack.text + gStack.offset[l];
}

// Goes through topString, so Mid turns a number on top into an empty string even when there is
// nothing to shift.
void setTopLength(int n) { gStack.word[topString()] = static_cast<std::uint16_t>(n); }

}  // namespace

void ResetStack() { gStack.level = 0; }

// ---- Pushing and popping -----------------------------------------------------

void PushEmpty() {
  int l = pushLevel();
  setString(l, nextTextStart(l), 0);
}

void PushText(std::string_view text) {
  PushEmpty();
  AppendText(text);
}

void PushMessage(MessageId id) {
  PushEmpty();
  AppendMessage(id);
}
void PushMessage(Msg id) { PushMessage(static_cast<MessageId>(id)); }

void PushSystemMessage(MessageId id) {
  PushEmpty();
  AppendSystemMessage(id);
}
void PushSystemMessage(SysMsg id) { PushSystemMessage(static_cast<MessageId>(id)); }

void PushInteger(std::int16_t value) {
  int l = pushLevel();
  gStack.kind[l] = kKindInteger;
  gStack.word[l] = static_cast<std::uint16_t>(value);
}

void PushLong(std::int32_t value) {
  int l = pushLevel();
  gStack.kind[l] = kKindLong;
  gStack.longValue[l] = value;
}

void PushReal(double value) {
  int l = pushLevel();
  gStack.kind[l] = kKindReal;
  gStack.realValue[l] = value;
}

// NA and ERR are carried by the kind alone; the word, long and real of the level keep whatever an
// earlier item left there.
void PushNa() { gStack.kind[pushLevel()] = kKindNa; }
void PushErr() { gStack.kind[pushLevel()] = kKindErr; }

// ---- Appending ---------------------------------------------------------------

void AppendBytes(const void* bytes, int n) {
  // Returns before topString, so appending nothing leaves a number on top as it is.
  if (n <= 0) return;
  int l = topString();
  int end = gStack.offset[l] + gStack.word[l];
  // With the string ending at 8190, five more bytes are cut to two. The end never passes 8192, so
  // the length fits its 16 bits.
  if (end + n > kTextAreaSize) n = kTextAreaSize - end;
  // memmove, since the source may be a view into the text area itself, such as TopText.
  std::memmove(gStack.text + end, bytes, static_cast<std::size_t>(n));
  gStack.word[l] = static_cast<std::uint16_t>(gStack.word[l] + n);
}

void AppendText(std::string_view text) {
  AppendBytes(text.data(), static_cast<int>(text.size()));
}

void AppendMessage(MessageId id) { AppendText(messageText(id)); }
void AppendMessage(Msg id) { AppendText(messageText(id)); }
void AppendSystemMessage(MessageId id) { AppendText(systemMessageText(id)); }
void AppendSystemMessage(SysMsg id) { AppendText(systemMessageText(id)); }

void AppendChar(std::uint8_t c) { AppendBytes(&c, 1); }

void AppendRepeated(std::uint8_t c, int n) {
  // Unlike AppendBytes, this converts the top item before the count is tested, so a count of 0
  // still makes a number an empty string.
  int l = topString();
  int end = gStack.offset[l] + gStack.word[l];
  if (n <= 0) return;
  if (end + n > kTextAreaSize) n = kTextAreaSize - end;
  std::memset(gStack.text + end, c, static_cast<std::size_t>(n));
  gStack.word[l] = static_cast<std::uint16_t>(gStack.word[l] + n);
}

void AppendBlanks(int n) { AppendRepeated(' ', n); }
void AppendZeros(int n) { AppendRepeated(0, n); }
void AppendColonBlank() { AppendText(": "); }
void AppendBlank() { AppendChar(' '); }

void AppendInteger(std::int16_t value) { AppendLong(value); }

void AppendLong(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the closing zero.
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  AppendBytes(digits, n);
}

void AppendTwoDigits(int value) {
  if (value >= 0 && value <= 9) {
    AppendChar('0');
    AppendChar(static_cast<std::uint8_t>('0' + value));
  } else if (value >= 10 && value <= 99) {
    AppendChar(static_cast<std::uint8_t>('0' + value / 10));
    AppendChar(static_cast<std::uint8_t>('0' + value % 10));
  } else {
    AppendText("??");
  }
}

void AppendWord(std::uint16_t value) { AppendBytes(&value, sizeof value); }
void AppendLongRaw(std::int32_t value) { AppendBytes(&value, sizeof value); }
void AppendRealRaw(double value) { AppendBytes(&value, sizeof value); }

// ---- Working on the top items ------------------------------------------------

void Concat() {
  int l = top();
  // With fewer than two items nothing happens, not even the Pop.
  if (l < 2) return;
  int below = l - 1;
  // A top item that is no string has no text to add and is dropped; the item below stays as it
  // was.
  if (gStack.kind[l] != kKindString) {
    Pop();
    return;
  }
  if (gStack.kind[below] != kKindString) {
    ReplaceBelow();
    if (TopLength() > kMaxConcatLength) Truncate(kMaxConcatLength);
    return;
  }
  int end = gStack.offset[below] + gStack.word[below];
  int n = gStack.word[l];
  // The two texts are adjacent unless a ReplaceBelow left a gap between them.
  if (gStack.offset[l] != end) {
    std::memmove(gStack.text + end, gStack.text + gStack.offset[l], static_cast<std::size_t>(n));
  }
  // Only the recorded length is cut: 200 and 100 bytes give 240, and the next string reuses the
  // area from there.
  int length = gStack.word[below] + n;
  if (length > kMaxConcatLength) length = kMaxConcatLength;
  gStack.word[below] = static_cast<std::uint16_t>(length);
  Pop();
}

void ReplaceBelow() {
  int l = top();
  if (l < 2) return;
  // All the arrays are copied, whatever the kind. The text stays where it lies and only its offset
  // moves down, so the replaced string's bytes are a gap until this item is popped.
  gStack.kind[l - 1] = gStack.kind[l];
  gStack.word[l - 1] = gStack.word[l];
  gStack.offset[l - 1] = gStack.offset[l];
  gStack.longValue[l - 1] = gStack.longValue[l];
  gStack.realValue[l - 1] = gStack.realValue[l];
  Pop();
}

int CharAt(int pos) {
  if (pos < 1 || pos > TopLength()) return -1;
  return topBytes()[pos - 1];
}

int Find(int pos, std::uint8_t c) {
  int length = TopLength();
  const std::uint8_t* bytes = topBytes();
  for (int p = pos < 1 ? 1 : pos; p <= length; ++p) {
    if (bytes[p - 1] == c) return p;
  }
  return 0;
}

void Truncate(int n) {
  if (n < 0) n = 0;
  if (TopLength() > n) setTopLength(n);
}

void SetLength(int n) {
  int length = TopLength();
  if (length > n) {
    Truncate(n);
  } else {
    AppendBlanks(n - length);
  }
}

void Mid(int pos, int n) {
  int length = TopLength();
  int drop = pos - 1;
  if (drop < 0) drop = 0;
  if (drop > length) drop = length;
  std::uint8_t* bytes = topBytes();
  // Shifts the rest to the front so that the item keeps its offset. Mid(2, 3) on "ABCDE" drops one
  // byte, leaves "BCDE" and is then cut to "BCD".
  std::memmove(bytes, bytes + drop, static_cast<std::size_t>(length - drop));
  setTopLength(length - drop);
  Truncate(n);
}

void KeepRight(int n) {
  int length = TopLength();
  if (n < 0) n = 0;
  // For "ABCDE" and 2 this calls Mid(4, 2), leaving "DE".
  if (length > n) Mid(length - n + 1, n);
}

void TrimLeft() {
  int length = TopLength();
  int blanks = 0;
  while (blanks < length && topBytes()[blanks] == ' ') ++blanks;
  if (blanks > 0) Mid(blanks + 1, length);
}

void TrimRight() {
  int length = TopLength();
  while (length > 0 && topBytes()[length - 1] == ' ') --length;
  Truncate(length);
}

void Trim() {
  // The right side goes first: an all-blank string is then already empty, and TrimLeft has fewer
  // bytes to shift.
  TrimRight();
  TrimLeft();
}

void SplitAt(int pos) {
  int l = topString();
  int length = gStack.word[l];
  int keep = pos - 1;
  if (keep < 0) keep = 0;
  if (keep > length) keep = length;
  int offset = gStack.offset[l];
  gStack.word[l] = static_cast<std::uint16_t>(keep);
  int n = pushLevel();
  // No text moves, because the upper item starts exactly where the shortened lower one ends.
  // "ABCDE" split at 3 gives "AB" below and "CDE" on top.
  setString(n, offset + keep, length - keep);
}

int TakeFirstChar() {
  if (TopLength() == 0) return -1;
  int c = topBytes()[0];
  Mid(2, TopLength());
  return c;
}

int TakeFirstWord() {
  int low = TakeFirstChar();
  int high = TakeFirstChar();
  // The first byte is the low one. Missing bytes count as 0, so an empty string cannot be told
  // from a zero word.
  return (low < 0 ? 0 : low) | ((high < 0 ? 0 : high) << 8);
}

void CopyOut(std::span<char> buffer) {
  // Without this test, size() - 1 would wrap around for an empty buffer. A buffer of 5 takes 4
  // characters and the zero.
  if (buffer.empty()) return;
  std::string_view text = TopText();
  std::size_t n = text.size() < buffer.size() - 1 ? text.size() : buffer.size() - 1;
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
}

void PopOut(std::span<char> buffer) {
  CopyOut(buffer);
  Pop();
}

// ---- Reading -----------------------------------------------------------------

std::int16_t StackLevel() { return gStack.level; }
std::int16_t TopKind() { return gStack.kind[top()]; }

int TopLength() {
  int l = top();
  return l > 0 && gStack.kind[l] == kKindString ? gStack.word[l] : 0;
}

std::string_view TopText() {
  return {reinterpret_cast<const char*>(topBytes()), static_cast<std::size_t>(TopLength())};
}

// Integers and string lengths share the word array, so on a string this gives its length; check
// TopKind first.
std::int16_t TopInteger() { return static_cast<std::int16_t>(gStack.word[top()]); }
std::int32_t TopLong() { return gStack.longValue[top()]; }
double TopReal() { return gStack.realValue[top()]; }

}  // namespace core
