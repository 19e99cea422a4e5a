#pragma once
// One selectable character as authored in content/characters/<id>.json: proportions, colours,
// hair and outfit, its ragdoll template and animation controller, and the dance it shows.
// The loader checks every field and names the file, the field and the problem.
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/math/Math.h"

namespace vantor {

struct CharacterLook {
    Color skin{0.96f, 0.78f, 0.62f, 1};
    Color hair{0.35f, 0.22f, 0.12f, 1};
    Color top{0.9f, 0.25f, 0.2f, 1};
    Color bottom{0.2f, 0.35f, 0.7f, 1};
    Color shoes{0.95f, 0.95f, 0.95f, 1};
    Color accent{1.0f, 0.85f, 0.2f, 1};
    std::string hairStyle = "short";  // short, spiky, bob, bun, mohawk, long, curly, cap
    std::string outfit = "tshirt";    // tshirt, dress, overalls, jacket
};

struct CharacterBuild {
    float height = 1.0f;      // overall scale (1 = 1.75 m)
    float headSize = 1.0f;
    float shoulderWidth = 1.0f;
    float belly = 0.0f;       // 0 slim .. 1 round
    float legLength = 1.0f;
    float armLength = 1.0f;
    float girth = 1.0f;       // limb thickness
};

struct CharacterDefinition {
    std::string id;
    std::string name;
    CharacterBuild build;
    CharacterLook look;
    std::string ragdoll = "humanoid";     // content/characters/ragdoll_<name>.json
    std::string controller = "humanoid";  // content/characters/animator_<name>.json
    std::string dance = "Happy";          // state it dances on the show platform
    std::map<HumanBone, float> boneScale;  // extra size of a bone's flesh
    std::string file;

    SkeletonProportions Proportions() const;
};

std::string CharacterContentDir();
// Parses one character file's text; path names it in errors ("file: field: problem").
bool ParseCharacterDefinition(const std::string& text, const std::string& path, CharacterDefinition& out, std::string& error);
bool LoadCharacterDefinition(const std::string& path, CharacterDefinition& out, std::string& error);
// Every character_*.json of the folder, sorted by id; bad files are listed in errors and left out.
std::vector<CharacterDefinition> LoadCharacterDefinitions(const std::string& dir, std::vector<std::string>& errors);

}  // namespace vantor
