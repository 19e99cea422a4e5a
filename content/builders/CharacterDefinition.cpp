/*
 * Turns character JSON text into checked definitions and derives bone lengths from the build
 * numbers. Folder loading calls the single-file load for each listed file, which reads a bounded
 * amount of text and hands it to the parser. The parser fills a local definition and passes it on
 * only when its checks have succeeded, so a failure leaves the caller's object as it was. Each
 * stage reports through an error text and a false result; folder loading collects the texts and
 * goes on.
 */
#include "content/builders/CharacterDefinition.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/BoundedFile.h"
#include "engine/core/JsonFileList.h"
#include "engine/core/ContentDir.h"
#include "engine/core/JsonText.h"

namespace vantor {
namespace {
constexpr size_t kMaxFileBytes = 256 * 1024;
// These names are compared again as text when the mesh is built, where a style without a branch of
// its own ends up with the short fringe. A new name therefore needs an entry here, a branch there
// and a change to the error text below.
const char* kHairStyles[] = {"short", "spiky", "bob", "bun", "mohawk", "long", "curly", "cap"};
const char* kOutfits[] = {"tshirt", "dress", "overalls", "jacket"};
}  // namespace

// The leg and arm factors stretch only the limb bones. With the defaults the hip height is 0.40 +
// 0.38 + 0.07 + 0.04 = 0.89; a leg length of 1.3 raises it to 1.124, because the foot and the last
// term do not stretch.
SkeletonProportions CharacterDefinition::Proportions() const {
    SkeletonProportions p;
    const float s = build.height;
    const float leg = build.legLength;
    const float arm = build.armLength;
    p.upperLeg = 0.40f * s * leg;
    p.lowerLeg = 0.38f * s * leg;
    p.footHeight = 0.07f * s;
    p.hipHeight = p.upperLeg + p.lowerLeg + p.footHeight + 0.04f * s;
    p.spineLength = 0.22f * s;
    p.chestLength = 0.24f * s;
    p.neckLength = 0.07f * s;
    // The belly term has no height factor, so a belly of 1 adds 0.02 on a small and a tall
    // character alike.
    p.shoulderOffset = 0.1f * s * build.shoulderWidth + 0.02f * build.belly;
    p.upperArm = 0.26f * s * arm;
    p.lowerArm = 0.23f * s * arm;
    p.hipWidth = 0.09f * s * (0.9f + 0.2f * build.girth) + 0.02f * build.belly;
    return p;
}

std::string CharacterContentDir() { return ContentDir::Path("characters"); }

bool ParseCharacterDefinition(const std::string& text, const std::string& path, CharacterDefinition& out, std::string& error) {
    using nlohmann::json;
    // The result is false in each case, so a check can fill in the error and leave the parser in
    // one return.
    auto fail = [&](const std::string& field, const std::string& problem) {
        error = path + ": " + field + ": " + problem;
        return false;
    };
    if (JsonNestingDepth(text) > 16) return fail("(file)", "nested too deeply");
    json data;
    JsonTextError bad;
    JsonTextOptions limits;
    limits.maxDepth = 16;
    if (!ParseJsonText(text, data, bad, limits)) return fail(bad.path.empty() ? "(file)" : bad.path, bad.problem);
    if (!data.is_object()) return fail("(file)", "not a JSON object");
    CharacterDefinition d;
    d.file = path;
    // An absent optional key succeeds and keeps the struct's default, but a key that is present
    // must hold non-empty text even when it is optional.
    auto str = [&](const char* key, std::string& v, bool required) {
        if (!data.contains(key)) return !required ? true : fail(key, "missing");
        if (!data[key].is_string() || data[key].get<std::string>().empty()) return fail(key, "must be a non-empty text");
        v = data[key].get<std::string>();
        return true;
    };
    if (!str("id", d.id, true) || !str("name", d.name, true)) return false;
    if (!str("ragdoll", d.ragdoll, false) || !str("controller", d.controller, false) || !str("dance", d.dance, false)) return false;
    if (data.contains("build")) {
        const json& b = data["build"];
        if (!b.is_object()) return fail("build", "must be an object");
        auto num = [&](const char* key, float& v, float lo, float hi) {
            if (!b.contains(key)) return true;
            // The range test is a negated "inside", so a value that compares false with everything
            // is refused too. The bounds are cut to four characters for the message: 0.6 prints as
            // 0.600000 and shows as 0.60.
            if (!b[key].is_number() || !(b[key].get<float>() >= lo && b[key].get<float>() <= hi))
                return fail(std::string("build.") + key, "must be a number from " + std::to_string(lo).substr(0, 4) + " to " +
                                                             std::to_string(hi).substr(0, 4));
            v = b[key].get<float>();
            return true;
        };
        // Unknown keys are refused here, since a misspelt field would otherwise quietly keep its
        // default. Keys at the top level of the file are not checked this way.
        for (auto& [k, _] : b.items())
            if (k != "height" && k != "headSize" && k != "shoulderWidth" && k != "belly" && k != "legLength" &&
                k != "armLength" && k != "girth")
                return fail("build." + k, "unknown field");
        if (!num("height", d.build.height, 0.6f, 1.3f) || !num("headSize", d.build.headSize, 0.7f, 1.6f) ||
            !num("shoulderWidth", d.build.shoulderWidth, 0.6f, 1.5f) || !num("belly", d.build.belly, 0.0f, 1.0f) ||
            !num("legLength", d.build.legLength, 0.7f, 1.3f) || !num("armLength", d.build.armLength, 0.7f, 1.3f) ||
            !num("girth", d.build.girth, 0.6f, 1.6f))
            return false;
    }
    if (data.contains("colors")) {
        const json& c = data["colors"];
        if (!c.is_object()) return fail("colors", "must be an object");
        // The pointers lead into the local definition, so a colour is written straight to its
        // place, and a key missing from this table is an error.
        std::pair<const char*, Color*> fields[] = {{"skin", &d.look.skin},     {"hair", &d.look.hair},
                                                   {"top", &d.look.top},       {"bottom", &d.look.bottom},
                                                   {"shoes", &d.look.shoes},   {"accent", &d.look.accent}};
        for (auto& [k, v] : c.items()) {
            Color* target = nullptr;
            for (auto& [name, ptr] : fields)
                if (k == name) target = ptr;
            if (!target) return fail("colors." + k, "unknown colour (skin, hair, top, bottom, shoes or accent)");
            if (!v.is_string() || !Color::FromHex(v.get<std::string>().c_str(), *target))
                return fail("colors." + k, "must be a hex colour \"RRGGBB\"");
        }
    }
    if (data.contains("hair")) {
        if (!data["hair"].is_string()) return fail("hair", "must be a text");
        d.look.hairStyle = data["hair"].get<std::string>();
        if (std::none_of(std::begin(kHairStyles), std::end(kHairStyles), [&](const char* s) { return d.look.hairStyle == s; }))
            return fail("hair", "\"" + d.look.hairStyle + "\" is not short, spiky, bob, bun, mohawk, long, curly or cap");
    }
    if (data.contains("outfit")) {
        if (!data["outfit"].is_string()) return fail("outfit", "must be a text");
        d.look.outfit = data["outfit"].get<std::string>();
        if (std::none_of(std::begin(kOutfits), std::end(kOutfits), [&](const char* s) { return d.look.outfit == s; }))
            return fail("outfit", "\"" + d.look.outfit + "\" is not tshirt, dress, overalls or jacket");
    }
    if (data.contains("boneScale")) {
        const json& bs = data["boneScale"];
        if (!bs.is_object()) return fail("boneScale", "must be an object of bone names");
        for (auto& [k, v] : bs.items()) {
            auto bone = HumanBones::FromName(k);
            if (!bone) return fail("boneScale." + k, "no bone of that name in the skeleton");
            if (!v.is_number() || !(v.get<float>() >= 0.5f && v.get<float>() <= 2.0f))
                return fail("boneScale." + k, "must be a number from 0.5 to 2");
            d.boneScale[*bone] = v.get<float>();
        }
    }
    out = std::move(d);
    return true;
}

bool LoadCharacterDefinition(const std::string& path, CharacterDefinition& out, std::string& error) {
    std::string text;
    switch (ReadBoundedFile(path, kMaxFileBytes, text)) {
    case BoundedFileRead::ok:
        return ParseCharacterDefinition(text, path, out, error);
    case BoundedFileRead::tooLarge:
        error = path + ": (file): larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    default:
        error = path + ": cannot be read";
        return false;
    }
}

std::vector<CharacterDefinition> LoadCharacterDefinitions(const std::string& dir, std::vector<std::string>& errors) {
    std::vector<std::string> files;
    if (!ListJsonFiles(dir, "character_", files)) errors.push_back(dir + ": cannot list the character folder");
    std::vector<CharacterDefinition> out;
    for (auto& f : files) {
        CharacterDefinition d;
        std::string err;
        if (!LoadCharacterDefinition(f, d, err)) {
            errors.push_back(err);
            continue;
        }
        // The id has to equal the file name without its extension, prefix included:
        // character_a.json must hold the id character_a. A definition with another id is reported
        // and left out.
        std::string stem = std::filesystem::path(f).stem().string();
        if (d.id != stem) {
            errors.push_back(f + ": id: must match the file name (\"" + stem + "\")");
            continue;
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace vantor
