#pragma once
// The asset catalogue: every car, hero, tire, rim, wheel set and decal the game offers, in
// the order the player sees them. Ids are the asset names; lookups return the first match
// (ordinal, case-sensitive). The catalogue is read once per process from content/
// cars/catalogue.json by the content's catalogue loader (content/builders/CatalogueLoader.cpp).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "game/core/UserData.h"

namespace vantor {

class SceneObject;
class Engine;

// Fills a fresh, inactive root object with the asset.
using ArchiveFactory = std::function<void(SceneObject& root)>;

struct ArchiveCarTemplate {
    std::string id;
    std::string name;
    int priceCash = 0, priceDiamond = 0, priceAds = 0;
    // The car's customization record. The catalogue's own default until the home scene
    // swaps in the player's saved record; from then on the same object as in the save.
    std::shared_ptr<CarCustomizeProperty> property;
    // Builds the drivable car with its keepers (controller, wheels, body, visuals).
    ArchiveFactory build;
};

struct ArchiveTireTemplate {
    std::string id;
    std::string name;
    Color color{0.1f, 0.1f, 0.11f, 1};  // rubber
    // Sidewall image (lettering, stripes, white walls), made on first use.
    std::function<TexturePtr()> makeTexture;
    TexturePtr Texture() const;

private:
    mutable TexturePtr texture;
};

struct ArchiveRimTemplate {
    std::string id;
    std::string name;
    Color color{0.85f, 0.86f, 0.88f, 1};  // finish
    float glossiness = 0.7f;
};

struct ArchiveWheelTemplate {
    std::string id;
    std::string name;
    float radius = 0.34f, width = 0.25f;  // the design's own size; the builder fits it to each car
    // Builds the wheel-set object: a WheelVisual on the root, the rim visual as its first
    // child and the tire visual as its second.
    ArchiveFactory build;
};

struct ArchiveDecal {
    std::string id;
    std::string name;
    std::function<TexturePtr()> makeTexture;
    TexturePtr Texture() const;

private:
    mutable TexturePtr texture;
};

struct ArchiveHeroTemplate {
    std::string id;
    std::string name;
    // The character definition file, relative to the content folder.
    std::string definition;
    // Builds the character (set by the character content when it is loaded); may be empty.
    ArchiveFactory build;
};

class ArchiveAssetCollection {
public:
    // The catalogue, loaded from the content on first use. Problems found while loading are
    // logged and kept in LoadErrors(); whatever loaded cleanly is usable.
    static ArchiveAssetCollection& Instance();
    // Replaces the process's catalogue (tests, content reload).
    static void SetInstance(std::unique_ptr<ArchiveAssetCollection> catalogue);
    // Drops the loaded catalogue; the next Instance() loads it again.
    static void Reset();

    std::vector<ArchiveCarTemplate> cars;
    std::vector<ArchiveTireTemplate> tires;
    std::vector<ArchiveRimTemplate> rims;
    std::vector<ArchiveWheelTemplate> wheels;
    std::vector<ArchiveDecal> decals;
    std::vector<ArchiveHeroTemplate> heros;

    const ArchiveCarTemplate* GetCars(std::string_view id) const;
    const ArchiveHeroTemplate* GetHeros(std::string_view id) const;
    const ArchiveTireTemplate* GetTires(std::string_view id) const;
    const ArchiveRimTemplate* GetRims(std::string_view id) const;
    const ArchiveWheelTemplate* GetWheels(std::string_view id) const;
    int GetCarIndex(std::string_view id) const;
    int GetTireIndex(std::string_view id) const;
    int GetRimIndex(std::string_view id) const;
    int GetWheelIndex(std::string_view id) const;
    // The decal image, or null (no decal, or an unknown id).
    TexturePtr GetDecal(std::string_view id) const;
    int GetDecalIndex(std::string_view id) const;

    // Every car's default record names its car.
    void OnEnable();

    // Matches the save to the catalogue (once per process, at the home scene's first start):
    // each saved record becomes its car's record, and each owned car without a saved record
    // gets the catalogue's record appended to the save. Records and owned ids of cars the
    // catalogue does not know are left alone.
    void AdoptSavedRecords(CarData& carData);

    // Registers every car under its id as a template of the engine (the level session
    // and the garage instantiate them by id).
    void RegisterCarTemplates(Engine& engine) const;

    const std::vector<std::string>& LoadErrors() const { return loadErrors; }
    std::vector<std::string> loadErrors;
};

// Reads the catalogue from the content folder into out; defined by the content's catalogue
// loader. Returns false when anything was wrong (each problem as "file: field: problem").
bool LoadArchiveAssetCollection(ArchiveAssetCollection& out, const std::string& contentDir,
                                std::vector<std::string>& errors);

}  // namespace vantor
