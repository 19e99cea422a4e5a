#pragma once
#include "app/vantor/Options.h"

namespace vantor {

// `vantor --level N ...`: a level built from its file, driven by keyboard or autopilot.
int RunLevelMode(const AppOptions& options);

}  // namespace vantor
