/*
 * Turns the catalogue's JSON text into the lists of an ArchiveAssetCollection and builds a
 * catalogue car in the scene. The text passes size, depth and syntax checks, then is read list by
 * list; a problem inside an entry is thrown, caught in ReadList and costs that entry alone.
 * Entries hold closures rather than finished textures or objects: these capture the checked values
 * and do their work when called. Cars must be read after the part lists, because their records are
 * looked up in what those lists have put into the collection. Success means that no new message
 * was added, so a false result can still leave usable entries behind.
 */
#include "content/builders/CatalogueLoader.h"

#include "content/builders/CarEntryPoints.h"
#include "content/builders/CharacterAssembly.h"
#include "content/builders/CheckedJsonFields.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedFile.h"
#include "engine/core/JsonText.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

using nlohmann::json;

namespace {

// The limit is 524288 bytes. A text of exactly this size still passes, since the tests refuse only
// what is larger.
constexpr size_t kMaxFileBytes = 512 * 1024;
constexpr int kMaxDepth = 12;

using Problem = FieldProblem;

// The catalogue's names are short; a number it leaves out takes its default.
class Fields : public CheckedJsonFields {
public:
    using CheckedJsonFields::CheckedJsonFields;
    // The length counts bytes, so a name with accented letters in UTF-8 reaches the limit with
    // fewer than 64 visible characters.
    std::string Text(const std::string& key, bool required, const std::string& fallback = "") const {
        std::string s = String(key, required, fallback);
        if (s.size() > 64) Fail(key, "longer than 64 characters");
        return s;
    }
    // The qualified call is needed: this method hides the base one of the same name, so a plain
    // call with five arguments would not compile. The false marks the number as not required.
    float Number(const std::string& key, float lo, float hi, float fallback) const {
        return CheckedJsonFields::Number(key, lo, hi, false, fallback);
    }
    // The fallback goes through the same test as a given value, so a default must itself be in the
    // options, or each entry that leaves the key out is refused.
    std::string OneOf(const std::string& key, const std::vector<std::string>& options, const std::string& fallback) const {
        std::string v = Text(key, false, fallback);
        for (const auto& o : options)
            if (o == v) return v;
        // The separator goes before each option but the first, which gives "a, b, c" without a
        // trailing comma.
        std::string list;
        for (const auto& o : options) list += (list.empty() ? "" : ", ") + o;
        // Fail leaves by throwing, which is why no return follows it.
        Fail(key, "must be one of " + list + " (is \"" + v + "\")");
    }
};

// Ids are asset names: letters, digits, '_' and '-'; nothing a path or a query could use.
bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The cast matters where char is signed: a byte above 127 would reach isalnum as a negative
    // number, which is undefined behaviour.
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// A definition path must stay inside the content folder.
bool SafeRelativePath(const std::string& p) {
    // The empty test comes first, so p[0] is read only when there is a character.
    if (p.empty() || p.size() > 128 || p[0] == '/' || p.find('\\') != std::string::npos) return false;
    // Whole path parts are compared, not substrings: "../x.json" is refused, while "a..b.json"
    // passes this test.
    for (const auto& part : std::filesystem::path(p))
        if (part == ".." || part == ".") return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.')) return false;
    // The comparison is case-sensitive, so "hero.JSON" is refused. A bare ".json" is refused too,
    // as std::filesystem takes it for a name without an extension.
    return std::filesystem::path(p).extension() == ".json";
}

// Reads one list into out in file order. Entry needs a default constructor and an id; the read
// callback fills the remaining fields and throws Problem to refuse the entry. The entry is
// appended only after the callback returns, so a refused one leaves nothing half filled in out.
template <class Entry, class ReadOne>
void ReadList(const json& root, const std::string& key, const std::string& file, std::vector<Entry>& out,
              std::vector<std::string>& errors, ReadOne read) {
    if (!root.contains(key)) {
        errors.push_back(file + ": " + key + ": missing");
        return;
    }
    const json& list = root.at(key);
    if (!list.is_array()) {
        errors.push_back(file + ": " + key + ": must be a list");
        return;
    }
    // Ids are unique within one list only; a rim and a tire may share one.
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = key + "[" + std::to_string(i) + "]";
        try {
            // Thrown directly because Fields can only be set up once the element is known to be an
            // object.
            if (!list[i].is_object()) throw Problem{where + ": must be an object"};
            Fields f(list[i], where);
            Entry e;
            e.id = f.Text("id", true);
            if (!ValidId(e.id)) f.Fail("id", "must be letters, digits, '_' or '-' (is \"" + e.id + "\")");
            // The id is taken before the rest of the entry is read. If the first of two equal ids
            // is then refused for another field, the second is still reported as a duplicate.
            if (!seen.insert(e.id).second) f.Fail("id", "\"" + e.id + "\" is used twice in " + key);
            read(f, list[i], e);
            out.push_back(std::move(e));
        } catch (const Problem& p) {
            // The catch sits inside the loop, so one run reports the problems of several entries
            // instead of stopping at the first.
            errors.push_back(file + ": " + p.text);
        }
    }
}

}  // namespace

void BuildCatalogueCar(SceneObject& root, const VelkCarDefinition& def, std::shared_ptr<CarCustomizeProperty> property) {
    Engine& engine = root.GetEngine();
    // This comes first: the controller fetched next and the "Body" object looked up below are
    // expected from the builder.
    BuildVelkCar(root, def);
    auto* car = root.GetComponent<Velk_CarController>();

    // The body rests where the wheels put it once the builder has set the suspension.
    const float restDrop = 0.15f * 0.5f;
    const CarVisualParams look = CarVisualParamsFromSpec(def);
    // The lift is the mount height less the wheel radius and the rest drop. With a mount height of
    // 0.5 and a radius of 0.34 it is 0.5 - 0.34 - 0.075 = 0.085.
    SceneObject* bodyMesh = AttachCarBody(root, look, def.mountHeight - def.wheelRadius - restDrop);
    auto* bodyRenderer = bodyMesh->GetComponent<MeshRenderer>();

    auto* visuals = root.AddComponent<CarVisualKeeper>();
    if (Transform* body = root.GetTransform().Find("Body"))
        if (auto* box = body->Owner().GetComponent<BoxCollider>()) visuals->meshColliders.emplace_back(box);
    visuals->mainRenderers.emplace_back(bodyRenderer);
    if (car) {
        visuals->wheelPositions = {car->FrontLeftWheelTransform, car->FrontRightWheelTransform,
                                   car->RearLeftWheelTransform, car->RearRightWheelTransform};
    }
    visuals->wheelRadius = def.look.wheelRadius;
    visuals->wheelWidth = def.look.wheelWidth;
    // Entry points in the car's frame (the mesh sits groundOffset below the car's origin).
    const CarInteriorPoints in = ComputeCarInterior(look);
    // The same lift as the one given to AttachCarBody. Computed points start from the ground under
    // the body and need it; points from the car's file are already in the car's frame and are used
    // unshifted. A change to one lift must be made to both.
    const Vec3 toCar(0.0f, def.mountHeight - def.wheelRadius - restDrop, 0.0f);
    const auto& own = def.interior;  // the file's own points win
    visuals->doorHinge = own.hasDoorHinge ? own.doorHinge : in.doorHinge + toCar;
    // A length of zero or less counts as not given.
    visuals->doorLength = own.doorLength > 0.0f ? own.doorLength : in.doorLength;
    visuals->entryPoint = own.hasEntryPoint ? own.entryPoint : in.entryPoint + toCar;
    visuals->seatPoint = own.hasSeatPoint ? own.seatPoint : in.seatPoint + toCar;
    visuals->steeringWheelPoint = own.hasSteeringWheelPoint ? own.steeringWheelPoint : in.steeringWheelPoint + toCar;
    visuals->steeringWheelRadius = in.steeringWheelRadius;
    // Hands on the rim of the wheel, feet on the pedals: they follow the wheel and the seat.
    const Vec3 wheelShift = visuals->steeringWheelPoint - (in.steeringWheelPoint + toCar);
    const Vec3 seatShift = visuals->seatPoint - (in.seatPoint + toCar);
    visuals->leftHandTarget = in.leftHandTarget + toCar + wheelShift;
    visuals->rightHandTarget = in.rightHandTarget + toCar + wheelShift;
    visuals->leftFootTarget = in.leftFootTarget + toCar + seatShift;
    visuals->rightFootTarget = in.rightFootTarget + toCar + seatShift;
    // A height, not a point, so only the y part of the lift applies.
    visuals->roofInside = in.roofInside + toCar.y;
    visuals->hasRoof = in.hasRoof;
    SceneObject* door = engine.CreateObject("Door Hinge", &root.GetTransform());
    door->GetTransform().SetLocalPosition(visuals->doorHinge);
    visuals->door = door;
    // Called after the points, the roof data and the door are set, because it works from the
    // keeper.
    AttachCarEntryPoints(root, *visuals);

    auto* customize = root.AddComponent<CarCustomizeKeeper>();
    // A given record is shared, so changes made through the keeper reach its other holders.
    // Without one the car gets a private copy of the definition's record.
    customize->property = property ? std::move(property) : std::make_shared<CarCustomizeProperty>(def.customize);
    customize->renderer = bodyRenderer;
    customize->materialIndex = 0;
    // Must follow the three assignments above, which tell it what to apply and where.
    customize->UpdateMaterialProperty();

    auto* common = root.AddComponent<CarCommonData>();
    common->name = def.name;
    common->priceCash = def.priceCash;
    common->priceDiamond = def.priceDiamond;
    common->priceAds = def.priceAds;
    common->frameIcon = def.id;
}

bool ParseArchiveAssetCollection(const std::string& text, const std::string& file, const std::string& contentDir,
                                 ArchiveAssetCollection& out, std::vector<std::string>& errors) {
    // Success is measured against this count, so messages already in the vector from an earlier
    // call do not make this one fail.
    const size_t before = errors.size();
    if (text.size() > kMaxFileBytes) {
        errors.push_back(file + ": file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return false;
    }
    // Runs on the raw text, so overly deep input is turned away before any parsing.
    if (JsonNestingDepth(text) > kMaxDepth) {
        errors.push_back(file + ": nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    }
    // The shared strict read: a key given twice is refused, syntax errors have a place.
    json root;
    JsonTextError bad;
    JsonTextOptions limits;
    limits.maxBytes = kMaxFileBytes;
    limits.maxDepth = kMaxDepth;
    if (!ParseJsonText(text, root, bad, limits)) {
        errors.push_back(file + ": " + (bad.path.empty() ? "(top level)" : bad.path) + ": " + bad.problem);
        return false;
    }
    if (!root.is_object()) {
        errors.push_back(file + ": not a JSON object");
        return false;
    }
    try {
        // An unknown key at the top level is reported, but the lists are still read.
        Fields(root, "").OnlyKeys({"cars", "tires", "rims", "wheels", "decals", "heroes"});
    } catch (const Problem& p) {
        errors.push_back(file + ": " + p.text);
    }

    ReadList(root, "tires", file, out.tires, errors, [](const Fields& f, const json&, ArchiveTireTemplate& e) {
        f.OnlyKeys({"id", "name", "pattern", "rubber", "mark"});
        e.name = f.Text("name", true);
        std::string pattern = f.OneOf("pattern", TirePatterns(), "plain");
        e.color = f.Colour("rubber", Color(0.1f, 0.1f, 0.11f, 1));
        Color mark = f.Colour("mark", Color::White());
        Color rubber = e.color;
        // Captured by value, because the closure outlives the locals and the Fields object. The
        // image is made only when the closure is called.
        e.makeTexture = [pattern, rubber, mark] { return MakeTireTexture(pattern, rubber, mark); };
    });
    ReadList(root, "rims", file, out.rims, errors, [](const Fields& f, const json&, ArchiveRimTemplate& e) {
        f.OnlyKeys({"id", "name", "color", "glossiness"});
        e.name = f.Text("name", true);
        // The entry's own initial value serves as the default, so the default colour is kept in
        // one place, the template type.
        e.color = f.Colour("color", e.color);
        e.glossiness = f.Number("glossiness", 0.0f, 1.0f, e.glossiness);
    });
    ReadList(root, "wheels", file, out.wheels, errors, [](const Fields& f, const json&, ArchiveWheelTemplate& e) {
        f.OnlyKeys({"id", "name", "style", "spokes", "radius", "width", "rimShare"});
        e.name = f.Text("name", true);
        WheelSetDesign d;
        d.style = f.OneOf("style", WheelStyles(), "spokes");
        d.spokes = f.Int("spokes", 3, 24, 5);
        d.radius = f.Number("radius", 0.15f, 0.8f, 0.34f);
        d.width = f.Number("width", 0.08f, 0.6f, 0.25f);
        d.rimShare = f.Number("rimShare", 0.4f, 0.85f, 0.64f);
        // Copied out of the design so that the sizes can be read without building the wheel set.
        e.radius = d.radius;
        e.width = d.width;
        e.build = [d](SceneObject& root) { BuildWheelSetObject(root, d); };
    });
    ReadList(root, "decals", file, out.decals, errors, [](const Fields& f, const json&, ArchiveDecal& e) {
        f.OnlyKeys({"id", "name", "pattern", "number"});
        e.name = f.Text("name", true);
        std::string pattern = f.OneOf("pattern", DecalPatterns(), "stripes");
        int number = f.Int("number", 0, 9, 7);
        e.makeTexture = [pattern, number] { return MakeDecalTexture(pattern, number); };
    });
    ReadList(root, "heroes", file, out.heros, errors, [&contentDir](const Fields& f, const json&, ArchiveHeroTemplate& e) {
        f.OnlyKeys({"id", "name", "definition"});
        e.name = f.Text("name", true);
        e.definition = f.Text("definition", true);
        // The shape of the path is tested before it is joined to the content folder and the disk
        // is touched.
        if (!SafeRelativePath(e.definition))
            f.Fail("definition", "must be a .json path inside the content folder (is \"" + e.definition + "\")");
        std::error_code ec;
        const std::string path = (std::filesystem::path(contentDir) / e.definition).string();
        // With the error_code form a file system failure reads as "no file". The throwing form
        // would raise an exception that ReadList does not catch.
        if (!std::filesystem::is_regular_file(path, ec)) f.Fail("definition", "no file \"" + e.definition + "\"");
        // The character file is checked by its own loader, which names its field and problem.
        CharacterDefinition def;
        std::string error;
        if (!LoadCharacterDefinition(path, def, error)) f.Fail("definition", error);
        if (def.id != e.id) f.Fail("definition", "the file " + e.definition + " is for \"" + def.id + "\"");
        // The asset loader takes a list, so the single hero is wrapped in one. Its files are
        // looked for beside the definition file.
        std::vector<CharacterDefinition> one{def};
        auto assets = std::make_shared<CharacterAssets>();
        if (!LoadCharacterAssets(one, *assets, error, std::filesystem::path(path).parent_path().string()))
            f.Fail("definition", error);
        // The assets are held by shared pointer, so copies of this closure share one set instead
        // of duplicating it.
        e.build = [def, assets](SceneObject& root) { BuildCharacterModelInto(root, def, *assets); };
    });

    // Cars last: their records are checked against the lists above.
    ReadList(root, "cars", file, out.cars, errors, [&](const Fields& f, const json&, ArchiveCarTemplate& e) {
        f.OnlyKeys({"id"});
        // The id names the car's file: never a path out of the cars folder.
        if (!IsVelkCarId(e.id)) f.Fail("id", "must be \"car_\" followed by letters, digits, '_' or '-'");
        const std::string carFile = contentDir + "/cars/" + e.id + ".json";
        VelkCarDefinition def;
        std::string error;
        if (!LoadVelkCarDefinition(carFile, def, error)) throw Problem{f.Where("id") + ": " + error};
        if (def.id != e.id) f.Fail("id", "the car file " + carFile + " is for \"" + def.id + "\"");
        e.name = def.name;
        e.priceCash = def.priceCash;
        e.priceDiamond = def.priceDiamond;
        e.priceAds = def.priceAds;
        // A record naming parts the catalogue lacks keeps the defaults for those parts.
        const CarCustomizeProperty defaults;
        // A reference into def, so a replaced id reaches both the shared record and the definition
        // copied into the build closure.
        CarCustomizeProperty& c = def.customize;
        // An empty id is left as it is. An unknown one is reported without a throw: the car stays
        // in the list with the default part, yet the whole parse returns false.
        auto check = [&](std::string& id, bool known, const char* field, const char* what, const std::string& fallback) {
            if (id.empty() || known) return;
            errors.push_back(carFile + ": customize." + field + ": no " + what + " \"" + id + "\" in the catalogue");
            id = fallback;
        };
        check(c.wheelId, out.GetWheels(c.wheelId) != nullptr, "wheelId", "wheel set", defaults.wheelId);
        check(c.rimId, out.GetRims(c.rimId) != nullptr, "rimId", "rim", defaults.rimId);
        check(c.tireId, out.GetTires(c.tireId) != nullptr, "tireId", "tire", defaults.tireId);
        // Decals are looked up by index, so a negative result means not found.
        check(c.decalTextureId, out.GetDecalIndex(c.decalTextureId) >= 0, "decalTextureId", "decal", defaults.decalTextureId);
        e.property = std::make_shared<CarCustomizeProperty>(c);
        const std::string id = e.id;
        e.build = [def, id](SceneObject& root) {
            // The record the catalogue holds now: the player's own once the home scene has
            // matched the save to the catalogue.
            std::shared_ptr<CarCustomizeProperty> record;
            // Looked up by id at build time, not captured while parsing, so a record replaced
            // later is the one used. If the id is not found the record stays null and the car gets
            // its own copy of the definition's.
            if (const ArchiveCarTemplate* t = ArchiveAssetCollection::Instance().GetCars(id)) record = t->property;
            BuildCatalogueCar(root, def, record);
        };
    });

    // The default record's parts must exist.
    const CarCustomizeProperty defaults;
    // An empty list is skipped here, so a list already reported as missing does not give a second
    // message.
    if (!out.wheels.empty() && !out.GetWheels(defaults.wheelId))
        errors.push_back(file + ": wheels: the default wheel set \"" + defaults.wheelId + "\" is missing");
    if (!out.rims.empty() && !out.GetRims(defaults.rimId))
        errors.push_back(file + ": rims: the default rim \"" + defaults.rimId + "\" is missing");
    if (!out.tires.empty() && !out.GetTires(defaults.tireId))
        errors.push_back(file + ": tires: the default tire \"" + defaults.tireId + "\" is missing");
    return errors.size() == before;
}

bool LoadArchiveAssetCollection(ArchiveAssetCollection& out, const std::string& contentDir, std::vector<std::string>& errors) {
    const std::string path = contentDir + "/cars/catalogue.json";
    std::string text;
    switch (ReadBoundedFile(path, kMaxFileBytes, text)) {
    case BoundedFileRead::ok:
        return ParseArchiveAssetCollection(text, path, contentDir, out, errors);
    case BoundedFileRead::tooLarge:
        errors.push_back(path + ": file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return false;
    default:
        errors.push_back(path + ": cannot be read");
        return false;
    }
}

}  // namespace vantor
