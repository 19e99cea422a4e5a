// Car files: the reader, then, for what it accepts, the car built and driven for two seconds
// on the flat test ground at full throttle and full lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/builders/VelkCarTemplates.h"
#include "content/builders/VelkDriveScenario.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "fuzz/FuzzCheck.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_Settings.h"

using namespace vantor;

// Turns one input into text and parses it. A rejected input only has its message checked; an
// accepted one must build and drive without a failed check, each of which aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    VelkCarDefinition def;
    std::string error;
    if (!ParseVelkCarDefinition(text, "car_fuzz.json", def, error)) {
        FUZZ_CHECK(error.rfind("car_fuzz.json: ", 0) == 0, "a rejection names the file: " + error);
        return 0;
    }
    // These settings are static and would carry over, since the fuzzer runs many inputs in one
    // process; a failure must depend on its own input alone.
    Velk_Settings::ResetToDefaults();
    VelkGroundMaterials::ResetToDefaults();
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    BuildVelkTestGround(engine, EnsureVelkLayer("Ground"));
    EnsureVelkLayer("Track");
    // Instantiate finds the car by def.id, so the template has to be registered first.
    RegisterVelkCarTemplates(engine, {def});
    SceneObject* car = engine.Instantiate(def.id, Vec3(0.0f, 0.6f, 0.0f), Math::Identity());
    FUZZ_CHECK(car, "an accepted car builds");
    auto* controller = car->GetComponent<Velk_CarController>();
    auto* body = car->GetComponent<RigidBody>();
    FUZZ_CHECK(controller && body, "an accepted car has a controller and a body");
    // 180 steps of 1/60 s: one second without input to settle, one at full steer, one at the
    // opposite lock.
    for (int frame = 0; frame < 180; ++frame) {
        if (frame >= 60) {
            controller->gasInput = 1.0f;
            controller->handSteerInput = frame < 120 ? 1.0f : -1.0f;
        }
        engine.Frame(1.0f / 60.0f);
    }
    // One NaN or infinity spreads through later steps, so checking at the end is enough.
    FUZZ_CHECK(fuzz::Finite(body->Position()) && fuzz::Finite(body->Velocity()), "the car stays finite");
    FUZZ_CHECK(std::isfinite(controller->engineRPM) && std::isfinite(controller->speed), "the drivetrain stays finite");
    return 0;
}
