// The cell store against a model: long runs of random edits (numbers, labels
// of every length, run records, row bands deleted and opened, runs split,
// rectangles created) are applied both to the store and to a plain in-memory
// picture of what every address holds, and the two are compared after every
// step. The memory budgets are small, so the cell array's pages live in
// conventional memory, expanded memory and the swap file and are evicted and
// read back while the edits run.
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/coding.h"
#include "store/cell_store.h"
#include "store/store_fixture.h"
#include "store/structural_edits.h"
#include "store/virtual_memory.h"

namespace {

using namespace store;
using namespace storetest;

// ---- The model ------------------------------------------------------------------------

enum class Kind { Number, Label, Run, StyledLabel };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Number: return "number";
    case Kind::Label: return "label";
    case Kind::Run: return "run";
    case Kind::StyledLabel: return "styled label";
  }
  return "?";
}

const std::string kNoText;

// Plain data, cheap to move about: texts live in a pool that keeps them.
struct Entry {
  int row = 0;
  Kind kind = Kind::Number;
  double number = 0;
  const std::string* text = &kNoText;
  int count = 1;  // rows a run covers
  int last() const { return kind == Kind::Run ? row + count - 1 : row; }
};
using Column = std::vector<Entry>;

Entry blank(Kind kind, int row = 0) {
  Entry e;
  e.row = row;
  e.kind = kind;
  return e;
}

// Chunks a text of `stored` bytes takes: two bytes stay in the record, a chunk
// carries 10 bytes, the last one 12.
int chunksFor(int stored) { return stored <= 6 ? 0 : std::max(1, (stored - 4 + 9) / 10); }
int chunksOf(const Entry& e) {
  if (e.kind == Kind::Number) return 0;
  return chunksFor(static_cast<int>(e.text->size()) + (e.kind == Kind::Run ? 2 : 0));
}

// Each column's records by increasing first row; a run record stands for
// `count` rows from its first.
struct Model {
  std::vector<Column> columns = std::vector<Column>(kColumns);

  // The first record whose first row is at or after `row`.
  static std::size_t lowerIndex(const Column& col, int row) {
    return static_cast<std::size_t>(
        std::lower_bound(col.begin(), col.end(), row, [](const Entry& e, int r) { return e.row < r; }) - col.begin());
  }

  // The record covering an address, or -1.
  int covering(int c, int r) const {
    const Column& col = columns[static_cast<std::size_t>(c)];
    std::size_t i = lowerIndex(col, r + 1);
    if (i == 0) return -1;
    return col[i - 1].last() >= r ? static_cast<int>(i - 1) : -1;
  }

  bool rowsFree(int c, int first, int last) const {
    const Column& col = columns[static_cast<std::size_t>(c)];
    std::size_t i = lowerIndex(col, last + 1);
    return i == 0 || col[i - 1].last() < first;
  }

  int missing(int c, int first, int last) const {
    int n = 0;
    for (int r = first; r <= last; ++r) n += covering(c, r) < 0;
    return n;
  }

  // Every uncovered address of the rows gets a record like `fresh`.
  void create(int c, int first, int last, const Entry& fresh) {
    Column& col = columns[static_cast<std::size_t>(c)];
    Column out;
    out.reserve(col.size() + static_cast<std::size_t>(last - first + 1));
    std::size_t i = 0;
    while (i < col.size() && col[i].last() < first) out.push_back(std::move(col[i++]));
    for (int r = first; r <= last;) {
      if (i < col.size() && col[i].row <= r) {
        r = std::max(r, col[i].last() + 1);
        out.push_back(std::move(col[i++]));
        continue;
      }
      Entry e = fresh;
      e.row = r++;
      out.push_back(std::move(e));
    }
    while (i < col.size()) out.push_back(std::move(col[i++]));
    col = std::move(out);
  }

  // Records whose first row is in the band go; a run going on below it keeps
  // the rows below (one row left: a plain label).
  void erase(int c, int first, int last) {
    Column& col = columns[static_cast<std::size_t>(c)];
    Column out;
    out.reserve(col.size());
    for (Entry& e : col) {
      if (e.row < first || e.row > last) {
        out.push_back(std::move(e));
      } else if (e.kind == Kind::Run && e.last() > last) {
        e.count = e.last() - last;
        e.row = last + 1;
        if (e.count == 1) e.kind = Kind::Label;
        out.push_back(std::move(e));
      }
    }
    col = std::move(out);
  }

  // After an erase of the band: later rows move up; a run reaching into the
  // band loses the band's rows.
  void closeGap(int c, int first, int last) {
    int k = last - first + 1;
    for (Entry& e : columns[static_cast<std::size_t>(c)]) {
      if (e.row > last) {
        e.row -= k;
      } else if (e.kind == Kind::Run && e.last() >= first) {
        e.count = e.last() > last ? e.count - k : first - e.row;
      }
    }
  }

  // Rows from `first` move down; a run reaching the row above grows.
  void openGap(int c, int first, int last) {
    int k = last - first + 1;
    for (Entry& e : columns[static_cast<std::size_t>(c)]) {
      if (e.row >= first) {
        e.row += k;
      } else if (e.kind == Kind::Run && e.last() >= first - 1) {
        e.count += k;
      }
    }
  }

  // The row of a run becomes a styled label of its own with the run's text;
  // the rows above and below stay runs, or plain labels for one row. A plain
  // label becomes a styled label.
  void split(int c, int r) {
    Column& col = columns[static_cast<std::size_t>(c)];
    int i = covering(c, r);
    if (i < 0) return;
    Entry e = col[static_cast<std::size_t>(i)];
    if (e.kind == Kind::Number || e.kind == Kind::StyledLabel) return;
    if (e.kind == Kind::Label || e.count <= 1) {
      col[static_cast<std::size_t>(i)].kind = Kind::StyledLabel;
      return;
    }
    Column parts;
    auto part = [&](int first, int n) {
      if (n > 0) parts.push_back({first, n == 1 ? Kind::Label : Kind::Run, 0, e.text, n});
    };
    part(e.row, r - e.row);
    parts.push_back({r, Kind::StyledLabel, 0, e.text, 1});
    part(r + 1, e.last() - r);
    col.erase(col.begin() + i);
    col.insert(col.begin() + i, parts.begin(), parts.end());
  }

  int lastRow(int c) const {
    const Column& col = columns[static_cast<std::size_t>(c)];
    return col.empty() ? 0 : col.back().last();
  }
};

// ---- Reading the store ----------------------------------------------------------------

int indexOf(CellPosition p) { return p.page * kRecordsPerPage + p.offset / kRecordSize; }
int recordRow() { return gCurrentCell.record[kRowOffset] | gCurrentCell.record[kRowOffset + 1] << 8; }

std::string shown(const std::string& text) {
  std::ostringstream out;
  out << text.size() << " bytes \"";
  for (unsigned char ch : text.substr(0, 24)) {
    if (ch >= 32 && ch < 127) {
      out << ch;
    } else {
      out << "\\x" << std::hex << static_cast<int>(ch) << std::dec;
    }
  }
  out << (text.size() > 24 ? "...\"" : "\"");
  return out.str();
}

// The current record against a model record.
::testing::AssertionResult currentIs(const Entry& e) {
  if (!CellFound()) return ::testing::AssertionFailure() << "no record, expected a " << kindName(e.kind);
  if (recordRow() != e.row) {
    return ::testing::AssertionFailure() << "the record of row " << recordRow() << ", expected row " << e.row;
  }
  std::uint16_t flags = gCurrentCell.flags;
  bool kindOk = false;
  switch (e.kind) {
    case Kind::Number: kindOk = (flags & kKindMask) == kKindReal; break;
    case Kind::Label: kindOk = isSpecialKind(flags) && !isRunRecord(flags); break;
    case Kind::Run: kindOk = isRunRecord(flags); break;
    case Kind::StyledLabel: kindOk = (flags & kKindMask) == kKindLabel; break;
  }
  if (!kindOk) {
    return ::testing::AssertionFailure() << "row " << e.row << ": flags 0x" << std::hex << flags << std::dec
                                         << ", expected a " << kindName(e.kind);
  }
  if (e.kind == Kind::Number) {
    double value = ReadReal();
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(e.number)) {
      return ::testing::AssertionFailure() << "row " << e.row << ": " << value << ", expected " << e.number;
    }
    return ::testing::AssertionSuccess();
  }
  if (e.kind == Kind::Run && ReadRunCount() != e.count) {
    return ::testing::AssertionFailure() << "run at row " << e.row << ": count " << ReadRunCount() << ", expected "
                                         << e.count;
  }
  char text[kMaxStoredText];
  int n = CopyText(text);
  std::string got(text, static_cast<std::size_t>(n));
  if (got != *e.text || TextLength() != static_cast<int>(e.text->size())) {
    return ::testing::AssertionFailure() << kindName(e.kind) << " at row " << e.row << ": " << shown(got)
                                         << " (length " << TextLength() << "), expected " << shown(*e.text);
  }
  return ::testing::AssertionSuccess();
}

// ---- The random edits -----------------------------------------------------------------

constexpr int kRowLimit = kMaxSheetRows;
const int kUsedColumns[] = {1, 2, 3, 4, 300, 798};
const int kSheetFirst = 1, kSheetLast = 4;

struct Volume {
  int fillRows;    // the first fill spans rows 1 to this in column 1, fewer in the others
  int maxRecords;  // no more records are created above this
  int maxChunks;   // no more text chunks are taken above this
  int steps;
  int fullCheckEvery;
};

class ModelRun {
 public:
  ModelRun(std::uint32_t seed, const Volume& volume)
      : rng_(seed), volume_(volume), seed_(seed), labelCounter_(static_cast<int>(seed % 241)) {}

  void run() {
    fill();
    while (step_ < volume_.steps && !::testing::Test::HasFailure()) {
      ++step_;
      edit();
      refresh();
      checkStep();
      if (step_ % volume_.fullCheckEvery == 0) checkEverything();
    }
    if (!::testing::Test::HasFailure()) checkEverything();
    if (::testing::Test::HasFailure()) {
      std::ostringstream out;
      for (const std::string& h : history_) out << "  " << h << "\n";
      ADD_FAILURE() << "seed " << seed_ << ", step " << step_ << (step_ == 0 ? " (the first fill)" : "")
                    << "; the last edits:\n" << out.str();
    }
  }

 private:
  // ---- Choices ----

  int pick(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<std::uint32_t>(hi - lo + 1)); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  int pickColumn() {
    return chance(70) ? pick(kSheetFirst, kSheetLast) : kUsedColumns[pick(4, 5)];
  }

  // Columns of a structural edit: one column, a block of sheet columns, or
  // every column of the store.
  std::pair<int, int> pickColumns() {
    int roll = pick(1, 100);
    if (roll <= 55) {
      int c = pickColumn();
      return {c, c};
    }
    if (roll <= 92) {
      int a = pick(kSheetFirst, kSheetLast), b = pick(kSheetFirst, kSheetLast);
      return {std::min(a, b), std::max(a, b)};
    }
    return {0, kLastStoreColumn};
  }

  // A row where things happen: near a record, at a page boundary of the
  // array, at the edges of a run, past the end, or anywhere.
  int pickRow(int c) {
    const Column& col = model_.columns[static_cast<std::size_t>(c)];
    int roll = pick(1, 100);
    int row = 1;
    if (col.empty() || roll <= 15) {
      row = pick(1, model_.lastRow(c) + 60);
    } else if (roll <= 50) {
      row = col[static_cast<std::size_t>(pick(0, static_cast<int>(col.size()) - 1))].row + pick(-2, 2);
    } else if (roll <= 70) {
      // The records on each side of a page boundary inside this column.
      int first = before_[static_cast<std::size_t>(c)];
      int end = first + static_cast<int>(col.size());
      int lowPage = first / kRecordsPerPage + 1, highPage = (end - 1) / kRecordsPerPage;
      if (lowPage <= highPage) {
        int index = pick(lowPage, highPage) * kRecordsPerPage + pick(-2, 1) - first;
        index = std::clamp(index, 0, static_cast<int>(col.size()) - 1);
        row = col[static_cast<std::size_t>(index)].row + pick(-1, 1);
      } else {
        row = col[static_cast<std::size_t>(pick(0, static_cast<int>(col.size()) - 1))].row;
      }
    } else if (roll <= 90) {
      const Entry* run = findRun(c);
      if (run != nullptr) {
        const int edges[] = {run->row - 1, run->row, run->row + 1, run->last() - 1, run->last(), run->last() + 1,
                             run->last() + 2};
        row = edges[pick(0, 6)];
      } else {
        row = col.back().last() + pick(-1, 2);
      }
    } else {
      row = col.back().last() + pick(-1, 3);
    }
    return std::clamp(row, 1, kRowLimit);
  }

  const Entry* findRun(int c) {
    const Column& col = model_.columns[static_cast<std::size_t>(c)];
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < col.size(); ++i) {
      if (col[i].kind == Kind::Run) runs.push_back(i);
    }
    if (runs.empty()) return nullptr;
    return &col[runs[static_cast<std::size_t>(pick(0, static_cast<int>(runs.size()) - 1))]];
  }

  // Lengths 0 to 240 all come round; a replacement swaps short and long often.
  const std::string& nextText(int oldLength) {
    int length = (labelCounter_++ * 37) % 241;
    if (oldLength >= 0 && chance(40)) length = oldLength > 20 ? pick(0, 6) : pick(100, 240);
    return makeText(length);
  }

  const std::string& makeText(int length) {
    std::string& text = texts_.emplace_back();
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(pick(1, 255)));
    return text;
  }

  int bandLength() {
    int roll = pick(1, 100);
    return roll <= 70 ? pick(1, 5) : roll <= 95 ? pick(6, 100) : pick(101, 600);
  }

  bool roomForRecords(int n) const { return total_ + n <= volume_.maxRecords; }
  bool roomForChunks(int n) const { return chunksInUse() + n <= volume_.maxChunks; }

  int chunksInUse() const {
    int n = 0;
    for (int c : kUsedColumns) {
      for (const Entry& e : model_.columns[static_cast<std::size_t>(c)]) n += chunksOf(e);
    }
    return n;
  }

  void note(std::string text) {
    history_.push_back(std::move(text));
    if (history_.size() > 12) history_.pop_front();
  }
  static std::string call(const char* name, std::initializer_list<int> args) {
    std::string s = name;
    s += '(';
    bool first = true;
    for (int a : args) {
      if (!first) s += ',';
      s += std::to_string(a);
      first = false;
    }
    return s + ')';
  }
  void touch(int c1, int c2, int r1, int r2) { touched_.push_back({c1, c2, r1, r2}); }

  // ---- Edits ----

  void fill() {
    // Columns of different lengths, so that some hold page boundaries and
    // others begin and end inside a page.
    const int percent[] = {100, 50, 30, 15, 25, 15};
    for (int k = 0; k < 6; ++k) {
      int c = kUsedColumns[k];
      int rows = volume_.fillRows * percent[k] / 100;
      int row = pick(1, 3);
      while (row <= rows) {
        int n = pick(1, 300);
        std::uint16_t flags = chance(80) ? kKindReal : kKindSpecial;
        note(call("CreateCells", {c, row, c, row + n - 1, flags}));
        CreateCells(c, row, c, row + n - 1, flags);
        model_.create(c, row, row + n - 1, freshFor(flags));
        refresh();
        checkAddress(c, row);
        checkAddress(c, row + n);
        if (::testing::Test::HasFailure()) return;
        row += n + (chance(50) ? 0 : pick(1, 40));
      }
    }
    // Every length 0 to 240 at a label and at a run of three rows, each text
    // replacing the one before (37 steps through the lengths: long and short
    // alternate).
    refresh();
    int row = model_.lastRow(798) + 2;
    for (int k = 0; k < 241 && !::testing::Test::HasFailure(); ++k) {
      int length = k * 37 % 241;
      const std::string& label = makeText(length);
      const std::string& runText = makeText(length);
      note(call("putLabel", {798, row, length, 0}) + " and " + call("putLabel", {798, row + 1, length, 3}));
      putLabel(798, row, label, 0);
      putLabel(798, row + 1, runText, 3);
      if (k == 0) {
        model_.create(798, row, row, blank(Kind::Label, row));
        Entry run = blank(Kind::Run);
        run.count = 3;
        model_.create(798, row + 1, row + 1, run);
        refresh();
      }
      Column& col = model_.columns[798];
      col[col.size() - 2].text = &label;
      col.back().text = &runText;
      checkAddress(798, row);
      checkAddress(798, row + 3);
    }
    step_ = 0;
    checkEverything();
  }

  static Entry freshFor(std::uint16_t flags) {
    Kind kind = flags == kKindReal ? Kind::Number : flags == kKindSpecial ? Kind::Label : Kind::StyledLabel;
    return blank(kind);
  }

  void edit() {
    touched_.clear();
    int roll = pick(1, 100);
    if (roll <= 14) {
      editNumber();
    } else if (roll <= 28) {
      editLabel();
    } else if (roll <= 44) {
      editRun();
    } else if (roll <= 54) {
      deleteBand();
    } else if (roll <= 58) {
      eraseBand();
    } else if (roll <= 67) {
      openBand();
    } else if (roll <= 74) {
      splitRun();
    } else if (roll <= 88) {
      createRectangle();
    } else if (roll <= 91) {
      alignColumn();
    } else {
      scanColumn();
    }
  }

  void editNumber() {
    for (int tries = 0; tries < 10; ++tries) {
      int c = pickColumn(), r = pickRow(c);
      int i = model_.covering(c, r);
      Column& col = model_.columns[static_cast<std::size_t>(c)];
      if (i >= 0 && (col[static_cast<std::size_t>(i)].kind != Kind::Number || col[static_cast<std::size_t>(i)].row != r)) {
        continue;
      }
      if (i < 0 && !roomForRecords(1)) continue;
      double value = static_cast<double>(pick(-1000000, 1000000)) / 64.0 + step_;
      note(call("putReal", {c, r}) + " " + std::to_string(value));
      putReal(c, r, value);
      if (i < 0) model_.create(c, r, r, blank(Kind::Number));
      col[static_cast<std::size_t>(model_.covering(c, r))].number = value;
      touch(c, c, r, r);
      return;
    }
  }

  void editLabel() {
    for (int tries = 0; tries < 10; ++tries) {
      int c = pickColumn(), r = pickRow(c);
      int i = model_.covering(c, r);
      Column& col = model_.columns[static_cast<std::size_t>(c)];
      Entry* e = i >= 0 ? &col[static_cast<std::size_t>(i)] : nullptr;
      if (e != nullptr && (e->kind == Kind::Number || e->row != r)) continue;
      if (e == nullptr && !roomForRecords(1)) continue;
      const std::string& text = nextText(e != nullptr ? static_cast<int>(e->text->size()) : -1);
      int runCount = e != nullptr && e->kind == Kind::Run ? e->count : 0;
      Entry next = e != nullptr ? *e : blank(Kind::Label, r);
      next.text = &text;
      if (!roomForChunks(chunksOf(next) - (e != nullptr ? chunksOf(*e) : 0))) continue;
      note(call("putLabel", {c, r, static_cast<int>(text.size()), runCount}));
      putLabel(c, r, text, runCount);
      if (e == nullptr) model_.create(c, r, r, blank(Kind::Label));
      col[static_cast<std::size_t>(model_.covering(c, r))] = next;
      touch(c, c, r, r);
      return;
    }
  }

  // A run over free rows: inside a gap between records (often the whole
  // gap), or below the last record.
  void editRun() {
    for (int tries = 0; tries < 20; ++tries) {
      int c = pickColumn();
      const Column& col = model_.columns[static_cast<std::size_t>(c)];
      int i = pick(-1, static_cast<int>(col.size()) - 1);
      int gapFirst = i < 0 ? 1 : col[static_cast<std::size_t>(i)].last() + 1;
      int gapLast = i + 1 < static_cast<int>(col.size()) ? col[static_cast<std::size_t>(i + 1)].row - 1
                                                          : std::min(kRowLimit, gapFirst + 400);
      if (gapLast - gapFirst + 1 < 2) continue;
      int first = chance(50) ? gapFirst : pick(gapFirst, gapLast - 1);
      int longest = gapLast - first + 1;
      int count = chance(40) ? longest : pick(2, std::min(longest, chance(80) ? 12 : 400));
      Entry run{first, Kind::Run, 0, &nextText(-1), count};
      if (!roomForRecords(1) || !roomForChunks(chunksOf(run))) return;
      note(call("putLabel", {c, first, static_cast<int>(run.text->size()), count}));
      putLabel(c, first, *run.text, count);
      model_.create(c, first, first, run);
      model_.columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(model_.covering(c, first))] = run;
      touch(c, c, first - 1, first + 2);
      touch(c, c, first + count - 2, first + count);
      return;
    }
  }

  void deleteBand() {
    auto [c1, c2] = pickColumns();
    int r1 = pickRow(c1 == 0 ? pickColumn() : c1);
    int r2 = std::min(kRowLimit, r1 + bandLength() - 1);
    note(call("DeleteCells", {c1, r1, c2, r2}) + " and CloseRowGap in each column");
    DeleteCells(c1, r1, c2, r2);
    for (int c = c1; c <= c2; ++c) {
      CloseRowGap(c, r1, r2);
      model_.erase(c, r1, r2);
      model_.closeGap(c, r1, r2);
    }
    touch(c1, c2, r1 - 2, r1 + 2);
    touch(c1, c2, r2 - 2, r2 + 2);
  }

  void eraseBand() {
    auto [c1, c2] = pickColumns();
    int r1 = pickRow(c1 == 0 ? pickColumn() : c1);
    int r2 = std::min(kRowLimit, r1 + bandLength() - 1);
    note(call("DeleteCells", {c1, r1, c2, r2}));
    DeleteCells(c1, r1, c2, r2);
    for (int c = c1; c <= c2; ++c) model_.erase(c, r1, r2);
    touch(c1, c2, r1 - 2, std::min(r2, r1 + 40));
    touch(c1, c2, r2 - 2, r2 + 2);
  }

  void openBand() {
    auto [c1, c2] = pickColumns();
    int r1 = pickRow(c1 == 0 ? pickColumn() : c1);
    int k = bandLength();
    for (int c = c1; c <= c2; ++c) {
      if (model_.lastRow(c) + k > kRowLimit) return;
    }
    note(call("OpenRowGap", {r1, r1 + k - 1}) + " in columns " + std::to_string(c1) + " to " + std::to_string(c2));
    for (int c = c1; c <= c2; ++c) {
      OpenRowGap(c, r1, r1 + k - 1);
      model_.openGap(c, r1, r1 + k - 1);
    }
    touch(c1, c2, r1 - 2, std::min(r1 + k, r1 + 40));
    touch(c1, c2, r1 + k - 2, r1 + k + 2);
  }

  void splitRun() {
    int c = pickColumn();
    int r = 0;
    const Entry* run = chance(85) ? findRun(c) : nullptr;
    if (run != nullptr) {
      int roll = pick(1, 100);
      r = roll <= 30 ? run->row : roll <= 60 ? run->last() : pick(run->row, run->last());
    } else {
      r = pickRow(c);  // any address: a plain label, a number, an empty one
    }
    if (!roomForRecords(2) || !roomForChunks(60)) return;
    note(call("SplitRunAt", {c, r}));
    SplitRunAt(c, r);
    model_.split(c, r);
    touch(c, c, r - 3, r + 3);
  }

  void createRectangle() {
    int c1 = 0, c2 = 0;
    if (chance(70)) {
      int a = pick(kSheetFirst, kSheetLast), b = pick(kSheetFirst, kSheetLast);
      c1 = std::min(a, b);
      c2 = std::max(a, b);
    } else {
      c1 = c2 = kUsedColumns[pick(4, 5)];
    }
    int r1 = pickRow(c1);
    int rows = chance(85) ? pick(1, 20) : pick(21, 400);
    int r2 = std::min(kRowLimit, r1 + rows - 1);
    const std::uint16_t kinds[] = {kKindReal, kKindSpecial, kKindLabel};
    std::uint16_t flags = kinds[pick(0, 2)];
    int n = 0;
    for (int c = c1; c <= c2; ++c) n += model_.missing(c, r1, r2);
    if (!roomForRecords(n)) return;
    note(call("CreateCells", {c1, r1, c2, r2, flags}));
    CreateCells(c1, r1, c2, r2, flags);
    for (int c = c1; c <= c2; ++c) model_.create(c, r1, r2, freshFor(flags));
    touch(c1, c2, r1 - 1, std::min(r2, r1 + 40) + 1);
    touch(c1, c2, r2 - 2, r2 + 2);
  }

  // Records added at or taken from the end of a column so that the next
  // column with records begins at a page's first record, or one record before
  // or after it.
  void alignColumn() {
    int k = pick(1, 5);
    int c = kUsedColumns[k], previous = kUsedColumns[k - 1];
    const Column& before = model_.columns[static_cast<std::size_t>(previous)];
    int first = before_[static_cast<std::size_t>(c)];
    int up = (first / kRecordsPerPage + 1) * kRecordsPerPage + pick(-1, 1) - first;
    int down = first - (first / kRecordsPerPage) * kRecordsPerPage + pick(-1, 1);
    if (up > 0 && up <= 400 && roomForRecords(up) && model_.lastRow(previous) + up <= kRowLimit) {
      int from = model_.lastRow(previous) + 1;
      note(call("CreateCells", {previous, from, previous, from + up - 1, kKindReal}) + " (column " +
           std::to_string(c) + " starts at record " + std::to_string(first + up) + ")");
      CreateCells(previous, from, previous, from + up - 1, kKindReal);
      model_.create(previous, from, from + up - 1, blank(Kind::Number));
    } else if (down > 0 && down <= 400 && down <= static_cast<int>(before.size())) {
      int from = before[before.size() - static_cast<std::size_t>(down)].row, to = model_.lastRow(previous);
      note(call("DeleteCells", {previous, from, previous, to}) + " (column " + std::to_string(c) +
           " starts at record " + std::to_string(first - down) + ")");
      DeleteCells(previous, from, previous, to);
      model_.erase(previous, from, to);
    } else {
      return;
    }
    touch(previous, previous, model_.lastRow(previous) - 2, model_.lastRow(previous) + 1);
    const Column& col = model_.columns[static_cast<std::size_t>(c)];
    if (!col.empty()) {
      touch(c, c, 1, 2);
      touch(c, c, col.front().row - 2, col.front().row + 2);
    }
  }

  // A downward scan row by row, and the records that follow an address.
  void scanColumn() {
    int c = pickColumn();
    int r0 = pickRow(c);
    int rows = pick(20, 400);
    note(call("StartColumnScan", {c, r0}) + " and ScanToRow for " + std::to_string(rows) + " rows");
    StartColumnScan(c, r0);
    for (int r = r0; r < r0 + rows && r <= kRowLimit; ++r) {
      gCurrentCell.row = static_cast<std::int16_t>(r);
      bool found = ScanToRow();
      int i = model_.covering(c, r);
      ASSERT_EQ(found, i >= 0) << "ScanToRow in column " << c << " row " << r;
      if (found) {
        ASSERT_TRUE(currentIs(model_.columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]))
            << "ScanToRow in column " << c << " row " << r;
      }
    }
    const Column& col = model_.columns[static_cast<std::size_t>(c)];
    int i = model_.covering(c, r0);
    std::size_t from = i >= 0 ? static_cast<std::size_t>(i) : Model::lowerIndex(col, r0);
    PositionColumnScan(c, r0);
    for (std::size_t k = from; k < col.size() && k < from + 100; ++k) {
      ASSERT_TRUE(NextInColumn()) << "column " << c << " from row " << r0 << ": record " << k - from;
      ASSERT_EQ(gCurrentCell.row, col[k].row);
      ASSERT_TRUE(currentIs(col[k]));
    }
    if (col.size() <= from + 100) {
      EXPECT_FALSE(NextInColumn()) << "column " << c << " ends after its last record";
    }
  }

  // ---- Checks ----

  void refresh() {
    before_.assign(kColumnTableSize, 0);
    total_ = 0;
    for (int c = 0; c < kColumns; ++c) {
      before_[static_cast<std::size_t>(c)] = total_;
      total_ += static_cast<int>(model_.columns[static_cast<std::size_t>(c)].size());
    }
    before_[kColumns] = before_[kColumns + 1] = total_;
  }

  // One address: found or not, which record, what it holds, and where the
  // lookup leaves the array position.
  void checkAddress(int c, int r) {
    FindCell(c, r);
    int i = model_.covering(c, r);
    const Column& col = model_.columns[static_cast<std::size_t>(c)];
    ASSERT_EQ(CellFound(), i >= 0) << "FindCell(" << c << "," << r << ")";
    std::size_t within = i >= 0 ? static_cast<std::size_t>(i) : Model::lowerIndex(col, r);
    int expected = before_[static_cast<std::size_t>(c)] + static_cast<int>(within);
    if (i >= 0) {
      ASSERT_EQ(indexOf(gCurrentCell.position), expected) << "FindCell(" << c << "," << r << ") position";
      ASSERT_TRUE(currentIs(col[static_cast<std::size_t>(i)])) << "FindCell(" << c << "," << r << ")";
    } else {
      ASSERT_EQ(indexOf(gCurrentCell.insertion), expected) << "FindCell(" << c << "," << r << ") insertion";
    }
  }

  void checkStep() {
    for (const auto& [c1, c2, r1, r2] : touched_) {
      for (int c = c1; c <= c2; ++c) {
        if (model_.columns[static_cast<std::size_t>(c)].empty() && c1 != c2) continue;
        for (int r = std::max(1, r1); r <= std::min(kRowLimit, r2); ++r) {
          checkAddress(c, r);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
    for (int k = 0; k < 12 && !::testing::Test::HasFatalFailure(); ++k) {
      int c = pickColumn();
      checkAddress(c, pickRow(c));
    }
    // A column without records, between or after the used ones.
    const int emptyColumns[] = {0, 5, 256, 299, 301, 797};
    checkAddress(emptyColumns[pick(0, 5)], pick(1, kRowLimit));
    ASSERT_EQ(CheckCellStore(), 0);
    ASSERT_EQ(CheckVirtualMemory(), 0);
    ASSERT_EQ(gVm.failure, 0);
  }

  // Every column's start, every record in order, and the chunks in use.
  void checkEverything() {
    for (int c = 0; c <= kEndOfArray; ++c) {
      ASSERT_EQ(indexOf(ColumnStart(c)), before_[static_cast<std::size_t>(c)]) << "start of column " << c;
    }
    for (int c : kUsedColumns) {
      const Column& col = model_.columns[static_cast<std::size_t>(c)];
      PositionColumnScan(c, 1);
      for (const Entry& e : col) {
        ASSERT_TRUE(NextInColumn()) << "column " << c << " ends before row " << e.row;
        ASSERT_TRUE(currentIs(e)) << "column " << c;
      }
      ASSERT_FALSE(NextInColumn()) << "column " << c << " has records beyond row " << model_.lastRow(c);
    }
    // The chunk pages: what is not free is held by the texts.
    int pages = 0, free = 0;
    for (int page = gCellStore.firstChunkPage; page != 0 && pages <= kLastPage; ++pages) {
      const std::uint8_t* p = GetPageForReading(page);
      free += core::get16(p);
      page = core::get16(p + 2);
    }
    EXPECT_EQ(pages * (kRecordsPerPage - 1) - free, chunksInUse()) << "chunks in use";
    ASSERT_EQ(CheckCellStore(), 0);
    ASSERT_EQ(CheckVirtualMemory(), 0);
  }

  struct Band {
    int c1, c2, r1, r2;
  };

  std::mt19937 rng_;
  Volume volume_;
  std::uint32_t seed_;
  Model model_;
  std::vector<int> before_;  // records before each column's start
  int total_ = 0;
  int step_ = 0;
  int labelCounter_ = 0;
  std::vector<Band> touched_;
  std::deque<std::string> history_;
  std::deque<std::string> texts_;  // every text made, for the model's records
};

// ---- The runs ---------------------------------------------------------------------------

class CellStoreModel : public StoreTest {
 protected:
  // Every allocated page by where it is now: the cell array's (low pages)
  // and the chunk and chain pages (high pages).
  struct Places {
    int resident = 0, expanded = 0, onDisk = 0;
    int arrayExpanded = 0, arrayOnDisk = 0;
  };
  static Places pagePlaces() {
    Places p;
    for (int page = 0; page <= kLastPage; ++page) {
      bool array = page < gVm.nextLowPage;
      if (!array && page <= gVm.nextHighPage) continue;
      if (gVm.flags[page] & kPageResident) {
        ++p.resident;
      } else if (gVm.flags[page] & kPageExpanded) {
        ++p.expanded;
        p.arrayExpanded += array;
      } else {
        ++p.onDisk;
        p.arrayOnDisk += array;
      }
    }
    return p;
  }

  // RUN_MODEL_SCALE=n runs n times the steps, for a longer soak by hand.
  void runSeed(const Budget& budget, std::uint32_t seed, Volume volume) {
    if (const char* scale = std::getenv("RUN_MODEL_SCALE")) volume.steps *= std::max(1, std::atoi(scale));
    VirtualMemoryShutdown();
    start(budget);
    ModelRun run(seed, volume);
    run.run();
  }
};

struct Case {
  Budget budget;
  std::uint32_t seed;
  Volume volume;
};

// Four or six swap buffers for an array of more pages.
TEST_F(CellStoreModel, PagesInConventionalMemoryAndTheSwapFile) {
  const Case cases[] = {
      {{64, 0}, 11, {.fillRows = 1800, .maxRecords = 5000, .maxChunks = 6000, .steps = 500, .fullCheckEvery = 50}},
      {{96, 0}, 13, {.fillRows = 2400, .maxRecords = 6000, .maxChunks = 6000, .steps = 300, .fullCheckEvery = 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    runSeed(c.budget, c.seed, c.volume);
    if (HasFailure()) return;
    Places p = pagePlaces();
    EXPECT_NE(gVm.swapHandle, 0) << "VM.TMP was created";
    EXPECT_EQ(gVm.bufferCount, static_cast<int>(c.budget.conventionalKb / 16));
    EXPECT_EQ(p.resident, 0) << "every conventional block became a swap buffer";
    EXPECT_GT(p.onDisk, gVm.bufferCount) << "more pages than buffers: pages were evicted and read back";
    EXPECT_GT(p.arrayOnDisk, 2) << "the array spans several pages";
  }
}

// The four frames over eight expanded pages, and no swap file.
TEST_F(CellStoreModel, PagesInExpandedMemoryOnly) {
  // Eight pages: the chain's, at most two chunk pages, at most four of the array.
  const Case cases[] = {
      {{0, 8}, 21, {.fillRows = 1900, .maxRecords = 5000, .maxChunks = 1300, .steps = 500, .fullCheckEvery = 50}},
      {{0, 8}, 22, {.fillRows = 1900, .maxRecords = 5000, .maxChunks = 1300, .steps = 400, .fullCheckEvery = 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    runSeed(c.budget, c.seed, c.volume);
    if (HasFailure()) return;
    Places p = pagePlaces();
    EXPECT_EQ(gVm.swapHandle, 0);
    EXPECT_EQ(p.resident + p.onDisk, 0);
    EXPECT_GT(p.expanded, kEmsFrames) << "more pages than frames: frames were mapped again and again";
    EXPECT_GT(p.arrayExpanded, 2) << "the array spans several pages";
  }
}

// Conventional memory, then expanded memory, then the swap file.
TEST_F(CellStoreModel, PagesInExpandedMemoryThenTheSwapFile) {
  const Case cases[] = {
      // Page 0 and pages 1 to 3 in conventional memory (later the swap
      // buffers), the chunk and chain pages and page 4 expanded, pages from 5
      // on the disk.
      {{64, 3}, 31, {.fillRows = 3000, .maxRecords = 8000, .maxChunks = 6000, .steps = 300, .fullCheckEvery = 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    runSeed(c.budget, c.seed, c.volume);
    if (HasFailure()) return;
    Places p = pagePlaces();
    EXPECT_NE(gVm.swapHandle, 0);
    EXPECT_EQ(p.resident, 0);
    EXPECT_GT(p.arrayExpanded, 0);
    EXPECT_GT(p.arrayOnDisk, gVm.bufferCount) << "more disk pages than buffers";
  }
}

}  // namespace
