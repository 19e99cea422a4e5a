/*
 * Keeps the settings in a function-local static; a reset assigns over it, so pointers to it stay
 * valid.
 */
#include "game/vehicle/Velk_Settings.h"

namespace vantor {

namespace {
Velk_Settings& Storage() {
    static Velk_Settings settings;
    return settings;
}
}  // namespace

Velk_Settings& Velk_Settings::Instance() { return Storage(); }

void Velk_Settings::ResetToDefaults() { Storage() = Velk_Settings{}; }

}  // namespace vantor
