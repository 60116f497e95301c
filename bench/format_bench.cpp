// Benchmark of value formatting: the numbers of a full 80x25 worksheet screen
// (8 columns of width 9, 20 rows) in four formats (General, Fixed 2, Comma 0
// and a date, two columns each), beside snprintf of the same values into the
// same widths. The formatter's figure includes fetching each cell and its
// style from the cell store, as a redraw does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "display/value_format.h"
#include "display/window_layout.h"
#include "shell/batch_start.h"
#include "store/cell_store.h"

namespace {

using namespace display;

constexpr int kColumns = 8, kRows = 20, kWidth = 9;

const store::CellStyle kStyles[4] = {
    {0, fk::General, nf::DropZeros},                              // General
    {0, 0, 2 | nf::Point},                                        // Fixed 2
    {0, 0, nf::Thousands | nf::Parentheses | nf::Integer},        // Comma 0
    {0, 0, nf::DateTime | datecode::DayMonthYear},                // DD-Mon-YY
};

double gValues[kColumns][kRows];
bool gReady = false;

void setUp() {
  if (gReady) return;
  gReady = true;
  char pattern[] = "/tmp/run-bench-format-XXXXXX";
  std::filesystem::current_path(mkdtemp(pattern));
  shell::StartWorksheetWithoutTerminal([] { std::abort(); });
  store::CreateCells(1, 1, kColumns, kRows, store::kKindReal);
  std::srand(7);
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      double v = c / 2 == 3 ? 30000 + std::rand() % 20000                        // dates
                            : (std::rand() % 2000000 - 1000000) / 100.0 / (1 + r % 7);  // amounts
      gValues[c][r] = v;
      store::FindCell(c + 1, r + 1);
      store::WriteReal(v);
      store::gStyles.working = kStyles[c / 2];
      store::SetCellStyle();
    }
  }
}

void BM_FormatScreen(benchmark::State& state) {
  setUp();
  DisplayText t;
  for (auto _ : state) {
    for (int c = 1; c <= kColumns; ++c) {
      for (int r = 1; r <= kRows; ++r) {
        formatCellForDisplay(c, r, kWidth, 0, &t);
        benchmark::DoNotOptimize(t.text[0]);
      }
    }
  }
  state.counters["cells"] = kColumns * kRows;
}
BENCHMARK(BM_FormatScreen);

// The same values through snprintf: %g, %.2f, %.0f with a sign check for the
// parentheses, and the date as three numbers, each in the column's width.
void BM_SnprintfScreen(benchmark::State& state) {
  setUp();
  char out[64];
  for (auto _ : state) {
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        double v = gValues[c][r];
        switch (c / 2) {
          case 0: std::snprintf(out, sizeof out, "%*.*g ", kWidth - 1, kWidth - 2, v); break;
          case 1: std::snprintf(out, sizeof out, "%*.2f ", kWidth - 1, v); break;
          case 2: std::snprintf(out, sizeof out, v < 0 ? "(%*.0f)" : "%*.0f ", kWidth - 2, v < 0 ? -v : v); break;
          default: {
            int serial = static_cast<int>(v);
            std::snprintf(out, sizeof out, "%02d-%03d-%02d ", serial % 28 + 1, serial % 12, serial / 365 % 100);
            break;
          }
        }
        benchmark::DoNotOptimize(out[0]);
      }
    }
  }
  state.counters["cells"] = kColumns * kRows;
}
BENCHMARK(BM_SnprintfScreen);

}  // namespace
