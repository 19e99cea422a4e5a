#pragma once
#include "app/vantor/Options.h"

namespace vantor {

// `vantor --characters`: the eight characters dancing on the show platform.
int RunCharactersShow(const AppOptions& options);
// `vantor --on-foot`: one character to walk and run on the raised test platform.
int RunOnFoot(const AppOptions& options);

}  // namespace vantor
