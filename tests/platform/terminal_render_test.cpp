// Video memory to terminal output: what the terminal ends up showing, the
// bytes a frame costs, colours and the monochrome attributes, the cursor, and
// the notice of a terminal that is too small.
#include "platform/terminal_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using platform::Renderer;
using platform::VideoState;

// A small VT100/xterm screen: enough of cursor addressing, clearing, SGR
// colours and automatic margins to show what a terminal would display after
// the renderer's output.
struct Emulator {
  struct Cell {
    char32_t ch = U' ';
    int fg = -1;  // ANSI colour, -1 default
    int bg = -1;
  };
  int rows, columns;
  std::vector<Cell> cells;
  int row = 0, column = 0;
  bool pendingWrap = false;  // the cursor waits at the right margin
  int fg = -1, bg = -1;
  bool cursorVisible = true;

  Emulator(int r, int c) : rows(r), columns(c), cells(static_cast<std::size_t>(r * c)) {}

  Cell& at(int r, int c) { return cells[static_cast<std::size_t>(r * columns + c)]; }

  void put(char32_t u) {
    if (pendingWrap) {
      pendingWrap = false;
      column = 0;
      if (row + 1 < rows) ++row;  // (scrolling is not needed by these tests)
    }
    at(row, column) = Cell{u, fg, bg};
    if (column + 1 < columns) {
      ++column;
    } else {
      pendingWrap = true;
    }
  }

  void sgr(const std::vector<int>& params) {
    if (params.empty()) fg = bg = -1;
    for (int p : params) {
      if (p == 0) fg = bg = -1;
      if (p >= 30 && p <= 37) fg = p - 30;
      if (p >= 90 && p <= 97) fg = p - 90 + 8;
      if (p >= 40 && p <= 47) bg = p - 40;
      if (p >= 100 && p <= 107) bg = p - 100 + 8;
    }
  }

  void feed(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
      auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '(') {
        i += 3;  // character set selection
      } else if (b == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
        std::size_t j = i + 2;
        bool privateMode = j < s.size() && s[j] == '?';
        if (privateMode) ++j;
        std::vector<int> params;
        int value = 0;
        bool any = false;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
          if (s[j] == ';') {
            params.push_back(value);
            value = 0;
          } else {
            value = value * 10 + (s[j] - '0');
          }
          any = true;
          ++j;
        }
        if (any) params.push_back(value);
        ASSERT_LT(j, s.size()) << "sequence cut off";
        char final = s[j];
        i = j + 1;
        if (privateMode) {
          if (!params.empty() && params[0] == 25) cursorVisible = final == 'h';
          continue;
        }
        switch (final) {
          case 'H':
            row = params.size() > 0 && params[0] > 0 ? params[0] - 1 : 0;
            column = params.size() > 1 && params[1] > 0 ? params[1] - 1 : 0;
            pendingWrap = false;
            ASSERT_LT(row, rows);
            ASSERT_LT(column, columns);
            break;
          case 'J':
            for (Cell& c : cells) c = Cell{U' ', fg, bg};
            break;
          case 'm': sgr(params); break;
          default: break;  // (other modes do not change the picture)
        }
      } else if (b < 0x20) {
        ++i;  // BEL and the like
      } else {
        char32_t u = 0;
        int n = platform::decodeUtf8(reinterpret_cast<const std::uint8_t*>(s.data()) + i,
                                     static_cast<int>(s.size() - i), &u);
        ASSERT_GT(n, 0) << "bad UTF-8 at " << i;
        put(u);
        i += static_cast<std::size_t>(n);
      }
    }
  }
};

// ANSI colours of the PC colours, as a 16-colour terminal must show them.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

class RenderTest : public testing::Test {
 protected:
  void SetUp() override { init("xterm-256color"); }

  void init(const char* term) {
    std::string why;
    ASSERT_TRUE(platform::rendererInit(r, term, &why)) << why;
    platform::rendererResize(r, 25, 80);
    std::memset(&video, 0, sizeof video);
    video.rows = 25;
    video.adapter = platform::Adapter::Vga;
    video.cursorShape = platform::kCursorNormal;
    fill(' ', 0x07);
  }

  void fill(std::uint8_t ch, std::uint8_t attr) {
    for (int i = 0; i < video.rows * platform::kVideoColumns; ++i) {
      video.memory[i * 2] = ch;
      video.memory[i * 2 + 1] = attr;
    }
  }

  void put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    int i = row * platform::kVideoColumns + column;
    video.memory[i * 2] = ch;
    video.memory[i * 2 + 1] = attr;
  }

  std::string frame() {
    std::string out;
    platform::renderFrame(r, video, out);
    return out;
  }

  // Checks that the emulated terminal shows video memory: glyphs and colours.
  void expectShows(Emulator& e) {
    for (int row = 0; row < video.rows; ++row) {
      for (int column = 0; column < platform::kVideoColumns; ++column) {
        int i = row * platform::kVideoColumns + column;
        std::uint8_t ch = video.memory[i * 2];
        std::uint8_t attr = video.memory[i * 2 + 1];
        const Emulator::Cell& c = e.at(row, column);
        ASSERT_EQ(c.ch, platform::cp437ToUnicode(ch)) << row << "," << column;
        ASSERT_EQ(c.fg, kAnsiOfPc[attr & 0x0F]) << row << "," << column;
        ASSERT_EQ(c.bg, kAnsiOfPc[(attr >> 4) & 7]) << row << "," << column;
      }
    }
  }

  Renderer r;
  VideoState video;
};

TEST_F(RenderTest, BoxDrawingComesOutAsUnicode) {
  const std::uint8_t box[3][3] = {{201, 205, 187}, {186, ' ', 186}, {200, 205, 188}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) put(row, column, box[row][column], 0x07);
  }
  std::string out = frame();
  EXPECT_NE(out.find("╔═╗"), std::string::npos);
  EXPECT_NE(out.find("║ ║"), std::string::npos);
  EXPECT_NE(out.find("╚═╝"), std::string::npos);
  Emulator e(25, 80);
  e.feed(out);
  expectShows(e);
}

// After any sequence of frames the terminal shows exactly video memory, in
// glyphs and colours, whatever was in force before each changed cell.
TEST_F(RenderTest, TerminalShowsVideoMemoryAfterEveryFrame) {
  Emulator e(25, 80);
  std::mt19937 random(12345);
  for (int round = 0; round < 40; ++round) {
    int changes = round == 0 ? 0 : static_cast<int>(random() % 60);
    for (int k = 0; k < changes; ++k) {
      put(static_cast<int>(random() % 25), static_cast<int>(random() % 80),
          static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 128));
    }
    e.feed(frame());
    expectShows(e);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RenderTest, UnchangedScreenCostsNothing) {
  put(3, 4, 'A', 0x1E);
  video.cursorRow = 3;
  video.cursorColumn = 5;
  EXPECT_GT(frame().size(), 2000u);
  EXPECT_EQ(frame(), "");
  video.cursorShape = platform::kCursorHidden;
  EXPECT_NE(frame(), "");
  EXPECT_EQ(frame(), "");
}

TEST_F(RenderTest, OneChangedCellSendsOnlyThatCell) {
  frame();
  put(5, 10, 'X', 0x07);
  // The cell's colours are in force already: a move, the character, and the
  // cursor back to where the BIOS has it.
  EXPECT_EQ(frame(), "\033[6;11HX\033[1;1H");
  put(24, 79, 'Y', 0x07);
  std::string out = frame();
  EXPECT_LT(out.size(), 20u);
  EXPECT_NE(out.find('Y'), std::string::npos);
}

// The colour codes of a changed cell on a 16-colour and an 8-colour terminal,
// after a screen of light grey on black (07h).
TEST(RenderColours, ChangedCellGetsItsColours) {
  struct Case {
    const char* term;
    std::uint8_t attr;
    const char* expected;  // what the frame sends for the cell at 6,11
  } cases[] = {
      {"xterm-256color", 0x70, "\033[6;11H\033[30m\033[47mX"},
      {"xterm-256color", 0x1E, "\033[6;11H\033[93m\033[44mX"},
      {"xterm-256color", 0x4F, "\033[6;11H\033[97m\033[41mX"},
      {"xterm-256color", 0x87, "\033[6;11H\033[5mX"},
      {"xterm", 0x70, "\033[6;11H\033[30m\033[47mX"},
      {"xterm", 0x1E, "\033[6;11H\033[1m\033[33m\033[44mX"},
      {"xterm", 0x8C, "\033[6;11H\033[1m\033[5m\033[31mX"},
  };
  for (const Case& c : cases) {
    Renderer r;
    std::string why;
    ASSERT_TRUE(platform::rendererInit(r, c.term, &why)) << why;
    platform::rendererResize(r, 25, 80);
    VideoState video;
    std::memset(&video, 0, sizeof video);
    video.rows = 25;
    video.adapter = platform::Adapter::Vga;
    video.cursorShape = platform::kCursorHidden;
    for (int i = 0; i < 25 * 80; ++i) {
      video.memory[i * 2] = ' ';
      video.memory[i * 2 + 1] = 0x07;
    }
    std::string out;
    platform::renderFrame(r, video, out);
    EXPECT_NE(out.find("\033[37m\033[40m"), std::string::npos) << c.term;  // 07h
    video.memory[(5 * 80 + 10) * 2] = 'X';
    video.memory[(5 * 80 + 10) * 2 + 1] = c.attr;
    out.clear();
    platform::renderFrame(r, video, out);
    EXPECT_EQ(out, c.expected) << c.term << " " << int(c.attr);
  }
}

// Switching an attribute off takes a reset, after which the colours must be
// set again.
TEST_F(RenderTest, LosingBlinkResetsAndSetsColoursAgain) {
  put(0, 0, 'B', 0x9F);
  put(0, 1, 'n', 0x1F);
  std::string out = frame();
  std::size_t blink = out.find("\033[5m");
  ASSERT_NE(blink, std::string::npos);
  EXPECT_NE(out.find("B\033(B\033[m\033[97m\033[44mn", blink), std::string::npos);
}

TEST_F(RenderTest, MonochromeAdapterUsesMdaAttributes) {
  struct Case {
    std::uint8_t attr;
    const char* expected;  // the rendition and character of the cell
  } cases[] = {
      {0x07, "X"},
      {0x70, "\033[7mX"},
      {0x01, "\033[4mX"},
      {0x0F, "\033[1mX"},
      {0x09, "\033[1m\033[4mX"},
      {0x87, "\033[5mX"},
      {0x00, " "},
      {0x08, " "},
      {0x80, " "},
      {0x88, " "},  // invisible
  };
  video.adapter = platform::Adapter::Monochrome;
  video.cursorShape = platform::kCursorHidden;
  Emulator e(25, 80);
  e.feed(frame());
  for (const Emulator::Cell& c : e.cells) {
    ASSERT_EQ(c.fg, -1) << "no colours on a monochrome adapter";
    ASSERT_EQ(c.bg, -1);
  }
  for (const Case& c : cases) {
    put(2, 2, 'X', c.attr);
    EXPECT_EQ(frame(), std::string("\033[3;3H") + c.expected) << int(c.attr);
    put(2, 2, ' ', 0x07);  // back to plain text for the next case
    frame();
  }
}

TEST_F(RenderTest, CursorFollowsTheBiosCursor) {
  video.cursorRow = 2;
  video.cursorColumn = 7;
  std::string out = frame();
  EXPECT_EQ(out.substr(out.size() - std::strlen("\033[3;8H\033[?12l\033[?25h")),
            "\033[3;8H\033[?12l\033[?25h");
  video.cursorRow = 10;
  EXPECT_EQ(frame(), "\033[11;8H");
  video.cursorShape = platform::kCursorHidden;
  EXPECT_EQ(frame(), "\033[?25l");
  video.cursorShape = platform::kCursorNormal;
  EXPECT_EQ(frame(), "\033[?12l\033[?25h");
  video.cursorRow = 25;  // off the screen: the old BIOS way of hiding it
  EXPECT_EQ(frame(), "\033[?25l");
}

TEST_F(RenderTest, TooSmallTerminalShowsNoticeUntilLargeEnough) {
  put(0, 0, 201, 0x07);
  frame();
  platform::rendererResize(r, 20, 70);
  std::string notice = frame();
  EXPECT_NE(notice.find("needs a terminal of 80 x 25"), std::string::npos);
  EXPECT_NE(notice.find("this one is 70 x 20"), std::string::npos);
  EXPECT_EQ(notice.find("╔"), std::string::npos);
  put(0, 1, 205, 0x07);
  EXPECT_EQ(frame(), "") << "the notice stays while the size does";

  // 43 rows do not fit into 30 either.
  platform::rendererResize(r, 30, 100);
  video.rows = 43;
  std::memset(video.memory, 0, sizeof video.memory);
  EXPECT_NE(frame().find("80 x 43; this one is 100 x 30"), std::string::npos);

  video.rows = 25;
  put(0, 0, 201, 0x07);
  put(0, 1, 205, 0x07);
  std::string back = frame();
  EXPECT_EQ(back.find("needs a terminal"), std::string::npos);
  Emulator e(30, 100);
  e.feed(back);
  expectShows(e);
  EXPECT_EQ(e.at(0, 80).ch, U' ');  // the rest of a larger terminal is blank
}

TEST_F(RenderTest, InvalidateRepaintsEverything) {
  put(12, 40, 'Q', 0x2A);
  frame();
  platform::rendererInvalidate(r);
  std::string out = frame();
  EXPECT_EQ(out.rfind("\033(B\033[m\033[H\033[2J", 0), 0u);
  Emulator e(25, 80);
  e.feed(out);
  expectShows(e);
}

TEST(RenderInit, UnknownOrUnaddressableTerminalIsRefused) {
  Renderer r;
  std::string why;
  EXPECT_FALSE(platform::rendererInit(r, "no-such-terminal-type", &why));
  EXPECT_NE(why.find("no-such-terminal-type"), std::string::npos);
  EXPECT_FALSE(platform::rendererInit(r, "dumb", &why));
  EXPECT_NE(why.find("cannot move the cursor"), std::string::npos);
}

TEST(RenderInit, EnterAndLeaveUseTheTerminalsCapabilities) {
  Renderer r;
  std::string why;
  ASSERT_TRUE(platform::rendererInit(r, "xterm", &why)) << why;
  std::string enter, leave;
  platform::renderEnter(r, enter);
  platform::renderLeave(r, leave);
  EXPECT_EQ(enter, "\033[?1049h\033[22;0;0t\033[?1h\033=");
  EXPECT_EQ(leave, "\033(B\033[m\033[?12l\033[?25h\033[?1l\033>\033[?1049l\033[23;0;0t");
}

}  // namespace
