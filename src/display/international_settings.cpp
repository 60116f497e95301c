// international_settings.cpp: the international settings and their defaults.
#include "display/international_settings.h"

namespace display {

InternationalSettings gInternational = {'.', ',', 0, false, false, 1, 1};

void ResetInternationalSettings() { gInternational = InternationalSettings{'.', ',', 0, false, false, 1, 1}; }

}  // namespace display
