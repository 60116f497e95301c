// Fuzz target: any bytes as an application's program file, bound-style (a
// valid menu block in front), go through the loader in this process. The
// loader either loads them, and the worksheet then recalculates and its store
// passes CheckCellStore, or ends the program with a message. Either way no
// LZW working page stays borrowed and no page stays locked.
//
// The seed is a small application built here and written by WriteProgramFile:
// labels (one a run), numbers, a style, two chained formulas, a range name,
// column widths and a title screen.
//
// How the program's end comes back here: program_load.h.
#include <cstdint>

#include "fuzz_support.h"
#include "program_load.h"

namespace {

bool setUp() {
  programload::Seeds seeds = programload::setUp();
  fuzzsupport::writeSeed("loan.app", seeds.loan);
  fuzzsupport::writeSeed("empty.app", seeds.empty);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = setUp();
  (void)ready;
  programload::loadFile({data, size});
  return 0;
}
