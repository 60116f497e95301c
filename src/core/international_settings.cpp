// international_settings.cpp: the international settings and their defaults.
#include "core/international_settings.h"

namespace core {

InternationalSettings gInternational = {'.', ',', 0, false, false, 1, 1};

void ResetInternationalSettings() { gInternational = InternationalSettings{'.', ',', 0, false, false, 1, 1}; }

}  // namespace core
