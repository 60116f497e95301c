// dos_files.cpp: the DOS file services over the host file system.
//
// This file implements dos_files.h: the drive mapping and the current
// directories, DOS names to host paths, the handle table with sharing modes
// published as open-file-description locks, find first and next, and the way
// host failures become DOS error codes and critical errors.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace platform {

DosFilesState gDosFiles;

namespace {

// {==== Errors ================================================================

// Records a plain failure and returns its code.
int fail(int code) {
  gDosFiles.extendedError = code;
  return code;
}

// Reports a disk failure through the critical-error handler, as INT 24h would;
// the handler's answer is what the failing call returns.
int critical(int code, int drive, int extendedError) {
  gDosFiles.extendedError = extendedError;
  if (gDosFiles.criticalHandler == nullptr) return extendedError;
  CriticalError error{false, code, drive, extendedError};
  return gDosFiles.criticalHandler(error);
}

// What the failing host call was doing, which chooses the critical-error code
// of an I/O error.
enum class HostOp { Read, Write, Other };

// Turns a host errno into the DOS answer. `notFound` is the code for ENOENT:
// kDosFileNotFound for a file, kDosPathNotFound for a directory.
int hostFailure(int error, int drive, HostOp op, int notFound) {
  switch (error) {
    case ENOENT:
      return fail(notFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return fail(kDosPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
    case EINVAL:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return fail(kDosAccessDenied);
    case EMFILE:
    case ENFILE:
      return fail(kDosTooManyOpenFiles);
    case EEXIST:
      return fail(kDosFileExists);
    case EXDEV:
      return fail(kDosNotSameDevice);
    case ENOMEM:
      return fail(kDosInsufficientMemory);
    case EBADF:
      return fail(kDosInvalidHandle);
    case EROFS:
      return critical(0, drive, kDosWriteProtected);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return critical(2, drive, kDosDriveNotReady);
    case EIO:
      if (op == HostOp::Read) return critical(11, drive, kDosReadFault);
      if (op == HostOp::Write) return critical(10, drive, kDosWriteFault);
      return critical(12, drive, kDosGeneralFailure);
    default:
      return critical(12, drive, kDosGeneralFailure);
  }
}

// }====

// {==== Names =================================================================

bool isSlash(char c) { return c == '\\' || c == '/'; }

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(cp437ToUpper(static_cast<std::uint8_t>(c)));
  return out;
}

std::string hostJoin(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// The DOS form of a host name (code page 437, upper case) into *out. False
// when the name has a character the code page lacks, one that a DOS name cannot
// hold, or a trailing dot (which DOS drops).
bool dosFormOf(std::string_view hostName, std::string* out) {
  std::string name = utf8ToCp437(hostName, '\0');
  if (name.empty() || name.size() >= static_cast<std::size_t>(kDosPathMax)) return false;
  for (char c : name) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
  }
  if (name.back() == '.' && name != "." && name != "..") return false;
  *out = upperCase(name);
  return true;
}

// A DOS name taken apart: its drive and its absolute path, one component per
// entry, "." and ".." resolved. `spelled` keeps each component as the program
// wrote it (new files get that name, and it is tried first on the host);
// `upper` is its DOS form.
struct ParsedName {
  int drive = 0;
  std::vector<std::string> spelled;
  std::vector<std::string> upper;
};

// Adds the components of a path to *name. A colon is not allowed in a name.
int addComponents(std::string_view path, ParsedName* name) {
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = i;
    while (end < path.size() && !isSlash(path[end])) ++end;
    std::string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!name->spelled.empty()) {  // above the root stays at the root
        name->spelled.pop_back();
        name->upper.pop_back();
      }
      continue;
    }
    if (part.find(':') != std::string_view::npos) return kDosPathNotFound;
    while (part.size() > 1 && part.back() == '.') part.remove_suffix(1);  // "NAME." is "NAME"
    name->spelled.emplace_back(part);
    name->upper.push_back(upperCase(part));
  }
  return kDosOk;
}

// The canonical DOS form: "X:\" and the components.
std::string canonicalName(const ParsedName& name) {
  std::string out;
  out += static_cast<char>('A' + name.drive);
  out += ":\\";
  for (std::size_t i = 0; i < name.upper.size(); ++i) {
    if (i > 0) out += '\\';
    out += name.upper[i];
  }
  return out;
}

// Takes a DOS name apart (not yet recorded as a failure): kDosInvalidDrive for
// a drive that is no letter, kDosPathNotFound for a colon inside the name or a
// canonical form that does not fit kDosPathMax. The drive may be unmapped.
int parseName(const char* dosName, ParsedName* name) {
  std::string_view s = dosName != nullptr ? dosName : "";
  name->drive = gDosFiles.currentDrive;
  name->spelled.clear();
  name->upper.clear();
  if (s.size() >= 2 && s[1] == ':') {
    std::uint8_t letter = cp437ToUpper(static_cast<std::uint8_t>(s[0]));
    if (letter < 'A' || letter > 'Z') return kDosInvalidDrive;
    name->drive = letter - 'A';
    s.remove_prefix(2);
  }
  if (s.empty() || !isSlash(s[0])) {
    if (int rc = addComponents(gDosFiles.currentDir[name->drive], name)) return rc;
  }
  if (int rc = addComponents(s, name)) return rc;
  if (canonicalName(*name).size() + 1 > static_cast<std::size_t>(kDosPathMax)) {
    return kDosPathNotFound;
  }
  return kDosOk;
}

bool driveMapped(int drive) {
  return drive >= 0 && drive < kDosDriveCount && !gDosFiles.driveRoot[drive].empty();
}

// The names in a host directory, sorted by byte value, without "." and "..".
// False (errno set) when the directory cannot be read.
bool listDirectory(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* entry = readdir(d)) {
    std::string_view n = entry->d_name;
    if (n != "." && n != "..") names->emplace_back(n);
  }
  closedir(d);
  std::sort(names->begin(), names->end());
  return true;
}

// Finds one component in a host directory: the name as spelled first, else
// the first host name in byte order whose DOS form is `upper`. Returns 0 with
// *found telling, and *hostName and *st filled when found; or an errno value.
int findComponent(const std::string& dir, const std::string& spelled, const std::string& upper,
                  std::string* hostName, struct stat* st, bool* found) {
  *found = false;
  std::string exact = cp437ToUtf8(spelled);
  if (stat(hostJoin(dir, exact).c_str(), st) == 0) {
    *hostName = exact;
    *found = true;
    return 0;
  }
  if (errno != ENOENT) return errno;
  std::vector<std::string> names;
  if (!listDirectory(dir, &names)) return errno;
  std::string form;
  for (const std::string& n : names) {  // sorted: the first match wins
    if (!dosFormOf(n, &form) || form != upper) continue;
    if (stat(hostJoin(dir, n).c_str(), st) != 0) continue;
    *hostName = n;
    *found = true;
    return 0;
  }
  return 0;
}

// Where a parsed name lies on the host.
struct HostName {
  std::string path;  // host path; a missing last component spelled as given
  bool exists = false;
  struct stat st {};  // of the existing file or directory
};

// Finds a parsed name on the host. An unmapped drive, or one whose directory is
// missing, raises the drive-not-ready critical error. A directory on the way that
// is missing, no directory or holds a wildcard: kDosPathNotFound. A wildcard in
// the last component fails with `wildcardError`, or with 0 the component is
// kept as given, unlooked-for. Every failure is recorded.
int resolveHost(const ParsedName& name, int wildcardError, HostName* host) {
  if (!driveMapped(name.drive)) return critical(2, name.drive, kDosDriveNotReady);
  host->path = gDosFiles.driveRoot[name.drive];
  host->exists = false;
  if (stat(host->path.c_str(), &host->st) != 0 || !S_ISDIR(host->st.st_mode)) {
    return critical(2, name.drive, kDosDriveNotReady);
  }
  std::size_t n = name.upper.size();
  for (std::size_t i = 0; i < n; ++i) {
    bool last = i + 1 == n;
    if (hasWildcard(name.upper[i])) {
      if (!last) return fail(kDosPathNotFound);
      if (wildcardError != 0) return fail(wildcardError);
      host->path = hostJoin(host->path, cp437ToUtf8(name.spelled[i]));
      return kDosOk;
    }
    std::string hostName;
    bool found = false;
    int error = findComponent(host->path, name.spelled[i], name.upper[i], &hostName, &host->st,
                              &found);
    if (error != 0) return hostFailure(error, name.drive, HostOp::Other, kDosPathNotFound);
    if (!found) {
      if (!last) return fail(kDosPathNotFound);
      host->path = hostJoin(host->path, cp437ToUtf8(name.spelled[i]));
      return kDosOk;
    }
    host->path = hostJoin(host->path, hostName);
    if (!last && !S_ISDIR(host->st.st_mode)) return fail(kDosPathNotFound);
  }
  host->exists = true;
  return kDosOk;
}

// Parses and resolves a DOS name (see resolveHost). Every failure is recorded.
int lookUp(const char* dosName, int wildcardError, ParsedName* name, HostName* host) {
  if (int rc = parseName(dosName, name)) return fail(rc);
  return resolveHost(*name, wildcardError, host);
}

// The DOS form of the current directory of a parsed directory name.
std::string directoryForm(const ParsedName& name) {
  std::string out;
  for (std::size_t i = 0; i < name.upper.size(); ++i) {
    if (i > 0) out += '\\';
    out += name.upper[i];
  }
  return out;
}

// }====

// {==== Drives ================================================================

// The host directory a RUN_DRIVE_ value names, resolved so that it compares with
// getcwd; without a trailing "/".
std::string driveDirectory(const char* value, const std::string& cwd) {
  std::string dir = value;
  if (dir[0] != '/') dir = hostJoin(cwd, dir);
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    std::free(real);
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The mapped drive whose host directory holds an absolute host path most
// closely, with the length of that directory; -1 when none does.
int driveHolding(const std::string& hostPath, std::size_t* rootLength) {
  int best = -1;
  std::size_t bestLength = 0;
  for (int d = 0; d < kDosDriveCount; ++d) {
    const std::string& root = gDosFiles.driveRoot[d];
    if (root.empty()) continue;
    bool holds = root == "/" || hostPath == root ||
                 (hostPath.compare(0, root.size(), root) == 0 && hostPath[root.size()] == '/');
    if (holds && (best < 0 || root.size() > bestLength)) {
      best = d;
      bestLength = root.size();
    }
  }
  *rootLength = bestLength;
  return best;
}

// The DOS form of a host path below a drive's directory ("work/main" becomes
// "WORK\MAIN"). False when a component has no DOS form or the result is too long.
bool dosDirectoryOf(std::string_view rest, std::string* out) {
  out->clear();
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t end = rest.find('/', i);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(i, end - i);
    i = end + 1;
    if (part.empty()) continue;
    std::string form;
    if (!dosFormOf(part, &form) || form == "." || form == "..") return false;
    if (!out->empty()) *out += '\\';
    *out += form;
  }
  return out->size() + 4 <= static_cast<std::size_t>(kDosPathMax);  // "X:\" and NUL
}

// }====

// {==== Attributes, times, wildcards ==========================================

bool readOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The DOS attributes of a host entry called `hostName` ("" for a drive's root).
std::uint16_t attributesOf(const struct stat& st, std::string_view hostName) {
  std::uint16_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (readOnly(st)) attributes |= kAttrReadOnly;
  if (!hostName.empty() && hostName[0] == '.' && hostName != "." && hostName != "..") {
    attributes |= kAttrHidden;
  }
  return attributes;
}

std::string_view lastComponent(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The DOS packing of a host time, clamped to the years 1980 to 2107.
void packTime(time_t t, std::uint16_t* date, std::uint16_t* time) {
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    *date = (1 << 5) | 1;  // 1 January 1980
    *time = 0;
    return;
  }
  if (year > 2107) {
    *date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  *date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  *time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// One part (base name or extension) against its pattern: "?" takes one
// character or the end, "*" the rest.
bool matchPart(std::string_view pattern, std::string_view part) {
  std::size_t j = 0;
  for (char c : pattern) {
    if (c == '*') return true;
    if (c == '?') {
      if (j < part.size()) ++j;
      continue;
    }
    if (j >= part.size() || part[j] != c) return false;
    ++j;
  }
  return j == part.size();
}

// Splits a name at its last dot; "." and ".." are all base name.
void splitExtension(std::string_view name, std::string_view* base, std::string_view* extension) {
  std::size_t dot = name.rfind('.');
  if (name == "." || name == ".." || dot == std::string_view::npos) {
    *base = name;
    *extension = {};
    return;
  }
  *base = name.substr(0, dot);
  *extension = name.substr(dot + 1);
}

// A DOS name against a DOS pattern, both upper case.
bool matchesPattern(std::string_view pattern, std::string_view name) {
  std::string_view patternBase, patternExtension, base, extension;
  splitExtension(pattern, &patternBase, &patternExtension);
  splitExtension(name, &base, &extension);
  return matchPart(patternBase, base) && matchPart(patternExtension, extension);
}

// }====

// {==== Sharing ===============================================================
//
// Each open publishes what it has and what it denies as shared (read) locks of
// its open file description on four bytes far beyond any data:
//
//   kShareBase + 0  has read access        kShareBase + 2  denies read
//   kShareBase + 1  has write access       kShareBase + 3  denies write
//
// An opener first takes its own locks, then asks whether any other description
// holds the opposing byte (F_OFD_GETLK with a write lock ignores the asker's own
// description). Taking before testing means two racing openers may both fail,
// but never both succeed. The locks go with the description: at close, and at
// process exit.

constexpr off_t kShareBase = 0x7FFFFFFFFFFFFF00;
enum ShareByte { kHasRead, kHasWrite, kDeniesRead, kDeniesWrite };

struct ShareClaims {
  bool read, write, denyRead, denyWrite;
};

ShareClaims claimsOf(std::uint8_t mode) {
  int access = mode & 0x07;
  int share = mode & 0x70;
  return {access != kAccessWrite, access != kAccessRead,
          share == kShareDenyAll || share == kShareDenyRead,
          share == kShareDenyAll || share == kShareDenyWrite};
}

// Sets (F_RDLCK), or tests for (F_WRLCK) another description's lock on, one byte.
// Returns the fcntl result; for a test, *held tells whether another holds it.
int shareLock(int fd, ShareByte byte, short type, bool* held) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareBase + byte;
  lock.l_len = 1;
  int command = type == F_WRLCK ? F_OFD_GETLK : F_OFD_SETLK;
  int rc = fcntl(fd, command, &lock);
  if (held != nullptr) *held = rc == 0 && lock.l_type != F_UNLCK;
  return rc;
}

// Whether another open description holds the byte.
bool heldByOther(int fd, ShareByte byte) {
  bool held = false;
  shareLock(fd, byte, F_WRLCK, &held);
  return held;
}

// Publishes the claims on fd (when `publish`: fd must be readable) and tests
// them against every other open of the file. False on a conflict; the caller
// then closes fd, which drops what was published. A file system without locks
// leaves sharing unenforced, as DOS without SHARE.
bool takeSharing(int fd, ShareClaims claims, bool publish) {
  if (publish) {
    const bool bits[4] = {claims.read, claims.write, claims.denyRead, claims.denyWrite};
    for (int b = 0; b < 4; ++b) {
      if (!bits[b]) continue;
      if (shareLock(fd, static_cast<ShareByte>(b), F_RDLCK, nullptr) != 0) {
        if (errno == EAGAIN || errno == EACCES) return false;  // a foreign write lock
        return true;
      }
    }
  }
  if (claims.write && heldByOther(fd, kDeniesWrite)) return false;
  if (claims.read && heldByOther(fd, kDeniesRead)) return false;
  if (claims.denyWrite && heldByOther(fd, kHasWrite)) return false;
  if (claims.denyRead && heldByOther(fd, kHasRead)) return false;
  return true;
}

// Whether some open of the host file denies write (deny write or deny all),
// which keeps it from being deleted or renamed.
bool denyWriteHeld(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  bool held = heldByOther(fd, kDeniesWrite);
  close(fd);
  return held;
}

// }====

// {==== Handles ===============================================================

int freeSlot() {
  for (int h = kDosFirstFileHandle; h < kDosHandleCount; ++h) {
    if (gDosFiles.handles[h].fd < 0) return h;
  }
  return -1;
}

DosHandle* handleOf(int handle) {
  if (handle < kDosFirstFileHandle || handle >= kDosHandleCount) return nullptr;
  DosHandle* h = &gDosFiles.handles[handle];
  return h->fd >= 0 ? h : nullptr;
}

constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

// Function 3Ch and 5Bh: creates the file, or (unless `mustBeNew`) truncates the
// existing one once the sharing check has passed.
int createFile(const char* dosName, std::uint16_t attributes, bool mustBeNew, int* handle) {
  *handle = -1;
  int slot = freeSlot();
  if (slot < 0) return fail(kDosTooManyOpenFiles);
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosName, kDosFileNotFound, &name, &host)) return rc;
  if (name.upper.empty()) return fail(kDosAccessDenied);  // the root
  int fd = -1;
  bool existed = host.exists;
  if (!existed) {
    mode_t mode = (attributes & kAttrReadOnly) ? 0444 : 0666;
    fd = open(host.path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, mode);
    if (fd < 0 && errno == EEXIST && !mustBeNew) {  // created meanwhile: take it as existing
      if (stat(host.path.c_str(), &host.st) != 0) return fail(kDosAccessDenied);
      existed = true;
    } else if (fd < 0) {
      return hostFailure(errno, name.drive, HostOp::Other, kDosPathNotFound);
    }
  }
  if (existed) {
    if (mustBeNew) return fail(kDosFileExists);
    if (S_ISDIR(host.st.st_mode) || readOnly(host.st)) return fail(kDosAccessDenied);
    fd = open(host.path.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0) return hostFailure(errno, name.drive, HostOp::Other, kDosFileNotFound);
  }
  if (!takeSharing(fd, claimsOf(kAccessReadWrite | kShareCompatibility), true)) {
    close(fd);
    return critical(12, name.drive, kDosSharingViolation);
  }
  if (existed && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    return hostFailure(error, name.drive, HostOp::Other, kDosFileNotFound);
  }
  gDosFiles.handles[slot] = {fd, static_cast<std::uint8_t>(kAccessReadWrite), name.drive};
  *handle = slot;
  return kDosOk;
}

// }====

// {==== Find ==================================================================

// Looks for the next entry of a search, after the one last found.
int findNextEntry(DosFindData* find) {
  std::vector<std::string> names;
  if (!listDirectory(find->hostDirectory, &names)) return fail(kDosNoMoreFiles);
  if (!find->driveRoot) {
    names.emplace_back(".");
    names.emplace_back("..");
    std::sort(names.begin(), names.end());
  }
  auto next = find->lastHostName.empty()
                  ? names.begin()
                  : std::upper_bound(names.begin(), names.end(), find->lastHostName);
  std::string form;
  for (; next != names.end(); ++next) {
    if (!dosFormOf(*next, &form) || !matchesPattern(find->pattern, form)) continue;
    struct stat st {};
    if (stat(hostJoin(find->hostDirectory, *next).c_str(), &st) != 0) continue;
    std::uint16_t attributes = attributesOf(st, *next);
    if (attributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~find->searchAttributes) {
      continue;
    }
    find->attributes = attributes;
    packTime(st.st_mtime, &find->date, &find->time);
    find->size = S_ISDIR(st.st_mode) ? 0
                 : static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFu
                     ? 0xFFFFFFFFu
                     : static_cast<std::uint32_t>(st.st_size);
    std::memcpy(find->name, form.c_str(), form.size() + 1);
    find->lastHostName = *next;
    find->nextIndex = static_cast<std::size_t>(next - names.begin()) + 1;
    return kDosOk;
  }
  find->nextIndex = names.size();
  return fail(kDosNoMoreFiles);
}

// }====

}  // namespace

// {==== Critical errors and drives ============================================

CriticalErrorHandler dosSetCriticalErrorHandler(CriticalErrorHandler handler) {
  CriticalErrorHandler previous = gDosFiles.criticalHandler;
  gDosFiles.criticalHandler = handler;
  return previous;
}

int dosExtendedError() { return gDosFiles.extendedError; }

void dosFilesInit() {
  dosCloseAll();
  gDosFiles.extendedError = 0;
  mode_t mask = umask(0);
  umask(mask);
  gDosFiles.creationMask = mask;

  std::string cwd;
  if (char* dir = getcwd(nullptr, 0)) {
    cwd = dir;
    std::free(dir);
  }
  for (int d = 0; d < kDosDriveCount; ++d) {
    char variable[] = "RUN_DRIVE_?";
    variable[10] = static_cast<char>('A' + d);
    const char* value = std::getenv(variable);
    if (value == nullptr && d == 2) value = "/";
    gDosFiles.driveRoot[d] = value != nullptr && value[0] != '\0' ? driveDirectory(value, cwd) : "";
    gDosFiles.currentDir[d].clear();
  }

  // The drive whose directory holds the host's cwd most closely becomes current.
  std::size_t bestLength = 0;
  int best = cwd.empty() ? -1 : driveHolding(cwd, &bestLength);
  if (best >= 0) {
    gDosFiles.currentDrive = best;
    std::string_view rest = std::string_view(cwd).substr(bestLength);
    if (dosDirectoryOf(rest, &gDosFiles.currentDir[best])) return;
    gDosFiles.currentDir[best].clear();  // no DOS form: the drive's root
  } else {
    gDosFiles.currentDrive = 2;
    for (int d = 0; d < kDosDriveCount; ++d) {
      if (driveMapped(d)) {
        gDosFiles.currentDrive = d;
        break;
      }
    }
  }
  // Keep the host's cwd in step with the drive's root.
  const std::string& root = gDosFiles.driveRoot[gDosFiles.currentDrive];
  if (!root.empty() && chdir(root.c_str()) != 0) {
    // The drive's directory is missing: its names fail as not ready.
  }
}

int dosCurrentDrive() { return gDosFiles.currentDrive; }

int dosSetCurrentDrive(int drive) {
  if (!driveMapped(drive)) return fail(kDosInvalidDrive);
  struct stat st {};
  const std::string& root = gDosFiles.driveRoot[drive];
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(kDosInvalidDrive);
  ParsedName name;
  name.drive = drive;
  addComponents(gDosFiles.currentDir[drive], &name);
  HostName host;
  std::string target = root;
  int saved = gDosFiles.extendedError;
  if (resolveHost(name, kDosPathNotFound, &host) == kDosOk && host.exists &&
      S_ISDIR(host.st.st_mode)) {
    target = host.path;
  } else {
    gDosFiles.currentDir[drive].clear();  // its directory went away: back to the root
  }
  gDosFiles.extendedError = saved;  // switching drives is no failing call
  if (chdir(target.c_str()) != 0) {
    gDosFiles.currentDir[drive].clear();
    if (chdir(root.c_str()) != 0) return fail(kDosInvalidDrive);
  }
  gDosFiles.currentDrive = drive;
  return kDosOk;
}

int dosGetCurrentDirectory(int drive, char* buffer) {
  int d = drive == 0 ? gDosFiles.currentDrive : drive - 1;
  if (!driveMapped(d)) return fail(kDosInvalidDrive);
  const std::string& dir = gDosFiles.currentDir[d];
  std::memcpy(buffer, dir.c_str(), std::min<std::size_t>(dir.size() + 1, kDosPathMax));
  buffer[kDosPathMax - 1] = '\0';
  return kDosOk;
}

int dosChangeDirectory(const char* dosPath) {
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosPath, kDosPathNotFound, &name, &host)) return rc;
  if (!host.exists || !S_ISDIR(host.st.st_mode)) return fail(kDosPathNotFound);
  int rc = name.drive == gDosFiles.currentDrive ? chdir(host.path.c_str())
                                                : access(host.path.c_str(), X_OK);
  if (rc != 0) return hostFailure(errno, name.drive, HostOp::Other, kDosPathNotFound);
  gDosFiles.currentDir[name.drive] = directoryForm(name);
  return kDosOk;
}

int dosMakeDirectory(const char* dosPath) {
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosPath, kDosPathNotFound, &name, &host)) return rc;
  if (host.exists) return fail(kDosAccessDenied);
  if (mkdir(host.path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return fail(kDosAccessDenied);
    return hostFailure(errno, name.drive, HostOp::Other, kDosPathNotFound);
  }
  return kDosOk;
}

int dosRemoveDirectory(const char* dosPath) {
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosPath, kDosPathNotFound, &name, &host)) return rc;
  if (!host.exists || !S_ISDIR(host.st.st_mode)) return fail(kDosPathNotFound);
  if (directoryForm(name) == gDosFiles.currentDir[name.drive]) {
    return fail(kDosRemoveCurrentDirectory);
  }
  if (name.upper.empty()) return fail(kDosAccessDenied);  // a drive's root stays
  if (rmdir(host.path.c_str()) != 0) {
    if (errno == EEXIST) return fail(kDosAccessDenied);  // not empty
    return hostFailure(errno, name.drive, HostOp::Other, kDosPathNotFound);
  }
  return kDosOk;
}

int dosTrueName(const char* dosName, char* buffer) {
  ParsedName name;
  if (int rc = parseName(dosName, &name)) return fail(rc);
  if (!driveMapped(name.drive)) return fail(kDosInvalidDrive);
  std::string canonical = canonicalName(name);
  std::memcpy(buffer, canonical.c_str(), canonical.size() + 1);
  return kDosOk;
}

int dosHostPath(const char* dosName, std::string* hostPath) {
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosName, 0, &name, &host)) return rc;
  *hostPath = host.path;
  return kDosOk;
}

int dosNameForHostPath(const char* hostPath, char* buffer) {
  std::string path = hostPath;
  if (path.empty() || path[0] != '/') return fail(kDosPathNotFound);
  std::size_t rootLength = 0;
  int drive = driveHolding(path, &rootLength);
  std::string rest;
  if (drive < 0 || !dosDirectoryOf(std::string_view(path).substr(rootLength), &rest)) {
    return fail(kDosPathNotFound);
  }
  std::snprintf(buffer, kDosPathMax, "%c:\\%s", 'A' + drive, rest.c_str());
  return kDosOk;
}

int dosDiskFree(int drive, DosDiskFree* info) {
  int d = drive == 0 ? gDosFiles.currentDrive : drive - 1;
  if (!driveMapped(d)) return fail(kDosInvalidDrive);
  struct statvfs fs {};
  if (statvfs(gDosFiles.driveRoot[d].c_str(), &fs) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return critical(2, d, kDosDriveNotReady);
    return hostFailure(errno, d, HostOp::Other, kDosPathNotFound);
  }
  // 32 KB clusters, counted up to 0xFFFF as function 36h can: the product of the
  // three stays below 2 GB, which callers multiply in 32 bits.
  constexpr std::uint64_t kClusterBytes = 64 * 512;
  auto clusters = [](std::uint64_t blocks, std::uint64_t blockSize) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks * blockSize / kClusterBytes,
                                                              0xFFFF));
  };
  info->sectorsPerCluster = 64;
  info->bytesPerSector = 512;
  info->freeClusters = clusters(fs.f_bavail, fs.f_frsize);
  info->totalClusters = clusters(fs.f_blocks, fs.f_frsize);
  return kDosOk;
}

// }====

// {==== Files =================================================================

int dosOpen(const char* dosName, std::uint8_t mode, int* handle) {
  *handle = -1;
  int access = mode & 0x07;
  int share = mode & 0x70;
  if (access > kAccessReadWrite || share > kShareDenyNone) return fail(kDosInvalidAccess);
  int slot = freeSlot();
  if (slot < 0) return fail(kDosTooManyOpenFiles);
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosName, kDosFileNotFound, &name, &host)) return rc;
  if (!host.exists) return fail(kDosFileNotFound);
  bool writes = access != kAccessRead;
  if (S_ISDIR(host.st.st_mode) || (writes && readOnly(host.st))) return fail(kDosAccessDenied);

  // Write-only access still opens for reading where it may: the shared locks
  // that publish the access need a readable descriptor.
  bool readable = true;
  int fd = open(host.path.c_str(), (writes ? O_RDWR : O_RDONLY) | kOpenFlags);
  if (fd < 0 && errno == EACCES && access == kAccessWrite) {
    fd = open(host.path.c_str(), O_WRONLY | kOpenFlags);
    readable = false;
  }
  if (fd < 0) return hostFailure(errno, name.drive, HostOp::Other, kDosFileNotFound);
  if (!takeSharing(fd, claimsOf(mode), readable)) {
    close(fd);
    gDosFiles.extendedError = kDosSharingViolation;
    return kDosAccessDenied;
  }
  gDosFiles.handles[slot] = {fd, static_cast<std::uint8_t>(access | share), name.drive};
  *handle = slot;
  return kDosOk;
}

int dosCreate(const char* dosName, std::uint16_t attributes, int* handle) {
  return createFile(dosName, attributes, false, handle);
}

int dosCreateNew(const char* dosName, std::uint16_t attributes, int* handle) {
  return createFile(dosName, attributes, true, handle);
}

int dosClose(int handle) {
  DosHandle* h = handleOf(handle);
  if (h == nullptr) return fail(kDosInvalidHandle);
  int fd = h->fd;
  h->fd = -1;
  if (close(fd) != 0 && errno != EINTR) {
    return hostFailure(errno, h->drive, HostOp::Other, kDosFileNotFound);
  }
  return kDosOk;
}

int dosRead(int handle, void* buffer, std::uint32_t n, std::uint32_t* done) {
  *done = 0;
  DosHandle* h = handleOf(handle);
  if (h == nullptr) return fail(kDosInvalidHandle);
  if ((h->mode & 0x07) == kAccessWrite) return fail(kDosAccessDenied);
  auto* p = static_cast<char*>(buffer);
  while (*done < n) {
    ssize_t got = read(h->fd, p + *done, n - *done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return hostFailure(errno, h->drive, HostOp::Read, kDosFileNotFound);
    if (got == 0) break;
    *done += static_cast<std::uint32_t>(got);
  }
  return kDosOk;
}

int dosWrite(int handle, const void* buffer, std::uint32_t n, std::uint32_t* done) {
  *done = 0;
  DosHandle* h = handleOf(handle);
  if (h == nullptr) return fail(kDosInvalidHandle);
  if ((h->mode & 0x07) == kAccessRead) return fail(kDosAccessDenied);
  auto full = [](int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; };
  if (n == 0) {
    off_t position = lseek(h->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(h->fd, position) != 0) {
      if (full(errno)) return kDosOk;
      return hostFailure(errno, h->drive, HostOp::Write, kDosFileNotFound);
    }
    return kDosOk;
  }
  const auto* p = static_cast<const char*>(buffer);
  while (*done < n) {
    ssize_t put = write(h->fd, p + *done, n - *done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && full(errno)) break;  // disk full: a short count, no error
    if (put < 0) return hostFailure(errno, h->drive, HostOp::Write, kDosFileNotFound);
    if (put == 0) break;
    *done += static_cast<std::uint32_t>(put);
  }
  return kDosOk;
}

int dosSeek(int handle, std::int32_t offset, int origin, std::uint32_t* position) {
  DosHandle* h = handleOf(handle);
  if (h == nullptr) return fail(kDosInvalidHandle);
  std::int64_t base = 0;
  if (origin == kSeekCurrent) {
    base = lseek(h->fd, 0, SEEK_CUR);
  } else if (origin == kSeekEnd) {
    struct stat st {};
    base = fstat(h->fd, &st) == 0 ? st.st_size : -1;
  } else if (origin != kSeekSet) {
    return fail(kDosInvalidFunction);
  }
  if (base < 0) return hostFailure(errno, h->drive, HostOp::Other, kDosFileNotFound);
  std::int64_t target = base + offset;
  if (target < 0 || target > 0x7FFFFFFF) return fail(kDosInvalidFunction);
  if (lseek(h->fd, target, SEEK_SET) < 0) {
    return hostFailure(errno, h->drive, HostOp::Other, kDosFileNotFound);
  }
  *position = static_cast<std::uint32_t>(target);
  return kDosOk;
}

int dosCommit(int handle) {
  DosHandle* h = handleOf(handle);
  if (h == nullptr) return fail(kDosInvalidHandle);
  if (fsync(h->fd) != 0 && errno != EINVAL && errno != EROFS) {  // devices cannot be synced
    return hostFailure(errno, h->drive, HostOp::Other, kDosFileNotFound);
  }
  return kDosOk;
}

int dosGetFileTime(int handle, std::uint16_t* date, std::uint16_t* time) {
  DosHandle* h = handleOf(handle);
  if (h == nullptr) return fail(kDosInvalidHandle);
  struct stat st {};
  if (fstat(h->fd, &st) != 0) return hostFailure(errno, h->drive, HostOp::Other, kDosFileNotFound);
  packTime(st.st_mtime, date, time);
  return kDosOk;
}

int dosDelete(const char* dosName) {
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosName, kDosFileNotFound, &name, &host)) return rc;
  if (!host.exists) return fail(kDosFileNotFound);
  if (S_ISDIR(host.st.st_mode) || readOnly(host.st)) return fail(kDosAccessDenied);
  if (S_ISREG(host.st.st_mode) && denyWriteHeld(host.path)) {
    return critical(12, name.drive, kDosSharingViolation);
  }
  if (unlink(host.path.c_str()) != 0) {
    return hostFailure(errno, name.drive, HostOp::Other, kDosFileNotFound);
  }
  return kDosOk;
}

int dosRename(const char* fromName, const char* toName) {
  ParsedName from, to;
  HostName fromHost, toHost;
  if (int rc = lookUp(fromName, kDosFileNotFound, &from, &fromHost)) return rc;
  if (!fromHost.exists || from.upper.empty()) return fail(kDosFileNotFound);
  if (int rc = lookUp(toName, kDosFileNotFound, &to, &toHost)) return rc;
  if (from.drive != to.drive) return fail(kDosNotSameDevice);
  if (toHost.exists) return fail(kDosAccessDenied);
  if (S_ISREG(fromHost.st.st_mode) && denyWriteHeld(fromHost.path)) {
    return critical(12, from.drive, kDosSharingViolation);
  }
  if (rename(fromHost.path.c_str(), toHost.path.c_str()) != 0) {
    return hostFailure(errno, from.drive, HostOp::Other, kDosPathNotFound);
  }
  return kDosOk;
}

int dosGetAttributes(const char* dosName, std::uint16_t* attributes) {
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosName, kDosFileNotFound, &name, &host)) return rc;
  if (!host.exists) return fail(kDosFileNotFound);
  *attributes = attributesOf(host.st, name.upper.empty() ? "" : lastComponent(host.path));
  return kDosOk;
}

int dosSetAttributes(const char* dosName, std::uint16_t attributes) {
  if (attributes & (kAttrDirectory | kAttrVolume)) return fail(kDosAccessDenied);
  ParsedName name;
  HostName host;
  if (int rc = lookUp(dosName, kDosFileNotFound, &name, &host)) return rc;
  if (!host.exists) return fail(kDosFileNotFound);
  if (S_ISDIR(host.st.st_mode)) return kDosOk;  // a directory's write bits are not DOS's
  mode_t mode = host.st.st_mode & 07777;
  mode_t wanted = (attributes & kAttrReadOnly)
                      ? mode & ~mode_t{0222}
                      : mode | S_IWUSR | (mode_t{0222} & ~mode_t(gDosFiles.creationMask));
  if (wanted != mode && chmod(host.path.c_str(), wanted) != 0) {
    return hostFailure(errno, name.drive, HostOp::Other, kDosFileNotFound);
  }
  return kDosOk;
}

// }====

// {==== Find first and next ===================================================

int dosFindFirst(const char* dosPattern, std::uint16_t searchAttributes, DosFindData* find) {
  find->hostDirectory.clear();
  find->lastHostName.clear();
  find->nextIndex = 0;
  // The directory is everything up to the last separator; the rest is the pattern.
  std::string_view s = dosPattern != nullptr ? dosPattern : "";
  std::size_t start = s.size() >= 2 && s[1] == ':' ? 2 : 0;
  std::size_t split = s.find_last_of("\\/");
  split = split == std::string_view::npos || split < start ? start : split + 1;
  std::string directory(s.substr(0, split));
  ParsedName name;
  HostName host;
  if (int rc = lookUp(directory.c_str(), kDosPathNotFound, &name, &host)) return rc;
  if (!host.exists || !S_ISDIR(host.st.st_mode)) return fail(kDosPathNotFound);
  find->hostDirectory = host.path;
  find->pattern = upperCase(s.substr(split));
  find->searchAttributes = searchAttributes;
  find->driveRoot = name.upper.empty();
  if (searchAttributes == kAttrVolume) {  // the host has no volume labels
    find->hostDirectory.clear();
    return fail(kDosNoMoreFiles);
  }
  return findNextEntry(find);
}

int dosFindNext(DosFindData* find) {
  if (find->hostDirectory.empty()) return fail(kDosNoMoreFiles);
  return findNextEntry(find);
}

void dosCloseAll() {
  for (DosHandle& h : gDosFiles.handles) {
    if (h.fd >= 0) close(h.fd);
    h.fd = -1;
  }
}

// }====

}  // namespace platform
