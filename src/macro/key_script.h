// key_script.h: keys written in the macro language's notation, for scripted
// runs (`run --keys`, `--keys-file`) and tests.
//
// Characters stand for themselves, "~" is Enter, and braces hold a key name of
// the keyword table with an optional repeat count ({DOWN 3}, {ESC}, {l}),
// "{{}" and "{~}" for the brace and the tilde, "{}" for nothing, and "{;...}"
// for a comment. {CHARCODE n} gives the key with code n. Keys that the macro
// language has no name for have names here: {F1} to {F10}, {SHIFT-F1},
// {CTRL-F1}, {ALT-F1} and so on, {ALT-A} to {ALT-Z}, {ALT-1} to {ALT-0},
// {ALT--}, {ALT-=}, {CTRL-A} to {CTRL-Z}, {CTRL-LEFT}, {CTRL-RIGHT},
// {CTRL-HOME}, {CTRL-END}, {CTRL-PGUP}, {CTRL-PGDN}, and {SCROLLLOCK}, which
// toggles Scroll Lock at its place among the keys (platform/keyboard.h) and
// is read as no key. Line breaks are skipped, so
// that a script can be laid out in lines. Commands in braces are not keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/key_codes.h"

namespace macro {

// Parses UTF-8 text into key codes (text is converted to code page 437).
// False with a message in *error when the text holds something that is no key.
bool parseKeyScript(std::string_view text, std::vector<core::KeyCode>* keys, std::string* error);

}  // namespace macro
