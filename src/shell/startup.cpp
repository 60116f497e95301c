// startup.cpp: the start-up sequence, the command line, file-name checks, the
// program file's open and trailer, the critical-error handler and the end.
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/coding.h"
#include "core/failure.h"
#include "core/international_settings.h"
#include "core/messages.h"
#include "core/run_state.h"
#include "core/string_stack.h"
#include "display/cell_entry.h"
#include "display/entry_template.h"
#include "display/line_editor.h"
#include "display/name_chooser.h"
#include "display/pointer_movement.h"
#include "display/range_prompt.h"
#include "display/screen_output.h"
#include "display/value_format.h"
#include "display/worksheet_display.h"
#include "files/data_file.h"
#include "files/file_prompt.h"
#include "files/file_stream.h"
#include "files/lzw_stream.h"
#include "files/program_file.h"
#include "formula/compiler.h"
#include "formula/evaluator.h"
#include "formula/recalculation.h"
#include "macro/macro_engine.h"
#include "macro/text_file_commands.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "shell/key_reader.h"
#include "shell/main_loop.h"
#include "shell/menu_block.h"
#include "shell/prompts.h"
#include "shell/slash_menu.h"
#include "store/cell_store.h"
#include "store/virtual_memory.h"

namespace shell {

StartupState gStartup;

namespace {

using core::get32;

constexpr std::uint16_t kKeyboardProbe = 0xFFFF;  // the word stored to detect an enhanced keyboard
constexpr int kKeyboardProbeReads = 16;


// The Ctrl-Break interrupt: only the flag.
void onCtrlBreak() { core::gRun.breakFlag = -1; }

void copyName(char* to, std::string_view from) {
  std::size_t n = from.size() < platform::kDosPathMax - 1 ? from.size() : platform::kDosPathMax - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// A directory, a backslash unless it ends in one, and a file name, into a
// buffer of kDosPathMax bytes; false when the result does not fit.
bool joinPath(char* out, std::string_view directory, std::string_view file) {
  bool slash = !directory.empty() && directory.back() != '\\';
  std::size_t n = directory.size() + (slash ? 1 : 0) + file.size();
  if (n >= platform::kDosPathMax) return false;
  std::memcpy(out, directory.data(), directory.size());
  if (slash) out[directory.size()] = '\\';
  std::memcpy(out + n - file.size(), file.data(), file.size());
  out[n] = '\0';
  return true;
}

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// The next token of the command tail, or an empty view.
std::string_view nextToken(std::string_view& tail) {
  while (!tail.empty() && isSeparator(tail.front())) tail.remove_prefix(1);
  std::size_t n = 0;
  while (n < tail.size() && !isSeparator(tail[n])) ++n;
  std::string_view token = tail.substr(0, n);
  tail.remove_prefix(n);
  return token;
}

// The file part of a DOS name (after the drive and the last backslash).
std::string_view filePart(std::string_view name) {
  std::size_t at = name.find_last_of("\\:");
  return at == std::string_view::npos ? name : name.substr(at + 1);
}

// The run-time's own executable: its base name with extension EXE.
std::string_view executableName() {
  char* name = gStartup.executableName;
  int n = std::snprintf(name, sizeof gStartup.executableName, "%s.EXE", gStartup.runtimeBaseName);
  return {name, static_cast<std::size_t>(n)};
}

bool hasExtension(std::string_view name) { return filePart(name).find('.') != std::string_view::npos; }

bool existsAsFile(const char* name) {
  std::uint16_t attributes = 0;
  return platform::dosGetAttributes(name, &attributes) == platform::kDosOk &&
         (attributes & platform::kAttrDirectory) == 0;
}

// Error box: a system message, ": " and a name.
void showSystemError(core::SysMsg message, std::string_view name) {
  core::PushSystemMessage(message);
  core::AppendColonBlank();
  core::AppendText(name);
  core::ShowError();
}

// The usage message, then the end.
[[noreturn]] void showUsage() {
  core::PushMessage(core::Msg::CorrectSyntaxIs);
  core::AppendColonBlank();
  core::AppendText(gStartup.runtimeBaseName);
  core::AppendBlank();
  if (gStartup.programNameSwitch == 1) {
    core::AppendMessage(core::Msg::ProgramNameSyntax);
    core::AppendBlank();
  }
  core::AppendMessage(core::Msg::DataFileNameSyntax);
  core::ShowError();
  EndProgram();
}

// A token that must pass FileNameCheck into `buffer`; failing, the usage.
void takeFileName(char* buffer, std::string_view token) {
  if (token.size() >= platform::kDosPathMax) showUsage();
  copyName(buffer, token);
  if (!FileNameCheck(buffer)) showUsage();
}

void parseCommandLine(std::string_view tail) {
  std::string_view first = nextToken(tail);
  std::string_view second = nextToken(tail);
  if (gStartup.programNameSwitch == 1) {
    if (first.empty()) showUsage();
    takeFileName(gStartup.programFileName, first);
    if (!second.empty()) takeFileName(core::gRun.dataFileName, second);
    if (!hasExtension(gStartup.programFileName)) {
      std::size_t n = std::strlen(gStartup.programFileName);
      if (n + 4 >= platform::kDosPathMax) showUsage();
      std::memcpy(gStartup.programFileName + n, ".OVR", 5);
    }
    if (!existsAsFile(gStartup.programFileName)) {
      showSystemError(core::SysMsg::FileNotFound, gStartup.programFileName);
      showUsage();
    }
    return;
  }
  // Bound mode: the application is inside the executable itself.
  if (!first.empty()) takeFileName(core::gRun.dataFileName, first);
  if (core::gRun.dataFileName[0] == '\0' &&
      !joinPath(core::gRun.dataFileName, gStartup.startDirectory, gStartup.runtimeBaseName)) {
    showUsage();
  }
  std::string_view executable = executableName();
  FindOnPath(gStartup.programFileName, std::string(executable).c_str());
  if (gStartup.programFileName[0] == '\0') {
    showSystemError(core::SysMsg::FileNotFound, executable);
    showUsage();
  }
}

void detectKeyboard() {
  gStartup.keyboardFunctionBase = 0;
  if (!platform::biosKeyStore(kKeyboardProbe)) return;
  for (int i = 0; i < kKeyboardProbeReads; ++i) {
    std::uint16_t word = 0;
    if (!platform::biosKeyPeek(&word)) break;
    if (platform::biosKeyRead() == kKeyboardProbe) {
      gStartup.keyboardFunctionBase = 0x10;
      return;
    }
  }
}

void detectDisplay() {
  std::int16_t* detected = core::gRun.detectedAdapter;
  bool monochrome = (platform::biosEquipmentWord() & 0x30) == 0x30;
  detected[core::kAdapterMonochrome] = monochrome ? 1 : 0;
  detected[core::kAdapterColour] = monochrome ? 0 : 1;
  display::clearScreen(0x07);
  if (monochrome) {
    detected[core::kAdapterHercules] = platform::videoProbeHercules() ? 1 : 0;
  } else if (platform::videoProbeVga()) {
    detected[core::kAdapterVga] = 1;
  } else if (platform::videoProbeEga()) {
    detected[core::kAdapterEga] = 1;
  }
  std::memcpy(core::gRun.adapter, detected, sizeof core::gRun.adapter);
}

void readVmPath() {
  const char* path = std::getenv("VMPATH");
  if (path == nullptr || path[0] == '\0') return;
  std::size_t n = std::strlen(path);
  if (n + 1 >= sizeof gStartup.vmDirectory) return;
  std::memcpy(gStartup.vmDirectory, path, n + 1);
  if (path[n - 1] != '\\' && path[n - 1] != '/') std::memcpy(gStartup.vmDirectory + n, "\\", 2);
  store::SetVirtualMemoryDirectory(gStartup.vmDirectory);
}

void saveStartDirectory() {
  int drive = platform::dosCurrentDrive();
  char directory[platform::kDosPathMax];
  const char root[4] = {static_cast<char>('A' + drive), ':', '\\', '\0'};
  if (platform::dosGetCurrentDirectory(0, directory) != platform::kDosOk ||
      !joinPath(gStartup.startDirectory, root, directory)) {
    core::InternalError("INIT", 102);
  }
}

// Reads a 32-bit little-endian number.

// Whether a path names the run-time's own executable.
bool namesOwnExecutable(std::string_view name) { return filePart(name) == executableName(); }

// The directories of PATH one by one, as DOS names: a DOS-style PATH is split at
// ";", a host PATH at ":".
bool nextPathDirectory(std::string_view& path, char* directory) {
  bool dosStyle = path.find(';') != std::string_view::npos || path.find('\\') != std::string_view::npos;
  char separator = dosStyle ? ';' : ':';
  while (!path.empty()) {
    std::size_t n = path.find(separator);
    std::string_view entry = path.substr(0, n);
    path.remove_prefix(n == std::string_view::npos ? path.size() : n + 1);
    if (entry.empty() || entry.size() >= platform::kDosPathMax) continue;
    char host[platform::kDosPathMax];
    copyName(host, entry);
    if (dosStyle) {
      copyName(directory, entry);
      return true;
    }
    if (platform::dosNameForHostPath(host, directory) == platform::kDosOk) return true;
  }
  return false;
}

}  // namespace

// ---- Start-up -----------------------------------------------------------------

void Startup(std::string_view commandTail) {
  gStartup.randomSeed = platform::clockSeed();
  core::Identity identity = core::readIdentity();
  std::memcpy(gStartup.runtimeBaseName, identity.baseName, sizeof gStartup.runtimeBaseName);
  gStartup.programNameSwitch = identity.nameSwitch;
  platform::dosSetCriticalErrorHandler(CriticalErrorHandler);
  gStartup.previousBreakHandler = platform::hostSetBreakHandler(onCtrlBreak);
  detectKeyboard();
  readVmPath();
  ResetRunTime();  // the swap file's directory is known; the error box works from here on
  detectDisplay();
  saveStartDirectory();
  parseCommandLine(commandTail);
  if (!OpenProgramFile(0)) EndProgram();
  MainLoop();
}

namespace {

// The data file's name: the program's name with the data extension when none
// was given, the data extension added when the given name has none.
void settleDataFileName() {
  char* name = core::gRun.dataFileName;
  if (name[0] == '\0') {
    std::strcpy(name, gStartup.programFileName);
    char* dot = std::strrchr(name, '.');
    char* slash = std::strrchr(name, '\\');
    if (dot != nullptr && (slash == nullptr || dot > slash)) *dot = '\0';
  }
  files::addDataFileExtension(name);
  const char* slash = std::strrchr(name, '\\');
  const char* file = slash != nullptr ? slash + 1 : name;
  // Its directory becomes the current one.
  char directory[platform::kDosPathMax];
  std::size_t cut = static_cast<std::size_t>(file - name);
  std::memcpy(directory, name, cut);
  directory[cut > 3 ? cut - 1 : cut] = '\0';
  if (platform::dosChangeDirectory(directory) != platform::kDosOk) core::InternalError("BUIINI2", 210);
}

void restoreStartDirectory() { platform::dosChangeDirectory(gStartup.startDirectory); }

void startPause() {
  if (files::settingsWord(files::settings::StartPause) != 2) return;
  int column = files::settingsWord(files::settings::MessageColumn);
  int row = files::settingsWord(files::settings::MessageRow);
  std::string_view text = core::messageText(core::Msg::PressAnyKeyToContinue);
  int last = 81 - static_cast<int>(text.size());
  if (column > last) column = last;
  if (column >= 1 && row >= 1 && row <= 25) {
    core::PushText(text);
    display::setOutput(row, column, display::slot::Dialog);
    display::writeText();
  }
  Beep();
  WaitForKey();
}

}  // namespace

void ResetRunTime() {
  // First the error box and the screen it draws on: a failure of what
  // follows is shown there.
  ResetPrompts();
  display::ResetScreenOutput();
  files::ResetLzw();
  files::ResetDataFile();
  macro::ResetTextFile();
  formula::ResetFormulaFloor();
  display::ResetWorksheetDisplay();
  display::ResetZeroDisplay();
  display::ResetCellEntry();
  display::ResetTemplates();
  display::ResetPointerMovement();
  display::ResetRangePrompt();
  display::ResetLineEditor();
  display::ResetNameBox();
  macro::ResetMacroState();
  files::ResetProgramFile();
  ResetKeyReader();
  ResetMenuBlock();
  ResetSlashMenu();
  ResetMainLoop();
}

void RunLoadSequence() {
  // 1. A fresh run-time.
  ResetRunTime();
  // 2. to 6. The application itself, with its adapter flags.
  files::LoadProgramFile();
  // The menu style, and the layout it brings: with pull-down menus two rows
  // above the windows and no row numbers.
  bool pullDown = files::settingsWord(files::settings::PullDownMenus) != 0;
  UseMenuStyle(pullDown ? MenuStyle::PullDown : MenuStyle::CommandLine);
  // Menus that macros build come in the centred pop-up box when the
  // application asks for boxes ({POPUPMENU} changes it later).
  gSlashMenu.popup = files::settingsWord(files::settings::MacroMenuBoxes) != 0;
  gSlashMenu.popupColumn = gSlashMenu.popupRow = 0;
  // 7. An application that writes nothing back lets go of its program file.
  if (files::settingsWord(files::settings::SaveSwitch) == -1 && gStartup.programFile != nullptr) {
    files::streamClose(gStartup.programFile);
    gStartup.programFile = nullptr;
    gStartup.programFileState = kProgramFileClosed;
  }
  // 8. The default label prefix came with the saved state, one of ' ^ "
  // (display/cell_entry.cpp); the protection byte comes from the settings.
  display::gCellEntry.protectionByte = files::gProgram.settings[files::settings::ProtectionByte];
  // 9. The windows start where the loaded layout begins: each origin after
  // its titles (the program file's loader put it there), each pointer there.
  display::PlacePointersAtHome();
  // 10. The data file's name and directory.
  settleDataFileName();
  if (!gStartup.endActionRegistered) {
    if (!platform::hostAtEnd(restoreStartDirectory)) core::InternalError("BUIINI2", 220);
    gStartup.endActionRegistered = true;
  }
  // 11. The start pause.
  startPause();
  // 13. The data file; when it does not load, another name is asked for
  // until one loads, or the answer is empty.
  while (files::LoadDataFile(core::gRun.dataFileName, files::kLoadGet, nullptr) != 0) {
    display::redrawAll();
    char answer[platform::kDosPathMax] = {};
    char extension[4];
    files::dataFileExtension(extension);
    files::FilePrompt(static_cast<core::MessageId>(core::Msg::EnterDataFileName), extension, "",
                      gSlashMenu.style == MenuStyle::PullDown, answer);
    if (answer[0] == '\0') EndProgram();
    std::memcpy(core::gRun.dataFileName, answer, sizeof answer);
  }
  // The file links are refreshed by the file commands' RefreshLinks once it exists.
  // The program file holds no values of formulas: they are calculated now
  // (under manual recalculation CALC shows until F9).
  formula::RecalcIfAutomatic();
  core::gRun.changed = false;  // as loaded: nothing to save yet
  // 14. The whole screen; the pointer, at A1, goes to the first shown column.
  display::redrawAll();
  if (!display::keepPointerOffHidden()) core::ShowMessageError(core::Msg::AllColumnsAreHidden);
  // 15. The start macros.
  macro::startStartupMacros();
}

// ---- File names -----------------------------------------------------------------

bool FileNameCheck(char* name) {
  // Upper case, backslashes.
  for (char* p = name; *p != '\0'; ++p) {
    *p = *p == '/' ? '\\' : static_cast<char>(platform::cp437ToUpper(static_cast<std::uint8_t>(*p)));
  }
  std::string_view whole(name);
  char driveText[3] = {0, 0, 0};
  if (whole.size() >= 2 && whole[1] == ':') {
    driveText[0] = whole[0];
    driveText[1] = ':';
    whole.remove_prefix(2);
  }

  // 1. Probe the drive: only a critical error counts.
  char probe[8];
  std::snprintf(probe, sizeof probe, "%sT.T", driveText);
  gStartup.criticalErrorFlag = 0;
  int handle = -1;
  if (platform::dosOpen(probe, platform::kAccessRead | platform::kShareDenyNone, &handle) == platform::kDosOk) {
    platform::dosClose(handle);
  }
  if (gStartup.criticalErrorFlag != 0) return false;

  // 2. Drive, directory, base name and extension.
  std::size_t slash = whole.find_last_of('\\');
  std::string_view directory = slash == std::string_view::npos ? std::string_view() : whole.substr(0, slash + 1);
  std::string_view file = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
  std::string_view base = file.substr(0, file.find_last_of('.'));
  if (base.find(':') != std::string_view::npos) {
    core::PushSystemMessage(core::SysMsg::InvalidCharacterInFileName);
    core::ShowError();
    return false;
  }

  // 3. The full path of drive and directory.
  char partial[platform::kDosPathMax + 4];
  std::snprintf(partial, sizeof partial, "%s%.*s%s", driveText, static_cast<int>(directory.size()),
                directory.data(), directory.empty() ? "." : "");
  if (std::strlen(partial) >= platform::kDosPathMax) return false;
  char full[platform::kDosPathMax];
  if (platform::dosTrueName(partial, full) != platform::kDosOk) return false;

  // 4. The directory must exist: change to it and back.
  int driveNumber = full[0] - 'A' + 1;
  char saved[platform::kDosPathMax];
  if (platform::dosGetCurrentDirectory(driveNumber, saved) != platform::kDosOk) return false;
  gStartup.criticalErrorFlag = 0;
  if (platform::dosChangeDirectory(full) != platform::kDosOk) {
    if (gStartup.criticalErrorFlag == 0) showSystemError(core::SysMsg::DirectoryDoesNotExist, full);
    return false;
  }
  char back[platform::kDosPathMax + 4];
  std::snprintf(back, sizeof back, "%c:\\%s", full[0], saved);
  platform::dosChangeDirectory(back);

  // 5. The absolute name (the file part is copied first: it lies in `name`).
  char fileName[platform::kDosPathMax];
  copyName(fileName, file);
  char result[platform::kDosPathMax];
  if (!joinPath(result, full, fileName)) {
    core::PushSystemMessage(core::SysMsg::BadFileName);
    core::ShowError();
    return false;
  }
  copyName(name, result);
  return true;
}

void FindOnPath(char* result, const char* name) {
  result[0] = '\0';
  std::string_view file = filePart(name);
  if (namesOwnExecutable(name)) {
    // The run-time's executable is the program that is running.
    char host[4096];
    ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
    if (n > 0) {
      host[n] = '\0';
      if (platform::dosNameForHostPath(host, result) != platform::kDosOk) result[0] = '\0';
    }
    return;
  }
  char candidate[platform::kDosPathMax];
  if (joinPath(candidate, gStartup.startDirectory, file) && existsAsFile(candidate)) {
    copyName(result, candidate);
    return;
  }
  char given[platform::kDosPathMax];
  copyName(given, name);
  if (existsAsFile(given) && FileNameCheck(given)) {
    copyName(result, given);
    return;
  }
  copyName(given, file);
  if (existsAsFile(given) && FileNameCheck(given)) {
    copyName(result, given);
    return;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  char directory[platform::kDosPathMax];
  while (nextPathDirectory(rest, directory)) {
    if (joinPath(candidate, directory, file) && existsAsFile(candidate) && FileNameCheck(candidate)) {
      copyName(result, candidate);
      return;
    }
  }
}

// ---- The program file -----------------------------------------------------------

bool OpenProgramFile(int update) {
  const char* name = gStartup.programFileName;
  files::Stream* s = update != 0 ? files::updateOpen(name) : files::readingOpen(name);
  if (s == nullptr) {
    showSystemError(core::SysMsg::CantOpenFile, name);
    return false;
  }
  if (!files::streamSeek(s, 0, platform::kSeekEnd)) {
    showSystemError(core::SysMsg::FileSeekError, name);
    files::streamClose(s);
    return false;
  }
  std::uint32_t size = files::streamTell(s);
  std::uint8_t trailer[kTrailerSize];
  bool read = size >= kTrailerSize &&
              files::streamSeek(s, static_cast<std::int32_t>(size - kTrailerSize), platform::kSeekSet) &&
              files::streamRead(s, trailer, kTrailerSize) == kTrailerSize;
  std::uint32_t length = read ? get32(trailer) : 0;
  // The data start lies L + 7 bytes before the end; an L that points before
  // the file's start is as unusable as a wrong magic.
  if (!read || get32(trailer + 4) != kTrailerMagic || length < 1 || length > size - 7) {
    core::PushMessage(core::Msg::FoundImproperVersionOf);
    core::AppendText(name);
    core::ShowError();
    files::streamClose(s);
    return false;
  }
  std::uint32_t start = size - length - 7;
  if (!files::streamSeek(s, static_cast<std::int32_t>(start), platform::kSeekSet)) {
    showSystemError(core::SysMsg::FileSeekError, name);
    files::streamClose(s);
    return false;
  }
  gStartup.programFile = s;
  gStartup.programFileState = update != 0 ? kProgramFileUpdate : kProgramFileReading;
  gStartup.applicationDataStart = start;
  gStartup.trailerLength = length;
  return true;
}

// ---- Errors and the end ---------------------------------------------------------

int CriticalErrorHandler(const platform::CriticalError& error) {
  if (error.characterDevice) return 19 + error.code;
  core::SysMsg message = core::SysMsg::DiskError;
  switch (error.code) {
    case 0: message = core::SysMsg::DiskWriteProtected; break;
    case 2: message = core::SysMsg::DiskDriveNotReady; break;
    case 9: message = core::SysMsg::PrinterError; break;
    default:
      if (error.extendedError == platform::kDosSharingViolation) message = core::SysMsg::NoReservationForFile;
      break;
  }
  core::PushSystemMessage(message);
  core::ShowError();
  gStartup.criticalErrorFlag = 1;
  return error.extendedError != 0 ? error.extendedError : 19 + error.code;
}

void EndProgram() {
  platform::headlessCapture();
  display::setOutputAttribute(0x07);
  if (display::gScreen.worksheetShown) display::clearScreen(0x07);
  display::cursorOn();
  display::setCursor(1, 1);
  platform::hostSetBreakHandler(gStartup.previousBreakHandler);
  // A stream being read or written when the program ends (a load or save
  // that failed, or ran out of memory) gives its working page back before its
  // file is closed.
  files::ResetLzw();
  files::closeAllStreams();
  platform::hostExit(0);
}

void QuitCommand() {
  std::int16_t answer = -1;
  ConfirmYN(core::Msg::Quit, answer);
  if (answer != -1) return;
  if (gStartup.warnUnsavedChanges && core::gRun.changed) {
    answer = -1;
    ConfirmYN(core::Msg::ChangesNotSavedEndProgram, answer);
    if (answer != -1) return;
  }
  EndProgram();
}

}  // namespace shell
