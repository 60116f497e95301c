// value_text.cpp: stack values as text.
#include "formula/value_text.h"

#include <charconv>

#include "formula/values.h"

namespace formula {

std::string DescribeValue(int level) {
  const core::StringStack& s = core::gStack;
  switch (kindAt(level)) {
    // The word is unsigned, so the cast restores the sign: 65533 prints as INT -3.
    case kInt: return "INT " + std::to_string(static_cast<std::int16_t>(s.word[level]));
    case kLong: return "LONG " + std::to_string(s.longValue[level]);
    case kReal:
    // A pending REAL prints just like a stored one.
    case kPending: {
      // The shortest form of a double takes at most 24 characters, so 32 are enough.
      char text[32];
      auto [end, ec] = std::to_chars(text, text + sizeof text, s.realValue[level]);
      return "REAL " + std::string(text, ec == std::errc() ? end : text);
    }
    case kString: {
      std::string out = "STRING \"";
      for (char c : stringAt(level)) {
        out += c;
        if (c == '"') out += '"';
      }
      return out + '"';
    }
    case kNa: return "NA";
    case kErr: return "ERR";
    // References and accumulators end here, shown by their kind number.
    default: return "KIND " + std::to_string(kindAt(level));
  }
}

}  // namespace formula
