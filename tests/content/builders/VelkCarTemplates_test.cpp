/*
 * Checks the path from vehicle JSON to live scene objects. The car files are loaded and compared
 * with one another, then one good file is damaged by text replacement to pin the parser's error
 * messages, and finally the definitions become engine templates that are instantiated and
 * inspected. The settings tests do the same for the shared tables behind Velk_Settings and
 * VelkGroundMaterials; these outlive a single test, so their defaults have to be restored. The
 * last test covers how an id is turned into a file in the cars folder.
 */
#include "tests/TestFiles.h"
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/builders/VelkCarTemplates.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/time/Engine.h"
#include "game/vehicle/VelkCarData.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/Velk_Settings.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor::test {
namespace {

std::string ReadFile(const std::string& path) { return ReadTextFile(path); }

TEST(VelkCarContent, FourCarsOfDifferentCharacter) {
    std::vector<std::string> errors;
    auto defs = LoadVelkCarDefinitions(VelkCarContentDir(), errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    // Fatal on purpose: the code below indexes defs[0] to defs[3] directly.
    ASSERT_GE(defs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The list has to come back in id order, car_1 at index 0, because the roles below are
        // assigned by position.
        EXPECT_EQ(defs[i].id, "car_" + std::to_string(i + 1));
        EXPECT_FALSE(defs[i].name.empty());
        EXPECT_FALSE(defs[i].look.silhouette.empty());
    }
    // Position decides the role, so retuning a car file has to keep its place as lightest,
    // heaviest, most or least grip.
    const auto &light = defs[0], &heavy = defs[1], &grippy = defs[2], &drifty = defs[3];
    for (const auto* s : {&heavy, &grippy, &drifty}) EXPECT_LT(light.mass, s->mass) << s->id;
    for (const auto* s : {&light, &grippy, &drifty}) EXPECT_GT(heavy.mass, s->mass) << s->id;
    for (const auto* s : {&light, &heavy, &drifty})
        EXPECT_GT(grippy.sidewaysFriction.stiffness, s->sidewaysFriction.stiffness) << s->id;
    // Stiffness times asymptote value is the sideways grip left once the tyre slides far past its
    // peak. Stiffness alone would mislead: 1.0 with an asymptote of 0.5 leaves 0.5, less than 0.9
    // with 0.75, which leaves 0.675.
    for (const auto* s : {&light, &heavy, &grippy})
        EXPECT_LT(drifty.sidewaysFriction.stiffness * drifty.sidewaysFriction.asymptoteValue,
                  s->sidewaysFriction.stiffness * s->sidewaysFriction.asymptoteValue)
            << s->id;
}

// One edit to a good file and the error it must cause. The message is matched as a substring, so
// it may stop before the part that quotes limits.
struct BadCase {
    const char* what;
    const char* from;  // text in car_1.json to replace
    const char* to;
    const char* message;  // expected in the error
};

TEST(VelkCarContent, BadFilesNameFileFieldAndProblem) {
    const std::string good = ReadFile(VelkCarContentDir() + "/car_1.json");
    ASSERT_FALSE(good.empty());
    // Each "from" text must occur in car_1.json exactly as written, spacing included, so changing
    // that car's mass, torque or paint means changing these rows too. The red line must be at
    // least 1.5 times idle: 1200 against 1500 fails because 2250 is needed, and 1000 fails against
    // an idle of 1000 that the edit itself does not set.
    const BadCase cases[] = {
        {"missing id", "\"id\": \"car_1\",", "", "id: missing"},
        {"id without prefix", "\"id\": \"car_1\"", "\"id\": \"truck\"", "id: must be \"car_\""},
        {"id with a path", "\"id\": \"car_1\"", "\"id\": \"car_../levels/01\"", "id: must be \"car_\""},
        {"red line below idle", "\"engineTorque\": 2600", "\"engineTorque\": 2600, \"maxEngineRPM\": 1200, \"minEngineRPM\": 1500",
         "tuning.maxEngineRPM: must be at least 1.5 times minEngineRPM"},
        {"red line below the default idle", "\"engineTorque\": 2600", "\"engineTorque\": 2600, \"maxEngineRPM\": 1000",
         "tuning.maxEngineRPM: must be at least 1.5 times minEngineRPM (is 1000 with minEngineRPM 1000)"},
        {"key given twice", "\"mass\": 950", "\"mass\": 950, \"mass\": 20000", "body.mass: given twice"},
        {"2^64-1 as a whole number", "\"maxspeed\": 220", "\"maxspeed\": 220, \"totalGears\": 18446744073709551615",
         "tuning.totalGears: must lie in"},
        {"price beyond 64 bits", "\"cash\": 0", "\"cash\": 18446744073709551615", "price.cash: must lie in"},
        {"bad colour", "\"paint\": \"#FF4A3D\"", "\"paint\": \"red\"", "look.paint: must be a colour"},
        {"negative mass", "\"mass\": 950", "\"mass\": -5", "body.mass: must lie in"},
        {"mass as text", "\"mass\": 950", "\"mass\": \"heavy\"", "body.mass: must be a number"},
        {"unknown tuning", "\"engineTorque\": 2600", "\"engineTorqe\": 2600", "tuning.engineTorqe: unknown field"},
        {"gears not whole", "\"maxspeed\": 220", "\"maxspeed\": 220, \"totalGears\": 2.5", "tuning.totalGears: must be a whole number"},
        {"long vector", "\"com\": [", "\"com\": [1, 2, ", "body.com: must be an array of three"},
        {"axles swapped", "\"frontAxle\": 1.22", "\"frontAxle\": -2.0", "wheels.frontAxle: must lie ahead"},
        {"friction order", "\"asymptoteSlip\": 0.8,", "\"asymptoteSlip\": 0.3,", "wheels.forwardFriction.asymptoteSlip"},
        {"unknown top-level", "\"name\":", "\"colour\": 1, \"name\":", "colour: unknown field"},
    };
    for (const auto& k : cases) {
        std::string text = good;
        auto at = text.find(k.from);
        // A row whose text is no longer in the file stops the test here; replace() at npos would
        // throw instead.
        ASSERT_NE(at, std::string::npos) << k.what;
        text.replace(at, std::string(k.from).size(), k.to);
        VelkCarDefinition def;
        std::string error;
        EXPECT_FALSE(ParseVelkCarDefinition(text, "cars/x.json", def, error)) << k.what;
        // rfind with position 0 can only match at the start, so this checks that the message opens
        // with the file name passed in.
        EXPECT_EQ(error.rfind("cars/x.json: ", 0), 0u) << k.what << ": " << error;
        EXPECT_NE(error.find(k.message), std::string::npos) << k.what << ": " << error;
    }
    VelkCarDefinition def;
    std::string error;
    EXPECT_FALSE(ParseVelkCarDefinition("{\"id\": ", "a.json", def, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos);
    // One hundred nested arrays are well-formed JSON, so it is the depth limit that has to refuse
    // them, with its own message.
    EXPECT_FALSE(ParseVelkCarDefinition(std::string(100, '[') + std::string(100, ']'), "a.json", def, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // Syntax errors and numbers no double holds say where they are.
    EXPECT_FALSE(ParseVelkCarDefinition("{\n  \"id\": \"car_1\",\n  \"name\": tru\n}", "a.json", def, error));
    EXPECT_NE(error.find("line 3, column"), std::string::npos) << error;
    // The column counts from 1: in the second line the space is column 1, "mass" with its quotes
    // fills 2 to 7, the colon is 8, a space is 9, and the number starts at 10.
    EXPECT_FALSE(ParseVelkCarDefinition("{\"id\": \"car_1\",\n \"mass\": 1e400}", "a.json", def, error));
    EXPECT_NE(error.find("line 2, column 10: number out of range (1e400)"), std::string::npos) << error;
    // Valid JSON, but the top level is a list where an object of fields is needed.
    EXPECT_FALSE(ParseVelkCarDefinition("[1, 2]", "a.json", def, error));
    EXPECT_FALSE(LoadVelkCarDefinition("/nonexistent/car_1.json", def, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(VelkCarContent, TemplateCarriesBodyMarkerWheelsAndLook) {
    Engine engine;
    engine.AddSystem<PhysicsWorld>();
    std::string error;
    ASSERT_TRUE(RegisterVelkCarTemplatesFromContent(engine, error)) << error;
    for (const char* id : {"car_1", "car_2", "car_3", "car_4"}) {
        ASSERT_TRUE(engine.GetTemplates().Has(id)) << id;
        // All four cars are placed at the same spot; no frame is run, so they never get to push
        // each other apart.
        SceneObject* car = engine.Instantiate(id, Vec3(0.0f), Math::Identity());
        ASSERT_NE(car, nullptr);
        Transform* body = car->GetTransform().Find("Body");
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->Owner().CompareTag("Vehicle"));
        EXPECT_NE(body->Owner().GetComponent<BoxCollider>(), nullptr);
        auto* c = car->GetComponent<Velk_CarController>();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->COM);
        EXPECT_EQ(c->COM->name, "COM");
        EXPECT_NE(car->GetComponent<RigidBody>(), nullptr);
        EXPECT_EQ(c->allWheelColliders.size(), 4u);
        // Each wheel needs both links: the visual model that is drawn and the physics collider
        // beneath it.
        for (auto* w : {c->FrontLeftWheelCollider.Get(), c->FrontRightWheelCollider.Get(),
                        c->RearLeftWheelCollider.Get(), c->RearRightWheelCollider.Get()}) {
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->wheelModel) << "visual wheel linked";
            EXPECT_NE(w->wheelCollider.Get(), nullptr);
        }
        EXPECT_LT(c->FrontLeftWheelCollider->GetTransform().LocalPosition().x, 0.0f) << "left is -x";
        auto* look = car->GetComponent<VelkCarData>();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->id, id);
        EXPECT_FALSE(look->name.empty());
        // The body must be longer along z than it is wide along x, which catches a size given in
        // the wrong order.
        EXPECT_GT(look->bodySize.z, look->bodySize.x);
    }
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

TEST(VelkVehicleSettings, ContentFileFillsSettingsAndGroundTable) {
    std::string error;
    ASSERT_TRUE(ResetAndLoadVelkVehicleSettings(error)) << error;
    auto& table = VelkGroundMaterials::Instance();
    ASSERT_GE(table.frictions.size(), 2u);
    EXPECT_EQ(table.frictions[0].groundMaterial->name, "Asphalt");
    // Find returns an index into frictions, or -1 when the material is not listed. Requiring more
    // than 0 rules out both a miss and Asphalt's entry at 0, and makes the indexing below valid.
    int grass = table.Find(VelkGroundMaterials::Material("Grass")->InstanceId());
    ASSERT_GT(grass, 0);
    EXPECT_LT(table.frictions[grass].sidewaysStiffness, table.frictions[0].sidewaysStiffness);
    // Asking for a material by name works even when the ground table has no entry for it; only the
    // lookup in the table reports the miss.
    EXPECT_EQ(table.Find(VelkGroundMaterials::Material("Lava")->InstanceId()), -1);
    EXPECT_TRUE(Velk_Settings::Instance().useAutomaticGear);
    // The loaded values sit in shared instances, so they are put back for whichever test runs next
    // in this process.
    Velk_Settings::ResetToDefaults();
    VelkGroundMaterials::ResetToDefaults();
}

TEST(VelkVehicleSettings, BadFileKeepsDefaultsAndSaysWhere) {
    // The checks in the loop compare with the default values, one friction entry and autoReset on,
    // so both tables must start from there.
    Velk_Settings::ResetToDefaults();
    VelkGroundMaterials::ResetToDefaults();
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"settings": {"autoReset": 1}})", "settings.autoReset: must be true or false"},
        {R"({"settings": {"maxWindSoundVolume": 3}})", "settings.maxWindSoundVolume: must lie in"},
        {R"({"groundMaterials": []})", "groundMaterials: must be a non-empty list"},
        {R"({"groundMaterials": [{"material": "Ice", "forwardStiffness": 1, "sidewaysStiffness": 1, "slip": 0.2}]})",
         "groundMaterials[0].damp: missing"},
        {R"({"groundMaterials": [{"material": "Ice", "forwardStiffness": 1, "sidewaysStiffness": 1, "slip": 0.2, "damp": 1},
                                 {"material": "Ice", "forwardStiffness": 1, "sidewaysStiffness": 1, "slip": 0.2, "damp": 1}]})",
         "groundMaterials[1].material: named twice"},
        {R"({"wheels": {}})", "wheels: unknown field"},
    };
    for (const auto& k : cases) {
        std::string error;
        EXPECT_FALSE(ParseVelkVehicleSettings(k.text, "v.json", error)) << k.text;
        EXPECT_NE(error.find(std::string("v.json: ") + k.message), std::string::npos) << error;
        // Nothing is reset between cases, so a rejected file that left even part of its values
        // behind would also show up in later rounds.
        EXPECT_EQ(VelkGroundMaterials::Instance().frictions.size(), 1u) << "defaults kept";
        EXPECT_TRUE(Velk_Settings::Instance().autoReset);
    }
}

}  // namespace
}  // namespace vantor::test

namespace vantor {
namespace {

// What level mode and the tools reach through a car id: the cars folder, by file name.
TEST(VelkCarContent, IdsNameFilesInTheCarsFolderOnly) {
    VelkCarDefinition def;
    std::string error;
    ASSERT_TRUE(LoadVelkCarById("car_1", def, error)) << error;
    EXPECT_EQ(def.id, "car_1");
    // Covers climbing out of the folder, also behind a valid prefix, an absolute path, the bare
    // prefix, an empty id and an id that already carries the extension. All must end in the same
    // "no car" error.
    for (const char* id : {"../levels/01", "car_1/../../levels/01", "car_../levels/01", "/etc/passwd", "car_", "", "car_1.json"}) {
        EXPECT_FALSE(LoadVelkCarById(id, def, error)) << id;
        EXPECT_NE(error.find("no car"), std::string::npos) << id << ": " << error;
    }
    // A copy of a car under another file name is not that car.
    const auto dir = std::filesystem::temp_directory_path() / ("vantor-cars-" + std::to_string(::getpid()));
    // The process id in the folder name keeps test runs going on at the same time apart, and an
    // existing folder is no error here.
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VelkCarContentDir() + "/car_1.json", dir / "car_9.json",
                               std::filesystem::copy_options::overwrite_existing);
    // The copy still says car_1 inside while its file name says car_9, and the loader compares the
    // two.
    EXPECT_FALSE(LoadVelkCarDefinition((dir / "car_9.json").string(), def, error));
    EXPECT_NE(error.find("id: must match the file name (\"car_9\")"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantor
