#pragma once
#include "app/vantor/Options.h"

namespace vantor {

// Whether --level N plays the level session (rather than a plain drive of the track).
bool UsesSession(const AppOptions& options);
// `vantor --level N [--autoplay [--lose]] [--headless]`: the track scene with the session.
int RunSessionMode(const AppOptions& options);

}  // namespace vantor
