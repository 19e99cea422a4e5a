#pragma once
#include "app/vantor/Options.h"

namespace vantor {

// Plain `vantor`: the home scene (scene 0) and the track scene (scene 1) of the front end's
// road, behind the loading screen: start-up loading, home menu, garage, customization, map,
// track and back.
int RunFrontEnd(const AppOptions& options);

}  // namespace vantor
