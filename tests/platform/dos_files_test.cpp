// The DOS file services against real files in a temporary directory mapped as
// drive D:, and sharing modes against a second real process.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform;

// What the critical-error handler was last called with.
struct CriticalLog {
  int calls = 0;
  CriticalError last{};
};
// The handler receives nothing but the error, so its record has to live outside the tests. A test
// that counts calls clears it before each one.
CriticalLog gCritical;
constexpr int kHandlerAnswer = 99;  // no DOS code: shows the call returns the handler's answer

int recordCritical(const CriticalError& error) {
  ++gCritical.calls;
  gCritical.last = error;
  return kHandlerAnswer;
}

// Callback for nftw. A nonzero result would stop the walk, and remove() takes files as well as
// empty directories.
int removeEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

// Gives each test an empty host directory mapped as D:, with C: at its default and no
// critical-error handler. The process's working directory, environment and drive table are shared
// by all tests, so SetUp saves what TearDown has to put back.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null buffer getcwd allocates the result, which has to be freed here. The directory is
    // saved first because tests move the process elsewhere.
    char* cwd = getcwd(nullptr, 0);
    savedCwd_ = cwd;
    std::free(cwd);
    if (const char* c = std::getenv("RUN_DRIVE_C")) savedDriveC_ = c;
    // A mapping inherited from the caller would move C:, and the tests that expect the host's root
    // there would fail.
    unsetenv("RUN_DRIVE_C");
    char templ[] = "/tmp/dos_files_test.XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    // The path is resolved through symbolic links because tests compare root_ with getcwd(), which
    // reports the resolved form. If /tmp were a link, the two spellings would differ.
    char* real = realpath(templ, nullptr);
    root_ = real;
    std::free(real);
    // The variable has to be set before dosFilesInit(), which builds the drive table from the
    // environment.
    setenv("RUN_DRIVE_D", root_.c_str(), 1);
    dosFilesInit();
    dosSetCriticalErrorHandler(nullptr);
    gCritical = {};
  }

  void TearDown() override {
    // The order matters: files are closed and the process leaves the temporary directory before it
    // is deleted. The variables are restored before the final dosFilesInit(), so the next test
    // doesn't start with a drive on a directory that is gone.
    dosCloseAll();
    dosSetCriticalErrorHandler(nullptr);
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    for (const char* v : {"RUN_DRIVE_D", "RUN_DRIVE_E", "RUN_DRIVE_F", "RUN_DRIVE_G"}) unsetenv(v);
    if (savedDriveC_.empty()) {
      unsetenv("RUN_DRIVE_C");
    } else {
      setenv("RUN_DRIVE_C", savedDriveC_.c_str(), 1);
    }
    // FTW_DEPTH visits the contents before their directory, without which remove() would meet
    // directories that aren't empty. FTW_PHYS doesn't follow symbolic links, so the deletion stays
    // inside root_.
    nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    dosFilesInit();
  }

  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

  void makeDirectory(const std::string& relative) const {
    // A failed ASSERT leaves this helper but not the test that called it; the test is still marked
    // as failed.
    ASSERT_EQ(mkdir(host(relative).c_str(), 0777), 0) << relative;
  }

  void makeFile(const std::string& relative, const std::string& content) const {
    std::ofstream out(host(relative), std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << relative;
  }

  std::string hostContent(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool hostExists(const std::string& relative) const {
    struct stat st {};
    return lstat(host(relative).c_str(), &st) == 0;
  }

  // The host names in a directory, as the host spells them.
  std::vector<std::string> hostNames(const std::string& relative) const {
    std::vector<std::string> names;
    // A directory that can't be opened gives an empty list, the same as an empty directory.
    if (DIR* d = opendir(host(relative).c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    // readdir promises no order. Sorting by bytes lets tests compare whole lists, with capitals
    // ahead of small letters: "Data" comes before "budget.ovr".
    std::sort(names.begin(), names.end());
    return names;
  }

  // Opens a DOS name and reads all of it through the DOS calls.
  std::string dosContent(const char* dosName) const {
    int h = -1;
    // The marker tells a failed open from an empty file, which gives "".
    if (dosOpen(dosName, kAccessRead | kShareDenyNone, &h) != kDosOk) return "<not opened>";
    // One read is enough because the test files hold a few bytes each, far below 256.
    char buffer[256];
    std::uint32_t done = 0;
    EXPECT_EQ(dosRead(h, buffer, sizeof buffer, &done), kDosOk);
    EXPECT_EQ(dosClose(h), kDosOk);
    return std::string(buffer, done);
  }

  std::string hostCwd() const {
    char* cwd = getcwd(nullptr, 0);
    std::string s = cwd != nullptr ? cwd : "";
    std::free(cwd);
    return s;
  }

  std::string root_;
  std::string savedCwd_;
  std::string savedDriveC_;
};

// ---- Names ------------------------------------------------------------------

TEST_F(DosFilesTest, ExistingNamesAreFoundCaseInsensitively) {
  makeFile("budget.ovr", "program");
  makeDirectory("Data");
  makeDirectory("Data/Sub2");
  makeFile("Data/Sub2/MixedCase.Wk1", "nested");
  makeFile("Report.txt", "exact");
  makeFile("REPORT.TXT", "upper");
  makeFile("caf\xC3\xA9.txt", "accent");  // café.txt in UTF-8

  EXPECT_EQ(dosContent("D:\\BUDGET.OVR"), "program");
  // Each part of the path is matched on its own, and "/" separates parts as "\\" does.
  EXPECT_EQ(dosContent("d:/data/SUB2/mixedcase.WK1"), "nested");
  EXPECT_EQ(dosContent("D:\\DATA\\sub2\\..\\Sub2\\.\\MIXEDCASE.WK1"), "nested");
  // The name as spelled wins; otherwise the first match in the host's byte order.
  EXPECT_EQ(dosContent("D:\\Report.txt"), "exact");
  // No file has this exact spelling, and two match without regard to case. "REPORT.TXT" comes
  // before "Report.txt" because 'E' (0x45) is below 'e' (0x65), so the answer is "upper".
  EXPECT_EQ(dosContent("D:\\report.TXT"), "upper");
  // Code page 437: é is 130, É is 144.
  EXPECT_EQ(dosContent("D:\\CAF\x90.TXT"), "accent");
  EXPECT_EQ(dosContent("D:\\caf\x82.txt"), "accent");

  std::string path;
  // Directories that exist take the host's spelling, DATA becoming Data, while the last part may
  // be missing and keeps its own.
  ASSERT_EQ(dosHostPath("D:\\DATA\\SUB2\\New File.Txt", &path), kDosOk);
  EXPECT_EQ(path, host("Data/Sub2/New File.Txt"));
  ASSERT_EQ(dosHostPath("D:\\Data\\CAF\x82", &path), kDosOk);
  EXPECT_EQ(path, host("Data/CAF\xC3\xA9"));  // missing: spelled as given
}

TEST_F(DosFilesTest, MissingNamesAndWildcardsFail) {
  makeFile("budget.ovr", "program");
  makeDirectory("Data");
  // Where the name fails decides the error. A missing or wildcard last part is a file not found;
  // the same trouble in an earlier part is a path not found.
  struct Case {
    const char* name;
    int expected;
  } cases[] = {
      {"D:\\NOFILE.TXT", kDosFileNotFound},
      {"D:\\NODIR\\FILE.TXT", kDosPathNotFound},
      {"D:\\BUDGET.OVR\\FILE.TXT", kDosPathNotFound},  // a file is no directory
      {"D:\\BUD*.OVR", kDosFileNotFound},
      {"D:\\BUDGET.OV?", kDosFileNotFound},
      {"D:\\DA?A\\BUDGET.OVR", kDosPathNotFound},
      {"D:\\DATA", kDosAccessDenied},  // a directory is no file
  };
  for (const Case& c : cases) {
    int h = -1;
    EXPECT_EQ(dosOpen(c.name, kAccessRead, &h), c.expected) << c.name;
    // The extended error has to agree with the returned code here. Sharing conflicts are
    // different: there the two differ.
    EXPECT_EQ(dosExtendedError(), c.expected) << c.name;
  }
  int h = -1;
  EXPECT_EQ(dosCreate("D:\\NODIR\\NEW.TXT", 0, &h), kDosPathNotFound);
  EXPECT_EQ(dosCreate("D:\\NEW*.TXT", 0, &h), kDosFileNotFound);
  std::string path;
  EXPECT_EQ(dosHostPath("D:\\NODIR\\FILE.TXT", &path), kDosPathNotFound);
  // The refused creates must have left nothing behind, neither a file nor a directory.
  EXPECT_EQ(hostNames(""), (std::vector<std::string>{"Data", "budget.ovr"}));
}

TEST_F(DosFilesTest, NewFilesTakeTheNameAsSpelled) {
  makeDirectory("data");
  int h = -1;
  // DATA is found as the existing "data", so no second directory appears; the new last part keeps
  // its mixed case.
  ASSERT_EQ(dosCreate("D:\\DATA\\NewFile.Txt", 0, &h), kDosOk);
  std::uint32_t done = 0;
  ASSERT_EQ(dosWrite(h, "hello", 5, &done), kDosOk);
  EXPECT_EQ(done, 5u);
  ASSERT_EQ(dosClose(h), kDosOk);
  EXPECT_EQ(hostNames("data"), std::vector<std::string>{"NewFile.Txt"});
  EXPECT_EQ(hostContent("data/NewFile.Txt"), "hello");

  // Creating it again under another spelling truncates the same file.
  ASSERT_EQ(dosCreate("d:\\data\\NEWFILE.TXT", 0, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  EXPECT_EQ(hostNames("data"), std::vector<std::string>{"NewFile.Txt"});
  EXPECT_EQ(hostContent("data/NewFile.Txt"), "");
  // The existence check ignores case too. A check by exact name would miss NewFile.Txt and create
  // a second file that DOS names couldn't tell apart.
  EXPECT_EQ(dosCreateNew("D:\\Data\\newfile.txt", 0, &h), kDosFileExists);

  // Long names, a trailing dot (DOS drops it), code page 437 to UTF-8.
  ASSERT_EQ(dosCreateNew("D:\\A Rather Long Name.Spreadsheet", 0, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  ASSERT_EQ(dosCreateNew("D:\\NOEXT.", 0, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  ASSERT_EQ(dosCreateNew("D:\\Caf\x82.wk1", 0, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  // The order is that of the sorted host names, so "data" comes last although it was made first.
  EXPECT_EQ(hostNames(""), (std::vector<std::string>{"A Rather Long Name.Spreadsheet",
                                                     "Caf\xC3\xA9.wk1", "NOEXT", "data"}));
}

TEST_F(DosFilesTest, TrueNameResolvesEveryForm) {
  makeDirectory("Data");
  makeDirectory("Data/Sub2");
  // The directory of D: is set while another drive is current, then D: is made current. From here
  // on, names without a drive or a leading backslash start at D:\DATA\SUB2.
  ASSERT_EQ(dosChangeDirectory("d:/data/sub2"), kDosOk);
  ASSERT_EQ(dosSetCurrentDrive(3), kDosOk);
  // Most of these names don't exist on the host, so the result comes from the text of the name
  // plus the current drive and directory. Wildcards pass through, and letters are folded to upper
  // case by code page 437.
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"D:\\A\\B\\..\\C", "D:\\A\\C"},
      {"d:/a/./b/", "D:\\A\\B"},
      {"D:\\..\\..\\X", "D:\\X"},  // ".." above the root stays there
      {"D:FILE.WK1", "D:\\DATA\\SUB2\\FILE.WK1"},
      {"D:..\\X", "D:\\DATA\\X"},
      {"\\ROOT.TXT", "D:\\ROOT.TXT"},
      {"rel\\name", "D:\\DATA\\SUB2\\REL\\NAME"},
      {".", "D:\\DATA\\SUB2"},
      {"..\\..\\..", "D:\\"},
      {"NAME.", "D:\\DATA\\SUB2\\NAME"},
      {"*.wk?", "D:\\DATA\\SUB2\\*.WK?"},
      {"caf\x82", "D:\\DATA\\SUB2\\CAF\x90"},
      {"C:\\Work", "C:\\WORK"},
  };
  char buffer[kDosPathMax];
  for (const Case& c : cases) {
    ASSERT_EQ(dosTrueName(c.name, buffer), kDosOk) << c.name;
    EXPECT_STREQ(buffer, c.expected) << c.name;
  }

  // 143 characters and the NUL fill the 144 bytes exactly.
  std::string longest = "D:\\" + std::string(140, 'N');
  ASSERT_EQ(dosTrueName(longest.c_str(), buffer), kDosOk);
  EXPECT_EQ(std::strlen(buffer), 143u);
  // One character more makes 144, which leaves no room for the NUL. The call must refuse it rather
  // than cut it short.
  std::string tooLong = "D:\\" + std::string(141, 'N');
  EXPECT_EQ(dosTrueName(tooLong.c_str(), buffer), kDosPathNotFound);
  // The limit holds for the resolved name: "D:\DATA\SUB2\" adds 13 characters to these 131, giving
  // 144, one too many.
  std::string tooLongRelative(131, 'R');  // short, but not below D:\DATA\SUB2
  EXPECT_EQ(dosTrueName(tooLongRelative.c_str(), buffer), kDosPathNotFound);
  EXPECT_EQ(dosExtendedError(), kDosPathNotFound);
  // An unmapped letter and a character that is no letter get the same plain error. The calls that
  // reach for a file on such a drive go through the critical-error handler instead.
  EXPECT_EQ(dosTrueName("Q:\\FILE", buffer), kDosInvalidDrive);
  EXPECT_EQ(dosTrueName("1:\\FILE", buffer), kDosInvalidDrive);
}

// ---- Drives and directories -------------------------------------------------

TEST_F(DosFilesTest, UnmappedDriveIsNotReady) {
  dosSetCriticalErrorHandler(recordCritical);
  DosFindData find;
  std::string path;
  int h = -1;
  // The lambdas capture by reference, so the calls share h, find and path. What they hold
  // afterwards isn't looked at, just the error reporting.
  struct Case {
    const char* what;
    std::function<int()> call;
  } cases[] = {
      {"open", [&] { return dosOpen("Q:\\FILE.TXT", kAccessRead, &h); }},
      {"create", [&] { return dosCreate("q:file.txt", 0, &h); }},
      {"delete", [&] { return dosDelete("Q:\\FILE.TXT"); }},
      {"mkdir", [&] { return dosMakeDirectory("Q:\\DIR"); }},
      {"chdir", [&] { return dosChangeDirectory("Q:\\"); }},
      {"find", [&] { return dosFindFirst("Q:\\*.*", 0, &find); }},
      {"host path", [&] { return dosHostPath("Q:\\FILE.TXT", &path); }},
  };
  for (const Case& c : cases) {
    // Without this reset the count would grow from case to case, and the check for exactly one
    // call would fail from the second case on.
    gCritical = {};
    EXPECT_EQ(c.call(), kHandlerAnswer) << c.what;
    EXPECT_EQ(gCritical.calls, 1) << c.what;
    EXPECT_FALSE(gCritical.last.characterDevice) << c.what;
    EXPECT_EQ(gCritical.last.code, 2) << c.what;
    // The handler's drive number counts from A as 0, so Q is 16.
    EXPECT_EQ(gCritical.last.drive, 16) << c.what;
    EXPECT_EQ(gCritical.last.extendedError, kDosDriveNotReady) << c.what;
    EXPECT_EQ(dosExtendedError(), kDosDriveNotReady) << c.what;
  }

  // Without a handler the call returns the extended error.
  dosSetCriticalErrorHandler(nullptr);
  EXPECT_EQ(dosOpen("Q:\\FILE.TXT", kAccessRead, &h), kDosDriveNotReady);
  // Calls that take a drive number refuse it as invalid.
  char buffer[kDosPathMax];
  DosDiskFree free{};
  // Two numberings meet here. These queries count A as 1 and keep 0 for the current drive, so Q is
  // 17; dosSetCurrentDrive counts A as 0, so Q is 16.
  EXPECT_EQ(dosGetCurrentDirectory(17, buffer), kDosInvalidDrive);
  EXPECT_EQ(dosSetCurrentDrive(16), kDosInvalidDrive);
  EXPECT_EQ(dosDiskFree(17, &free), kDosInvalidDrive);
  // The refused change leaves C: current, number 2 when A is 0.
  EXPECT_EQ(dosCurrentDrive(), 2);
}

TEST_F(DosFilesTest, DriveMappingFromTheEnvironment) {
  makeFile("budget.ovr", "program");
  // C: is the host's root unless moved; an empty value unmaps a letter.
  std::string path;
  // The existing directory is found as "tmp" and returned in the host's spelling.
  ASSERT_EQ(dosHostPath("C:\\TMP", &path), kDosOk);
  EXPECT_EQ(path, "/tmp");
  setenv("RUN_DRIVE_C", root_.c_str(), 1);
  setenv("RUN_DRIVE_E", "", 1);
  // The changed variables are read here; they have to be set before this call.
  dosFilesInit();
  // Two letters may stand for the same host directory, so the file is reached through both.
  EXPECT_EQ(dosContent("C:\\BUDGET.OVR"), "program");
  EXPECT_EQ(dosContent("D:\\BUDGET.OVR"), "program");
  char buffer[kDosPathMax];
  EXPECT_EQ(dosTrueName("E:\\X", buffer), kDosInvalidDrive);
}

TEST_F(DosFilesTest, InitTakesTheDriveThatHoldsTheHostDirectoryMostClosely) {
  makeDirectory("Work");
  makeDirectory("Work/Main");
  makeDirectory("Work/Ma");
  setenv("RUN_DRIVE_E", host("Work").c_str(), 1);
  setenv("RUN_DRIVE_G", host("Work/Ma").c_str(), 1);  // longer, but only as a string prefix
  // The process has to be in its directory before dosFilesInit(), which derives the current drive
  // and directory from it. C:, D: and E: all contain Work/Main, and E: has the longest root. G: at
  // Work/Ma must lose because the match has to end at a path separator.
  ASSERT_EQ(chdir(host("Work/Main").c_str()), 0);
  dosFilesInit();
  EXPECT_EQ(dosCurrentDrive(), 4);
  char buffer[kDosPathMax];
  ASSERT_EQ(dosGetCurrentDirectory(0, buffer), kDosOk);
  // The current directory is reported without drive letter or leading backslash, so a drive at its
  // root gives "".
  EXPECT_STREQ(buffer, "MAIN");
  ASSERT_EQ(dosGetCurrentDirectory(4, buffer), kDosOk);  // D:, not current, at its root
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(dosTrueName("X.TXT", buffer), kDosOk);
  EXPECT_STREQ(buffer, "E:\\MAIN\\X.TXT");
  ASSERT_EQ(dosTrueName("D:X.TXT", buffer), kDosOk);
  // A name with a drive but no leading backslash uses that drive's own directory. D: stayed at its
  // root although the process is deeper inside it.
  EXPECT_STREQ(buffer, "D:\\X.TXT");

  // C: alone holds everything: the whole host path, upper case.
  unsetenv("RUN_DRIVE_D");
  unsetenv("RUN_DRIVE_E");
  unsetenv("RUN_DRIVE_G");
  dosFilesInit();
  EXPECT_EQ(dosCurrentDrive(), 2);
  ASSERT_EQ(dosGetCurrentDirectory(3, buffer), kDosOk);
  // The leading slash is dropped to match the DOS form: a host path such as /tmp/x/Work/Main is
  // expected as TMP\X\WORK\MAIN.
  std::string expected = host("Work/Main").substr(1);
  for (char& c : expected) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(DosFilesTest, CurrentDirectoryFollowsTheHost) {
  makeDirectory("Data");
  makeDirectory("Data/Sub2");
  makeFile("Data/file.txt", "x");
  ASSERT_EQ(dosChangeDirectory("D:\\DATA\\SUB2"), kDosOk);
  EXPECT_EQ(hostCwd(), savedCwd_);  // D: is not the current drive yet
  // Making the drive current moves the process to the directory remembered for that drive, so host
  // and DOS agree about relative names.
  ASSERT_EQ(dosSetCurrentDrive(3), kDosOk);
  EXPECT_EQ(dosCurrentDrive(), 3);
  EXPECT_EQ(hostCwd(), host("Data/Sub2"));
  ASSERT_EQ(dosChangeDirectory(".."), kDosOk);
  EXPECT_EQ(hostCwd(), host("Data"));
  // A bare name is now looked up in Data, which shows that ".." moved the DOS side along with the
  // host.
  EXPECT_EQ(dosContent("FILE.TXT"), "x");
  char buffer[kDosPathMax];
  ASSERT_EQ(dosGetCurrentDirectory(0, buffer), kDosOk);
  EXPECT_STREQ(buffer, "DATA");

  EXPECT_EQ(dosChangeDirectory("D:\\DATA\\FILE.TXT"), kDosPathNotFound);
  EXPECT_EQ(dosChangeDirectory("D:\\NODIR"), kDosPathNotFound);
  EXPECT_EQ(dosChangeDirectory("D:\\DA*"), kDosPathNotFound);
  // The three refused changes, to a file, a missing directory and a wildcard, must leave the
  // process where it was.
  EXPECT_EQ(hostCwd(), host("Data"));
  ASSERT_EQ(dosChangeDirectory("\\"), kDosOk);
  EXPECT_EQ(hostCwd(), root_);
}

TEST_F(DosFilesTest, MakeAndRemoveDirectories) {
  ASSERT_EQ(dosMakeDirectory("D:\\NewDir"), kDosOk);
  EXPECT_EQ(hostNames(""), std::vector<std::string>{"NewDir"});
  // The new name matches the existing NewDir without regard to case. The refusal is access denied,
  // not the file-exists error that dosCreateNew gives.
  EXPECT_EQ(dosMakeDirectory("D:\\NEWDIR"), kDosAccessDenied);
  EXPECT_EQ(dosMakeDirectory("D:\\NODIR\\SUB"), kDosPathNotFound);
  ASSERT_EQ(dosMakeDirectory("D:\\NEWDIR\\Inner"), kDosOk);
  EXPECT_EQ(dosRemoveDirectory("D:\\NEWDIR"), kDosAccessDenied);  // not empty
  ASSERT_EQ(dosChangeDirectory("D:\\NEWDIR\\INNER"), kDosOk);
  // D: isn't the current drive here, yet its remembered directory is still protected. Removing it
  // would leave the drive pointing at nothing.
  EXPECT_EQ(dosRemoveDirectory("D:\\NEWDIR\\INNER"), kDosRemoveCurrentDirectory);
  // Moving D: back to its root is what allows the removal that follows.
  ASSERT_EQ(dosChangeDirectory("D:\\"), kDosOk);
  EXPECT_EQ(dosRemoveDirectory("D:\\NEWDIR\\INNER"), kDosOk);
  EXPECT_EQ(dosRemoveDirectory("D:\\NEWDIR\\INNER"), kDosPathNotFound);
  EXPECT_EQ(dosRemoveDirectory("D:\\NEWDIR"), kDosOk);
  EXPECT_TRUE(hostNames("").empty());
}

TEST_F(DosFilesTest, DiskFreeCountsThirtyTwoKilobyteClusters) {
  DosDiskFree info{};
  // Drive 4 is D:, as this call counts A as 1.
  ASSERT_EQ(dosDiskFree(4, &info), kDosOk);
  EXPECT_EQ(info.bytesPerSector, 512u);
  EXPECT_EQ(info.sectorsPerCluster, 64u);
  EXPECT_GT(info.totalClusters, 0u);
  EXPECT_LE(info.freeClusters, info.totalClusters);
  // A cluster is 512 * 64 = 32768 bytes, and 65535 of them make 2147450880, just under 2147483648.
  // Larger disks therefore have to be reported as smaller than they are.
  EXPECT_LE(info.totalClusters, 0xFFFFu);  // a 32-bit product of the three stays below 2 GB
}

// ---- Files ------------------------------------------------------------------

TEST_F(DosFilesTest, ReadWriteSeekAndTruncate) {
  int h = -1;
  ASSERT_EQ(dosCreate("D:\\FILE.DAT", 0, &h), kDosOk);
  EXPECT_GE(h, kDosFirstFileHandle);
  std::uint32_t done = 0, position = 0;
  ASSERT_EQ(dosWrite(h, "hello world", 11, &done), kDosOk);
  ASSERT_EQ(dosSeek(h, 6, kSeekSet, &position), kDosOk);
  EXPECT_EQ(position, 6u);
  char buffer[16] = {};
  // Asking for 16 bytes with 5 left succeeds with a count of 5. Reading at the end succeeds too,
  // with 0, so callers must test the count and not the return code.
  ASSERT_EQ(dosRead(h, buffer, sizeof buffer, &done), kDosOk);
  EXPECT_EQ(std::string(buffer, done), "world");
  ASSERT_EQ(dosRead(h, buffer, sizeof buffer, &done), kDosOk);
  EXPECT_EQ(done, 0u);  // at the end
  // Five back from the end at 11 is 6, the same place as before.
  ASSERT_EQ(dosSeek(h, -5, kSeekEnd, &position), kDosOk);
  EXPECT_EQ(position, 6u);

  // Out of range: refused, the position stays.
  EXPECT_EQ(dosSeek(h, -7, kSeekCurrent, &position), kDosInvalidFunction);
  ASSERT_EQ(dosSeek(h, 0x7FFFFFFF, kSeekSet, &position), kDosOk);
  EXPECT_EQ(dosSeek(h, 1, kSeekCurrent, &position), kDosInvalidFunction);
  EXPECT_EQ(dosSeek(h, 0, 3, &position), kDosInvalidFunction);
  // A seek by 0 from the current position changes nothing and reports where the handle stands,
  // which proves that the refused seeks didn't move it.
  ASSERT_EQ(dosSeek(h, 0, kSeekCurrent, &position), kDosOk);
  EXPECT_EQ(position, 0x7FFFFFFFu);

  // Writing nothing truncates or extends at the position.
  ASSERT_EQ(dosSeek(h, 5, kSeekSet, &position), kDosOk);
  // A zero length makes this a resize, and the null buffer is allowed because nothing is read from
  // it. At position 5 the file is cut from 11 bytes to "hello"; at 8 it grows by three zero bytes.
  ASSERT_EQ(dosWrite(h, nullptr, 0, &done), kDosOk);
  EXPECT_EQ(hostContent("FILE.DAT"), "hello");
  ASSERT_EQ(dosSeek(h, 8, kSeekSet, &position), kDosOk);
  ASSERT_EQ(dosWrite(h, nullptr, 0, &done), kDosOk);
  // The length is given because the literal contains NULs; without it the string would end after
  // "hello".
  EXPECT_EQ(hostContent("FILE.DAT"), std::string("hello\0\0\0", 8));
  EXPECT_EQ(dosCommit(h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  // A closed handle has to be refused by every later call until an open hands out its number
  // again.
  EXPECT_EQ(dosClose(h), kDosInvalidHandle);
  EXPECT_EQ(dosRead(h, buffer, 1, &done), kDosInvalidHandle);
  EXPECT_EQ(dosWrite(2, "x", 1, &done), kDosInvalidHandle);  // no standard devices here

  // Access modes hold: no writing a read handle, no reading a write handle.
  ASSERT_EQ(dosOpen("D:\\FILE.DAT", kAccessRead, &h), kDosOk);
  EXPECT_EQ(dosWrite(h, "x", 1, &done), kDosAccessDenied);
  ASSERT_EQ(dosClose(h), kDosOk);
  ASSERT_EQ(dosOpen("D:\\FILE.DAT", kAccessWrite, &h), kDosOk);
  EXPECT_EQ(dosRead(h, buffer, 1, &done), kDosAccessDenied);
  // Opening for writing neither truncates nor appends: the write starts at 0 and replaces one
  // byte, so "hello" becomes "Jello" and the three zeros remain.
  ASSERT_EQ(dosWrite(h, "J", 1, &done), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  EXPECT_EQ(hostContent("FILE.DAT"), std::string("Jello\0\0\0", 8));
  // Both modes are malformed: 3 lies past the three access values, and 0x50 past the five sharing
  // modes. They are refused as invalid access, unlike a well-formed mode that meets a conflict,
  // which is access denied.
  EXPECT_EQ(dosOpen("D:\\FILE.DAT", 0x03, &h), kDosInvalidAccess);
  EXPECT_EQ(dosOpen("D:\\FILE.DAT", 0x50, &h), kDosInvalidAccess);
}

TEST_F(DosFilesTest, HandleTableFillsUp) {
  makeFile("f", "");
  std::vector<int> handles;
  int h = -1, rc = kDosOk;
  // The cap of 100 ends the loop should the table never fill up; the check on rc below would then
  // fail instead of the test running on.
  while ((rc = dosOpen("D:\\F", kAccessRead, &h)) == kDosOk && handles.size() < 100) {
    EXPECT_GE(h, kDosFirstFileHandle);
    EXPECT_LT(h, kDosHandleCount);
    handles.push_back(h);
  }
  EXPECT_EQ(rc, kDosTooManyOpenFiles);
  EXPECT_FALSE(handles.empty());
  ASSERT_EQ(dosClose(handles[3]), kDosOk);
  ASSERT_EQ(dosOpen("D:\\F", kAccessRead, &h), kDosOk);
  // With the table full, the closed handle is the one free place, so the next open has to return
  // exactly that number.
  EXPECT_EQ(h, handles[3]);
}

TEST_F(DosFilesTest, FileTimeInDosPacking) {
  makeFile("dated", "");
  std::tm tm{};
  tm.tm_year = 2021 - 1900;
  tm.tm_mon = 2;  // March
  tm.tm_mday = 4;
  tm.tm_hour = 5;
  tm.tm_min = 6;
  tm.tm_sec = 9;  // DOS keeps two-second steps
  // A value of -1 lets mktime work out daylight saving itself. The time is local, as DOS file
  // times are.
  tm.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host("dated").c_str(), times, 0), 0);
  int h = -1;
  ASSERT_EQ(dosOpen("D:\\DATED", kAccessRead, &h), kDosOk);
  std::uint16_t date = 0, time = 0;
  ASSERT_EQ(dosGetFileTime(h, &date, &time), kDosOk);
  // The year counts from 1980, so 2021 is 41. Year, month and day are packed from the high bits
  // down: 41 * 512 + 3 * 32 + 4 = 21092.
  EXPECT_EQ(date, (41 << 9) | (3 << 5) | 4);
  // Hour, minute and half the seconds: 5 * 2048 + 6 * 32 + 4 = 10436. Nine seconds become 4 steps,
  // so the odd second is lost.
  EXPECT_EQ(time, (5 << 11) | (6 << 5) | 4);
}

TEST_F(DosFilesTest, AttributesAndReadOnlyFiles) {
  makeFile("plain.txt", "keep");
  makeFile(".profile", "");
  makeDirectory("dir");
  std::uint16_t attributes = 0;
  ASSERT_EQ(dosGetAttributes("D:\\PLAIN.TXT", &attributes), kDosOk);
  EXPECT_EQ(attributes, kAttrArchive);
  ASSERT_EQ(dosGetAttributes("D:\\.PROFILE", &attributes), kDosOk);
  // The host has no hidden attribute; a leading dot in the name stands for it.
  EXPECT_EQ(attributes, kAttrArchive | kAttrHidden);
  ASSERT_EQ(dosGetAttributes("D:\\DIR", &attributes), kDosOk);
  EXPECT_EQ(attributes, kAttrDirectory);
  EXPECT_EQ(dosGetAttributes("D:\\NONE", &attributes), kDosFileNotFound);
  // The directory attribute describes what an entry is and can't be given to a file.
  EXPECT_EQ(dosSetAttributes("D:\\PLAIN.TXT", kAttrDirectory), kDosAccessDenied);

  // Read-only is the owner's missing write permission, and DOS's refusals follow it.
  ASSERT_EQ(dosSetAttributes("D:\\PLAIN.TXT", kAttrReadOnly | kAttrArchive), kDosOk);
  struct stat st {};
  ASSERT_EQ(stat(host("plain.txt").c_str(), &st), 0);
  // All three write bits must be gone, not just the owner's.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(dosGetAttributes("D:\\PLAIN.TXT", &attributes), kDosOk);
  EXPECT_EQ(attributes, kAttrReadOnly | kAttrArchive);
  int h = -1;
  EXPECT_EQ(dosOpen("D:\\PLAIN.TXT", kAccessReadWrite, &h), kDosAccessDenied);
  EXPECT_EQ(dosExtendedError(), kDosAccessDenied);
  EXPECT_EQ(dosCreate("D:\\PLAIN.TXT", 0, &h), kDosAccessDenied);
  EXPECT_EQ(dosDelete("D:\\PLAIN.TXT"), kDosAccessDenied);
  // The refused dosCreate must not have truncated the file on its way to the error.
  EXPECT_EQ(hostContent("plain.txt"), "keep");
  EXPECT_EQ(dosContent("D:\\PLAIN.TXT"), "keep");

  ASSERT_EQ(dosSetAttributes("D:\\PLAIN.TXT", 0), kDosOk);
  ASSERT_EQ(stat(host("plain.txt").c_str(), &st), 0);
  // Clearing the attribute has to give the owner's write permission back, or the open for writing
  // that follows would be refused.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  ASSERT_EQ(dosOpen("D:\\PLAIN.TXT", kAccessReadWrite, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);

  // A file created read-only is still written through its handle.
  ASSERT_EQ(dosCreateNew("D:\\RO.TXT", kAttrReadOnly, &h), kDosOk);
  std::uint32_t done = 0;
  EXPECT_EQ(dosWrite(h, "ro", 2, &done), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
  EXPECT_EQ(hostContent("RO.TXT"), "ro");
  ASSERT_EQ(dosGetAttributes("D:\\RO.TXT", &attributes), kDosOk);
  EXPECT_EQ(attributes, kAttrReadOnly | kAttrArchive);
}

TEST_F(DosFilesTest, DeleteAndRename) {
  makeFile("budget.ovr", "program");
  makeDirectory("Data");
  makeFile("Data/taken.wk1", "");
  makeDirectory("other");
  setenv("RUN_DRIVE_E", host("other").c_str(), 1);
  // E: was added after SetUp had built the drive table, so the table is built again.
  dosFilesInit();

  // Within one drive a rename may change the directory, which moves the file. The new name is
  // stored as spelled.
  ASSERT_EQ(dosRename("D:\\BUDGET.OVR", "D:\\data\\Renamed.Ovr"), kDosOk);
  EXPECT_EQ(hostNames("Data"), (std::vector<std::string>{"Renamed.Ovr", "taken.wk1"}));
  EXPECT_EQ(hostContent("Data/Renamed.Ovr"), "program");
  // An existing target is never replaced here, unlike the host's rename(), which would overwrite
  // it.
  EXPECT_EQ(dosRename("D:\\DATA\\RENAMED.OVR", "D:\\DATA\\TAKEN.WK1"), kDosAccessDenied);
  // Both drives lie on the same host file system, so rename() could do it. The drive letters are
  // what count.
  EXPECT_EQ(dosRename("D:\\DATA\\RENAMED.OVR", "E:\\MOVED.OVR"), kDosNotSameDevice);
  // The target name matches the existing directory "other", yet the missing source determines the
  // error.
  EXPECT_EQ(dosRename("D:\\NONE", "D:\\OTHER"), kDosFileNotFound);
  EXPECT_EQ(dosRename("D:\\DATA\\RENAMED.OVR", "D:\\NODIR\\X"), kDosPathNotFound);
  ASSERT_EQ(dosRename("D:\\DATA", "D:\\Archive"), kDosOk);  // directories too

  EXPECT_EQ(dosDelete("D:\\ARCHIVE"), kDosAccessDenied);
  EXPECT_EQ(dosDelete("D:\\ARCHIVE\\NONE"), kDosFileNotFound);
  // Delete doesn't expand wildcards: RENAMED.OVR would match this pattern and has to survive it.
  EXPECT_EQ(dosDelete("D:\\ARCHIVE\\*.OVR"), kDosFileNotFound);
  ASSERT_EQ(dosDelete("D:\\ARCHIVE\\RENAMED.OVR"), kDosOk);
  EXPECT_EQ(hostNames("Archive"), std::vector<std::string>{"taken.wk1"});
}

// ---- Find first and next ----------------------------------------------------

class DosFindTest : public DosFilesTest {
 protected:
  void SetUp() override {
    // The base has to go first, since it creates root_ and maps D:, which the helpers below use.
    DosFilesTest::SetUp();
    makeDirectory("list");
    // The names cover the matching rules and two that DOS can't spell: "euro€.txt" has a character
    // outside code page 437, and "trailing." ends in a dot that DOS drops. No search may return
    // those two.
    for (const char* name : {"budget.ovr", "Budget.bak", "notes", "README.TXT", "a.b.c",
                             ".hidden", "x.wk1", "xy.wk1", "xyz.wk1", "caf\xC3\xA9.txt",
                             "euro\xE2\x82\xAC.txt", "trailing."}) {
      makeFile(std::string("list/") + name, "12345");
    }
    makeDirectory("list/sub");
  }

  // Every name a search finds, in order, or the error of the first call.
  std::vector<std::string> found(const char* pattern, std::uint16_t attributes,
                                 int* error = nullptr) {
    std::vector<std::string> names;
    DosFindData find;
    int rc = dosFindFirst(pattern, attributes, &find);
    // The first result is kept apart because rc is overwritten below; it tells a failed search
    // from one that found something and then ran out.
    if (error != nullptr) *error = rc;
    while (rc == kDosOk) {
      names.emplace_back(find.name);
      rc = dosFindNext(&find);
    }
    // A search has to end in one of these two ways. Anything else would otherwise pass as a short
    // list.
    EXPECT_TRUE(rc == kDosNoMoreFiles || rc == kDosPathNotFound) << pattern << ": " << rc;
    return names;
  }
};

TEST_F(DosFindTest, WildcardsMatchBaseAndExtensionApart) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* pattern;
    std::uint16_t attributes;
    Names expected;  // in the host's byte order of the names
  } cases[] = {
      {"D:\\LIST\\*.*", 0,
       {"BUDGET.BAK", "README.TXT", "A.B.C", "BUDGET.OVR", "CAF\x90.TXT", "NOTES", "X.WK1",
        "XY.WK1", "XYZ.WK1"}},
      {"D:\\LIST\\*", 0, {"NOTES"}},  // no dot: only names without an extension
      {"D:\\LIST\\*.", 0, {"NOTES"}},
      {"D:\\LIST\\X?.WK1", 0, {"X.WK1", "XY.WK1"}},  // "?" takes one character or the end
      {"D:\\LIST\\X*.WK1", 0, {"X.WK1", "XY.WK1", "XYZ.WK1"}},
      {"D:\\LIST\\X*Z.WK1", 0, {"X.WK1", "XY.WK1", "XYZ.WK1"}},  // "*" takes the rest of the part
      {"D:\\LIST\\*.B*", 0, {"BUDGET.BAK"}},
      {"D:\\LIST\\*.C", 0, {"A.B.C"}},  // split at the last dot
      {"d:/list/budget.*", 0, {"BUDGET.BAK", "BUDGET.OVR"}},
      {"D:\\LIST\\CAF\x82.TXT", 0, {"CAF\x90.TXT"}},
      {"D:\\LIST\\NOTES", 0, {"NOTES"}},
      {"D:\\LIST\\????.*", 0, {"A.B.C", "CAF\x90.TXT", "X.WK1", "XY.WK1", "XYZ.WK1"}},
      {"D:\\LIST\\*.*", kAttrHidden, {".HIDDEN", "BUDGET.BAK", "README.TXT", "A.B.C",
                                      "BUDGET.OVR", "CAF\x90.TXT", "NOTES", "X.WK1", "XY.WK1",
                                      "XYZ.WK1"}},
      {"D:\\LIST\\*", kAttrDirectory, {".", "..", "NOTES", "SUB"}},
      {"D:\\LIST\\S*.*", kAttrDirectory, {"SUB"}},
      {"D:\\*.*", kAttrDirectory, {"LIST"}},  // no "." and ".." in a drive's root
      {"D:\\LIST\\A.*", 0, {}},
      {"D:\\LIST\\*.*", kAttrVolume, {}},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_EQ(found(c.pattern, c.attributes, &error), c.expected) << c.pattern;
    EXPECT_EQ(error, c.expected.empty() ? kDosNoMoreFiles : kDosOk) << c.pattern;
  }
  ASSERT_EQ(dosSetCurrentDrive(3), kDosOk);
  ASSERT_EQ(dosChangeDirectory("LIST"), kDosOk);
  // Patterns without a directory search the current one, and a bare "D:" prefix does the same.
  EXPECT_EQ(found("X*.*", 0), (Names{"X.WK1", "XY.WK1", "XYZ.WK1"}));
  EXPECT_EQ(found("D:NOTES", 0), Names{"NOTES"});

  int error = 0;
  EXPECT_TRUE(found("D:\\NODIR\\*.*", 0, &error).empty());
  EXPECT_EQ(error, kDosPathNotFound);
}

TEST_F(DosFindTest, EntriesCarryAttributesSizeAndTime) {
  // Clearing the write bits on the host is what makes the entry read-only, just as
  // dosSetAttributes does.
  ASSERT_EQ(chmod(host("list/notes").c_str(), 0444), 0);
  DosFindData find;
  ASSERT_EQ(dosFindFirst("D:\\LIST\\NOTES", 0, &find), kDosOk);
  EXPECT_EQ(find.attributes, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(find.size, 5u);
  int h = -1;
  ASSERT_EQ(dosOpen("D:\\LIST\\NOTES", kAccessRead, &h), kDosOk);
  std::uint16_t date = 0, time = 0;
  ASSERT_EQ(dosGetFileTime(h, &date, &time), kDosOk);
  // The search and the open handle must report the same packed date and time for one file.
  EXPECT_EQ(find.date, date);
  EXPECT_EQ(find.time, time);
  ASSERT_EQ(dosFindFirst("D:\\LIST\\SUB", kAttrDirectory, &find), kDosOk);
  EXPECT_EQ(find.attributes, kAttrDirectory);
  EXPECT_EQ(find.size, 0u);
  EXPECT_EQ(dosFindNext(&find), kDosNoMoreFiles);
  // A finished search stays finished: asking again repeats the answer instead of starting over.
  EXPECT_EQ(dosFindNext(&find), kDosNoMoreFiles);
}

TEST_F(DosFindTest, DeletingFoundFilesSkipsNone) {
  DosFindData find;
  std::vector<std::string> deleted;
  // Each file is deleted before the next is asked for, so the directory shrinks during the search.
  // A search that counted entries in a freshly read directory would jump over one after every
  // deletion.
  for (int rc = dosFindFirst("D:\\LIST\\*.*", 0, &find); rc == kDosOk; rc = dosFindNext(&find)) {
    deleted.emplace_back(find.name);
    // The upper-case name from the search has to lead back to the file, whatever its host
    // spelling.
    ASSERT_EQ(dosDelete((std::string("D:\\LIST\\") + find.name).c_str()), kDosOk) << find.name;
  }
  // Twelve files were made. The hidden one wasn't asked for and two have no DOS name, which leaves
  // 9.
  EXPECT_EQ(deleted.size(), 9u);
  EXPECT_EQ(hostNames("list"), (std::vector<std::string>{".hidden", "euro\xE2\x82\xAC.txt",
                                                         "sub", "trailing."}));
}

// ---- Sharing ----------------------------------------------------------------

TEST_F(DosFilesTest, SharingModesBetweenTwoOpens) {
  makeFile("shared.wk1", "data");
  constexpr std::uint8_t R = kAccessRead, W = kAccessWrite, RW = kAccessReadWrite;
  // Each open must tolerate what the other does, in both directions. With W and deny none first, R
  // with deny write fails because the second forbids writing that is already going on. Two opens
  // for reading with deny write get along, as neither writes. In these cases compatibility mode
  // goes with compatibility mode and with no other.
  struct Case {
    std::uint8_t first, second;
    bool allowed;
  } cases[] = {
      {RW | kShareDenyWrite, RW | kShareDenyWrite, false},
      {RW | kShareDenyWrite, W | kShareDenyNone, false},
      {RW | kShareDenyWrite, R | kShareDenyNone, true},
      {RW | kShareDenyWrite, R | kShareDenyWrite, false},  // the first writes
      {R | kShareDenyWrite, R | kShareDenyWrite, true},
      {R | kShareDenyNone, RW | kShareDenyWrite, true},
      {W | kShareDenyNone, R | kShareDenyWrite, false},
      {RW | kShareDenyAll, R | kShareDenyNone, false},
      {R | kShareDenyRead, R | kShareDenyNone, false},
      {R | kShareDenyRead, W | kShareDenyNone, true},
      {RW | kShareDenyNone, RW | kShareDenyNone, true},
      {RW | kShareCompatibility, RW | kShareDenyWrite, false},
      {R | kShareCompatibility, R | kShareDenyAll, false},
      {R | kShareCompatibility, RW | kShareCompatibility, true},
  };
  for (const Case& c : cases) {
    int first = -1, second = -1;
    ASSERT_EQ(dosOpen("D:\\SHARED.WK1", c.first, &first), kDosOk);
    int rc = dosOpen("D:\\SHARED.WK1", c.second, &second);
    if (c.allowed) {
      EXPECT_EQ(rc, kDosOk) << int(c.first) << " then " << int(c.second);
      if (rc == kDosOk) {
        EXPECT_EQ(dosClose(second), kDosOk);
      }
    } else {
      // The call itself returns plain access denied; the extended error is what tells a sharing
      // conflict from missing permission.
      EXPECT_EQ(rc, kDosAccessDenied) << int(c.first) << " then " << int(c.second);
      EXPECT_EQ(dosExtendedError(), kDosSharingViolation);
    }
    ASSERT_EQ(dosClose(first), kDosOk);
    // The second mode is tried alone once the first handle is closed. This shows that closing ends
    // the reservation and that the mode was refused for the conflict, not for itself.
    ASSERT_EQ(dosOpen("D:\\SHARED.WK1", c.second, &second), kDosOk);  // the reservation went
    ASSERT_EQ(dosClose(second), kDosOk);
  }
}

// A second process holds a deny-write reservation; this one meets it.
TEST_F(DosFilesTest, ReservationHoldsAgainstAnotherProcess) {
  makeFile("Shared.WK1", "data");
  dosCloseAll();  // a forked child must share no open description with us
  // Two pipes keep the processes in step: "ready" brings back the result of the child's open, and
  // "release" keeps the child alive, holding the file, until this process closes its end.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // The child has to drop its own copy of the write end. While any copy is open, its read below
    // would never see the end of the pipe and the child would wait forever.
    close(release[1]);
    int h = -1;
    char rc = static_cast<char>(dosOpen("D:\\SHARED.WK1", kAccessReadWrite | kShareDenyWrite, &h));
    if (write(ready[1], &rc, 1) != 1) _exit(2);
    char c;
    // Nothing is ever sent; read returns 0 when the parent closes its end, and the child then
    // leaves.
    while (read(release[0], &c, 1) > 0) {
    }
    // _exit skips the test framework and TearDown, which would otherwise delete the parent's
    // directory. The reservation ends with the process.
    _exit(0);
  }
  // With this end closed, a child that dies early makes the read return 0 and the test fail,
  // instead of blocking.
  close(ready[1]);
  close(release[0]);
  char childRc = -1;
  // Waits until the child has opened the file, so the opens below can't run ahead of the
  // reservation.
  ASSERT_EQ(read(ready[0], &childRc, 1), 1);
  close(ready[0]);
  ASSERT_EQ(childRc, kDosOk);

  int h = -1;
  EXPECT_EQ(dosOpen("D:\\shared.wk1", kAccessReadWrite | kShareDenyWrite, &h), kDosAccessDenied);
  EXPECT_EQ(dosExtendedError(), kDosSharingViolation);
  // Compatibility mode gives no way around the other process's deny-write.
  EXPECT_EQ(dosOpen("D:\\shared.wk1", kAccessWrite | kShareCompatibility, &h), kDosAccessDenied);
  EXPECT_EQ(dosExtendedError(), kDosSharingViolation);
  // Deny-write leaves readers alone, provided they accept that the holder may write.
  ASSERT_EQ(dosOpen("D:\\shared.wk1", kAccessRead | kShareDenyNone, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);

  // Replacing, deleting or renaming the file meets the critical error.
  dosSetCriticalErrorHandler(recordCritical);
  struct Case {
    const char* what;
    std::function<int()> call;
  } cases[] = {
      {"create", [&] { return dosCreate("D:\\SHARED.WK1", 0, &h); }},
      {"delete", [&] { return dosDelete("D:\\SHARED.WK1"); }},
      {"rename", [&] { return dosRename("D:\\SHARED.WK1", "D:\\OTHER.WK1"); }},
  };
  for (const Case& c : cases) {
    gCritical = {};
    EXPECT_EQ(c.call(), kHandlerAnswer) << c.what;
    EXPECT_EQ(gCritical.calls, 1) << c.what;
    EXPECT_EQ(gCritical.last.code, 12) << c.what;
    // D: is 3 here, as the handler counts A as 0.
    EXPECT_EQ(gCritical.last.drive, 3) << c.what;
    EXPECT_EQ(gCritical.last.extendedError, kDosSharingViolation) << c.what;
    EXPECT_EQ(dosExtendedError(), kDosSharingViolation) << c.what;
  }
  EXPECT_EQ(hostNames(""), std::vector<std::string>{"Shared.WK1"});
  EXPECT_EQ(hostContent("Shared.WK1"), "data");  // not truncated

  close(release[1]);
  int status = 0;
  // The child has to be gone before the file is opened again, since its reservation lasts until it
  // exits.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(dosOpen("D:\\SHARED.WK1", kAccessReadWrite | kShareDenyWrite, &h), kDosOk);
  ASSERT_EQ(dosClose(h), kDosOk);
}

// A read-only file system answers every writing call with the write-protected
// critical error. The child mounts one in a mount namespace of its own.
TEST_F(DosFilesTest, ReadOnlyFileSystemIsWriteProtected) {
  makeDirectory("ro");
  // Plain integers, sent through the pipe as raw bytes. The child is a fork of this process, so
  // both sides agree on the layout.
  struct Result {
    int rc, calls, code, extendedError;
  };
  constexpr int kCalls = 7;
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(results[0]);
    std::string dir = host("ro");
    // The mounts must be made private after the namespace is split off; shared ones would pass the
    // new mount on to the host. Without the needed privilege one of these steps fails, and exit
    // code 3 tells the parent to skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", dir.c_str(), "tmpfs", 0, nullptr) != 0) {
      _exit(3);  // no mount namespace here
    }
    { std::ofstream(dir + "/file.txt") << "x"; }
    // The stream above is closed by the end of its block. A file still open for writing would make
    // the change to read-only fail.
    if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(3);
    dosSetCriticalErrorHandler(recordCritical);
    int h = -1;
    std::function<int()> calls[kCalls] = {
        [&] { return dosCreate("D:\\RO\\NEW.TXT", 0, &h); },
        [&] { return dosOpen("D:\\RO\\FILE.TXT", kAccessReadWrite, &h); },
        [&] { return dosDelete("D:\\RO\\FILE.TXT"); },
        [&] { return dosRename("D:\\RO\\FILE.TXT", "D:\\RO\\OTHER.TXT"); },
        [&] { return dosMakeDirectory("D:\\RO\\SUB"); },
        [&] { return dosSetAttributes("D:\\RO\\FILE.TXT", kAttrReadOnly); },
        [&] { return dosOpen("D:\\RO\\FILE.TXT", kAccessRead, &h); },  // reading works
    };
    for (auto& call : calls) {
      gCritical = {};
      // Values in braces are evaluated from left to right, so the call runs before the log is
      // read. Arguments in parentheses would have no such order.
      Result r{call(), gCritical.calls, gCritical.last.code, gCritical.last.extendedError};
      if (write(results[1], &r, sizeof r) != sizeof r) _exit(2);
    }
    _exit(0);
  }
  // The loop below ends at the end of the pipe, which comes when no write end is left, this
  // process's copy included.
  close(results[1]);
  Result r[kCalls] = {};
  std::size_t got = 0;
  // A pipe may deliver fewer bytes than asked for, so reading goes on until all seven results are
  // in or the child has gone. A child that can't mount sends nothing, and the loop ends at once.
  for (ssize_t n; got < sizeof r && (n = read(results[0], reinterpret_cast<char*>(r) + got,
                                                sizeof r - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  close(results[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // This has to be looked at before the byte count, which is 0 when the child couldn't mount.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    GTEST_SKIP() << "cannot mount here";
  }
  ASSERT_EQ(got, sizeof r);
  // The last call reads and is checked apart: it must succeed without bothering the handler,
  // though it follows six write-protect errors.
  for (int i = 0; i < kCalls - 1; ++i) {
    EXPECT_EQ(r[i].rc, kHandlerAnswer) << "call " << i;
    EXPECT_EQ(r[i].calls, 1) << "call " << i;
    EXPECT_EQ(r[i].code, 0) << "call " << i;
    EXPECT_EQ(r[i].extendedError, kDosWriteProtected) << "call " << i;
  }
  EXPECT_EQ(r[kCalls - 1].rc, kDosOk);
  EXPECT_EQ(r[kCalls - 1].calls, 0);
}

}  // namespace
