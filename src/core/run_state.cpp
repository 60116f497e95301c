// run_state.cpp: the run-time's shared facts.
#include "core/run_state.h"

namespace core {

RunState gRun;

void ResetRunState() {
  gRun.breakFlag = 0;
  gRun.changed = false;
  gRun.dataFileName[0] = '\0';
  for (int i = 0; i < kAdapterFlagCount; ++i) gRun.detectedAdapter[i] = gRun.adapter[i] = 0;
}

}  // namespace core
