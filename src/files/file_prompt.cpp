// file_prompt.cpp: the file-name prompt.
#include "files/file_prompt.h"

#include <cstring>

#include "display/line_editor.h"
#include "platform/dos_files.h"
#include "shell/prompts.h"
#include "shell/startup.h"

namespace files {

void AddDefaultExtension(char* name, const char* extension) {
  const char* file = name;  // the last part, after either kind of slash (a typed name may hold "/")
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') file = p + 1;
  }
  if (std::strchr(file, '.') != nullptr || extension[0] == '\0' ||
      std::strlen(name) + 1 + std::strlen(extension) >= platform::kDosPathMax) {
    return;
  }
  std::strcat(name, ".");
  std::strcat(name, extension);
}

void FilePrompt(core::MessageId prompt, const char* defaultExtension, const char* defaultName, bool fullScreen,
                std::span<char> result) {
  (void)fullScreen;  // the chooser's form: there is no listing yet
  char name[platform::kDosPathMax] = {};
  std::strncpy(name, defaultName, sizeof name - 1);
  if (name[0] != '\0') AddDefaultExtension(name, defaultExtension);
  shell::PromptLine(prompt, name);
  result[0] = '\0';
  if (shell::gPrompts.promptResult != display::kEditAccepted || name[0] == '\0') return;
  AddDefaultExtension(name, defaultExtension);
  if (!shell::FileNameCheck(name)) return;
  std::strncpy(result.data(), name, result.size() - 1);
  result[result.size() - 1] = '\0';
}

}  // namespace files
