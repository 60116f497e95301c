// batch_start.h: the run-time brought up for a tool rather than a user: no
// terminal, no program file, an empty worksheet with the evaluator and the
// formula compiler ready. `appc` and the fuzz targets start this way.
#pragma once

namespace shell {

// Memory, expanded memory, DOS files, video and a headless keyboard over the
// default budgets; then a fresh run-time (ResetRunTime): an empty cell store,
// the evaluator and the compiler ready.
// The run-time waits for a key only after it has shown an error box; with no
// one to press it, `keyWanted` is called then (it should end the process).
void StartWorksheetWithoutTerminal(void (*keyWanted)());

}  // namespace shell
