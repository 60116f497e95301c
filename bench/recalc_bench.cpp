// Benchmark of recalculation on a chain of 32,000 rows, two formulas a row
// (B = A*2+1, C = B*3, in the fused code the application compiler writes): a
// selective pass after one changed input, which evaluates two blocks and only
// scans the code of the others, beside a full pass over the same chain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "formula/changed_cells.h"
#include "formula/code_writer.h"
#include "formula/display_hooks.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "formula/recalculation.h"
#include "shell/batch_start.h"
#include "store/cell_store.h"

namespace {

using namespace formula;

constexpr int kRows = 32000;
constexpr int kChanged = 16000;

// A cell block as the application compiler writes it: the cell, then an
// operator fused with its constant ("INT *", "INT +"), after CELLBEGIN.
void addBlock(int column, int row, int sourceColumn, std::initializer_list<std::pair<std::uint16_t, int>> steps) {
  formula::CodeWriter body;
  body.cell(sourceColumn, row);
  for (auto [code, constant] : steps) body.code(code).word(static_cast<unsigned>(constant));
  std::vector<std::uint8_t> b = CellBlock(column, row, body);
  LinkLoadedFormula(b.data(), static_cast<int>(b.size()), column, row);
}

constexpr std::uint16_t kIntMultiply = 0x116, kIntAdd = 0x110;

bool gReady = false;

void setUp() {
  if (gReady) return;
  gReady = true;
  char pattern[] = "/tmp/run-bench-recalc-XXXXXX";
  std::filesystem::current_path(mkdtemp(pattern));
  shell::StartWorksheetWithoutTerminal([] { std::abort(); });
  // The formula engine alone: no screen is told of the recalculations (the
  // screen's own cost is the display benchmarks').
  formula::gDisplayHooks = {};
  store::CreateCells(1, 1, 1, kRows, store::kKindReal);
  store::CreateCells(2, 1, 3, kRows, store::kKindReal);
  store::CreateCells(formulaColumn(2), 1, formulaColumn(3), kRows,
                     static_cast<std::uint16_t>(store::kKindSpecial | store::kLongDataBit));
  for (int row = 1; row <= kRows; ++row) {
    store::FindCell(1, row);
    store::WriteReal(row % 17);
  }
  for (int row = 1; row <= kRows; ++row) {
    addBlock(2, row, 1, {{kIntMultiply, 2}, {kIntAdd, 1}});  // B = A*2+1
    addBlock(3, row, 2, {{kIntMultiply, 3}});                // C = B*3
  }
  RequestFullRecalc();
  Recalculate();
}

double valueOf(int column, int row) {
  store::FindCell(column, row);
  return store::ReadReal();
}

void BM_RecalcSelective_OneChange(benchmark::State& state) {
  setUp();
  long evaluated = 0;
  int round = 0;
  for (auto _ : state) {
    store::FindCell(1, kChanged);
    store::WriteReal(++round);
    long before = gEval.blocksEvaluated;
    NoteChangedCell(1, kChanged);
    Recalculate();
    evaluated = gEval.blocksEvaluated - before;
  }
  if (evaluated != 2 || valueOf(3, kChanged) != (round * 2 + 1) * 3) {
    state.SkipWithError("the selective pass evaluated something else");
  }
  state.counters["evaluated"] = static_cast<double>(evaluated);
}
BENCHMARK(BM_RecalcSelective_OneChange)->Unit(benchmark::kMillisecond);

void BM_RecalcFull(benchmark::State& state) {
  setUp();
  long evaluated = 0;
  for (auto _ : state) {
    long before = gEval.blocksEvaluated;
    RequestFullRecalc();
    Recalculate();
    evaluated = gEval.blocksEvaluated - before;
  }
  if (evaluated != 2 * kRows) state.SkipWithError("the full pass evaluated something else");
  state.counters["evaluated"] = static_cast<double>(evaluated);
}
BENCHMARK(BM_RecalcFull)->Unit(benchmark::kMillisecond);

}  // namespace
