#pragma once
#include "app/vantor/Options.h"

namespace vantor {

// `vantor --analytics-dump [--data-dir DIR]`: the analytics events recorded in the store and
// not yet acknowledged by the upload endpoint, oldest first, one JSON object per line.
int RunAnalyticsDump(const AppOptions& options);

}  // namespace vantor
