// program_dump.cpp: a program file, section by section: the settings block
// by field, the title screen, the saved-state members, the saved strings,
// the styles, every cell record with its text, the range names, the file
// links and the formulas of the chain as code listings. The program file
// keeps no formula text, so formulas are shown as their code.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "dump_support.h"
#include "files/program_file.h"
#include "formula/code_listing.h"
#include "formula/evaluator.h"
#include "platform/cp437.h"
#include "shell/menu_block.h"
#include "shell/menu_tree.h"
#include "store/cell_store.h"
#include "store/ranges.h"
#include "store/virtual_memory.h"

namespace ovrdump {
namespace {

namespace st = files::settings;
using M = core::SavedMember;

// Prints a program file from its settings block and its compressed streams. DumpProgramFile drives
// the work: the settings say where streams E and F begin, the saved-state image says how many cell
// records there are and in which columns, and the texts are then attached to those records by
// position. The small helpers turn fields into text and print nothing, apart from this one and
// fail. Each section is printed once its stream has been read, except the title and the formulas,
// which are printed while they are read.
void line(const std::string& name, const std::string& value) {
  std::printf("  %-24s %s\n", name.c_str(), value.c_str());
}

std::string words(const std::uint8_t* p, int n) {
  std::string out;
  // Words are shown signed, so 65535 prints as -1.
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(static_cast<std::int16_t>(get16(p + 2 * i)));
  return out;
}

std::string bytesHex(const std::uint8_t* p, int n) {
  std::string out;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    out += (i ? " " : "") + std::string(b);
  }
  return out;
}

// Reads at fixed offsets without checking them, so the caller must first make sure that a whole
// settings block is there. The stream positions are printed as stored, counted from 1 at the start
// of the application data, not as offsets in the file.
void dumpSettings(const std::uint8_t* s) {
  // Signed, because some switches use -1: the save switch compares with it below.
  auto w = [s](int offset) { return static_cast<std::int16_t>(get16(s + offset)); };
  std::printf("[settings block]\n");
  line("adapter flags", words(s + st::AdapterFlags, 5) + "  (VGA EGA colour mono Hercules; all 0: detect)");
  line("colour set", std::to_string(w(st::ColourSet)) + (w(st::ColourSet) == 1 ? " (colour table)" : " (black-and-white table)"));
  line("screen width", std::to_string(w(st::ScreenWidth)));
  line("last screen line", std::to_string(w(st::LastScreenLine)));
  line("stream E (title)", std::to_string(get32(s + st::StreamE)));
  line("stream A (saved state)", std::to_string(get32(s + st::StreamA)));
  line("stream T (texts)", std::to_string(get32(s + st::StreamT)));
  line("stream F (formulas)", std::to_string(get32(s + st::StreamF)));
  line("trailer", std::to_string(get32(s + st::Trailer)));
  line("data compressed", std::to_string(w(st::CompressedData)));
  line("protection byte", hex(s[st::ProtectionByte], 2));
  line("colour table", bytesHex(s + st::ColourTable, st::kAttributeTableSize));
  line("black-and-white table", bytesHex(s + st::BlackWhiteTable, st::kAttributeTableSize));
  line("monochrome table", bytesHex(s + st::MonochromeTable, st::kAttributeTableSize));
  line("start pause", std::to_string(w(st::StartPause)));
  line("message column, row", std::to_string(w(st::MessageColumn)) + ", " + std::to_string(w(st::MessageRow)));
  line("messages on bottom", std::to_string(w(st::MessagesOnBottom)));
  line("pull-down menus", std::to_string(w(st::PullDownMenus)));
  line("macro menu boxes", std::to_string(w(st::MacroMenuBoxes)));
  line("ctrl-break off", std::to_string(w(st::BreakOff)));
  line("ask on quit", std::to_string(w(st::AskUnsavedOnQuit)));
  line("save switch", std::to_string(w(st::SaveSwitch)) + (w(st::SaveSwitch) == -1 ? " (no write-back)" : " (write back)"));
  line("data extension", quoted(std::string_view(reinterpret_cast<const char*>(s + st::DataExtension), 4)));
  line("load reserved silently", std::to_string(w(st::LoadReservedSilently)));
}

// The image's members are found through its layout (core/saved_state.h).
const std::uint8_t* member(const std::uint8_t* image, M m) { return image + core::savedOffset(m); }

// Expects the complete decoded image of kSavedStateSize bytes. Members are looked up by their
// offsets and read as little-endian words, or as bytes for widths, flags and the international
// settings.
void dumpSavedState(const std::uint8_t* image) {
  auto w = [image](M m) { return static_cast<std::int16_t>(get16(member(image, m))); };
  std::printf("[saved state]\n");
  line("range names", std::to_string(w(M::RangeNameCount)));
  const std::uint8_t* pages = member(image, M::ColumnPages);
  const std::uint8_t* offsets = member(image, M::ColumnOffsets);
  // The end of the array is one more entry of the column table, given as page and offset.
  // DumpProgramFile turns the same pair into the number of records to read.
  line("cell array end", "page " + std::to_string(get16(pages + 2 * store::kEndOfArray)) + " offset " +
                             std::to_string(get16(offsets + 2 * store::kEndOfArray)));
  line("highest style", std::to_string(w(M::HighestStyle)));
  line("sheet last cell", address(w(M::SheetLastColumn), w(M::SheetLastRow)));
  line("bell off", std::to_string(w(M::BellOff)));
  line("recalculation", w(M::RecalcAutomatic) != 0 ? "automatic" : "manual");
  line("escape lock", std::to_string(w(M::EscapeLock)));
  line("zero display", std::to_string(w(M::ZeroDisplay)) + " (0 zeros, 1 blank, 2 label)");
  line("file save mode", std::to_string(w(M::FileSaveMode)) + " (0 input, 1 both, -1 all)");
  line("global protection", std::to_string(w(M::GlobalProtection)));
  int prefix = w(M::DefaultLabelPrefix);
  // Only 1 to 255 can be shown as a character; other values are printed as numbers instead of
  // being cut to a byte.
  line("default label prefix", prefix > 0 && prefix < 256 ? quoted(std::string(1, static_cast<char>(prefix))) : std::to_string(prefix));
  line("circular reference", std::to_string(w(M::CircularFound)));
  int cc = w(M::CircularColumn), cr = w(M::CircularRow);
  // address() makes letters only from a column of 1 or more, so a position outside the sheet, such
  // as 0,0, is printed as plain numbers.
  line("circular part starts", cc >= 1 && cc <= 256 && cr >= 1 ? address(cc, cr) : std::to_string(cc) + "," + std::to_string(cr));
  line("slash lock", std::to_string(w(M::SlashLock)));
  line("combine mode", std::to_string(w(M::CombineMode)));
  line("last link row", std::to_string(w(M::LastLinkRow)));
  line("iteration on", std::to_string(w(M::IterationOn)));
  line("iteration limit", std::to_string(w(M::IterationLimit)));
  const std::uint8_t* in = member(image, M::International);
  // Seven single bytes: point, separator, currency, two switches, date mode and time mode. A zero
  // currency byte means none and prints as empty quotes, not as \x00.
  line("international", "point " + quoted(std::string(1, static_cast<char>(in[0]))) + " separator " +
                            quoted(std::string(1, static_cast<char>(in[1]))) + " currency " +
                            quoted(in[2] ? std::string(1, static_cast<char>(in[2])) : std::string()) +
                            (in[3] ? " before" : " after") + (in[4] ? " parentheses" : " minus") + " date mode " +
                            std::to_string(in[5]) + " time mode " + std::to_string(in[6]));
  for (int win = 0; win < 3; ++win) {
    // Each default is four words, eight bytes: the width, then the three words that describeStyle
    // takes.
    const std::uint8_t* d = member(image, M::WindowDefaults) + 8 * win;
    line("window " + std::to_string(win) + " default", "width " + std::to_string(get16(d)) + ", " +
                                                         describeStyle(get16(d + 2), get16(d + 4), get16(d + 6)));
  }
  // The windows: the split, then each slot's titles and movement area.
  const std::uint8_t* win = member(image, M::Windows);
  // The member opens with three words: split, edge and the synchronised switch. The edge is a
  // screen position, a row or a column depending on the split.
  int split = static_cast<std::int16_t>(get16(win)), edge = static_cast<std::int16_t>(get16(win + 2));
  line("windows", (split == 1   ? "one above the other, window 1 to screen row " + std::to_string(edge)
                   : split == 2 ? "side by side, window 2 from screen column " + std::to_string(edge)
                                : std::string("one")) +
                      (get16(win + 4) != 0 ? ", synchronised" : ""));
  auto range = [](const std::uint8_t* r) {
    int c1 = static_cast<std::int16_t>(get16(r)), r1 = static_cast<std::int16_t>(get16(r + 2));
    int c2 = static_cast<std::int16_t>(get16(r + 4)), r2 = static_cast<std::int16_t>(get16(r + 6));
    // One corner outside the sheet is enough to call the range absent; a range of zeros ends here
    // too.
    return c1 >= 1 && c1 <= 256 && c2 >= 1 && c2 <= 256 && r1 >= 1 && r2 >= 1 ? address(c1, r1) + ".." + address(c2, r2)
                                                                              : std::string("(none)");
  };
  for (int slot = 0; slot < 3; ++slot) {
    // The slots follow the six opening bytes, 16 bytes each, so slot 1 begins at 22. A slot holds
    // four words for the titles (row count, first row, column count, first column) and four for
    // the movement area.
    const std::uint8_t* d = win + 6 + 16 * slot;
    int rows = static_cast<std::int16_t>(get16(d)), columns = static_cast<std::int16_t>(get16(d + 4));
    std::string titles = rows > 0 ? std::to_string(rows) + " rows from " + std::to_string(get16(d + 2)) : "no rows";
    titles += columns > 0 ? ", " + std::to_string(columns) + " columns from " + std::to_string(get16(d + 6)) : ", no columns";
    line("window " + std::to_string(slot) + " titles", titles + "; movement area " + range(d + 8));
  }
  line("template table", range(member(image, M::TemplateTable)));
  line("drill-down table", range(member(image, M::DrillTable)));
  line("in-cell editing", std::to_string(w(M::InCellEditing)));
  line("fixed top rows", std::to_string(w(M::FixedTopRows)));
  line("screen texts", hex(get16(member(image, M::ScreenTexts)), 2) +
                           " (strings 1 to 7: panel title, border 1, border 2, status, Alt, Ctrl, Shift)");
  std::string widths, hidden;
  const std::uint8_t* width = member(image, M::ColumnWidths);
  const std::uint8_t* hiddenBits = member(image, M::HiddenColumns);
  int lastColumn = w(M::SheetLastColumn);
  for (int c = 1; c <= 256 && c <= lastColumn; ++c) {
    // The address in row 1 always ends in the single digit 1, so dropping the last character
    // leaves the column letters: AB1 becomes AB. A width of 0 means the default and is left out.
    if (width[c - 1] != 0) widths += " " + address(c, 1).substr(0, address(c, 1).size() - 1) + "=" + std::to_string(width[c - 1]);
    // One bit a column, lowest bit first: column 10 is byte 1, bit 1.
    if (hiddenBits[(c - 1) / 8] >> ((c - 1) % 8) & 1) hidden += " " + address(c, 1).substr(0, address(c, 1).size() - 1);
  }
  line("column widths", widths.empty() ? "(all default)" : widths.substr(1));
  line("hidden columns", (hidden.empty() ? "(none)" : hidden.substr(1)) + " (within the sheet)");
  // The menu items not shown always, by path.
  auto tree = shell::menuTree();
  auto directory = shell::menuTreeDirectory();
  // Menu 1 is the root and has an empty path; the other menus get theirs from the entry that opens
  // them.
  std::map<int, std::string> pathOfMenu{{1, ""}};
  // A menu can be named only after its parent. Within one pass a child with a higher number than
  // its parent is reached at once, while one with a lower number waits for the next pass, hence
  // the repeats.
  for (int pass = 0; pass < 8; ++pass) {
    for (int m = 1; m <= shell::kMenuTreeMenus; ++m) {
      if (!pathOfMenu.count(m)) continue;
      for (int e = directory[static_cast<std::size_t>(m)]; e < directory[static_cast<std::size_t>(m) + 1]; ++e) {
        const shell::MenuTreeEntry& entry = tree[static_cast<std::size_t>(e - 1)];
        // A nonzero status is the number of the menu that the entry opens. The first path found is
        // kept, so a menu reached twice, or a loop in the tree, does not change a name already
        // given.
        if (!entry.absent() && entry.status != 0 && !pathOfMenu.count(entry.status)) {
          pathOfMenu[entry.status] = pathOfMenu[m] + "/" + std::string(entry.name);
        }
      }
    }
  }
  std::string menus;
  for (int m = 1; m <= shell::kMenuTreeMenus; ++m) {
    for (int e = directory[static_cast<std::size_t>(m)]; e < directory[static_cast<std::size_t>(m) + 1]; ++e) {
      const shell::MenuTreeEntry& entry = tree[static_cast<std::size_t>(e - 1)];
      // The availability table is indexed by entry number less one, just like the tree, so the two
      // must describe the same set of entries.
      std::uint8_t a = member(image, M::MenuAvailability)[e - 1];
      if (entry.absent() || a == shell::kShownAlways) continue;
      // A menu that no path reached is still listed, by its number.
      std::string where = pathOfMenu.count(m) ? pathOfMenu[m] : "(menu " + std::to_string(m) + ")";
      std::printf("  menu item %-30s %s\n", (where + "/" + std::string(entry.name)).c_str(),
                  a == shell::kShownNever ? "never" : a == shell::kShownInMacro ? "macro" : std::to_string(a).c_str());
    }
  }
}

// Indexed by string number less one: recalc-order at index 11 is string 12. Strings with an empty
// name here are listed by number alone.
const char* kStringNames[24] = {"", "", "", "", "", "", "", "", "", "", "", "recalc-order",
                                "", "bold", "normal", "setup", "footer", "header", "default-setup",
                                "header-setup", "footer-setup", "body-setup", "help-file", "zero-label"};

// Decodes the flag word of a cell record. Kind, value state and protection are read for every
// record; what the remaining bits mean depends on the kind, so the special kinds are split off
// before those are looked at.
std::string flagText(std::uint16_t f) {
  std::string out;
  auto add = [&out](const char* w) { out += (out.empty() ? "" : " ") + std::string(w); };
  constexpr const char* kKinds[4] = {"real", "long", "label", "special"};
  // The kind is a two-bit field moved down to serve as an index: 0x0400 gives 2, label.
  add(kKinds[(f & store::kKindMask) >> 9]);
  constexpr const char* kStates[4] = {"value", "empty", "ERR", "NA"};
  add(kStates[(f & store::kValueStateMask) >> 12]);
  add(f & store::kProtectedBit ? "protected" : "unprotected");
  if (f & store::kCalculatedBit) add("calculated");
  if (f & store::kOverrideBit) add("override");
  if (store::isSpecialKind(f)) {
    if (f & store::kRunBit) add("run");
    if (f & store::kLongDataBit) add("long-data");
    if (f & store::kTabStopBit) add("tab");
    if (f & store::kSecuredBit) add("secured");
    constexpr const char* kAlign[8] = {"left", "right", "centre", "repeat", "nonprinting", "align5", "align6", "align7"};
    // The alignment is read only when the long-data bit is clear.
    if (!(f & store::kLongDataBit)) add(kAlign[(f & store::kAlignmentMask) >> 4]);
  } else {
    // Records of the other kinds carry a style number, which is the index into the [styles] list.
    out += " style " + std::to_string(f & store::kStyleMask);
  }
  return out;
}

// One cell record, put together from two streams: B gives flags and row, its place in B gives the
// column, and T later fills in the rest for the records that have a text.
struct Record {
  int column;
  std::uint16_t flags, row;
  // Tells a record with an empty text, shown as "", from one that has none.
  bool hasText = false;
  int runCount = 0;
  std::string text;
};

bool fail(const std::string& message) {
  // Standard output is flushed first so that the message follows the lines already printed when
  // both go to the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "ovrdump: %s\n", message.c_str());
  return false;
}

}  // namespace

// The order of reading is fixed by the format. Stream A starts where E's compressed input ends, B
// where A's ends and T where B's ends, so each stream must be read to its end and finished to find
// the next. B needs the column table from A, and T needs the records from B. F has a position of
// its own in the settings.
bool DumpProgramFile(const Bytes& file, std::size_t start, std::uint32_t length) {
  std::printf("program file: %zu bytes, application data from byte %zu, trailer L %u\n", file.size(), start, length);
  if (file.size() - start < files::kSettingsSize + 8) return fail("the application data is shorter than a settings block");
  const std::uint8_t* s = file.data() + start;
  dumpSettings(s);
  auto at = [&](int field) -> std::size_t {
    // Positions count from 1, so p = 1 is start itself. Zero, or a position past the end, becomes
    // the file's size, which StreamReader refuses with an error, so no separate check is needed.
    std::uint32_t p = get32(s + field);
    return p >= 1 && p - 1 < file.size() - start ? start + p - 1 : file.size();
  };

  // E, A, B and T follow one another.
  StreamReader title(file, at(st::StreamE), "E");
  std::printf("[title]\n");
  // Every line is stored, empty ones with length 0. Those are not printed, but they still count,
  // so the number shown is the line's place on the screen.
  for (int r = 1; r <= 25 && title.ok(); ++r) {
    std::string text;
    if (title.pullText(&text) && !text.empty()) std::printf("  %2d |%s\n", r, platform::cp437ToUtf8(text).c_str());
  }
  std::size_t next = title.finish();
  if (!title.ok()) return fail(title.error);

  StreamReader state(file, next, "A");
  static std::uint8_t image[core::kSavedStateSize];
  std::string strings[24];
  // The result needs no check here: after a failure the string loop does not run, and the function
  // returns before the image is used.
  state.pull(image, sizeof image);
  for (int i = 0; i < 24 && state.ok(); ++i) state.pullText(&strings[i]);
  next = state.finish();
  if (!state.ok()) return fail(state.error);
  dumpSavedState(image);
  std::printf("[strings]\n");
  for (int i = 0; i < 24; ++i) {
    if (!strings[i].empty()) std::printf("  %2d %-14s %s\n", i + 1, kStringNames[i], quoted(strings[i]).c_str());
  }
  std::printf("[styles]\n");
  int highest = static_cast<std::int16_t>(get16(member(image, M::HighestStyle)));
  const std::uint8_t* attributes = member(image, M::StyleAttributes);
  const std::uint8_t* formatKinds = member(image, M::StyleFormatKinds);
  const std::uint8_t* numberFormats = member(image, M::StyleNumberFormats);
  // The highest style is itself in use, so the loop includes it; the limit of 256 keeps a damaged
  // number inside the three tables.
  for (int i = 0; i <= highest && i < 256; ++i) {
    std::uint16_t a = get16(attributes + 2 * i), k = get16(formatKinds + 2 * i), n = get16(numberFormats + 2 * i);
    std::printf("  %3d  %s %s %s  %s\n", i, hex(a).c_str(), hex(k).c_str(), hex(n).c_str(), describeStyle(a, k, n).c_str());
  }

  // The skeleton: the records column by column, as the ColumnTable says.
  std::vector<Record> records;
  std::vector<long> columnStart(store::kColumnTableSize);
  const std::uint8_t* pages = member(image, M::ColumnPages);
  const std::uint8_t* offsets = member(image, M::ColumnOffsets);
  for (int c = 0; c < store::kColumnTableSize; ++c) {
    std::uint16_t page = get16(pages + 2 * c), offset = get16(offsets + 2 * c);
    // Page and offset become one running record index, which makes the starts of columns
    // comparable across pages.
    columnStart[static_cast<std::size_t>(c)] = static_cast<long>(page) * store::kRecordsPerPage + offset / store::kRecordSize;
  }
  long end = columnStart[store::kEndOfArray];
  // The count comes from the file, so it is limited before it drives the loop that fills the
  // records.
  if (end > 2000000) return fail("the ColumnTable's end lies beyond any cell array (" + std::to_string(end) + " records)");
  StreamReader skeleton(file, next, "B");
  // A record's column is not stored; it follows from the index. With starts 0, 0, 3, 3, 5 for
  // columns 0 to 4, records 0 to 2 belong to column 1 and record 3 to column 3, because columns 0
  // and 2 are empty and the loop steps over them.
  int column = 0;
  for (long i = 0; i < end && skeleton.ok(); ++i) {
    while (column < store::kEndOfArray && columnStart[static_cast<std::size_t>(column) + 1] <= i) ++column;
    std::uint8_t head[4];
    if (skeleton.pull(head, 4)) records.push_back({column, get16(head), get16(head + 2), false, 0, {}});
  }
  next = skeleton.finish();
  if (!skeleton.ok()) return fail(skeleton.error);

  StreamReader texts(file, next, "T");
  for (;;) {
    std::uint16_t page = 0, offset = 0;
    // An offset of 0xFFFF ends the list. A failed read leaves the loop the same way, and the check
    // of texts.ok() after it tells the two apart.
    if (!texts.pull16(&page) || !texts.pull16(&offset) || offset == 0xFFFF) break;
    long index = static_cast<long>(page) * store::kRecordsPerPage + offset / store::kRecordSize;
    // The place must be the exact start of a record that B delivered, otherwise the index below
    // would pick a wrong record or none. Setting the error by hand makes ok() false, as a failed
    // pull does.
    if (offset % store::kRecordSize != 0 || index >= static_cast<long>(records.size())) {
      texts.error = "a text for record page " + std::to_string(page) + " offset " + std::to_string(offset) + ", which is not there";
      break;
    }
    Record& r = records[static_cast<std::size_t>(index)];
    std::uint16_t count = 0;
    // Only a run record has a count before its text; reading one for any other record would put
    // the rest of the stream out of step.
    if (store::isRunRecord(r.flags) && !texts.pull16(&count)) break;
    if (!texts.pullText(&r.text)) break;
    r.hasText = true;
    r.runCount = count;
  }
  texts.finish();
  if (!texts.ok()) return fail(texts.error);

  std::printf("[cells] %zu records\n", records.size());
  for (const Record& r : records) {
    std::string where;
    // The column number tells what a record is for. 1 to 256 are cells of the sheet, the 256
    // columns after formulaColumn(0) hold the formulas of the matching sheet columns,
    // formulaColumn(0) itself holds the file links, and kRangeNameColumn the range names.
    if (r.column >= 1 && r.column <= 256) {
      where = address(r.column, r.row);
      // A run covers consecutive rows: row 5 with a count of 3 is shown as rows 5 to 7.
      if (r.runCount > 1) where += ".." + address(r.column, r.row + r.runCount - 1);
    } else if (r.column > formula::formulaColumn(0) && r.column <= formula::formulaColumn(256)) {
      where = "formula of " + address(r.column - formula::formulaColumn(0), r.row);
    } else if (r.column == formula::formulaColumn(0)) {
      where = "link row " + std::to_string(r.row);
    } else if (r.column == store::kRangeNameColumn) {
      where = "name row " + std::to_string(r.row);
    } else {
      where = "column " + std::to_string(r.column) + " row " + std::to_string(r.row);
    }
    std::string text;
    if (r.column == store::kRangeNameColumn && r.text.size() >= 6) {
      // The range sits in the last six bytes, after the name: first and last column as zero-based
      // bytes, then first and last row as words. Bytes 01 03 05 00 FF FF read as B5..D(last row),
      // since 0xFFFF stands for the sheet's last row.
      const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(r.text.data() + r.text.size() - 6);
      int lastRow = get16(b + 4);
      text = quoted(std::string_view(r.text).substr(0, r.text.size() - 6)) + " = " + address(b[0] + 1, get16(b + 2)) + ".." +
             (lastRow == 0xFFFF ? address(b[1] + 1, 1).substr(0, address(b[1] + 1, 1).size() - 1) + "(last row)"
                                : address(b[1] + 1, lastRow));
    } else if (r.column == formula::formulaColumn(0) && r.text.size() >= 10) {
      // A link text is eight bytes of addresses, the name, the file name and a word with the file
      // name's length. With 25 bytes and a length of 8, the file name starts at 15 and the name
      // takes the 7 bytes from 8 on.
      const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(r.text.data());
      std::size_t n = get16(b + r.text.size() - 2);
      std::string name, fileName;
      // The length comes from the file; if it does not fit, both texts stay empty and substr is
      // not given a position out of range.
      if (8 + n + 2 <= r.text.size()) {
        fileName = r.text.substr(r.text.size() - 2 - n, n);
        name = r.text.substr(8, r.text.size() - 10 - n);
      }
      int sc = static_cast<std::int16_t>(get16(b)), sr = get16(b + 2);
      // The source is shown by its address when the link has no name and the column is positive,
      // otherwise by its name.
      text = address(get16(b + 4), get16(b + 6)) + " <- " + quoted(fileName) + " " +
             (name.empty() && sc > 0 ? address(sc, sr) : quoted(name));
    } else if (r.hasText) {
      text = quoted(r.text);
    }
    std::printf("  %-22s %s  %s\n", where.c_str(), flagText(r.flags).c_str(), text.c_str());
  }

  // F: the formulas in chain order.
  StreamReader formulas(file, at(st::StreamF), "F");
  std::printf("[formulas] in calculation order\n");
  static std::uint8_t code[store::kPageUsable];
  int count = 0;
  for (;;) {
    std::uint16_t recordColumn = 0, row = 0, size = 0;
    if (!formulas.pull16(&recordColumn) || !formulas.pull16(&row)) break;
    // A row with the top bit set marks the end of the chain, and no size follows it.
    if (static_cast<std::int16_t>(row) < 0) break;
    if (!formulas.pull16(&size)) break;
    // Must come before the pull, which writes size bytes into the fixed buffer.
    if (size > sizeof code) {
      formulas.error = "a formula of " + std::to_string(size) + " bytes";
      break;
    }
    if (!formulas.pull(code, size)) break;
    int sheetColumn = recordColumn - formula::formulaColumn(0);
    std::printf("  %s (%d bytes)\n", sheetColumn >= 1 && sheetColumn <= 256 ? address(sheetColumn, row).c_str() : "?", size);
    std::string listing = formula::ListCode(std::span<const std::uint8_t>(code, size));
    std::size_t from = 0;
    while (from < listing.size()) {
      std::size_t nl = listing.find('\n', from);
      // On a last line without a newline, nl is npos and the count becomes huge; substr cuts it to
      // what is left.
      std::printf("    %s\n", listing.substr(from, nl - from).c_str());
      from = nl == std::string::npos ? listing.size() : nl + 1;
    }
    ++count;
  }
  formulas.finish();
  // A break on a failed pull ends up here, so a damaged stream is reported after the formulas that
  // could be read, and the total is left out.
  if (!formulas.ok()) return fail(formulas.error);
  std::printf("  %d formulas\n", count);
  return true;
}

}  // namespace ovrdump
