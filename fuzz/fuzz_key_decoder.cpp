// Fuzz target: whatever a terminal sends is decoded into key words without
// crashing, with the keyboard protocol off or on, and nothing stays pending
// after a flush.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::KeyDecoder decoder;
  static bool loaded = platform::keyDecoderInit(decoder, "xterm");
  (void)loaded;
  decoder.pending.clear();
  decoder.breaks = 0;
  // The high bit of the first byte turns the keyboard protocol on.
  platform::keyDecoderUseProtocol(decoder, size > 0 && (data[0] & 0x80) != 0);
  std::vector<std::uint16_t> keys;
  // Feed in two pieces split by the first byte, as reads split input.
  std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
  platform::keyDecoderFeed(decoder, data, static_cast<int>(split), keys);
  platform::keyDecoderFeed(decoder, data + split, static_cast<int>(size - split), keys);
  platform::keyDecoderFlush(decoder, keys);
  if (platform::keyDecoderPending(decoder)) std::abort();
  return 0;
}
