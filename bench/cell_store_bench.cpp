// Benchmarks of the cell store, each beside a baseline over a flat
// std::vector holding the same cells: FindCell on random addresses against
// std::lower_bound over the sorted (column, row) keys, a downward column scan
// against a pass over those keys, and CreateCells of a 32,000 x 20 block
// against writing the same 12-byte records into one array, with the bytes a
// cell takes as counters.
//
// The store lives where the run-time puts it with the default budgets
// (384 KB of conventional memory, 1,024 expanded pages): the first pages of
// the array in conventional memory, the rest in expanded memory, reached
// through the four frames. A second FindCell pair uses one column of
// 32,000 rows held wholly in conventional memory, to show the lookup's own
// cost apart from the mapping of expanded pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/conventional_memory.h"
#include "platform/dos_files.h"
#include "platform/expanded_memory.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace {

using namespace store;

constexpr int kRows = 32000;
constexpr int kFirstColumn = 1;
constexpr int kLastColumn = 20;
constexpr int kColumnsUsed = kLastColumn - kFirstColumn + 1;
constexpr int kCells = kRows * kColumnsUsed;
constexpr int kScanColumn = 10;

using Key = std::pair<int, int>;  // (column, row)

// ---- Platform and stores ------------------------------------------------------------------

std::string gDirectory;

void removeDirectory() {
  VirtualMemoryShutdown();
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(gDirectory, ignored);
}

// The platform as the store tests set it up, in a temporary current
// directory (where VM.TMP would go), and an empty store.
bool startStore(unsigned conventionalKb, unsigned expandedPages) {
  if (gDirectory.empty()) {
    char pattern[] = "/tmp/run-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    gDirectory = pattern;
    std::filesystem::current_path(gDirectory);
    std::atexit(removeDirectory);
  }
  VirtualMemoryShutdown();  // what the previous store held goes back first
  setenv("RUN_CONVENTIONAL_KB", std::to_string(conventionalKb).c_str(), 1);
  setenv("RUN_EXPANDED_PAGES", std::to_string(expandedPages).c_str(), 1);
  platform::memoryInit();
  platform::emsInit();
  platform::dosFilesInit();
  unsetenv("RUN_CONVENTIONAL_KB");
  unsetenv("RUN_EXPANDED_PAGES");
  SetVirtualMemoryDirectory("");
  ResetCellStore();
  return true;
}

double valueOf(int column, int row) { return column * 100000.0 + row; }

enum class Shape { None, Block, ResidentColumn };
Shape gShape = Shape::None;

// Number cells of rows 1 to 32,000 in the columns, each holding valueOf.
void buildStore(Shape shape, unsigned conventionalKb, unsigned expandedPages, int firstColumn, int lastColumn) {
  if (gShape == shape) return;
  gShape = Shape::None;
  if (!startStore(conventionalKb, expandedPages)) return;
  CreateCells(firstColumn, 1, lastColumn, kRows, kKindReal);
  for (int c = firstColumn; c <= lastColumn; ++c) {
    PositionColumnScan(c, 1);
    while (NextInColumn()) WriteReal(valueOf(c, gCurrentCell.row));
  }
  gShape = shape;
}

void buildBlock() { buildStore(Shape::Block, 384, 1024, kFirstColumn, kLastColumn); }
// 1,024 KB: 64 pages, room for the 24 pages of one column and the others.
void buildResidentColumn() { buildStore(Shape::ResidentColumn, 1024, 0, kFirstColumn, kFirstColumn); }

// The same keys, flat and sorted, with the values beside them.
struct Flat {
  std::vector<Key> keys;
  std::vector<double> values;
};
const Flat& flatKeys(int firstColumn, int lastColumn) {
  static Flat block, column;
  Flat& f = firstColumn == lastColumn ? column : block;
  if (f.keys.empty()) {
    for (int c = firstColumn; c <= lastColumn; ++c) {
      for (int r = 1; r <= kRows; ++r) {
        f.keys.emplace_back(c, r);
        f.values.push_back(valueOf(c, r));
      }
    }
  }
  return f;
}

std::vector<Key> randomAddresses(int firstColumn, int lastColumn) {
  std::mt19937 rng(12345);
  std::vector<Key> out(1 << 16);
  for (Key& k : out) {
    k.first = firstColumn + static_cast<int>(rng() % static_cast<unsigned>(lastColumn - firstColumn + 1));
    k.second = 1 + static_cast<int>(rng() % kRows);
  }
  return out;
}

// Every address of the sample is found with its value, or the benchmark
// reports an error instead of a time.
bool lookupsAreRight(benchmark::State& state, const std::vector<Key>& addresses) {
  if (gShape == Shape::None) {
    state.SkipWithError("the store could not be set up");
    return false;
  }
  for (std::size_t i = 0; i < addresses.size(); i += 97) {
    auto [c, r] = addresses[i];
    FindCell(c, r);
    if (!CellFound() || ReadReal() != valueOf(c, r)) {
      state.SkipWithError("FindCell did not find a cell of the store");
      return false;
    }
  }
  return true;
}

// ---- FindCell -----------------------------------------------------------------------------

void findCells(benchmark::State& state, int firstColumn, int lastColumn) {
  const std::vector<Key> addresses = randomAddresses(firstColumn, lastColumn);
  if (!lookupsAreRight(state, addresses)) return;
  std::size_t i = 0;
  for (auto _ : state) {
    const Key& k = addresses[i++ & (addresses.size() - 1)];
    FindCell(k.first, k.second);
    benchmark::DoNotOptimize(gCurrentCell.record);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void lowerBounds(benchmark::State& state, int firstColumn, int lastColumn) {
  const Flat& flat = flatKeys(firstColumn, lastColumn);
  const std::vector<Key> addresses = randomAddresses(firstColumn, lastColumn);
  std::size_t i = 0;
  for (auto _ : state) {
    const Key& k = addresses[i++ & (addresses.size() - 1)];
    auto it = std::lower_bound(flat.keys.begin(), flat.keys.end(), k);
    benchmark::DoNotOptimize(it);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FindCell(benchmark::State& state) {
  buildBlock();
  findCells(state, kFirstColumn, kLastColumn);
}
BENCHMARK(BM_FindCell);

void BM_FindCellBaseline_LowerBound(benchmark::State& state) { lowerBounds(state, kFirstColumn, kLastColumn); }
BENCHMARK(BM_FindCellBaseline_LowerBound);

void BM_FindCellResidentColumn(benchmark::State& state) {
  buildResidentColumn();
  findCells(state, kFirstColumn, kFirstColumn);
  int resident = 0;
  for (int page = 0; page < gVm.nextLowPage; ++page) resident += (gVm.flags[page] & kPageResident) != 0;
  state.counters["array_pages_resident"] = resident;
  state.counters["array_pages"] = gVm.nextLowPage;
}
BENCHMARK(BM_FindCellResidentColumn);

void BM_FindCellResidentColumnBaseline_LowerBound(benchmark::State& state) {
  lowerBounds(state, kFirstColumn, kFirstColumn);
}
BENCHMARK(BM_FindCellResidentColumnBaseline_LowerBound);

// ---- Column scans -------------------------------------------------------------------------

// Row by row down the column, as the display and the recalculation walk it.
void BM_ColumnScanToRow(benchmark::State& state) {
  buildBlock();
  if (!lookupsAreRight(state, randomAddresses(kScanColumn, kScanColumn))) return;
  double sum = 0;
  for (auto _ : state) {
    StartColumnScan(kScanColumn, 1);
    for (int r = 1; r <= kRows; ++r) {
      gCurrentCell.row = static_cast<std::int16_t>(r);
      if (ScanToRow()) sum += ReadReal();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_ColumnScanToRow)->Unit(benchmark::kMicrosecond);

// Record by record.
void BM_ColumnNextInColumn(benchmark::State& state) {
  buildBlock();
  if (!lookupsAreRight(state, randomAddresses(kScanColumn, kScanColumn))) return;
  double sum = 0;
  for (auto _ : state) {
    PositionColumnScan(kScanColumn, 1);
    while (NextInColumn()) sum += ReadReal();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_ColumnNextInColumn)->Unit(benchmark::kMicrosecond);

// The same walk over the flat array: from the column's first key, each row
// matched against the next key.
void BM_ColumnScanBaseline_FlatPass(benchmark::State& state) {
  const Flat& flat = flatKeys(kFirstColumn, kLastColumn);
  double sum = 0;
  for (auto _ : state) {
    auto first = std::lower_bound(flat.keys.begin(), flat.keys.end(), Key{kScanColumn, 1});
    std::size_t i = static_cast<std::size_t>(first - flat.keys.begin());
    for (int r = 1; r <= kRows; ++r) {
      if (i < flat.keys.size() && flat.keys[i].first == kScanColumn && flat.keys[i].second == r) {
        sum += flat.values[i++];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_ColumnScanBaseline_FlatPass)->Unit(benchmark::kMicrosecond);

// ---- Creating the block -------------------------------------------------------------------

void BM_CreateCells(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    gShape = Shape::None;
    bool ready = startStore(384, 1024);
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("the store could not be set up");
      return;
    }
    CreateCells(kFirstColumn, 1, kLastColumn, kRows, kKindReal);
  }
  // What the block takes: the array's pages, and its records.
  int records = ColumnStart(kEndOfArray).page * kRecordsPerPage + ColumnStart(kEndOfArray).offset / kRecordSize;
  int expanded = 0;
  for (int page = 0; page < gVm.nextLowPage; ++page) expanded += (gVm.flags[page] & kPageExpanded) != 0;
  if (records != kCells || CheckCellStore() != 0) state.SkipWithError("the block is not what CreateCells was asked for");
  state.counters["bytes_per_cell_pages"] = static_cast<double>(gVm.nextLowPage) * kPageSize / kCells;
  state.counters["bytes_per_cell_records"] = static_cast<double>(records) * kRecordSize / kCells;
  state.counters["array_pages"] = gVm.nextLowPage;
  state.counters["array_pages_expanded"] = expanded;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCells);
}
BENCHMARK(BM_CreateCells)->Unit(benchmark::kMillisecond);

// The same 640,000 records of 12 bytes written into one flat array.
void BM_CreateCellsBaseline_FlatArray(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::array<std::uint8_t, kRecordSize>> records(kCells);
    std::size_t i = 0;
    for (int c = kFirstColumn; c <= kLastColumn; ++c) {
      for (int r = 1; r <= kRows; ++r) {
        std::array<std::uint8_t, kRecordSize>& rec = records[i++];
        rec.fill(0);
        rec[kRowOffset] = static_cast<std::uint8_t>(r);
        rec[kRowOffset + 1] = static_cast<std::uint8_t>(r >> 8);
      }
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCells);
}
BENCHMARK(BM_CreateCellsBaseline_FlatArray)->Unit(benchmark::kMillisecond);

}  // namespace
