// messages.cpp: the packed message tables, built at compile time from
// message_texts.inc.
#include "core/messages.h"

#include <array>
#include <cstddef>

namespace core {
namespace {

constexpr std::string_view kFree{"\0", 1};
constexpr std::string_view kIdentityRecord = "RUNIDENTRUN+++++1";
static_assert(kIdentityRecord.substr(0, 8) == kIdentityTag);

// Reached only when a number is listed twice: a call that cannot be made at
// compile time, so the table does not compile.
void duplicateMessageNumber() {}

template <std::size_t N>
constexpr void place(std::array<std::string_view, N>& texts, std::size_t n, std::string_view text) {
  if (n >= N || texts[n] != kFree) duplicateMessageNumber();
  texts[n] = text;
}

constexpr std::array<std::string_view, kMessageCount> kMessageSources = [] {
  std::array<std::string_view, kMessageCount> t{};
  t.fill(kFree);
  t[0] = kIdentityRecord;
#define MESSAGE(number, name, text) place(t, number, text);
#include "core/message_texts.inc"
#undef MESSAGE
  return t;
}();

constexpr std::array<std::string_view, kSystemMessageCount> kSystemSources = [] {
  std::array<std::string_view, kSystemMessageCount> t{};
  t.fill(kFree);
#define SYSTEM_MESSAGE(number, name, text) place(t, number, text);
#include "core/message_texts.inc"
#undef SYSTEM_MESSAGE
  return t;
}();

template <std::size_t N>
constexpr std::size_t totalBytes(const std::array<std::string_view, N>& texts) {
  std::size_t total = 0;
  for (std::string_view text : texts) total += text.size();
  return total;
}

// A table as it is stored: the packed texts and N + 1 offsets.
template <std::size_t N, std::size_t Bytes>
struct PackedTable {
  std::array<char, Bytes> bytes;
  std::array<std::uint16_t, N + 1> offsets;
};

template <std::size_t N, std::size_t Bytes>
constexpr PackedTable<N, Bytes> pack(const std::array<std::string_view, N>& texts) {
  static_assert(Bytes <= 0xFFFF, "offsets are 16-bit");
  PackedTable<N, Bytes> table{};
  std::size_t at = 0;
  for (std::size_t n = 0; n < N; ++n) {
    table.offsets[n] = static_cast<std::uint16_t>(at);
    for (char c : texts[n]) table.bytes[at++] = c;
  }
  table.offsets[N] = static_cast<std::uint16_t>(at);
  return table;
}

constexpr auto kMessages = pack<kMessageCount, totalBytes(kMessageSources)>(kMessageSources);
constexpr auto kSystemMessages = pack<kSystemMessageCount, totalBytes(kSystemSources)>(kSystemSources);

template <typename Table>
std::string_view fetch(const Table& table, MessageId id, std::size_t count) {
  if (id >= count) return kFree;
  std::size_t from = table.offsets[id];
  return {table.bytes.data() + from, table.offsets[id + 1u] - from};
}

}  // namespace

std::string_view messageText(MessageId id) { return fetch(kMessages, id, kMessageCount); }

std::string_view systemMessageText(MessageId id) {
  return fetch(kSystemMessages, id, kSystemMessageCount);
}

Identity readIdentity() {
  // Read through a volatile pointer: the compiler must not fold the record into
  // the code, because a bound copy has it rewritten in the executable file.
  const volatile char* record = kMessages.bytes.data() + kMessages.offsets[0];
  Identity identity{};
  int n = 0;
  while (n < 8 && record[8 + n] != '+') {
    identity.baseName[n] = record[8 + n];
    ++n;
  }
  identity.baseName[n] = '\0';
  identity.nameSwitch = record[16] == '0' ? 0 : 1;
  return identity;
}

}  // namespace core
