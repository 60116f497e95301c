// file_prompt.h: the file-name prompt that every command asking for a file
// name uses.
//
// For now the prompt is the line prompt alone: the default name is offered on
// the control panel and edited there. The file chooser (the listing of the
// directory, subdirectories, typed patterns) comes to this same function.
#pragma once

#include <span>

#include "core/messages.h"

namespace files {

// `FilePrompt`: asks with message `prompt` for a file name, offering
// `defaultName` (empty: none) with `defaultExtension` added when it has no
// extension. An accepted name gets the default extension when it has none and
// is checked and completed to an absolute upper-case DOS path (the check
// shows its own message when it fails). `result` (kDosPathMax bytes) receives
// the path, or an empty text when the prompt was cancelled, left empty or the
// name failed the check. `fullScreen`: the chooser's full-screen form.
void FilePrompt(core::MessageId prompt, const char* defaultExtension, const char* defaultName, bool fullScreen,
                std::span<char> result);

// The same name with `extension` (up to 3 characters) added when its last
// part has none and it fits in kDosPathMax bytes.
void AddDefaultExtension(char* name, const char* extension);

}  // namespace files
