// string_stack.h: the string stack, the typed value stack on which every text
// of the program is built and many values are passed between the menu,
// prompt, macro and formula code.
//
// Level 0 is the base item, never popped; the stack is empty at level 0, and
// levels 1 to 50 hold items. Each level has, in parallel arrays, a kind, a word
// (a string's length or an integer's value), the offset of a string's text,
// a long and a real. All string texts share one 8,192-byte text area and lie
// in it in stack order: a new string starts directly after the text of the
// nearest string at or below the current level, so popping frees text without
// bookkeeping. Every operation acts on the top item; positions are 1-based.
//
// Texts are bytes of code page 437. A text that would run past the end of the
// area is cut there; pushing a 51st item is an internal error.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/messages.h"

namespace core {

constexpr int kStackLevels = 50;       // items above the base
constexpr int kTextAreaSize = 8192;    // bytes shared by all string items
constexpr int kMaxConcatLength = 240;  // a concatenation is cut to this length

// Item kinds. The formula engine uses the kinds from 8 up.
constexpr std::int16_t kKindInteger = 0;
constexpr std::int16_t kKindLong = 2;
constexpr std::int16_t kKindString = 4;
constexpr std::int16_t kKindReal = 6;
constexpr std::int16_t kKindPendingReal = 8;
constexpr std::int16_t kKindNa = 10;
constexpr std::int16_t kKindErr = 12;
constexpr std::int16_t kKindReference = 14;

struct StringStack {
  std::int16_t level;                          // 0 = empty; negative after a stray Pop
  std::int16_t kind[kStackLevels + 1];         // item kind per level
  std::uint16_t word[kStackLevels + 1];        // string length, or integer value
  std::uint16_t offset[kStackLevels + 1];      // string text's offset in the area
  std::int32_t longValue[kStackLevels + 1];    // value of a long item
  double realValue[kStackLevels + 1];          // value of a real item
  std::uint8_t text[kTextAreaSize];            // the text area
};
extern StringStack gStack;

// Back to the empty stack.
void ResetStack();

// ---- Pushing and popping -----------------------------------------------------
void PushEmpty();
void PushText(std::string_view text);
void PushMessage(MessageId id);
void PushMessage(Msg id);
void PushSystemMessage(MessageId id);
void PushSystemMessage(SysMsg id);
void PushInteger(std::int16_t value);
void PushLong(std::int32_t value);
void PushReal(double value);
void PushNa();   // an item of kind NA
void PushErr();  // an item of kind ERR
inline void Pop() {
  if (gStack.level >= 0) --gStack.level;
}

// ---- Appending to the top string ---------------------------------------------
void AppendMessage(MessageId id);
void AppendMessage(Msg id);
void AppendSystemMessage(MessageId id);
void AppendSystemMessage(SysMsg id);
void AppendChar(std::uint8_t c);
void AppendRepeated(std::uint8_t c, int n);
void AppendBlanks(int n);
void AppendZeros(int n);
void AppendColonBlank();
void AppendBlank();
void AppendBytes(const void* bytes, int n);
void AppendText(std::string_view text);
void AppendInteger(std::int16_t value);
void AppendLong(std::int32_t value);
void AppendTwoDigits(int value);  // 0-9: "0" and the digit; 10-99; else "??"
void AppendWord(std::uint16_t value);      // the 2 bytes as stored in memory
void AppendLongRaw(std::int32_t value);    // the 4 bytes
void AppendRealRaw(double value);          // the 8 bytes

// ---- Working on the top items ------------------------------------------------
void Concat();       // top string appended to the one below, popped; cut to 240
void ReplaceBelow();  // the top item (any kind) over the item below, popped
int CharAt(int pos);  // the byte at pos, or -1 outside 1..length
int Find(int pos, std::uint8_t c);  // first position >= pos holding c, or 0
void Truncate(int n);
void SetLength(int n);  // Truncate to n, or pad with blanks to n
void Mid(int pos, int n);
void KeepRight(int n);
void TrimLeft();
void TrimRight();
void Trim();
void SplitAt(int pos);
int TakeFirstChar();  // the first byte, removed; -1 when the string is empty
int TakeFirstWord();  // the first two bytes as a 16-bit word, removed
void CopyOut(std::span<char> buffer);  // the top text, zero-terminated, cut to fit
void PopOut(std::span<char> buffer);   // CopyOut, then Pop

// ---- Reading the top item ----------------------------------------------------
std::int16_t StackLevel();
std::int16_t TopKind();
int TopLength();
std::string_view TopText();  // valid until the stack changes
std::int16_t TopInteger();
std::int32_t TopLong();
double TopReal();

}  // namespace core
