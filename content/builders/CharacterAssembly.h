#pragma once
// Turns character files into scene objects: the model (skeleton, animator, skinned body,
// camera look target), its ragdoll template, and the on-foot assembly the level session
// does when a character is chosen (capsule, input, controller, ragdoll, limb IK, car
// interactor).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/builders/CharacterDefinition.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ragdoll/Muscle.h"

namespace vantor {

class Animator;
class BehaviourFallLite;
class CarInteractor;
class CharacterCapsule;
class Engine;
class IKDriver;
class RagdollController;
class SceneObject;
class TPSCamera;
class TPSController;
class TPSInput;

struct CharacterAssets {
    std::map<std::string, AnimatorControllerPtr, std::less<>> controllers;
    std::map<std::string, RagdollTemplate, std::less<>> ragdolls;
};

// Reads content/characters/animator_<name>.json (with any clip files it lists) and
// ragdoll_<name>.json for every name the definitions use. Errors name the file.
bool LoadCharacterAssets(const std::vector<CharacterDefinition>& defs, CharacterAssets& out, std::string& error,
                         const std::string& dir = CharacterContentDir());
// One controller file (the clips it names come from the built-in clips or its "clips" files).
bool LoadAnimatorControllerFile(const std::string& path, AnimatorControllerPtr& out, std::string& error);
bool LoadRagdollTemplateFile(const std::string& path, RagdollTemplate& out, std::string& error);

// The character's own ragdoll: the shared muscle layout sized to its build.
RagdollTemplate RagdollTemplateFor(const CharacterDefinition& def, const RagdollTemplate& base);

// Registers the ragdoll template "ragdoll_<id>" of every definition with the engine.
void RegisterCharacterTemplates(Engine& engine, const std::vector<CharacterDefinition>& defs, const CharacterAssets& assets);

// The model: root named after the character, with TPSConfig; "Model" (Skeleton, Animator,
// IK proxy) holding the bones and the skinned "Body"; "CameraLookTarget" at chest height.
SceneObject* BuildCharacterModel(Engine& engine, const CharacterDefinition& def, const CharacterAssets& assets);
// The same into a given (fresh) root, e.g. one a template or the catalogue made.
void BuildCharacterModelInto(SceneObject& root, const CharacterDefinition& def, const CharacterAssets& assets);

struct OnFootCharacter {
    SceneObject* root = nullptr;
    Animator* animator = nullptr;
    CharacterCapsule* capsule = nullptr;
    TPSInput* input = nullptr;
    TPSController* controller = nullptr;
    RagdollController* ragdoll = nullptr;
    BehaviourFallLite* fall = nullptr;
    IKDriver* ikDriver = nullptr;
    CarInteractor* interactor = nullptr;
};

// Assembles a placed model for walking: as the session does when the player picks it.
// camera may be null (movement then counts from world forward). onDie is the ragdoll's death.
OnFootCharacter AssembleOnFoot(Engine& engine, SceneObject& model, TPSCamera* camera, std::function<void()> onDie);

class ParachuteController;

// The parachute prop on the character's back: a striped canopy with its own animator
// ("Open" unfolds it), hidden until opened. controller: the parachute's controller file.
ParachuteController* BuildParachuteProp(Engine& engine, SceneObject& character, const AnimatorControllerPtr& controller);

}  // namespace vantor
