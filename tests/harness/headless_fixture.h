// headless_fixture.h: a store or formula fixture brought up with the whole
// run-time headless (harness::startHeadless) instead of the store's floor
// alone, for tests of the display, the shell, the files and the tools. The
// error box and the program's end are then the shell's own.
#pragma once

#include "harness/headless_platform.h"

namespace harness {

template <class Fixture>
class Headless : public Fixture {
 protected:
  void startRunTime() override { startHeadless(); }
};

}  // namespace harness
