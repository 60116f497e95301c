// program_fixture.h: real program files for tests, written from the store of
// the test process with the run-time's own writer.
#pragma once

#include <string>

namespace programfixture {

// Writes the current store, chain and gProgram as an application to a host
// path. `bound`: the menu block comes first, as in a bound executable, so
// that the file loads without the run-time's executable.
void writeApplication(const std::string& hostPath, bool bound = false);

// An application with an empty worksheet and the default settings, made in a
// run-time set up for the purpose (the test process's store starts over).
void writeEmptyApplication(const std::string& hostPath);

// Loads a bound-style file written by writeApplication(path, true) into the
// test process, as the load sequence does.
void loadBoundApplication(const std::string& hostPath);

}  // namespace programfixture
