// The shared vehicle settings and ground materials: accepted or refused, never broken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/builders/VelkCarTemplates.h"
#include "fuzz/FuzzCheck.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_Settings.h"

using namespace vantor;

// Each run stands alone: the text is parsed over freshly reset defaults, and either outcome has a
// condition to meet.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Both sets of values outlive a call, so without the resets one accepted input could change
    // the result of the next.
    Velk_Settings::ResetToDefaults();
    VelkGroundMaterials::ResetToDefaults();
    std::string error;
    if (ParseVelkVehicleSettings(text, "settings.json", error)) {
        const Velk_Settings& s = Velk_Settings::Instance();
        FUZZ_CHECK(std::isfinite(s.maxAngularVelocity) && s.maxAngularVelocity > 0.0f, "a usable angular velocity limit");
    } else {
        // rfind with position 0 can match at the very start and nowhere else.
        FUZZ_CHECK(error.rfind("settings.json: ", 0) == 0, "a rejection names the file: " + error);
    }
    return 0;
}
