// dos_files.h: the DOS file services (INT 21h) over the host file system.
//
// The rest of the program sees DOS names: a drive letter, backslashes, upper
// case. Drive C: is the host's root directory; RUN_DRIVE_<letter>=<host
// directory> maps further letters (RUN_DRIVE_C too, to move C:). A name on an
// unmapped drive fails as a drive that is not ready would. An existing file or
// directory is found case-insensitively, component by component, so that
// BUDGET.OVR finds budget.ovr; a new file is created with the name as the
// program spells it. Forward slashes are taken as backslashes. Names are code
// page 437; host names are UTF-8.
//
// Every call returns 0 on success or a DOS error code (the extended error
// codes of function 59h, below), and remembers the extended error for
// `dosExtendedError`. Device-level failures go through the installed
// critical-error handler first (as INT 24h would), whose answer is the code the
// call returns.
//
// Sharing modes hold between processes: a handle's access and sharing mode are
// published with open-file-description locks on bytes far beyond any real data
// of the file, so that they also hold over NFS and between two processes of the
// same user. An open that conflicts fails with access denied (5) and extended
// error 32; a compatibility-mode create, a delete or a rename of a file that
// another handle keeps with deny write or deny all meets a sharing violation
// through the critical-error handler.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// DOS error codes.
constexpr int kDosOk = 0;
constexpr int kDosInvalidFunction = 1;
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosInsufficientMemory = 8;
constexpr int kDosInvalidAccess = 12;
constexpr int kDosInvalidDrive = 15;
constexpr int kDosRemoveCurrentDirectory = 16;
constexpr int kDosNotSameDevice = 17;
constexpr int kDosNoMoreFiles = 18;
constexpr int kDosWriteProtected = 19;  // 19 + critical-error code, up to 31
constexpr int kDosDriveNotReady = 21;
constexpr int kDosWriteFault = 29;
constexpr int kDosReadFault = 30;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosSharingViolation = 32;
constexpr int kDosLockViolation = 33;
constexpr int kDosFileExists = 80;

// Open mode byte of function 3Dh: access in bits 0-2, sharing in bits 4-6.
constexpr std::uint8_t kAccessRead = 0x00;
constexpr std::uint8_t kAccessWrite = 0x01;
constexpr std::uint8_t kAccessReadWrite = 0x02;
constexpr std::uint8_t kShareCompatibility = 0x00;  // behaves as deny none
constexpr std::uint8_t kShareDenyAll = 0x10;
constexpr std::uint8_t kShareDenyWrite = 0x20;
constexpr std::uint8_t kShareDenyRead = 0x30;
constexpr std::uint8_t kShareDenyNone = 0x40;

// File attributes.
constexpr std::uint16_t kAttrReadOnly = 0x01;
constexpr std::uint16_t kAttrHidden = 0x02;   // host names that begin with "."
constexpr std::uint16_t kAttrSystem = 0x04;   // never set by the host
constexpr std::uint16_t kAttrVolume = 0x08;   // searched only when asked alone
constexpr std::uint16_t kAttrDirectory = 0x10;
constexpr std::uint16_t kAttrArchive = 0x20;  // set on every plain file

constexpr int kDosPathMax = 144;  // a DOS path with its terminating NUL fits 144 bytes

// Seek origins of function 42h.
constexpr int kSeekSet = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;

// ---- Critical errors --------------------------------------------------------

struct CriticalError {
  bool characterDevice;  // a device such as a printer, not a disk
  int code;              // INT 24h code: 0 write-protected, 2 not ready, 9 out of paper,
                         // 10 write fault, 11 read fault, 12 general failure
  int drive;             // 0 = A:, for disk errors
  int extendedError;     // the extended error code of the failure
};

// Called as INT 24h would be; returns the error code the failing call returns.
using CriticalErrorHandler = int (*)(const CriticalError&);

// Installs a handler and returns the previous one. With none installed the
// failing call returns the extended error code.
CriticalErrorHandler dosSetCriticalErrorHandler(CriticalErrorHandler handler);

// Function 59h: the extended error code of the last failing call.
int dosExtendedError();

// ---- Drives and directories -------------------------------------------------

// Reads the drive mapping from the environment and takes the host's current
// directory as the current drive and directory: the mapped drive whose host
// directory holds it most closely (C: holds everything). An empty RUN_DRIVE_<letter>
// leaves the letter unmapped. Handles still open are closed; the installed
// critical-error handler stays.
void dosFilesInit();

// Function 19h / 0Eh: the current drive, 0 = A:.
int dosCurrentDrive();
int dosSetCurrentDrive(int drive);

// Function 47h: the current directory of a drive (0 = current, 1 = A:), without
// the drive and the leading backslash ("WORK\MAIN"), into a buffer of
// kDosPathMax bytes. Unmapped drive: kDosInvalidDrive.
int dosGetCurrentDirectory(int drive, char* buffer);

// Function 3Bh: changes the current directory of the name's drive.
int dosChangeDirectory(const char* dosPath);

// Function 39h / 3Ah.
int dosMakeDirectory(const char* dosPath);
int dosRemoveDirectory(const char* dosPath);

// The canonical form of a name (as function 60h): drive, colon, absolute path
// with "." and ".." resolved, upper case, into a buffer of kDosPathMax bytes.
// Names too long for the buffer: kDosPathNotFound. Unmapped drive: kDosInvalidDrive.
int dosTrueName(const char* dosName, char* buffer);

// The host path that a DOS name stands for: existing components found
// case-insensitively, a missing last component spelled as given (UTF-8).
// A missing directory on the way: kDosPathNotFound.
int dosHostPath(const char* dosName, std::string* hostPath);

// The DOS name of a host path: the mapped drive whose host directory holds it
// most closely, then the rest in upper case (code page 437), into a buffer of
// kDosPathMax bytes. No drive holds it, or too long: kDosPathNotFound.
int dosNameForHostPath(const char* hostPath, char* buffer);

struct DosDiskFree {
  std::uint32_t sectorsPerCluster;
  std::uint32_t bytesPerSector;
  std::uint32_t freeClusters;
  std::uint32_t totalClusters;
};
// Function 36h for drive (0 = current, 1 = A:).
int dosDiskFree(int drive, DosDiskFree* info);

// ---- Files ------------------------------------------------------------------

// Function 3Dh: opens an existing file with an open mode byte.
int dosOpen(const char* dosName, std::uint8_t mode, int* handle);

// Function 3Ch: creates or truncates a file for reading and writing in
// compatibility mode.
int dosCreate(const char* dosName, std::uint16_t attributes, int* handle);

// Function 5Bh: creates a file that must not exist yet (kDosFileExists).
int dosCreateNew(const char* dosName, std::uint16_t attributes, int* handle);

int dosClose(int handle);

// Function 3Fh: reads up to n bytes; *done gets the count (0 at the end).
int dosRead(int handle, void* buffer, std::uint32_t n, std::uint32_t* done);

// Function 40h: writes n bytes; *done gets the count, less than n when the disk
// is full (no error). n = 0 truncates or extends the file at the position.
int dosWrite(int handle, const void* buffer, std::uint32_t n, std::uint32_t* done);

// Function 42h: moves the position; *position gets the new one. A bad origin,
// or a position before 0 or beyond 2^31 - 1: kDosInvalidFunction, the position
// unchanged.
int dosSeek(int handle, std::int32_t offset, int origin, std::uint32_t* position);

// Function 68h: commits the file's data to the disk.
int dosCommit(int handle);

// Function 57h: the date and time of last writing, in DOS packing.
int dosGetFileTime(int handle, std::uint16_t* date, std::uint16_t* time);

int dosDelete(const char* dosName);                    // function 41h
int dosRename(const char* fromName, const char* toName);  // function 56h

// Function 43h.
int dosGetAttributes(const char* dosName, std::uint16_t* attributes);
int dosSetAttributes(const char* dosName, std::uint16_t attributes);  // read-only bit only

// ---- Find first and next ----------------------------------------------------

struct DosFindData {
  std::uint16_t attributes;       // of the entry found
  std::uint16_t time;             // DOS packing
  std::uint16_t date;
  std::uint32_t size;             // bytes, at most 0xFFFFFFFF
  char name[kDosPathMax];         // upper case, code page 437, no directory
  // The search itself, for dosFindNext.
  std::string hostDirectory;
  std::string pattern;            // the DOS pattern's last component, upper case
  std::uint16_t searchAttributes;
  std::size_t nextIndex;          // index in the sorted listing after the entry last found
  std::string lastHostName;       // that entry's host name: the search goes on after it, so
                                  // deleting found files between calls skips nothing
  bool driveRoot;                 // the directory is its drive's root: no "." and ".."
};

// Functions 4Eh and 4Fh. Patterns use DOS wildcards in the base name and the
// extension separately: "?" matches one character or the end, "*" the rest of
// that part; a pattern without a dot matches only names without an extension.
// Plain files always qualify; hidden, system and directory entries only when
// their bits are in searchAttributes. "." and ".." are listed in directories
// other than the root when directories are asked for. Entries come in the
// host's name order (sorted). No entry: kDosNoMoreFiles (kDosPathNotFound when
// the directory is missing).
int dosFindFirst(const char* dosPattern, std::uint16_t searchAttributes, DosFindData* find);
int dosFindNext(DosFindData* find);

// Closes every handle this process has open (program end).
void dosCloseAll();

// ---- State ------------------------------------------------------------------

constexpr int kDosDriveCount = 26;
constexpr int kDosHandleCount = 40;     // DOS handles 0 to 39
constexpr int kDosFirstFileHandle = 5;  // 0 to 4 are the standard devices, never files here

struct DosHandle {
  int fd = -1;             // host descriptor; -1 when the slot is free
  std::uint8_t mode = 0;   // the open mode byte: access and sharing
  int drive = 0;           // the file's drive (0 = A:), for critical errors
};

// Drives, current directories and handles. dosFilesInit sets it up afresh.
struct DosFilesState {
  std::string driveRoot[kDosDriveCount];   // host directory of each drive, no trailing "/"
                                           // except for "/" itself; empty = unmapped
  std::string currentDir[kDosDriveCount];  // DOS form without drive and leading "\": "WORK\MAIN"
  int currentDrive = 2;                    // 0 = A:; the host's cwd is its current directory
  DosHandle handles[kDosHandleCount];      // indexed by DOS handle
  CriticalErrorHandler criticalHandler = nullptr;  // INT 24h; none: calls return the extended error
  int extendedError = 0;                   // of the last failing call (function 59h)
  unsigned creationMask = 022;             // the process umask, for clearing read-only
};
extern DosFilesState gDosFiles;

}  // namespace platform
