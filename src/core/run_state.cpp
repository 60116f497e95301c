// run_state.cpp: the run-time's shared facts.
#include "core/run_state.h"

#include "core/international_settings.h"
#include "core/string_stack.h"

namespace core {

// Two separate resets: one clears the facts in gRun, the other leaves them and resets the string
// stack and international settings.
RunState gRun;

void ResetRunState() {
  gRun.breakFlag = 0;
  gRun.changed = false;
  gRun.dataFileName[0] = '\0';
  for (int i = 0; i < kAdapterFlagCount; ++i) gRun.detectedAdapter[i] = gRun.adapter[i] = 0;
}

void ResetCoreFloor() {
  ResetStack();
  ResetInternationalSettings();
}

}  // namespace core
