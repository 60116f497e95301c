// key_script.cpp: macro key notation into key codes.
#include "macro/key_script.h"

#include <cstdlib>
#include <cstring>

#include "macro/keyword_table.h"
#include "platform/cp437.h"

namespace macro {
namespace {

using core::KeyCode;
// Also caps what one brace can append to the key list: at most 32000 codes.
constexpr int kMaxRepeat = 32000;

// The script-only names: keys that have no keyword.
KeyCode scriptOnlyKey(std::string_view name) {
  // Reads one or two digits, so n stays at or below 99 and cannot overflow. A leading zero is
  // accepted ("F05" is F5); -1 means no valid number.
  auto number = [](std::string_view digits, int low, int high) {
    if (digits.empty() || digits.size() > 2) return -1;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n >= low && n <= high ? n : -1;
  };
  struct Group {
    std::string_view prefix;
    KeyCode first;  // code of F1 with this modifier
  } groups[] = {{"F", core::key::F1}, {"SHIFT-F", core::key::ShiftF1},
                {"CTRL-F", core::key::CtrlF1}, {"ALT-F", core::key::AltF1}};
  // The codes of F1 to F10 must be consecutive for each modifier: "SHIFT-F3" gives ShiftF1 + 2. A
  // name that merely begins with a prefix, or has a number outside 1 to 10, falls through to the
  // tests below.
  for (const Group& g : groups) {
    if (name.substr(0, g.prefix.size()) != g.prefix) continue;
    int n = number(name.substr(g.prefix.size()), 1, 10);
    if (n > 0) return static_cast<KeyCode>(g.first + n - 1);
  }
  if (name.size() == 5 && name.substr(0, 4) == "ALT-") {
    char c = name[4];
    // Alt codes follow key positions, not the alphabet: each row starts at its scan code and rises
    // by one per key. "ALT-S" is at index 1 of the second row, so it gives kExtendedBase + 0x1E +
    // 1.
    static constexpr std::string_view kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr int kRowScan[] = {0x10, 0x1E, 0x2C};
    for (int row = 0; row < 3; ++row) {
      std::size_t at = kLetterRows[row].find(c);
      if (at != std::string_view::npos) return static_cast<KeyCode>(core::kExtendedBase + kRowScan[row] + static_cast<int>(at));
    }
    // The string order is the code order, so 0 comes after 9: "ALT-0" gives Alt1 + 9 and "ALT-="
    // gives Alt1 + 11.
    static constexpr std::string_view kDigitRow = "1234567890-=";
    std::size_t at = kDigitRow.find(c);
    if (at != std::string_view::npos) return static_cast<KeyCode>(core::key::Alt1 + static_cast<int>(at));
  }
  // Letters become control codes 1 to 26, so "CTRL-C" is 3. The length test leaves longer names
  // such as "CTRL-HOME" to the table below.
  if (name.size() == 6 && name.substr(0, 5) == "CTRL-" && name[5] >= 'A' && name[5] <= 'Z') {
    return static_cast<KeyCode>(name[5] - 'A' + 1);
  }
  struct Named {
    std::string_view name;
    KeyCode code;
  } named[] = {{"CTRL-LEFT", core::key::BackTab}, {"CTRL-RIGHT", core::key::Tab},
               {"CTRL-HOME", 400 + 0x77},         {"CTRL-END", core::key::CtrlEnd},
               {"CTRL-PGUP", 400 + 0x84},         {"CTRL-PGDN", 400 + 0x76},
               // Scroll Lock types nothing: the keyboard toggles its lock.
               {"SCROLLLOCK", 400 + 0x46}};
  for (const Named& n : named) {
    if (n.name == name) return n.code;
  }
  // 0 is no key code; braced() turns it into the error message.
  return 0;
}

// A key code that the keyboard can deliver.
bool isDeliverable(long code) { return (code >= 1 && code <= 255) || (code > 400 && code <= 400 + 255); }

// The repeat count of a key name's argument: not a number or above 32000
// counts 1; below 1 gives no key.
int repeatCount(std::string_view argument) {
  if (argument.empty()) return 1;
  std::string text(argument);
  char* end = nullptr;
  // strtol saturates on overflow, so a huge count still lands above the limit and gives 1.
  // Trailing characters also give 1: "3x" is one key, "-2" is none.
  long n = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || n > kMaxRepeat) return 1;
  return n < 1 ? 0 : static_cast<int>(n);
}

// "{TEXT} WHY": the message for a brace that holds no key.
std::string notAKey(std::string_view text, std::string_view why) {
  std::string message = "{";
  message.append(text).append("} ").append(why);
  return message;
}

// Appends the keys of one brace, given the text between the braces. On false *error is set and
// *keys has gained nothing from this brace.
bool braced(std::string_view inside, std::vector<KeyCode>* keys, std::string* error) {
  if (inside.empty() || inside.front() == ';') return true;  // "{}" and comments
  // Here "~" is the character itself; outside braces parseKeyScript() reads it as Enter.
  if (inside == "{" || inside == "~") {
    keys->push_back(static_cast<KeyCode>(static_cast<std::uint8_t>(inside[0])));
    return true;
  }
  std::size_t blank = inside.find(' ');
  std::string name(inside.substr(0, blank));
  std::string_view argument = blank == std::string_view::npos ? std::string_view() : inside.substr(blank + 1);
  // scriptOnlyKey() compares with upper-case names, so the folding has to come first.
  for (char& c : name) c = static_cast<char>(platform::cp437ToUpper(static_cast<std::uint8_t>(c)));

  if (name == "CHARCODE") {
    std::string text(argument);
    char* end = nullptr;
    long code = std::strtol(text.c_str(), &end, 10);
    // Stricter than a repeat count: a malformed or undeliverable number fails the script. 65
    // passes, while 0, 256 and 400 do not.
    if (end == text.c_str() || *end != '\0' || !isDeliverable(code)) {
      *error = notAKey(inside, "is no key code");
      return false;
    }
    keys->push_back(static_cast<KeyCode>(code));
    return true;
  }
  KeyCode code = 0;
  bool repeats = true;
  // The keyword table takes precedence; the script-only names are tried just for names it lacks.
  if (const Keyword* keyword = findKeyword(name)) {
    if (!isKeyCode(keyword->code)) {
      *error = notAKey(name, "is a macro command, not a key");
      return false;
    }
    code = keyword->code;
    // Script-only names keep repeats true, so {F2 3} gives three keys. For a keyword that takes no
    // count the argument is ignored.
    repeats = keyword->repeat;
  } else {
    code = scriptOnlyKey(name);
  }
  if (code == 0) {
    *error = notAKey(inside, "names no key");
    return false;
  }
  int count = repeats ? repeatCount(argument) : 1;
  // A count of 0 inserts nothing and still succeeds, so {DOWN 0} is valid.
  keys->insert(keys->end(), static_cast<std::size_t>(count), code);
  return true;
}

}  // namespace

// Codes are appended to *keys, which is not cleared first; on failure the keys read before the
// error remain there.
bool parseKeyScript(std::string_view text, std::vector<KeyCode>* keys, std::string* error) {
  std::string bytes = platform::utf8ToCp437(text, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<std::uint8_t>(bytes[i]);
    // This skips line breaks outside braces only; inside a brace they stay part of its text.
    if (c == '\n' || c == '\r') continue;
    // The conversion above puts 0 in place of characters it cannot map, so this test must precede
    // the general control character test.
    if (c == 0) {
      *error = "a character without a code page 437 form";
      return false;
    }
    if (c < 32) {
      *error = "control character " + std::to_string(c) + " (write keys such as {TAB} in braces)";
      return false;
    }
    if (c == '~') {
      keys->push_back(core::key::Enter);
      continue;
    }
    if (c != '{') {
      keys->push_back(static_cast<KeyCode>(c));
      continue;
    }
    // "{{}" holds a brace: the closing brace is searched after it.
    std::size_t close = bytes.find('}', i + 2);
    // The search from i + 2 would miss the brace that closes "{}" and run on to a later one:
    // "{}A{HOME}" would be read as a single brace.
    if (i + 1 < bytes.size() && bytes[i + 1] == '}') close = i + 1;
    if (close == std::string::npos) {
      *error = "a brace without its closing brace";
      return false;
    }
    if (!braced(std::string_view(bytes).substr(i + 1, close - i - 1), keys, error)) return false;
    // The loop's increment then steps past the closing brace.
    i = close;
  }
  return true;
}

}  // namespace macro
