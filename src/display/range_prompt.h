// range_prompt.h: `PromptRange`, the range prompt in POINT mode, in which the
// user points out a range with the cell pointer, types it, or picks a range
// name with F3.
//
// While the prompt runs, the current range is the pointed range: the
// rectangle from the anchor to the pointer when anchored, the pointer's cell
// when not; it is highlighted on the screen and its text follows the prompt on
// the control panel. When the prompt ends, the pointer and the window origins
// are back where they were, and the screen is drawn again.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/messages.h"

namespace display {

// Results of PromptRange.
constexpr std::int16_t kRangeAccepted = 0;
constexpr std::int16_t kRangeCancelled = -1;
constexpr std::int16_t kRangeInvalid = 2;  // typed text that is no range (its message was shown)

struct RangePromptState {
  std::int16_t status;       // of the last prompt: kRangeAccepted, kRangeCancelled or kRangeInvalid
  core::MessageId prompt;   // the next prompt's message: 201 "Enter Range" unless a caller sets another
  bool unanchoredStart;      // the next prompt starts without an anchor (a caller sets it)
  std::int16_t startColumn;  // the pointer when the prompt started: Backspace goes back there
  std::int16_t startRow;
};
extern RangePromptState gRangePrompt;

// Prompt 201, anchored start.
void ResetRangePrompt();

// The range prompt. A valid `defaultText` (parsed with the extent override
// on) is shown anchored with the pointer on its last cell; otherwise the
// range is the pointer's cell, anchored there unless the caller asked for an
// unanchored start. Keys: movement keys move the pointer; "." anchors, or
// moves the anchor to the next corner; Esc drops the anchor (the pointer goes
// back to it) or, unanchored, cancels; Backspace starts over from the first
// pointer; F3 takes a range name from the list; a character starts a typed
// range; Enter accepts; Ctrl-C cancels; other keys beep. The result (also in
// gRangePrompt.status) and the current range: accepted, normalised; on
// cancel, the current range as it was before. Every prompt ends with the
// message 201 and the anchored start set again for the next one.
std::int16_t PromptRange(std::string_view defaultText = {});

}  // namespace display
