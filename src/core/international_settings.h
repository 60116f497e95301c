// international_settings.h: the international settings, global and saved
// with the application: the characters of number text in and out, the
// currency indicator, and the orders of dates and times. Number entry and the
// formula compiler read them, value formatting writes by them, and the date
// and time text of @DATEVALUE and @TIMEVALUE follows the two modes.
#pragma once

#include <span>

#include "core/saved_state.h"

namespace core {

struct InternationalSettings {
  char decimalPointChar;        // "." by default
  char thousandsSeparatorChar;  // "," by default; a blank separates groups with a blank, 0 none
  char currencyChar;            // 0: no currency indicator
  bool currencyBefore;          // the indicator before the digits (after the sign), else after
  bool parenthesesAllowed;      // negative numbers may be shown in parentheses
  int dateMode;                 // 1 M/D/Y, 2 D/M/Y, 3 D.M.Y, 4 Y-M-D
  int timeMode;                 // 1 ":", 2 ".", 3 ",", 4 "h m s"
};
extern InternationalSettings gInternational;

// The defaults: ".", ",", no currency (after), no parentheses, modes 1.
void ResetInternationalSettings();

// The settings' member of the saved state (core/saved_state.h).
std::span<const SavedField> internationalSavedFields();

}  // namespace core
