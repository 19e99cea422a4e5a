#pragma once
#include "app/vantor/Options.h"

namespace vantor {
// `vantor --ui-gallery [--screen NAME] [--screenshot FILE] [--list]`: every screen of the
// interface with sample values over the first track.
int RunUIGallery(const AppOptions& options);
}  // namespace vantor
