// program_fixture.cpp: writing and loading program files in the test process.
#include "files/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "files/file_stream.h"
#include "files/program_file.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "harness/headless_platform.h"
#include "platform/dos_files.h"
#include "shell/startup.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace programfixture {

namespace {

// Returns the DOS name of a host path, or an empty string when none is found. A missing file is
// left behind empty.
std::string dosName(const std::string& hostPath) {
  // The file must exist for its DOS name to be found.
  std::FILE* touch = std::fopen(hostPath.c_str(), "ab");
  // Append mode keeps existing contents, which loadBoundApplication relies on: it asks for the
  // name of a file already written.
  if (touch != nullptr) std::fclose(touch);
  char name[platform::kDosPathMax];
  if (platform::dosNameForHostPath(std::filesystem::absolute(hostPath).c_str(), name) != platform::kDosOk) return "";
  return name;
}

}  // namespace

void writeApplication(const std::string& hostPath, bool bound) {
  std::filesystem::remove(hostPath);
  std::string name = dosName(hostPath);
  ASSERT_FALSE(name.empty()) << hostPath;
  files::Stream* out = files::createBinary(name.c_str());
  ASSERT_NE(out, nullptr) << name;
  if (bound) {
    ASSERT_TRUE(files::WriteMenuBlock(out));
  }
  ASSERT_TRUE(files::WriteProgramFile(out, nullptr));
  files::streamClose(out);
}

void writeEmptyApplication(const std::string& hostPath) {
  // Made absolute before the directory changes. A relative path would otherwise resolve inside the
  // work directory and be deleted with it at the end.
  std::string target = std::filesystem::absolute(hostPath);
  std::string saved = std::filesystem::current_path();
  char pattern[] = "/tmp/run-program-XXXXXX";
  std::string work = mkdtemp(pattern);
  std::filesystem::current_path(work);
  harness::startHeadless();  // the whole run-time, fresh
  writeApplication(target, false);
  // The virtual memory is shut down while its work directory is still current, before that
  // directory is removed.
  store::VirtualMemoryShutdown();
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(work);
}

void loadBoundApplication(const std::string& hostPath) {
  std::string name = dosName(hostPath);
  ASSERT_FALSE(name.empty());
  std::snprintf(shell::gStartup.programFileName, sizeof shell::gStartup.programFileName, "%s", name.c_str());
  shell::gStartup.programNameSwitch = 0;
  ASSERT_TRUE(shell::OpenProgramFile(0));
  // The store is emptied only once the file has opened, and before the load fills it, so no cells
  // of the previous application remain.
  store::ResetCellStore();
  files::LoadProgramFile();
}

}  // namespace programfixture
