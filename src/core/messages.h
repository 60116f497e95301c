// messages.h: the two message tables, from which every user text of the
// program is fetched by number (menu texts and help come from their own files).
//
// Each table is its texts stored back to back without terminators, plus a table
// of 16-bit offsets: text n is the bytes from offset n up to offset n + 1.
// Texts may begin or end with blanks that matter for layout (" (Y/N)? "). Free
// numbers hold a single NUL byte, which fetching them appends. Message 0 of the
// message table is the identity record, not a text:
//
//   characters 1-8    a tag; a bound copy is found by it
//   characters 9-16   the run-time base name, padded with "+" ("RUN+++++")
//   character 17      the program-name switch: "1" program mode, "0" bound mode
//
// The texts and their names are listed once, in message_texts.inc.
#pragma once

#include <cstdint>
#include <string_view>

namespace core {

using MessageId = std::uint16_t;

constexpr int kMessageCount = 345;       // messages 0 to 344
constexpr int kSystemMessageCount = 41;  // system messages 0 to 40

// Message numbers by name: Msg::CorrectSyntaxIs is message 34.
enum class Msg : MessageId {
  IdentityRecord = 0,
#define MESSAGE(number, name, text) name = number,
#include "core/message_texts.inc"
#undef MESSAGE
};

// System message numbers (file, memory and device errors) by name.
enum class SysMsg : MessageId {
#define SYSTEM_MESSAGE(number, name, text) name = number,
#include "core/message_texts.inc"
#undef SYSTEM_MESSAGE
};

// The bytes of a text; a number outside the table gives a single NUL, as a
// free number does.
std::string_view messageText(MessageId id);
std::string_view systemMessageText(MessageId id);
inline std::string_view messageText(Msg id) { return messageText(static_cast<MessageId>(id)); }
inline std::string_view systemMessageText(SysMsg id) {
  return systemMessageText(static_cast<MessageId>(id));
}

// The identity record (message 0), read from the table as it stands in the
// executable, so that a bound copy's rewritten switch is seen.
struct Identity {
  char baseName[9];       // "RUN", up to the first "+"
  std::int16_t nameSwitch;  // 1 program mode, 0 bound mode
};
Identity readIdentity();

// Where the identity record lies, for the tool that prepares bound copies.
constexpr std::string_view kIdentityTag = "RUNIDENT";

}  // namespace core
