// international_settings.cpp: the international settings, their defaults, and
// their member of the saved state.
#include "core/international_settings.h"

namespace core {

InternationalSettings gInternational = {'.', ',', 0, false, false, 1, 1};

void ResetInternationalSettings() { gInternational = InternationalSettings{'.', ',', 0, false, false, 1, 1}; }

namespace {

// Seven bytes: decimal point, separator, currency, currency before,
// parentheses, date mode, time mode. An image whose first byte is 0 was
// written without them: the settings keep their defaults. A mode out of
// 1 to 4 loads as 1.
bool loadSettings(std::span<const std::uint8_t> in, SavedStrings) {
  if (in[0] == 0) return true;
  InternationalSettings& i = gInternational;
  i.decimalPointChar = static_cast<char>(in[0]);
  i.thousandsSeparatorChar = static_cast<char>(in[1]);
  i.currencyChar = static_cast<char>(in[2]);
  i.currencyBefore = in[3] != 0;
  i.parenthesesAllowed = in[4] != 0;
  i.dateMode = in[5] >= 1 && in[5] <= 4 ? in[5] : 1;
  i.timeMode = in[6] >= 1 && in[6] <= 4 ? in[6] : 1;
  return true;
}

void saveSettings(std::span<std::uint8_t> out, SavedStrings) {
  const InternationalSettings& i = gInternational;
  out[0] = static_cast<std::uint8_t>(i.decimalPointChar);
  out[1] = static_cast<std::uint8_t>(i.thousandsSeparatorChar);
  out[2] = static_cast<std::uint8_t>(i.currencyChar);
  out[3] = i.currencyBefore ? 1 : 0;
  out[4] = i.parenthesesAllowed ? 1 : 0;
  out[5] = static_cast<std::uint8_t>(i.dateMode);
  out[6] = static_cast<std::uint8_t>(i.timeMode);
}

constexpr SavedField kSavedFields[] = {
    customField<SavedMember::International>(loadSettings, saveSettings),
};
static_assert(savedSize(SavedMember::International) == 7);

}  // namespace

std::span<const SavedField> internationalSavedFields() { return kSavedFields; }

}  // namespace core
