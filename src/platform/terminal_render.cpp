// terminal_render.cpp: video memory to terminal output, sending only changes.
//
// renderFrame works in three steps: (1) decide whether the terminal can show
// the screen at all, else show the notice; (2) walk the cells and write each
// one that differs from the front copy, moving the cursor only where the next
// changed cell is not where the cursor stands, and changing the rendition only
// where it differs from the one in force; (3) put the cursor where the BIOS
// cursor is, or hide it. After a repaint is due (invalidate) step 2 clears the
// terminal and writes every cell.
#include "platform/terminal_render.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

// ANSI colour numbers of the eight PC colours, in PC order (black, blue,
// green, cyan, red, magenta, brown, light grey).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Up to this many unchanged cells between two changed ones on a row are
// written again rather than jumped over: that is shorter than a cursor move.
constexpr int kMaxRewrite = 4;

constexpr Pen kPlainPen = {-1, -1, false, false, false, false};

bool hasColours(const RenderCaps& caps) {
  return caps.colors >= 8 && !caps.setaf.empty() && !caps.setab.empty();
}

// The rendition of a PC attribute on this terminal. *invisible is set when the
// character must not show (MDA attributes 00h, 08h, 80h, 88h). Only
// renditions the terminal can produce are asked for, so that the pen recorded
// is the pen in force.
Pen penFor(const Renderer& r, std::uint8_t attr, bool* invisible) {
  Pen pen = kPlainPen;
  *invisible = false;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  pen.blink = (attr & 0x80) != 0;
  if (r.monochrome) {
    int low = attr & 0x77;
    if (low == 0x00) {
      *invisible = true;
      return kPlainPen;
    }
    if (low == 0x70) {
      pen.reverse = true;
    } else {
      pen.underline = (attr & 0x07) == 0x01;
      pen.bold = (attr & 0x08) != 0;
    }
  } else if (hasColours(r.caps)) {
    int ansi = kAnsiOfPc[fg & 7];
    if (r.caps.colors >= 16) {
      pen.fg = ansi + (fg & 8);
    } else {
      pen.fg = ansi;
      pen.bold = (fg & 8) != 0;
    }
    pen.bg = kAnsiOfPc[bg];
  } else {
    pen.bold = (fg & 8) != 0;
    pen.reverse = bg != 0;
  }
  if (r.caps.bold.empty()) pen.bold = false;
  if (r.caps.blink.empty()) pen.blink = false;
  if (r.caps.underline.empty()) pen.underline = false;
  if (r.caps.reverse.empty()) pen.reverse = false;
  return pen;
}

// Makes `want` the rendition in force. Attributes can only be switched off
// all together (sgr0), so losing one resets and sets the others again.
void setPen(Renderer& r, const Pen& want, std::string& out) {
  if (r.penKnown && r.pen == want) return;
  Pen cur = r.pen;
  bool reset = !r.penKnown || (cur.bold && !want.bold) || (cur.blink && !want.blink) ||
               (cur.underline && !want.underline) || (cur.reverse && !want.reverse) ||
               (cur.fg >= 0 && want.fg < 0) || (cur.bg >= 0 && want.bg < 0);
  if (reset) {
    out += r.caps.sgr0;
    cur = kPlainPen;
  }
  if (want.bold && !cur.bold) out += r.caps.bold;
  if (want.blink && !cur.blink) out += r.caps.blink;
  if (want.underline && !cur.underline) out += r.caps.underline;
  if (want.reverse && !cur.reverse) out += r.caps.reverse;
  if (want.fg >= 0 && want.fg != cur.fg) out += terminfoExpand(r.caps.setaf, want.fg);
  if (want.bg >= 0 && want.bg != cur.bg) out += terminfoExpand(r.caps.setab, want.bg);
  r.pen = want;
  r.penKnown = true;
}

void moveCursor(Renderer& r, int row, int column, std::string& out) {
  if (r.cursorRow == row && r.cursorColumn == column) return;
  out += terminfoExpand(r.caps.cup, row, column);
  r.cursorRow = row;
  r.cursorColumn = column;
}

// Writes one cell at the cursor, which must stand at (row, column).
void writeCell(Renderer& r, int row, int column, std::uint16_t cell, std::string& out) {
  bool invisible = false;
  Pen pen = penFor(r, static_cast<std::uint8_t>(cell >> 8), &invisible);
  setPen(r, pen, out);
  appendUtf8(out, invisible ? U' ' : cp437ToUnicode(static_cast<std::uint8_t>(cell & 0xFF)));
  // In the last column the cursor waits at the margin, where it cannot be
  // relied on; elsewhere it moves one to the right.
  if (r.termColumns > 0 && column + 1 >= r.termColumns) {
    r.cursorRow = -1;
    r.cursorColumn = -1;
  } else {
    r.cursorRow = row;
    r.cursorColumn = column + 1;
  }
}

// Whether a cell on the terminal's last row and column may be written.
bool cellWritable(const Renderer& r, int row, int column) {
  return !(r.caps.lastCellScrolls && row == r.termRows - 1 && column == r.termColumns - 1);
}

// Step 2: every cell that differs from the front copy, or all of them.
void drawCells(Renderer& r, const VideoState& video, int rows, std::string& out) {
  bool all = !r.frontValid;
  if (all) {
    out += r.caps.sgr0;
    r.pen = kPlainPen;
    r.penKnown = true;
    if (!r.caps.clear.empty()) {
      out += r.caps.clear;
      r.cursorRow = 0;
      r.cursorColumn = 0;
    }
  }
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kVideoColumns; ++column) {
      int i = row * kVideoColumns + column;
      std::uint16_t cell =
          static_cast<std::uint16_t>(video.memory[i * 2] | video.memory[i * 2 + 1] << 8);
      if (!all && r.front[i] == cell) continue;
      r.front[i] = cell;
      if (!cellWritable(r, row, column)) continue;
      // A short run of unchanged cells with the pen in force is cheaper to
      // write again than to jump over.
      int from = r.cursorColumn;
      if (r.cursorRow == row && from >= 0 && from < column && column - from <= kMaxRewrite) {
        bool same = true;
        for (int c = from; c < column && same; ++c) {
          bool invisible = false;
          same = penFor(r, static_cast<std::uint8_t>(r.front[row * kVideoColumns + c] >> 8),
                        &invisible) == r.pen;
        }
        if (same) {
          for (int c = from; c < column; ++c)
            writeCell(r, row, c, r.front[row * kVideoColumns + c], out);
        }
      }
      moveCursor(r, row, column, out);
      writeCell(r, row, column, cell, out);
    }
  }
  r.frontValid = true;
}

// Step 3: the cursor. The BIOS hides it by the start-line bit of its shape or
// by a position off the screen.
void placeCursor(Renderer& r, const VideoState& video, int rows, std::string& out) {
  bool visible = (video.cursorShape & 0x2000) == 0 && video.cursorRow >= 0 &&
                 video.cursorRow < rows && video.cursorColumn >= 0 &&
                 video.cursorColumn < kVideoColumns;
  if (visible) {
    moveCursor(r, video.cursorRow, video.cursorColumn, out);
    if (r.cursorVisible != 1) {
      out += r.caps.cnorm;
      r.cursorVisible = 1;
    }
  } else if (r.cursorVisible != 0) {
    out += r.caps.civis;
    r.cursorVisible = 0;
  }
}

// Step 1's other branch: the notice of a terminal too small for the screen,
// drawn once per size.
void drawNotice(Renderer& r, int rows, std::string& out) {
  if (r.noticeShown) return;
  char need[64];
  char have[64];
  std::snprintf(need, sizeof need, "This program needs a terminal of %d x %d;", kVideoColumns,
                rows);
  std::snprintf(have, sizeof have, "this one is %d x %d.", r.termColumns, r.termRows);
  std::string lines[2];
  int count = 1;
  if (static_cast<int>(std::strlen(need) + 1 + std::strlen(have)) <= r.termColumns) {
    lines[0] = std::string(need) + " " + have;
  } else {
    lines[0] = need;
    lines[1] = have;
    count = r.termRows >= 2 ? 2 : 1;
  }
  out += r.caps.sgr0;
  out += r.caps.clear;
  out += r.caps.civis;
  int top = (r.termRows - count) / 2;
  for (int i = 0; i < count; ++i) {
    std::string text = lines[i].substr(0, static_cast<std::size_t>(r.termColumns));
    int left = (r.termColumns - static_cast<int>(text.size())) / 2;
    out += terminfoExpand(r.caps.cup, top + i, left);
    out += text;
  }
  r.pen = kPlainPen;
  r.penKnown = true;
  r.cursorRow = -1;
  r.cursorColumn = -1;
  r.cursorVisible = 0;
  r.noticeShown = true;
  r.frontValid = false;
}

}  // namespace

bool rendererInit(Renderer& r, const char* term, std::string* whyNot) {
  TerminfoEntry entry{};
  if (!terminfoOpen(term, &entry)) {
    if (whyNot != nullptr) {
      *whyNot = std::string("the terminal type \"") + (term != nullptr ? term : "") +
                "\" has no terminfo entry";
    }
    return false;
  }
  RenderCaps& c = r.caps;
  c.cup = terminfoString("cup");
  c.sgr0 = terminfoString("sgr0");
  c.setaf = terminfoString("setaf");
  c.setab = terminfoString("setab");
  c.bold = terminfoString("bold");
  c.blink = terminfoString("blink");
  c.underline = terminfoString("smul");
  c.reverse = terminfoString("rev");
  c.civis = terminfoString("civis");
  c.cnorm = terminfoString("cnorm");
  c.smcup = terminfoString("smcup");
  c.rmcup = terminfoString("rmcup");
  c.smkx = terminfoString("smkx");
  c.rmkx = terminfoString("rmkx");
  c.clear = terminfoString("clear");
  c.bell = terminfoString("bel");
  c.colors = terminfoNumber("colors");
  if (c.colors < 0) c.colors = 0;
  c.lastCellScrolls = terminfoFlag("am") && !terminfoFlag("xenl");
  terminfoClose(&entry);
  if (c.bell.empty()) c.bell.assign(1, '\a');
  if (c.cup.empty()) {
    if (whyNot != nullptr) {
      whyNot->assign("the terminal type \"").append(term).append("\" cannot move the cursor");
    }
    return false;
  }
  r.termRows = 0;
  r.termColumns = 0;
  r.front.clear();
  r.frontRows = 0;
  r.monochrome = false;
  rendererInvalidate(r);
  return true;
}

void rendererResize(Renderer& r, int rows, int columns) {
  r.termRows = rows > 0 ? rows : 0;
  r.termColumns = columns > 0 ? columns : 0;
  rendererInvalidate(r);
}

void rendererInvalidate(Renderer& r) {
  r.frontValid = false;
  r.noticeShown = false;
  r.pen = kPlainPen;
  r.penKnown = false;
  r.cursorRow = -1;
  r.cursorColumn = -1;
  r.cursorVisible = -1;
}

void renderFrame(Renderer& r, const VideoState& video, std::string& out) {
  int rows = video.rows < 1 ? 1 : (video.rows > kVideoMaxRows ? kVideoMaxRows : video.rows);
  bool monochrome = video.adapter == Adapter::Monochrome || video.adapter == Adapter::Hercules;
  if (rows != r.frontRows || monochrome != r.monochrome) {
    r.front.assign(static_cast<std::size_t>(rows * kVideoColumns), 0);
    r.frontRows = rows;
    r.monochrome = monochrome;
    r.frontValid = false;
  }
  bool sizeKnown = r.termRows > 0 && r.termColumns > 0;
  if (sizeKnown && (r.termColumns < kVideoColumns || r.termRows < rows)) {
    drawNotice(r, rows, out);
    return;
  }
  if (r.noticeShown) {
    r.noticeShown = false;
    r.frontValid = false;
  }
  drawCells(r, video, rows, out);
  placeCursor(r, video, rows, out);
}

void renderEnter(const Renderer& r, std::string& out) {
  out += r.caps.smcup;
  out += r.caps.smkx;
}

void renderLeave(const Renderer& r, std::string& out) {
  out += r.caps.sgr0;
  out += r.caps.cnorm;
  out += r.caps.rmkx;
  out += r.caps.rmcup;
}

}  // namespace platform
