// Level files: the reader, then, for what it accepts, the builder and a few seconds of a car
// on the built track (the worst accepted level must build quickly and drive without faults).
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/builders/LevelBuilder.h"
#include "content/builders/LevelRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Engine.h"
#include "fuzz/FuzzCheck.h"
#include "game/session/LevelLoader.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelData level;
    std::string error;
    if (!LevelLoader::Parse(text, "fuzz.json", level, error)) {
        FUZZ_CHECK(error.rfind("fuzz.json: ", 0) == 0, "a rejection names the file: " + error);
        return 0;
    }
    Engine engine;
    engine.AddSystem<PhysicsWorld>()->SetGravity(Vec3(0, -9.8f, 0));
    LevelRun run(engine, level, "car_1", true, error);
    FUZZ_CHECK(run.Ok(), "an accepted level takes a car: " + error);
    size_t triangles = run.built.triangleCount;
    FUZZ_CHECK(triangles <= LevelLimits::maxTrianglesPerPiece * LevelLimits::maxPieces, "triangles within bounds");
    for (int frame = 0; frame < 120 && run.Update() == LevelRunState::Driving; ++frame) engine.Frame(1.0f / 60.0f);
    if (RigidBody* body = run.car->GetComponent<RigidBody>()) FUZZ_CHECK(fuzz::Finite(body->Position()), "the car stays finite");
    return 0;
}
