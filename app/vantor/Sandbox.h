#pragma once
#include "app/vantor/Options.h"

namespace vantor {
// The test ground (`vantor --sandbox` without --level); returns the process exit code.
int RunSandbox(const AppOptions& options);
}  // namespace vantor
