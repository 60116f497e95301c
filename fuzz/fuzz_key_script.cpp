// Fuzz target: any text given to --keys is either parsed into key codes the
// keyboard can deliver, or refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "macro/key_script.h"
#include "shell/key_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<core::KeyCode> keys;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (macro::parseKeyScript(text, &keys, &error)) {
    for (core::KeyCode k : keys) {
      if (shell::keyWordForKeyCode(k) == 0) std::abort();  // every parsed key can be typed
    }
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
