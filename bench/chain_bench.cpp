// Benchmark of the recalculation chain: 100,005 linked cell blocks of typical
// formulas run in full, beside a plain loop that computes the same values
// over arrays of doubles. Per row of 6,667, five groups of three formulas:
//
//   B = A * 1.5 + 2      a cell times a constant plus a constant
//   C = C(row-1) + B     a running total of the cell above
//   D = B > 10           a comparison
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/string_stack.h"
#include "formula/code_writer.h"
#include "formula/evaluator.h"
#include "formula/formula_code.h"
#include "platform/conventional_memory.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace {

using namespace formula;

constexpr int kRows = 6667;
constexpr int kGroups = 5;
constexpr int kBlocks = kRows * kGroups * 3;

void addBlock(int column, int row, const CodeWriter& body) {
  std::vector<std::uint8_t> block = CellBlock(column, row, body);
  LinkLoadedFormula(block.data(), static_cast<int>(block.size()), column, row);
}

double input(int row) { return row % 17; }

std::string gDirectory;

void setUp() {
  if (!gDirectory.empty()) return;
  char pattern[] = "/tmp/run-bench-chain-XXXXXX";
  gDirectory = mkdtemp(pattern);
  std::filesystem::current_path(gDirectory);
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  store::SetVirtualMemoryDirectory("");
  store::ResetCellStore();
  ResetEvaluator();
  // Inputs, then every formula cell, so that linking finds the records.
  store::CreateCells(1, 1, 1 + 3 * kGroups, kRows, store::kKindReal);
  store::CreateCells(formulaColumn(2), 1, formulaColumn(1 + 3 * kGroups), kRows,
                     static_cast<std::uint16_t>(store::kKindSpecial | store::kLongDataBit));
  for (int row = 1; row <= kRows; ++row) {
    store::FindCell(1, row);
    store::WriteReal(input(row));
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int g = 0; g < kGroups; ++g) {
      int b = 2 + 3 * g, c = b + 1, d = b + 2;
      addBlock(b, row, CodeWriter().cell(1, row).code(0x114).realOperand(1.5).code(0x10e).realOperand(2.0));
      CodeWriter total;
      if (row == 1) {
        total.cell(b, row);
      } else {
        total.cell(c, row - 1).cell(b, row, 0x11c);  // C(row-1), then "+ B(row)"
      }
      addBlock(c, row, total);
      addBlock(d, row, CodeWriter().cell(b, row).code(0x16f).word(10));  // B > 10
    }
  }
  LinkChain();
}

double valueOf(int column, int row) {
  store::FindCell(column, row);
  return store::ReadReal();
}

void BM_ChainFull(benchmark::State& state) {
  setUp();
  for (auto _ : state) RunChain();
  // The chain computed what the loop computes.
  double expected = 0;
  for (int row = 1; row <= kRows; ++row) expected += input(row) * 1.5 + 2;
  bool right = valueOf(3, kRows) == expected;
  for (int row = 1; row <= 20; ++row) {
    store::FindCell(4, row);
    right = right && store::ReadLong() == (input(row) * 1.5 + 2 > 10 ? 1 : 0);
  }
  if (!right || store::CheckCellStore() != 0) state.SkipWithError("the chain computed something else");
  state.counters["blocks"] = kBlocks;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_ChainFull)->Unit(benchmark::kMillisecond);

void BM_ChainBaseline_Loop(benchmark::State& state) {
  std::vector<double> a(kRows + 1), b(static_cast<std::size_t>((kRows + 1) * kGroups)),
      c(static_cast<std::size_t>((kRows + 1) * kGroups));
  std::vector<std::int32_t> d(static_cast<std::size_t>((kRows + 1) * kGroups));
  for (int row = 1; row <= kRows; ++row) a[static_cast<std::size_t>(row)] = input(row);
  for (auto _ : state) {
    for (int row = 1; row <= kRows; ++row) {
      for (int g = 0; g < kGroups; ++g) {
        std::size_t i = static_cast<std::size_t>(row * kGroups + g);
        b[i] = a[static_cast<std::size_t>(row)] * 1.5 + 2;
        c[i] = (row == 1 ? 0 : c[i - kGroups]) + b[i];
        d[i] = b[i] > 10;
      }
    }
    benchmark::DoNotOptimize(c.data());
    benchmark::DoNotOptimize(d.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlocks);
}
BENCHMARK(BM_ChainBaseline_Loop)->Unit(benchmark::kMillisecond);

}  // namespace
