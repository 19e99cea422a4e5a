#pragma once
// The two places characters are shown outside the tracks: the dance stage of
// `vantor --characters` and the on-foot test ground of `vantor --on-foot`.
#include <string>
#include <vector>

#include "content/builders/CharacterAssembly.h"
#include "engine/scene/Component.h"

namespace vantor {

class Camera;
class PhysicsWorld;

struct CharacterShow {
    std::vector<CharacterDefinition> definitions;
    CharacterAssets assets;
    std::vector<SceneObject*> characters;
    Camera* camera = nullptr;
};

// Loads every character and stands them in an arc on a round platform over the sea, each
// dancing its own dance. False with the load errors.
bool BuildCharacterShow(Engine& engine, CharacterShow& out, std::string& error);

// Keyboard to the character on foot: WASD or arrows walk relative to the camera, Shift runs,
// R (or a few seconds after a death) puts the character back at the start.
class OnFootKeyboard : public Component {
public:
    OnFootCharacter character;
    Vec3 startPosition{0.0f};
    float startYaw = 0.0f;
    int deaths = 0;
    float respawnAfter = 3.0f;
    // Scripted stick (tests and benchmarks) instead of the keys.
    bool scripted = false;
    Vec2 scriptedMove{0.0f};
    bool scriptedSprint = false;

    void Respawn();
    // Starts the count towards the automatic respawn.
    void MarkDead() { deadFor = 0.0f; }
    void OnFrame() override;

private:
    float deadFor = -1.0f;
};

struct OnFootGround {
    std::vector<CharacterDefinition> definitions;
    CharacterAssets assets;
    PhysicsWorld* world = nullptr;
    SceneObject* character = nullptr;
    OnFootCharacter parts;
    TPSCamera* camera = nullptr;
    OnFootKeyboard* keyboard = nullptr;
    float platformTop = 10.0f;
    float platformHalf = 7.0f;
};

// A raised platform (10 m) on the Track layer over a field on the Ground layer, one
// character (by id, default the first) assembled for walking under the on-foot camera.
bool BuildOnFootGround(Engine& engine, OnFootGround& out, std::string& error, const std::string& characterId = "");

}  // namespace vantor
