// run_with_faults.cpp: a test build of `run` with the virtual memory's fault
// injection armed from the environment. The program is `run`'s own entry
// (src/shell/run_main.cpp) linked with this file, which arms the seam before
// main starts:
//
//   FAIL_PAGE_ALLOCATION=N   page allocations fail from the N-th on (out of memory)
//   FAIL_SWAP_WRITE=N        writes of VM.TMP fail from the N-th on (a disk error)
//
// As the program's last end action it tells on standard error, for each armed
// fault, whether the run reached it:
//
//   fault page allocation 7: fired, failure 5
//   fault swap write 40: not reached, failure 0
//
// where the failure is the number the virtual memory kept of its last one.
// `run` itself has no such settings.
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "store/virtual_memory.h"

namespace {

struct ArmedFault {
  const char* variable;  // the environment variable that arms it
  const char* name;      // the operation, as the report names it
  int* left;             // the seam's counter
  int armedAt;           // N, 0 when not armed
};

ArmedFault gFaults[] = {
    {"FAIL_PAGE_ALLOCATION", "page allocation", &store::gVmFaults.pageAllocationsLeft, 0},
    {"FAIL_SWAP_WRITE", "swap write", &store::gVmFaults.swapWritesLeft, 0},
};

// A counter below 0 has fired.
void reportFaults() {
  for (const ArmedFault& f : gFaults) {
    if (f.armedAt == 0) continue;
    std::fprintf(stderr, "fault %s %d: %s, failure %d\n", f.name, f.armedAt,
                 *f.left < 0 ? "fired" : "not reached", store::gVm.failure);
  }
}

// Arms the seam from the environment, before `run`'s main begins.
struct ArmFromEnvironment {
  ArmFromEnvironment() {
    for (ArmedFault& f : gFaults) {
      const char* text = std::getenv(f.variable);
      if (text == nullptr || text[0] == '\0') continue;
      char* end = nullptr;
      long n = std::strtol(text, &end, 10);
      if (*end != '\0' || n < 1 || n > 1000000) {
        std::fprintf(stderr, "run_with_faults: %s must be a number from 1\n", f.variable);
        std::exit(2);
      }
      f.armedAt = static_cast<int>(n);
      *f.left = f.armedAt;
    }
    platform::hostAtEnd(reportFaults);
  }
};
const ArmFromEnvironment gArm;

}  // namespace
