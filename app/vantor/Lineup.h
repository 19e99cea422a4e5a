#pragma once
#include "app/vantor/Options.h"

namespace vantor {
// `vantor --lineup`: every car of the catalogue side by side.
int RunLineup(const AppOptions& options);
}  // namespace vantor
