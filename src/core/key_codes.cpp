// key_codes.cpp: the letters of the Alt-letter keys.
#include "core/key_codes.h"

namespace core {

char altLetter(KeyCode code) {
  int scan = code - kExtendedBase;
  if (scan >= 0x10 && scan <= 0x19) return kAltRowTop[0x19 - scan];
  if (scan >= 0x1E && scan <= 0x26) return kAltRowMiddle[0x26 - scan];
  if (scan >= 0x2C && scan <= 0x32) return kAltRowBottom[0x32 - scan];
  return 0;
}

}  // namespace core
