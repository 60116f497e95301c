// key_decoder.cpp: terminal input bytes to BIOS key words.
//
// Decoding works at the front of `pending`, one key at a time: decodeOne takes
// the bytes of one key (or of one swallowed sequence) and appends its word, or
// answers that it needs more bytes. Escape sequences are first turned into a
// KeyEvent {key, modifiers}; only keyWord knows the BIOS numbers. The keyboard
// protocol's events are turned into the words the old encoding of the same key
// gives, through the same functions.
#include "platform/key_decoder.h"

#include <array>
#include <cstring>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Modifier bits, as the xterm modifier parameter counts them (parameter - 1).
constexpr std::uint8_t kModShift = 1;
constexpr std::uint8_t kModAlt = 2;
constexpr std::uint8_t kModCtrl = 4;
constexpr std::uint8_t kModMeta = 8;  // taken as Alt

// A sequence longer than this without its final byte is garbage: it is dropped
// so that the decoder cannot wait for ever.
constexpr int kMaxSequence = 32;

// The keys that escape sequences name. F1 is 1 so that Fn is F1 + n - 1.
enum KeyId : std::uint8_t {
  kKeyNone = 0,  // a sequence that names no key: swallowed
  kKeyF1 = 1,    // F1 .. F12 are 1 .. 12
  kKeyF12 = 12,
  kKeyUp,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyPageUp,
  kKeyPageDown,
  kKeyInsert,
  kKeyDelete,
  kKeyTab,
  kKeyEnter,
  kKeyEscape,
  kKeyBackspace,
  kKeyLiteral,  // a fixed key word (keypad characters), in KeyEvent::literal
  kKeyCount
};

// The key words of one key: plain, with Shift, with Ctrl, with Alt.
struct KeyWords {
  std::uint16_t plain, shift, ctrl, alt;
};

// BIOS enhanced-keyboard words (INT 16h function 10h), indexed by KeyId. The
// grey cursor keys carry E0h as their character.
constexpr std::array<KeyWords, kKeyCount> kKeyWords = {{
    {0, 0, 0, 0},                      // none
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x49E0, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x51E0, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52E0, 0x52E0, 0x92E0, 0xA200},  // Ins
    {0x53E0, 0x53E0, 0x93E0, 0xA300},  // Del
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0, 0, 0, 0},                      // literal
}};

// US-layout scan codes of printable ASCII, indexed by character - 0x20.
constexpr std::array<std::uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// A decoded escape sequence: a key and its modifiers, a fixed word, or nothing.
struct KeyEvent {
  std::uint8_t key;       // KeyId; kKeyNone for a swallowed sequence
  std::uint8_t mods;      // modifier bits
  std::uint16_t literal;  // the word of kKeyLiteral
};

// The word of a key with modifiers. As the BIOS does, Alt wins over Ctrl and
// Ctrl over Shift.
std::uint16_t keyWord(std::uint8_t key, std::uint8_t mods) {
  const KeyWords& w = kKeyWords[key];
  if (mods & (kModAlt | kModMeta)) return w.alt;
  if (mods & kModCtrl) return w.ctrl;
  if (mods & kModShift) return w.shift;
  return w.plain;
}

// Appends the word of an event; a swallowed sequence appends nothing.
void emit(const KeyEvent& event, std::vector<std::uint16_t>& out) {
  if (event.key == kKeyLiteral) {
    out.push_back(event.literal);
  } else if (event.key != kKeyNone) {
    out.push_back(keyWord(event.key, event.mods));
  }
}

// The modifier bits of an xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl ...).
std::uint8_t modsFromParameter(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  return static_cast<std::uint8_t>(parameter - 1);
}

// The word of a byte below 0x80 typed on its own: printable ASCII with its
// scan code, control characters as Ctrl with the key that makes them.
std::uint16_t asciiWord(std::uint8_t b) {
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-@ (Ctrl-2)
    case 0x08:
    case 0x7F: return 0x0E08;  // Backspace
    case 0x09: return 0x0F09;  // Tab
    case 0x0A:
    case 0x0D: return 0x1C0D;  // Enter
    case 0x13: return kScrollLockWord;  // Ctrl-S stands for Scroll Lock
    case 0x1B: return 0x011B;  // Esc
    case 0x1C: return 0x2B1C;  // Ctrl-Backslash
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^ (Ctrl-6)
    case 0x1F: return 0x0C1F;  // Ctrl-_ (Ctrl-minus)
    default: break;
  }
  if (b < 0x20) return static_cast<std::uint16_t>(kAsciiScan['a' + b - 1 - 0x20] << 8 | b);
  return static_cast<std::uint16_t>(kAsciiScan[b - 0x20] << 8 | b);
}

// Appends the word of one typed character: ASCII with its scan code, others
// in code page 437, dropped when the code page lacks them.
void emitCharacter(char32_t u, std::vector<std::uint16_t>& out) {
  if (u < 0x80) {
    out.push_back(asciiWord(static_cast<std::uint8_t>(u)));
    return;
  }
  int c = unicodeToCp437(u);
  if (c >= 0) out.push_back(static_cast<std::uint16_t>(c));
}

// The word of ESC followed by byte b (b is not ESC, '[' or 'O' heading a
// sequence): the key with Alt, or 0 when Alt does not combine with it. Alt
// with a key of the digit row is 78h..83h; with any other key its scan code
// and character 0, as the enhanced keyboard gives them.
std::uint16_t altWord(std::uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F: return 0x0E00;  // Alt-Backspace
    case 0x09: return 0xA500;  // Alt-Tab
    case 0x0A:
    case 0x0D: return 0x1C00;  // Alt-Enter
    default: break;
  }
  if (b < 0x20 || b > 0x7E) return 0;
  std::uint8_t scan = kAsciiScan[b - 0x20];
  if (b == ' ') return 0x3920;
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<std::uint16_t>((scan + 0x76) << 8);
  return static_cast<std::uint16_t>(scan << 8);
}

// Parameters of a CSI or SS3 body: numbers separated by ';'. `privateMarker`
// is set when the body uses '<', '=', '>' or '?', which no key sequence does.
struct Parameters {
  int values[4];       // the first four numbers; missing ones are 0
  int count;           // how many numbers there were (at most 4 kept)
  bool privateMarker;  // the body holds a private marker
};

Parameters parseParameters(const std::uint8_t* p, int n) {
  Parameters result{{0, 0, 0, 0}, 0, false};
  if (n == 0) return result;
  int value = 0;
  result.count = 1;
  for (int i = 0; i < n; ++i) {
    std::uint8_t b = p[i];
    if (b >= '0' && b <= '9') {
      if (value < 100000) value = value * 10 + (b - '0');
    } else if (b == ';') {
      if (result.count <= 4) result.values[result.count - 1] = value;
      ++result.count;
      value = 0;
    } else if (b >= '<' && b <= '?') {
      result.privateMarker = true;
    }
  }
  if (result.count <= 4) result.values[result.count - 1] = value;
  if (result.count > 4) result.count = 4;
  return result;
}

// The key of "ESC [ n ~" (VT220 and xterm numbering), or kKeyNone.
std::uint8_t tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return kKeyHome;
    case 2: return kKeyInsert;
    case 3: return kKeyDelete;
    case 4:
    case 8: return kKeyEnd;
    case 5: return kKeyPageUp;
    case 6: return kKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<std::uint8_t>(kKeyF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<std::uint8_t>(kKeyF1 + 5 + n - 17);
    case 23:
    case 24: return static_cast<std::uint8_t>(kKeyF1 + 10 + n - 23);
    default: return kKeyNone;
  }
}

// The key of a cursor-block or F1-F4 final letter shared by CSI and SS3.
std::uint8_t letterKey(std::uint8_t final) {
  switch (final) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return static_cast<std::uint8_t>(kKeyF1 + final - 'P');
    default: return kKeyNone;
  }
}

// The rxvt arrow letters a..d, in the order of A..D.
std::uint8_t rxvtArrowKey(std::uint8_t final) {
  constexpr std::uint8_t keys[] = {kKeyUp, kKeyDown, kKeyRight, kKeyLeft};
  return keys[final - 'a'];
}

// The event of a complete CSI sequence: final byte and parameter body.
KeyEvent csiEvent(std::uint8_t final, const Parameters& params) {
  KeyEvent event{kKeyNone, 0, 0};
  if (params.privateMarker) return event;
  std::uint8_t mods = params.count >= 2 ? modsFromParameter(params.values[1]) : 0;
  if (final == 'Z') {
    event.key = kKeyTab;
    event.mods = static_cast<std::uint8_t>(mods | kModShift);
  } else if (final == '~' || final == '$' || final == '^' || final == '@') {
    // rxvt marks Shift, Ctrl and Ctrl-Shift by the final byte instead.
    if (final == '$') mods |= kModShift;
    if (final == '^') mods |= kModCtrl;
    if (final == '@') mods |= kModCtrl | kModShift;
    event.key = params.count >= 1 ? tildeKey(params.values[0]) : std::uint8_t{kKeyNone};
    event.mods = mods;
  } else if (final >= 'a' && final <= 'd' && params.count == 0) {
    event.key = rxvtArrowKey(final);  // rxvt Shift-arrows
    event.mods = kModShift;
  } else {
    event.key = letterKey(final);
    event.mods = mods;
  }
  return event;
}

// The event of a complete SS3 sequence. Besides the cursor keys and F1-F4 the
// keypad sends SS3 in application mode; its keys give the characters they are
// labelled with.
KeyEvent ss3Event(std::uint8_t final, const Parameters& params) {
  KeyEvent event{kKeyNone, 0, 0};
  // Old xterms put the modifier alone before the final ("ESC O 5 C").
  std::uint8_t mods = params.count >= 1 ? modsFromParameter(params.values[params.count - 1]) : 0;
  if (final == 'M') {
    event.key = kKeyEnter;
  } else if (final >= 'a' && final <= 'd') {
    event.key = rxvtArrowKey(final);  // rxvt Ctrl-arrows
    mods |= kModCtrl;
  } else if ((final >= 'j' && final <= 'y') || final == 'X') {
    constexpr char keypad[] = "*+,-./0123456789";  // j .. y
    std::uint8_t c = final == 'X' ? '=' : static_cast<std::uint8_t>(keypad[final - 'j']);
    event.key = kKeyLiteral;
    event.literal = asciiWord(c);
    return event;
  } else {
    event.key = letterKey(final);
  }
  event.mods = mods;
  return event;
}

// Decodes "ESC [ ..." at p[0..n). Returns the bytes taken, 0 when more are
// needed, -1 when p is only "ESC [" (with `final` set, or before a control
// byte), which is then Alt-[.
int decodeCsi(const std::uint8_t* p, int n, bool final, KeyEvent* event) {
  *event = KeyEvent{kKeyNone, 0, 0};
  if (n == 2) return final ? -1 : 0;
  if (p[2] == '[') {
    // Linux console F1-F5: "ESC [ [ A" .. "ESC [ [ E".
    if (n == 3) return final ? 3 : 0;
    std::uint8_t f = p[3];
    if (f >= 'A' && f <= 'E') event->key = static_cast<std::uint8_t>(kKeyF1 + f - 'A');
    return f >= 0x20 && f <= 0x7E ? 4 : 3;
  }
  int i = 2;
  // Parameter bytes 30h-3Fh and intermediate bytes 20h-2Fh, except '$', which
  // ends rxvt's Shift sequences.
  while (i < n && p[i] >= 0x20 && p[i] <= 0x3F && p[i] != '$') ++i;
  if (i == n) return (final || n >= kMaxSequence) ? n : 0;
  std::uint8_t f = p[i];
  if (!(f >= 0x40 && f <= 0x7E) && f != '$') {
    // Broken off by a control byte: "ESC [" alone is Alt-[, a longer start is
    // dropped; the byte is decoded on its own.
    return i == 2 ? -1 : i;
  }
  *event = csiEvent(f, parseParameters(p + 2, i - 2));
  return i + 1;
}

// Decodes "ESC O ..." at p[0..n), as decodeCsi does.
int decodeSs3(const std::uint8_t* p, int n, bool final, KeyEvent* event) {
  *event = KeyEvent{kKeyNone, 0, 0};
  int i = 2;
  while (i < n && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;
  if (i == n) {
    if (!final && n < kMaxSequence) return 0;
    return i == 2 ? -1 : i;
  }
  std::uint8_t f = p[i];
  if (!(f >= 0x40 && f <= 0x7E)) return i == 2 ? -1 : i;
  *event = ss3Event(f, parseParameters(p + 2, i - 2));
  return i + 1;
}

// {==== The keyboard protocol ===================================================

// Bits of the protocol's modifier field (the field's value - 1). Shift, Alt
// and Ctrl are the bits of the xterm modifier parameter.
constexpr int kProtoShift = 1;
constexpr int kProtoAlt = 2;
constexpr int kProtoCtrl = 4;
constexpr int kProtoSuper = 8;
constexpr int kProtoHyper = 16;
constexpr int kProtoMeta = 32;  // taken as Alt
constexpr int kProtoCapsLock = 64;
constexpr int kProtoNumLock = 128;
static_assert(kProtoShift == kModShift && kProtoAlt == kModAlt && kProtoCtrl == kModCtrl);

// Event types: a press, a repeat (2, which types as a press does), a release.
constexpr int kEventPress = 1;
constexpr int kEventRelease = 3;

// The protocol's numbers for keys without a character lie in Unicode's
// private use area.
constexpr int kCodeFirstPrivate = 57344;
constexpr int kCodeScrollLock = 57359;
constexpr int kCodePause = 57362;
constexpr int kCodeKeypad0 = 57399;  // KP_0, the first of kKeypad

// An event carries alternate keys and text, so it may be longer than other
// sequences; longer than this without its final byte, it is garbage.
constexpr int kMaxProtocolSequence = 64;

// Sub-fields kept of each field; a longer text is cut.
constexpr int kMaxSubFields = 8;

// The modifier keys down (KeyDecoder::heldKeys), one bit each.
constexpr std::uint8_t kHeldLeftShift = 0x01;
constexpr std::uint8_t kHeldRightShift = 0x02;
constexpr std::uint8_t kHeldLeftCtrl = 0x04;
constexpr std::uint8_t kHeldRightCtrl = 0x08;
constexpr std::uint8_t kHeldLeftAlt = 0x10;
constexpr std::uint8_t kHeldRightAlt = 0x20;

// The modifier keys as the protocol numbers them.
struct ModifierKey {
  int code;           // the key's number
  std::uint8_t held;  // its bit in heldKeys
};
constexpr ModifierKey kModifierKeys[] = {
    {57441, kHeldLeftShift}, {57447, kHeldRightShift}, {57442, kHeldLeftCtrl},
    {57448, kHeldRightCtrl}, {57443, kHeldLeftAlt},    {57449, kHeldRightAlt},
    {57446, kHeldLeftAlt},   {57452, kHeldRightAlt},  // Meta, taken as Alt
};

// The three modifiers of the BIOS flags byte.
struct Modifier {
  int protocolBits;    // its bits in the modifier field
  std::uint8_t keys;   // the heldKeys bits of its keys
  std::uint8_t guess;  // the key taken as held when an event says the modifier is down
};
constexpr Modifier kModifiers[] = {
    {kProtoShift, kHeldLeftShift | kHeldRightShift, kHeldLeftShift},
    {kProtoCtrl, kHeldLeftCtrl | kHeldRightCtrl, kHeldLeftCtrl},
    {kProtoAlt | kProtoMeta, kHeldLeftAlt | kHeldRightAlt, kHeldLeftAlt},
};

// The keypad's keys, KP_0 (57399) to KP_BEGIN (57427): a character, or a key.
// The old encoding sends them as the keys of the main block.
struct KeypadKey {
  char character;    // the character it types, 0 for a key
  std::uint8_t key;  // a KeyId when character is 0 (kKeyNone for KP_BEGIN)
};
constexpr KeypadKey kKeypad[] = {
    {'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, {'5', 0}, {'6', 0}, {'7', 0}, {'8', 0},
    {'9', 0}, {'.', 0}, {'/', 0}, {'*', 0}, {'-', 0}, {'+', 0}, {0, kKeyEnter}, {'=', 0},
    {',', 0}, {0, kKeyLeft}, {0, kKeyRight}, {0, kKeyUp}, {0, kKeyDown}, {0, kKeyPageUp},
    {0, kKeyPageDown}, {0, kKeyHome}, {0, kKeyEnd}, {0, kKeyInsert}, {0, kKeyDelete},
    {0, kKeyNone},
};
static_assert(std::size(kKeypad) == 57427 - kCodeKeypad0 + 1);

// The fields of an event body: up to three fields separated by ';', each of
// sub-fields separated by ':'. A missing or empty number is 0.
struct ProtocolFields {
  int values[3][kMaxSubFields];  // key:shifted:base, modifiers:type, text
  int counts[3];                 // sub-fields in each field, 0 for a field not there
};

ProtocolFields parseProtocolFields(const std::uint8_t* p, int n) {
  ProtocolFields f{};
  int field = 0;
  int sub = 0;
  if (n > 0) f.counts[0] = 1;
  for (int i = 0; i < n; ++i) {
    std::uint8_t b = p[i];
    if (b >= '0' && b <= '9') {
      if (field < 3 && sub < kMaxSubFields && f.values[field][sub] < 10000000) {
        f.values[field][sub] = f.values[field][sub] * 10 + (b - '0');
      }
    } else if (b == ';') {
      ++field;
      sub = 0;
      if (field < 3) f.counts[field] = 1;
    } else if (b == ':') {
      ++sub;
      if (field < 3 && sub < kMaxSubFields) f.counts[field] = sub + 1;
    }
  }
  return f;
}

// The control character that Ctrl makes of an ASCII key, as terminals map it
// (the VT100's table and its common extensions); other keys stay themselves.
std::uint8_t ctrlCharacter(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 1);
  switch (c) {
    case ' ':
    case '2':
    case '@': return 0x00;
    case '3':
    case '[': return 0x1B;
    case '4':
    case '\\': return 0x1C;
    case '5':
    case ']': return 0x1D;
    case '6':
    case '^':
    case '~': return 0x1E;
    case '7':
    case '/':
    case '_': return 0x1F;
    case '8':
    case '?': return 0x7F;
    default: return c;
  }
}

// Follows the modifier keys and the locks through one event. The modifier
// field says which modifiers are down (before the event or after it, as the
// terminal goes); the event's own key, when it is a modifier key, says which
// of the two. A release that never came (the window lost the focus) is
// mended by the next event without that modifier.
void followModifiers(KeyDecoder& d, int code, int bits, int type) {
  const ModifierKey* own = nullptr;
  for (const ModifierKey& k : kModifierKeys) {
    if (k.code == code) own = &k;
  }
  for (const Modifier& m : kModifiers) {
    if ((bits & m.protocolBits) == 0) {
      d.heldKeys &= static_cast<std::uint8_t>(~m.keys);
    } else if (own == nullptr && (d.heldKeys & m.keys) == 0) {
      d.heldKeys |= m.guess;
    }
  }
  if (own != nullptr) {
    if (type == kEventRelease) {
      d.heldKeys &= static_cast<std::uint8_t>(~own->held);
    } else {
      d.heldKeys |= own->held;
    }
  }
  std::uint8_t locks = 0;
  if (bits & kProtoCapsLock) locks |= kFlagCapsLock;
  if (bits & kProtoNumLock) locks |= kFlagNumLock;
  d.locks = locks;
}

// Appends the words of a key that types `code` (a keypad character, or 0 for
// text alone), as the old encoding sends it: with Alt, ESC and the key; with
// Ctrl, its control character (Ctrl-C is Ctrl-Break); otherwise the text the
// terminal reports, else the key itself with Shift and Caps Lock applied.
void emitTextKey(KeyDecoder& d, const ProtocolFields& f, int code, int bits,
                 std::vector<std::uint16_t>& out) {
  // Alt and Ctrl combine with the key at its place on the US layout.
  int key = code;
  int base = f.counts[0] >= 3 ? f.values[0][2] : 0;
  if (key >= 0x80 && base > 0 && base < 0x80) key = base;
  if (key > 0 && key < 0x80) {
    auto ascii = static_cast<std::uint8_t>(key);
    if (bits & (kProtoAlt | kProtoMeta)) {
      std::uint16_t word = altWord(ascii);
      if (word != 0) {
        out.push_back(word);
        return;
      }
    }
    if (bits & kProtoCtrl) {
      std::uint8_t c = ctrlCharacter(ascii);
      if (c == 0x03) {
        ++d.breaks;
      } else {
        out.push_back(asciiWord(c));
      }
      return;
    }
  }
  if (f.counts[2] > 0 && f.values[2][0] != 0) {
    for (int i = 0; i < f.counts[2] && i < kMaxSubFields; ++i) {
      if (f.values[2][i] > 0) emitCharacter(static_cast<char32_t>(f.values[2][i]), out);
    }
    return;
  }
  bool shift = (bits & kProtoShift) != 0;
  int shifted = f.counts[0] >= 2 ? f.values[0][1] : 0;
  int c = code;
  if (c >= 'a' && c <= 'z') {
    if (shift != ((bits & kProtoCapsLock) != 0)) c -= 'a' - 'A';
  } else if (shift && shifted > 0) {
    c = shifted;
  }
  if (c > 0) emitCharacter(static_cast<char32_t>(c), out);
}

// Appends the words of a press or repeat: final byte `final` ('u', '~' or a
// letter of the functional keys).
void emitProtocolKey(KeyDecoder& d, std::uint8_t final, const ProtocolFields& f, int bits,
                     std::vector<std::uint16_t>& out) {
  if (bits & (kProtoSuper | kProtoHyper)) return;  // no PC key
  int code = f.values[0][0];
  std::uint8_t key = kKeyNone;
  if (final == '~') {
    key = tildeKey(code);
  } else if (final != 'u') {
    key = letterKey(final);
  } else if (code == 13) {
    key = kKeyEnter;
  } else if (code == 9) {
    key = kKeyTab;
  } else if (code == 127) {
    key = kKeyBackspace;
  } else if (code == 27) {
    key = kKeyEscape;
  } else if (code == kCodePause) {
    if (bits & kProtoCtrl) ++d.breaks;
    return;
  } else if (code >= kCodeKeypad0 && code < kCodeKeypad0 + static_cast<int>(std::size(kKeypad))) {
    const KeypadKey& k = kKeypad[code - kCodeKeypad0];
    if (k.character != 0) {
      emitTextKey(d, f, k.character, bits, out);
      return;
    }
    key = k.key;
  } else if (code < kCodeFirstPrivate) {
    emitTextKey(d, f, code, bits, out);
    return;
  }
  if (key == kKeyNone) return;  // lock and modifier keys, media keys, F13 and above
  std::uint8_t mods = static_cast<std::uint8_t>(bits & (kProtoShift | kProtoAlt | kProtoCtrl));
  if (bits & kProtoMeta) mods |= kModAlt;
  // Terminals send these keys alike with and without Ctrl.
  if (key == kKeyEnter || key == kKeyTab || key == kKeyBackspace || key == kKeyEscape) {
    mods &= static_cast<std::uint8_t>(~kModCtrl);
  }
  out.push_back(keyWord(key, mods));
}

// The final bytes of the protocol's key events.
bool isProtocolFinal(std::uint8_t f) {
  return f == 'u' || f == '~' || (f != 0 && std::strchr("ABCDEFHPQRS", f) != nullptr);
}

// Decodes "ESC [ ..." at p[0..n) when it is an answer of the terminal or, with
// the protocol on, a key event of the protocol. Returns the bytes taken, 0
// when more are needed, -1 when it is neither (decodeCsi decides then).
int decodeProtocolCsi(KeyDecoder& d, const std::uint8_t* p, int n, bool final,
                      std::vector<std::uint16_t>& out) {
  int i = 2;
  while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) ++i;  // parameter bytes
  if (i == n) {
    if (!d.protocol || n == 2) return -1;
    return (final || n >= kMaxProtocolSequence) ? n : 0;
  }
  std::uint8_t f = p[i];
  bool answer = i > 2 && p[2] == '?';
  if (answer && f == 'u') {
    Parameters flags = parseParameters(p + 3, i - 3);
    d.protocolAnswer = flags.values[0];
    return i + 1;
  }
  if (answer && f == 'c') {
    d.attributesAnswer = true;
    return i + 1;
  }
  if (!d.protocol) return -1;
  if (i == 2 && (f == 'I' || f == 'O')) {
    // Focus in and out: keys held as the window loses the focus (Alt-Tab)
    // are released elsewhere.
    if (f == 'O') d.heldKeys = 0;
    return 3;
  }
  if (!isProtocolFinal(f)) return -1;
  for (int k = 2; k < i; ++k) {
    if (p[k] >= '<') return -1;  // a private marker: no key event
  }
  ProtocolFields fields = parseProtocolFields(p + 2, i - 2);
  int modifierField = fields.counts[1] > 0 && fields.values[1][0] > 0 ? fields.values[1][0] : 1;
  int bits = modifierField - 1;
  int type = fields.counts[1] > 1 && fields.values[1][1] > 0 ? fields.values[1][1] : kEventPress;
  // Only the 'u' form names its key by number: the modifier and lock keys.
  int code = f == 'u' ? fields.values[0][0] : 0;
  followModifiers(d, code, bits, type);
  if (code == kCodeScrollLock) {
    // The lock toggles once a press, however long the key is held.
    if (type == kEventPress) out.push_back(kScrollLockWord);
  } else if (type != kEventRelease) {
    emitProtocolKey(d, f, fields, bits, out);
  }
  return i + 1;
}

// }====

// Matches an escape sequence at p[0..n) (p[0] is ESC): first the terminfo
// table, longest match, then the generic grammar. Returns the bytes taken, 0
// when more bytes are needed, -1 when p does not start a sequence.
int matchSequence(const KeyDecoder& d, const std::uint8_t* p, int n, bool final, KeyEvent* event) {
  if (n == 1) return final ? -1 : 0;
  int best = 0;
  bool longer = false;
  for (const KeySequence& s : d.sequences) {
    int len = static_cast<int>(s.bytes.size());
    if (len <= n) {
      if (len > best && std::memcmp(p, s.bytes.data(), static_cast<std::size_t>(len)) == 0) {
        best = len;
        *event = KeyEvent{s.key, s.mods, 0};
      }
    } else if (std::memcmp(p, s.bytes.data(), static_cast<std::size_t>(n)) == 0) {
      longer = true;
    }
  }
  if (longer && !final) return 0;
  if (best > 0) return best;
  if (p[1] == '[') return decodeCsi(p, n, final, event);
  if (p[1] == 'O') return decodeSs3(p, n, final, event);
  return -1;
}

// Decodes what starts with ESC at p[0..n). Returns the bytes taken, or 0 when
// more are needed.
int decodeEscape(KeyDecoder& d, const std::uint8_t* p, int n, bool final,
                 std::vector<std::uint16_t>& out) {
  if (n >= 2 && p[1] == '[') {
    int taken = decodeProtocolCsi(d, p, n, final, out);
    if (taken >= 0) return taken;
  }
  KeyEvent event{kKeyNone, 0, 0};
  int taken = matchSequence(d, p, n, final, &event);
  if (taken == 0) return 0;
  if (taken > 0) {
    emit(event, out);
    return taken;
  }
  if (n == 1) {
    out.push_back(0x011B);
    return 1;
  }
  std::uint8_t b = p[1];
  if (b == kEsc) {
    // "ESC ESC sequence" is the key of the sequence with Alt (rxvt, PuTTY);
    // otherwise the first ESC is Esc on its own.
    taken = matchSequence(d, p + 1, n - 1, final, &event);
    if (taken == 0) return 0;
    if (taken > 0 && event.key != kKeyNone && event.key != kKeyLiteral) {
      event.mods |= kModAlt;
      emit(event, out);
      return 1 + taken;
    }
    out.push_back(0x011B);
    return 1;
  }
  std::uint16_t word = altWord(b);
  if (word == 0) {
    out.push_back(0x011B);  // Esc; the next byte is decoded on its own
    return 1;
  }
  out.push_back(word);
  return 2;
}

// Decodes one key at the front of p[0..n). Returns the bytes taken, or 0 when
// they may be the start of something longer and `final` is not set.
int decodeOne(KeyDecoder& d, const std::uint8_t* p, int n, bool final,
              std::vector<std::uint16_t>& out) {
  std::uint8_t b = p[0];
  if (b == kEsc) return decodeEscape(d, p, n, final, out);
  if (b < 0x80) {
    out.push_back(asciiWord(b));
    return 1;
  }
  char32_t u = 0;
  int len = decodeUtf8(p, n, &u);
  if (len == 0) return final ? n : 0;  // unfinished character: dropped on flush
  if (len < 0) return 1;               // not UTF-8: dropped
  emitCharacter(u, out);
  return len;
}

// Decodes as much of pending as can be decided.
void decodePending(KeyDecoder& d, bool final, std::vector<std::uint16_t>& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(d.pending.data());
  int n = static_cast<int>(d.pending.size());
  int i = 0;
  while (i < n) {
    int taken = decodeOne(d, p + i, n - i, final, out);
    if (taken == 0) break;
    i += taken;
  }
  d.pending.erase(0, static_cast<std::size_t>(i));
}

// Adds one terminfo key capability to the table when the entry has it.
void addSequence(KeyDecoder& d, const char* name, std::uint8_t key, std::uint8_t mods) {
  std::string bytes = terminfoString(name);
  // Only escape sequences: a key the entry names by a single byte (kbs=^H,
  // kdch1=\177) is decoded as that byte.
  if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != kEsc) return;
  d.sequences.push_back(KeySequence{std::move(bytes), key, mods});
}

}  // namespace

bool keyDecoderInit(KeyDecoder& decoder, const char* term) {
  decoder.sequences.clear();
  decoder.pending.clear();
  decoder.protocol = false;
  decoder.heldKeys = 0;
  decoder.locks = 0;
  decoder.breaks = 0;
  decoder.protocolAnswer = -1;
  decoder.attributesAnswer = false;
  TerminfoEntry entry{};
  if (!terminfoOpen(term, &entry)) return false;

  // kf1-kf12 plain; by the xterm convention kf13-kf24 are Shift-F1..F12,
  // kf25-kf36 Ctrl, kf37-kf48 Ctrl-Shift and kf49-kf60 Alt.
  constexpr std::uint8_t fMods[] = {0, kModShift, kModCtrl, kModCtrl | kModShift, kModAlt};
  for (int group = 0; group < 5; ++group) {
    for (int i = 0; i < 12; ++i) {
      char name[8];
      int number = group * 12 + i + 1;
      name[0] = 'k';
      name[1] = 'f';
      int at = 2;
      if (number >= 10) name[at++] = static_cast<char>('0' + number / 10);
      name[at++] = static_cast<char>('0' + number % 10);
      name[at] = '\0';
      addSequence(decoder, name, static_cast<std::uint8_t>(kKeyF1 + i), fMods[group]);
    }
  }

  struct Plain {
    const char* name;
    std::uint8_t key;
    std::uint8_t mods;
  };
  constexpr Plain plain[] = {
      {"kcuu1", kKeyUp, 0},     {"kcud1", kKeyDown, 0},       {"kcub1", kKeyLeft, 0},
      {"kcuf1", kKeyRight, 0},  {"khome", kKeyHome, 0},       {"kend", kKeyEnd, 0},
      {"kpp", kKeyPageUp, 0},   {"knp", kKeyPageDown, 0},     {"kich1", kKeyInsert, 0},
      {"kdch1", kKeyDelete, 0}, {"kcbt", kKeyTab, kModShift}, {"kent", kKeyEnter, 0},
  };
  for (const Plain& k : plain) addSequence(decoder, k.name, k.key, k.mods);

  // The modified cursor-block keys: the shifted standard capabilities (kLFT
  // ...) and ncurses' extended ones with the xterm modifier number appended
  // (kLFT5 is Ctrl-Left, kUP3 Alt-Up).
  struct Modified {
    const char* stem;
    std::uint8_t key;
  };
  constexpr Modified modified[] = {
      {"kUP", kKeyUp},     {"kDN", kKeyDown},   {"kLFT", kKeyLeft},   {"kRIT", kKeyRight},
      {"kHOM", kKeyHome},  {"kEND", kKeyEnd},   {"kPRV", kKeyPageUp}, {"kNXT", kKeyPageDown},
      {"kIC", kKeyInsert}, {"kDC", kKeyDelete},
  };
  for (const Modified& k : modified) {
    addSequence(decoder, k.stem, k.key, kModShift);
    for (int m = 2; m <= 8; ++m) {
      std::string name = std::string(k.stem) + static_cast<char>('0' + m);
      addSequence(decoder, name.c_str(), k.key, modsFromParameter(m));
    }
  }
  terminfoClose(&entry);
  return true;
}

void keyDecoderFeed(KeyDecoder& decoder, const std::uint8_t* bytes, int n,
                    std::vector<std::uint16_t>& out) {
  if (n > 0)
    decoder.pending.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
  decodePending(decoder, false, out);
}

void keyDecoderFlush(KeyDecoder& decoder, std::vector<std::uint16_t>& out) {
  decodePending(decoder, true, out);
}

bool keyDecoderPending(const KeyDecoder& decoder) { return !decoder.pending.empty(); }

void keyDecoderUseProtocol(KeyDecoder& decoder, bool on) {
  decoder.protocol = on;
  decoder.heldKeys = 0;
}

std::uint8_t keyDecoderFlags(const KeyDecoder& decoder) {
  std::uint8_t flags = decoder.locks;
  if (decoder.heldKeys & kHeldLeftShift) flags |= kFlagLeftShift;
  if (decoder.heldKeys & kHeldRightShift) flags |= kFlagRightShift;
  if (decoder.heldKeys & (kHeldLeftCtrl | kHeldRightCtrl)) flags |= kFlagCtrl;
  if (decoder.heldKeys & (kHeldLeftAlt | kHeldRightAlt)) flags |= kFlagAlt;
  return flags;
}

}  // namespace platform
