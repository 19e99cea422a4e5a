/*
 * Takes the catalogue of cars and parts from loading, through lookups, to sharing its records with
 * a save. The shipped files must load without errors; damaged copies are made by editing the
 * catalogue's JSON text in memory and parsing it against the real content folder. Those edits look
 * for exact pieces of the shipped text, so rewording or reordering the catalogue means updating
 * them here too. Parsing reports problems in a list of strings and still fills the collection, so
 * the tests check both the messages and what survived.
 */
#include "tests/TestFiles.h"
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "content/builders/CatalogueLoader.h"
#include "engine/core/ContentDir.h"
#include "game/frontend/ArchiveAssetCollection.h"

namespace vantor::test {
namespace {

std::string ReadFile(const std::string& path) { return ReadTextFile(path); }

// Set during static initialisation, before any test runs, and not read again afterwards.
const std::string kContent = ContentDir::Get().string();

TEST(ArchiveAssetCollection, TheShippedCatalogueLoadsCleanly) {
    ArchiveAssetCollection c;
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadArchiveAssetCollection(c, kContent, errors));
    for (auto& e : errors) ADD_FAILURE() << e;
    ASSERT_EQ(c.cars.size(), 14u);
    // Ids count from 1 and indexes from 0, so car_1 is cars[0] and car_14 is cars[13]. The lookups
    // and the expected error messages below rely on this order.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(c.cars[size_t(i)].id, "car_" + std::to_string(i + 1));
    EXPECT_GE(c.wheels.size(), 8u);
    EXPECT_GE(c.rims.size(), 8u);
    EXPECT_GE(c.tires.size(), 6u);
    EXPECT_GE(c.decals.size(), 8u);
    // The default record's parts exist.
    const CarCustomizeProperty defaults;
    EXPECT_NE(c.GetWheels(defaults.wheelId), nullptr);
    EXPECT_NE(c.GetRims(defaults.rimId), nullptr);
    EXPECT_NE(c.GetTires(defaults.tireId), nullptr);
    // Owned from the start: free. The rest costs something, and more for better cars.
    std::set<std::string> names;
    for (const auto& car : c.cars) {
        EXPECT_TRUE(names.insert(car.name).second) << "name used twice: " << car.name;
        // A car may be priced in any of three ways; a sum of 0 means free as long as no price is
        // negative.
        const int price = car.priceCash + car.priceDiamond + car.priceAds;
        if (car.id == "car_1" || car.id == "car_2" || car.id == "car_3" || car.id == "car_4")
            EXPECT_EQ(price, 0) << car.id;
        else
            EXPECT_GT(price, 0) << car.id;
        ASSERT_TRUE(car.property);
        EXPECT_TRUE(car.build) << car.id;
    }
    // Generated images: every decal has a shape, and no two look alike.
    std::set<std::vector<uint8_t>> images;
    for (const auto& d : c.decals) {
        TexturePtr t = d.Texture();
        ASSERT_TRUE(t) << d.id;
        int covered = 0;
        // Starts at byte 3 and steps by 4, so it reads bytes 3, 7, 11 and so on: the alpha of each
        // RGBA pixel. More than 200 pixels must be over half opaque for the decal to count as
        // having a shape.
        for (size_t i = 3; i < t->Pixels().size(); i += 4) covered += t->Pixels()[i] > 128;
        EXPECT_GT(covered, 200) << d.id;
        // The set compares whole pixel buffers, so only decals equal byte for byte collide.
        EXPECT_TRUE(images.insert(t->Pixels()).second) << d.id << " looks like another decal";
    }
}

TEST(ArchiveAssetCollection, LookupsByIdAndIndex) {
    // The shared instance, not a local one as in the other tests: changing it here could be seen
    // by later tests in the same process.
    ArchiveAssetCollection& c = ArchiveAssetCollection::Instance();
    ASSERT_FALSE(c.cars.empty());
    // Every default record names its car once the catalogue is enabled.
    for (const auto& car : c.cars) EXPECT_EQ(car.property->carId, car.id);
    EXPECT_EQ(c.GetWheelIndex("Wheel_01"), 0);
    EXPECT_EQ(c.GetRimIndex("Rim_010"), 0);
    EXPECT_EQ(c.GetTireIndex("Tire_010"), 0);
    // Compares addresses: the lookup hands out the element inside cars, not a copy, so the pointer
    // lasts only as long as the vector is not resized.
    EXPECT_EQ(c.GetCars("car_3"), &c.cars[2]);
    // Unknown ids: none, -1. Ids are case-sensitive.
    EXPECT_EQ(c.GetCars("car_99"), nullptr);
    EXPECT_EQ(c.GetCars("CAR_1"), nullptr);
    EXPECT_EQ(c.GetHeros("nobody"), nullptr);
    EXPECT_EQ(c.GetWheels("Wheel_99"), nullptr);
    EXPECT_EQ(c.GetWheelIndex("Wheel_99"), -1);
    EXPECT_EQ(c.GetRimIndex(""), -1);
    EXPECT_EQ(c.GetTireIndex("tire_010"), -1);
    EXPECT_EQ(c.GetDecal(""), nullptr);
    EXPECT_EQ(c.GetDecalIndex("Decal_None"), -1);
    EXPECT_NE(c.GetDecal("Decal_Flames"), nullptr);
}

// One way to damage the catalogue: the first occurrence of from is replaced by to, and message
// must then turn up in an error.
struct BadCatalogue {
    const char* what;
    const char* from;  // text in catalogue.json to replace
    const char* to;
    const char* message;  // expected in the error
};

TEST(ArchiveAssetCollection, BadCataloguesNameFileFieldAndProblem) {
    const std::string good = ReadFile(kContent + "/cars/catalogue.json");
    ASSERT_FALSE(good.empty());
    // Indexes in the messages count from 0, and a duplicate is reported at the later entry:
    // renaming Rim_020 to Rim_010 puts the error at rims[1]. No case spoils more than one car
    // entry, which is why at least 13 of the 14 cars must still load.
    const BadCatalogue cases[] = {
        {"unknown top-level field", "\"heroes\": [", "\"boats\": [], \"heroes\": [", "boats: unknown field"},
        {"unknown entry field", "\"name\": \"Silver\",", "\"name\": \"Silver\", \"sparkle\": 1,", "rims[0].sparkle: unknown field"},
        {"duplicate id", "\"id\": \"Rim_020\"", "\"id\": \"Rim_010\"", "rims[1].id: \"Rim_010\" is used twice in rims"},
        {"duplicate car", "{\"id\": \"car_5\"}", "{\"id\": \"car_4\"}", "cars[4].id: \"car_4\" is used twice"},
        {"car without a file", "{\"id\": \"car_14\"}", "{\"id\": \"car_15\"}", "cars[13].id:"},
        {"id with a path in it", "{\"id\": \"car_14\"}", "{\"id\": \"../car_1\"}", "cars[13].id: must be letters"},
        {"bad style", "\"style\": \"disc\"", "\"style\": \"square\"", "wheels[2].style: must be one of"},
        {"bad colour", "\"color\": \"#E8B83A\"", "\"color\": \"gold\"", "rims[1].color: must be a colour"},
        {"out of range", "\"spokes\": 5, \"radius\": 0.34", "\"spokes\": 500, \"radius\": 0.34", "wheels[0].spokes: must lie in"},
        {"default wheel set missing", "\"id\": \"Wheel_01\"", "\"id\": \"Wheel_00\"", "the default wheel set \"Wheel_01\" is missing"},
        {"hero outside the content", "\"heroes\": [",
         "\"heroes\": [{\"id\": \"h\", \"name\": \"H\", \"definition\": \"../../etc/passwd.json\"}, ",
         "heroes[0].definition: must be a .json path inside the content folder"},
        {"hero file missing", "\"heroes\": [",
         "\"heroes\": [{\"id\": \"h\", \"name\": \"H\", \"definition\": \"characters/nobody.json\"}, ",
         "heroes[0].definition: no file"},
        {"hero pointing at another character's file", "\"heroes\": [",
         "\"heroes\": [{\"id\": \"h\", \"name\": \"H\", \"definition\": \"characters/character_2.json\"}, ",
         "heroes[0].definition: the file characters/character_2.json is for \"character_2\""},
        {"list not a list", "\"heroes\": [", "\"heroes\": {}, \"heroList\": [", "heroes: must be a list"},
    };
    for (const auto& c : cases) {
        std::string text = good;
        size_t at = text.find(c.from);
        // Without this a changed catalogue would leave the text undamaged and the case would test
        // nothing.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, std::string(c.from).size(), c.to);
        // A fresh collection and error list for each case, so that an earlier case's message
        // cannot satisfy a later one.
        ArchiveAssetCollection out;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseArchiveAssetCollection(text, "catalogue.json", kContent, out, errors)) << c.what;
        bool found = false;
        // One and the same error must both start with the file name and contain the message; rfind
        // from position 0 is a starts-with test.
        for (auto& e : errors) found = found || (e.rfind("catalogue.json: ", 0) == 0 && e.find(c.message) != std::string::npos);
        EXPECT_TRUE(found) << c.what << ": got " << (errors.empty() ? "no error" : errors.front());
        // Whatever else is in the file still loads.
        EXPECT_GE(out.cars.size(), 13u) << c.what;
    }
    ArchiveAssetCollection out;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseArchiveAssetCollection("{\"cars\": [", "catalogue.json", kContent, out, errors));
    // The brackets balance, so this is nested lists 100 deep rather than text cut short like the
    // line before; it must be refused as well.
    EXPECT_FALSE(ParseArchiveAssetCollection(std::string(100, '[') + std::string(100, ']'), "c.json", kContent, out, errors));
}

TEST(ArchiveAssetCollection, ACarNamingMissingPartsFallsBackToTheDefaults) {
    // A catalogue without car_9's wheel set, rim, tire and decal.
    std::string text = ReadFile(kContent + "/cars/catalogue.json");
    auto drop = [&](const std::string& id) {
        size_t at = text.find("{\"id\": \"" + id + "\"");
        // A fatal assertion inside a lambda leaves only the lambda: the test is marked failed but
        // carries on.
        ASSERT_NE(at, std::string::npos) << id;
        size_t end = text.find('}', at);
        // From the opening to the closing brace is end - at + 1 characters, and one more takes the
        // comma: with at 100 and end 139, 41 are erased. This needs a flat entry, without braces
        // inside, and one that is not the last of its list.
        text.erase(at, end - at + 2);  // the entry and its comma
    };
    drop("Wheel_07");
    drop("Rim_040");
    drop("Tire_040");
    drop("Decal_Stripes");
    ArchiveAssetCollection out;
    std::vector<std::string> errors;
    // The result is false although car_9 loads: falling back to a default is still reported as an
    // error.
    EXPECT_FALSE(ParseArchiveAssetCollection(text, "catalogue.json", kContent, out, errors));
    auto has = [&](const std::string& s) {
        for (auto& e : errors)
            if (e.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("car_9.json: customize.wheelId: no wheel set \"Wheel_07\" in the catalogue"));
    EXPECT_TRUE(has("car_9.json: customize.tireId: no tire \"Tire_040\" in the catalogue"));
    EXPECT_TRUE(has("car_9.json: customize.decalTextureId: no decal \"Decal_Stripes\" in the catalogue"));
    const ArchiveCarTemplate* car = out.GetCars("car_9");
    ASSERT_NE(car, nullptr);
    const CarCustomizeProperty defaults;
    EXPECT_EQ(car->property->wheelId, defaults.wheelId);
    EXPECT_EQ(car->property->tireId, defaults.tireId);
    EXPECT_EQ(car->property->decalTextureId, "");
    EXPECT_EQ(car->property->rimId, "Rim_010") << "car_9's own rim is still there";
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

TEST(ArchiveAssetCollection, TheSavesRecordsBecomeTheCarsRecords) {
    ArchiveAssetCollection c;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadArchiveAssetCollection(c, kContent, errors));
    // Enabled before adopting, since the default records name their cars only from then on and the
    // save finds records by car id.
    c.OnEnable();
    CarData save;
    save.carIds = {"car_1", "car_2", "car_77", "car_5"};
    auto mine = std::make_shared<CarCustomizeProperty>();
    mine->carId = "car_2";
    mine->wheelId = "Wheel_404";  // a wheel set this version does not have
    auto lost = std::make_shared<CarCustomizeProperty>();
    lost->carId = "car_old";
    // One record for a car the save owns, one for a car the catalogue does not know, and a null,
    // which adopting must get past.
    save.carCustomizeKeepers = {mine, lost, nullptr};
    // Held before adopting, so the check below can tell that the save received this very object.
    const auto car1 = c.GetCars("car_1")->property;
    c.AdoptSavedRecords(save);
    // Shared pointers are compared, not contents: a later change to the car's record is then a
    // change to the save's.
    EXPECT_EQ(c.GetCars("car_2")->property, mine) << "the very object of the save";
    EXPECT_EQ(save.GetCustomizeProperty("car_1"), car1) << "an owned car without a record gets the catalogue's";
    EXPECT_NE(save.GetCustomizeProperty("car_5"), nullptr);
    EXPECT_EQ(save.GetCustomizeProperty("car_77"), nullptr) << "unknown cars are skipped";
    // The three records put in above, null included, plus those added for car_1 and car_5; car_2
    // had its own and car_77 gets none.
    EXPECT_EQ(save.carCustomizeKeepers.size(), 5u);
}

}  // namespace
}  // namespace vantor::test
