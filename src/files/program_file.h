// program_file.h: the application's program file and the menu resource
// block: their layouts, and the loader that brings an application into the
// run-time.
//
// Program file (S: the application data start; every position stored in the
// settings block is 1-based from S):
//
//   S                the settings block, 512 bytes, not compressed
//   S + E - 1        stream E  the title screen: 25 lines, each a 16-bit
//                              length and the text
//   (directly after) stream A  the saved-state image (6,854 bytes), then 24
//                              strings, each a 16-bit length and the text
//   (directly after) stream B  the cell skeleton: for every record position of
//                              the cell array up to the end of the ColumnTable,
//                              the flag word (bit 14 cleared) and the row
//   (directly after) stream T  the texts of special-kind records: position
//                              (page, offset), a run count for run records,
//                              a 16-bit length and the text; ended by the
//                              position 0xFFFF, 0xFFFF
//   S + F - 1        stream F  formulas: the formula record's column and row
//                              (16 bits each), a 16-bit length and the code;
//                              ended by a negative row
//   end - 8          trailer   32-bit L (one more than the data bytes), the
//                              magic 0x1DEBED5C
//
// Each stream is one LZW stream (files/lzw_stream.h) and ends on an 8-byte
// group boundary; the next one starts at the next group.
//
// Menu resource block: the magic 0x498F3A94, the entry count and the menu
// count (shell/menu_tree.h), then one LZW stream of the entries and the menu
// directory; a trailer of its own follows it. In program mode it ends the
// run-time's executable; in bound mode its trailer lies just before the
// application data start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/saved_state.h"
#include "shell/menu_block.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace files {

struct Stream;

// ---- The settings block -----------------------------------------------------------

constexpr int kSettingsSize = 512;

// Offsets in the settings block (16-bit little-endian words unless noted).
namespace settings {
constexpr int AdapterFlags = 0x00;       // 5 words: VGA, EGA, colour, monochrome, Hercules
constexpr int ColourSet = 0x0A;          // 1: a colour adapter uses the colour table
constexpr int ScreenWidth = 0x24;
constexpr int LastScreenLine = 0x26;     // 0-based: 24, 42 or 49
constexpr int StreamA = 0x68;            // 32 bits
constexpr int StreamF = 0x74;            // 32 bits
constexpr int Trailer = 0x78;            // 32 bits: the trailer's position, equal to its L
constexpr int StreamE = 0x7C;            // 32 bits
constexpr int StreamT = 0x80;            // 32 bits, written by the save
constexpr int CompressedData = 0x8A;     // data files are compressed
constexpr int ProtectionByte = 0x8C;     // 8 bits: four pairs of permission bits
constexpr int ColourTable = 0x96;        // 24 bytes
constexpr int BlackWhiteTable = 0xAE;    // 24 bytes
constexpr int MonochromeTable = 0xC6;    // 24 bytes
constexpr int StartPause = 0xDE;         // 2: message 39 and a key after loading
constexpr int MessageColumn = 0xE0;      // of " Loading. Please Wait... " and the pause message
constexpr int MessageRow = 0xE2;
constexpr int MessagesOnBottom = 0xEE;
constexpr int PullDownMenus = 0xF2;
constexpr int MacroMenuBoxes = 0xF4;
constexpr int BreakOff = 0xF8;           // -1: Ctrl-Break disabled
constexpr int AskUnsavedOnQuit = 0x100;
constexpr int SaveSwitch = 0x10A;        // -1: no write-back, the program file closed after loading
constexpr int DataExtension = 0x10C;     // 4 bytes, blank-padded
constexpr int LoadReservedSilently = 0x110;
constexpr int kAttributeTableSize = 24;
}  // namespace settings

// ---- The saved-state image ----------------------------------------------------------

// The image's layout and the saved strings' numbers are core/saved_state.h's;
// every part of the run-time declares the members it holds as a table of
// fields, and loading and gathering walk all the tables.
using SavedFieldTable = std::span<const core::SavedField> (*)();

// Every part's table, in the order loading walks them.
std::span<const SavedFieldTable> savedFieldTables();

// ---- The loaded application ------------------------------------------------------------

struct ProgramFileState {
  std::uint8_t settings[kSettingsSize];                      // the settings block as loaded
  std::uint8_t savedState[core::kSavedStateSize];            // the saved-state image as loaded
  std::uint16_t stringLength[core::kSavedStrings];           // the saved strings
  char strings[core::kSavedStrings][core::kMaxSavedString];
  char titleScreen[25][81];                                  // the title lines as shown (without colour names)
  // Working room of the loader and the writer, too large for the stack.
  char cellText[store::kMaxStoredText];                      // a cell's text
  std::uint8_t formulaBlock[store::kPageUsable];             // a formula's code, or a block of the chain
  std::uint8_t menuBody[shell::kMaxMenuEntries * 4 + shell::kMenuTextStoreSize +
                        shell::kMaxMenuDirectoryWords * 2];  // the menu block's body
};
extern ProgramFileState gProgram;

// A new application's settings, image and strings: the colour tables of a
// plain terminal screen, data files "WK1" and plain, no start pause, no
// loading message, the program file kept open.
void ResetProgramFile();

// The image's members into the run-time's state, through every part's
// fields. False when a part finds its member damaged (the program file is
// then refused); the members before it are applied.
bool ApplySavedState();

// Fills the image's members from the run-time's state through the same
// fields (the inverse of ApplySavedState). Members no part holds keep their
// bytes.
void GatherSavedState();

// Writes the whole application at the current position of `out` (which
// becomes S): the settings block of gProgram with the stream positions filled
// in, the title lines (raw, with their colour names), the saved state and
// strings of gProgram after GatherSavedState, the cells and texts of the
// store, the formulas of the chain in its order, and the trailer. False when
// a write failed.
bool WriteProgramFile(Stream* out, const char* const titleLines[25]);

// A little-endian word or long of the settings block, a word member of the
// image.
std::int16_t settingsWord(int offset);
std::uint32_t settingsLong(int offset);
// Sets a word of the settings block: the switch the run-time follows from
// then on, and what a save writes back.
void setSettingsWord(int offset, int value);
std::int16_t savedWord(core::SavedMember member);

// Sets a word member of the image. A held member is overwritten by the next
// GatherSavedState; a tool building an application sets those no part holds.
void setSavedWord(core::SavedMember member, int value);

// The data file extension of the settings block (up to 3 letters, blanks
// dropped), in `out` of 4 bytes.
void dataFileExtension(char* out);

// Adds "." and the data file extension to a name (a buffer of kDosPathMax
// bytes) whose last part has no extension, when it fits.
void addDataFileExtension(char* name);

// Steps 2 to 7 of the load sequence: settings, title screen, saved state,
// menu block, cells and formulas, from the program file open at its data
// start. A read or seek failure shows its message and ends the program.
void LoadProgramFile();

// Writes the menu resource block of the built-in tree, with its trailer, at
// the current position of `out`. False when a write failed.
bool WriteMenuBlock(Stream* out);

// Reads the menu resource block into the menus. Program mode: from the end
// of the run-time's own executable; bound mode: from before the application
// data. A missing or wrong block ends the program.
void ReadMenuBlock();

// The same from a file's bytes ending at `end` (the position just after the
// block's trailer). False with nothing changed when the block is not there
// or is broken.
bool ReadMenuBlockAt(Stream* stream, std::uint32_t end);

}  // namespace files
