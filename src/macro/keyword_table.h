// keyword_table.h: the keyword table of the macro language: every key name and
// command name that may stand in braces, with its code.
//
// 171 entries sorted by name in byte order of the upper-case names; lookup is
// a binary search with exact comparison of the upper-cased name. Codes 3 to
// 483 are keys (except 256-299, the core commands), 900-954 extended commands,
// 955-967 display and environment commands, 968-992 names accepted and ignored.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace macro {

struct Keyword {
  std::string_view name;  // upper case, 1 to 16 characters
  std::int16_t code;      // key code or command code
  bool repeat;            // a key name that takes a repeat count ({DOWN 3})
};

constexpr int kKeywordCount = 171;

// The table, in lookup order.
std::span<const Keyword> keywords();

// The entry whose name equals `name` after upper-casing, or null.
const Keyword* findKeyword(std::string_view name);

// Whether a code names a key rather than a command.
constexpr bool isKeyCode(std::int16_t code) {
  return code >= 3 && code <= 483 && !(code >= 256 && code <= 299);
}

}  // namespace macro
