// text_file_commands.h: the one text file a macro reads and writes.
// The command table (command_table.cpp) calls them.
//
// OPEN names the file and how it is opened: R read only, shared with every
// other program; W created or emptied, read and write, shared with none; M an
// existing file, read and write, others may read; A the same, starting at its
// end. A success goes on in the cell below the command, a failure with the
// rest of the command's cell (the usual {BRANCH} to a handler); with no file
// open the other commands fail, except CLOSE, which always goes on below.
#pragma once

#include <string_view>

#include "macro/command_table.h"

namespace macro {

constexpr int kMaxFileRead = 240;  // bytes of one READ or READLN: a label's length

// The file a macro has open.
struct TextFileState {
  int handle;  // its DOS handle; 0 when no file is open
};
extern TextFileState gTextFile;

// Closes a file a macro left open: a new application starts with none.
void ResetTextFile();

// A file name argument as the file commands use it: evaluated as a text,
// then made absolute and upper case as every file name is. False when it can
// name no file (empty, or not a DOS name); nothing is shown.
bool fileNameArgument(std::string_view argument, char* name);

CommandResult open(const CommandCall& call);  // OPEN
CommandResult close(const CommandCall& call);  // CLOSE
CommandResult read(const CommandCall& call);  // READ
CommandResult readLine(const CommandCall& call);  // READLN
CommandResult write(const CommandCall& call);  // WRITE
CommandResult writeLine(const CommandCall& call);  // WRITELN
CommandResult setPosition(const CommandCall& call);  // SETPOS
CommandResult getPosition(const CommandCall& call);  // GETPOS
CommandResult fileSize(const CommandCall& call);  // FILESIZE

}  // namespace macro
