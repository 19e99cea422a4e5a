/*
 * Loads animator controllers, clips and ragdoll templates from JSON and assembles characters from
 * them. Assets are gathered by name for a set of definitions, a model is built from a definition
 * and those assets, and the on-foot parts are then added to that model. Model and ragdoll meet
 * through a name: the model's config stores "ragdoll_" plus the character's id, and registration
 * uses the same key. Templates must therefore be registered before a character is assembled, or it
 * gets no ragdoll. The loaders stop at the first problem and return false with a message.
 */
#include "content/builders/CharacterAssembly.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/builders/CharacterClips.h"
#include "content/builders/CharacterMesh.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/BoundedFile.h"
#include "engine/core/JsonText.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/ragdoll/RagdollBuilder.h"
#include "engine/scene/Layers.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/time/Engine.h"
#include "game/audio/SoundBank.h"
#include "game/cameras/TPSCamera.h"
#include "game/character/BehaviourFallLite.h"
#include "game/character/CarInteractor.h"
#include "game/character/TPSStaticSkinnedRenderer.h"
#include "game/character/IKDriver.h"
#include "game/character/ParachuteController.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSConfig.h"
#include "game/character/TPSController.h"
#include "game/character/TPSInput.h"

namespace vantor {
namespace {

constexpr size_t kMaxFileBytes = 512 * 1024;

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
    std::string text;
    switch (ReadBoundedFile(path, kMaxFileBytes, text)) {
    case BoundedFileRead::ok:
        break;
    case BoundedFileRead::tooLarge:
        error = path + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    default:
        error = path + ": cannot be read";
        return false;
    }
    // Tested on the raw text before parsing; the parser is then given the same limit.
    if (JsonNestingDepth(text) > 24) {
        error = path + ": nested too deeply";
        return false;
    }
    JsonTextError bad;
    JsonTextOptions limits;
    limits.maxBytes = kMaxFileBytes;
    limits.maxDepth = 24;
    if (!ParseJsonText(text, out, bad, limits)) {
        error = path + ": " + (bad.path.empty() ? "(top level)" : bad.path) + ": " + bad.problem;
        return false;
    }
    return true;
}

MaterialPtr CharacterMaterial() {
    // Created on the first call and kept. All characters share this one material, so a change to
    // it shows on each of them.
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>(ShaderKind::Lit, "Character");
        mat->SetFloat("_Glossiness", 0.15f);
        return mat;
    }();
    return m;
}

}  // namespace

// The out pointer is set only at the very end, so a failed load leaves the caller's controller
// untouched.
bool LoadAnimatorControllerFile(const std::string& path, AnimatorControllerPtr& out, std::string& error) {
    nlohmann::json data;
    if (!ReadJsonFile(path, data, error)) return false;
    // The transparent comparison lets the lookup below search with a string_view without first
    // making a string.
    std::map<std::string, AnimationClipPtr, std::less<>> extra;
    // The clips list is optional; without it names are resolved from the built-in clips alone.
    if (data.is_object() && data.contains("clips")) {
        if (!data["clips"].is_array()) {
            error = path + ": clips: must be a list of clip files";
            return false;
        }
        const auto folder = std::filesystem::path(path).parent_path();
        for (size_t i = 0; i < data["clips"].size(); ++i) {
            const auto& c = data["clips"][i];
            const std::string field = "clips[" + std::to_string(i) + "]";
            if (!c.is_string()) {
                error = path + ": " + field + ": must be a file name";
                return false;
            }
            const std::string name = c.get<std::string>();
            // Clip files sit beside the controller: no folders, no way out of it.
            if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.') {
                error = path + ": " + field + ": \"" + name + "\" must be a plain file name in the same folder";
                return false;
            }
            const std::string clipPath = (folder / name).string();
            nlohmann::json cj;
            if (!ReadJsonFile(clipPath, cj, error)) return false;
            auto clip = std::make_shared<AnimationClip>();
            std::string e;
            if (!ReadAnimationClip(cj, *clip, e)) {
                error = clipPath + ": " + e;
                return false;
            }
            // The key is the name written inside the clip file, not the file's name. If two files
            // carry the same name, the later one replaces the earlier.
            extra[clip->name] = clip;
        }
    }
    // Clips listed by the controller win over built-in ones of the same name. The lambda refers to
    // the local map, so it must not be used after this function returns.
    auto lookup = [&](std::string_view name) -> AnimationClipPtr {
        if (auto it = extra.find(name); it != extra.end()) return it->second;
        return FindCharacterClip(name);
    };
    auto c = std::make_shared<AnimatorController>();
    std::string e;
    if (!ReadAnimatorController(data, lookup, *c, e)) {
        error = path + ": " + e;
        return false;
    }
    out = c;
    return true;
}

bool LoadRagdollTemplateFile(const std::string& path, RagdollTemplate& out, std::string& error) {
    nlohmann::json data;
    if (!ReadJsonFile(path, data, error)) return false;
    std::string e;
    if (!ReadRagdollTemplate(data, out, e)) {
        error = path + ": " + e;
        return false;
    }
    return true;
}

// Loads each named controller and ragdoll once, however many definitions use it. On an error the
// assets loaded before it stay in out.
bool LoadCharacterAssets(const std::vector<CharacterDefinition>& defs, CharacterAssets& out, std::string& error,
                         const std::string& dir) {
    for (const auto& d : defs) {
        if (!out.controllers.count(d.controller)) {
            AnimatorControllerPtr c;
            if (!LoadAnimatorControllerFile(dir + "/animator_" + d.controller + ".json", c, error)) return false;
            const AnimatorLayer& base = c->layers.front();
            // Only the first layer is searched, so a dance state placed in another layer counts as
            // missing.
            if (base.FindState(Animator::StringToHash(d.dance)) < 0) {
                error = d.file + ": dance: no state \"" + d.dance + "\" in the controller \"" + d.controller + "\"";
                return false;
            }
            out.controllers[d.controller] = c;
        } else if (out.controllers[d.controller]->layers.front().FindState(Animator::StringToHash(d.dance)) < 0) {
            error = d.file + ": dance: no state \"" + d.dance + "\" in the controller \"" + d.controller + "\"";
            return false;
        }
        if (!out.ragdolls.count(d.ragdoll)) {
            RagdollTemplate t;
            if (!LoadRagdollTemplateFile(dir + "/ragdoll_" + d.ragdoll + ".json", t, error)) return false;
            out.ragdolls[d.ragdoll] = t;
        }
    }
    return true;
}

// Fits a shared ragdoll to one character's build. It works on a copy, so the base remains usable
// for other characters.
RagdollTemplate RagdollTemplateFor(const CharacterDefinition& def, const RagdollTemplate& base) {
    RagdollTemplate t = base;
    const CharacterBuild& b = def.build;
    const float s = b.height;
    t.name = base.name + "_" + def.id;
    // Mass follows volume, hence the cube of the height factor. Height 1.1, girth 1 and belly 0.4
    // give 1.331 * (0.75 + 0.25 + 0.14), about 1.52 times the base mass.
    t.totalMass = base.totalMass * s * s * s * (0.75f + 0.25f * b.girth + 0.35f * b.belly);
    for (MuscleTemplate& m : t.muscles) {
        float girth = s * b.girth;
        if (m.bone == HumanBone::Head) {
            float r = m.radius * s * b.headSize;
            m.radius = r;
            // The centre lies 0.95 radii above the bone, so the shape dips slightly below it. A
            // radius of 0.12 puts the centre at 0.114.
            m.center = Vec3(0, r * 0.95f, 0);
        } else if (m.shape == MuscleShape::Box) {
            // Girth counts for only 15 percent here, and belly adds more to z than to x. With
            // height 1, girth 1.4 and belly 0.4 the factors are 1.06 + 0.02 = 1.08 for x and 1.06
            // + 0.04 = 1.10 for z, while y stays at 1.
            m.boxSize *= Vec3(s * (0.85f + 0.15f * b.girth) + 0.05f * b.belly, s, s * (0.85f + 0.15f * b.girth) + 0.1f * b.belly);
            m.center *= s;
        } else {
            // Girth thickens these shapes but does not lengthen them; the length follows height
            // alone.
            m.radius *= girth;
            m.length *= s;
        }
    }
    return t;
}

SceneObject* BuildCharacterModel(Engine& engine, const CharacterDefinition& def, const CharacterAssets& assets) {
    SceneObject* root = engine.CreateObject(def.name);
    BuildCharacterModelInto(*root, def, assets);
    return root;
}

void BuildCharacterModelInto(SceneObject& rootObject, const CharacterDefinition& def, const CharacterAssets& assets) {
    Engine& engine = rootObject.GetEngine();
    SceneObject* root = &rootObject;
    const bool wasActive = root->ActiveSelf();
    // The object is inactive while its components are added and linked, and is switched on again
    // at the end only if it was active before. An inactive root given by the caller stays
    // inactive.
    root->SetActive(false);
    auto* config = root->AddComponent<TPSConfig>();
    SceneObject* model = engine.CreateObject("Model", &root->GetTransform());
    auto* skeleton = model->AddComponent<Skeleton>();
    // One bind pose feeds both the skeleton and the mesh. Taking them from different poses would
    // deform the skin at rest.
    const SkeletonPose bind = MakeBindPose(def.Proportions());
    skeleton->Build(bind);
    auto* animator = model->AddComponent<Animator>();
    // An unknown controller name is not an error here: the animator simply gets no controller
    // assigned.
    if (auto it = assets.controllers.find(def.controller); it != assets.controllers.end()) animator->controller = it->second;
    animator->skeleton = skeleton;
    // AssembleOnFoot fetches this from the animator's object to hand it to the IK driver, so it
    // must sit beside the Animator.
    model->AddComponent<IKDriverAnimateProxy>();

    SceneObject* body = engine.CreateObject("Body", &model->GetTransform());
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->mesh = BuildCharacterMesh(def, bind);
    skin->materials = {CharacterMaterial()};
    // Bones and inverse bind matrices are added in step, one per bone index. A missing bone still
    // takes its slot as null, because skipping it would shift all later indices.
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Transform* t = skeleton->Bone(i);
        skin->bones.emplace_back(t ? &t->Owner() : nullptr);
        skin->inverseBindPoses.push_back(skeleton->InverseBindMatrices()[size_t(i)]);
    }
    // Grows with body and head: height 1.1 and head size 1.2 give 0.35 * 1.32 = 0.462.
    skin->boundsPadding = 0.35f * def.build.height * def.build.headSize;

    SceneObject* look = engine.CreateObject("CameraLookTarget", &root->GetTransform());
    // Hip height in the bind pose plus a share of the body height. Hips at 0.95 with height 1 put
    // the target at 1.40.
    look->GetTransform().SetLocalPosition(Vec3(0, bind.localPosition[0].y + 0.45f * def.build.height, 0));
    config->skinnedMeshRenderers = {skin};
    // Must stay equal to the name used in RegisterCharacterTemplates; AssembleOnFoot finds the
    // ragdoll by it.
    config->ragdollPrefab = "ragdoll_" + def.id;
    config->animator = animator;
    // AssembleOnFoot copies this height and the radius below into the capsule. Height 1.1 gives
    // 1.98, and a belly of 0.5 gives a radius of 0.16.
    config->collisionHeight = 1.8f * def.build.height;
    config->collisonRadius = 0.12f + 0.08f * def.build.belly;
    config->cameraLookTarget = look;
    if (wasActive) root->SetActive(true);
}

void RegisterCharacterTemplates(Engine& engine, const std::vector<CharacterDefinition>& defs, const CharacterAssets& assets) {
    for (const CharacterDefinition& d : defs) {
        auto it = assets.ragdolls.find(d.ragdoll);
        // A definition whose ragdoll was not loaded is passed over without a message, and its
        // character is later assembled without one.
        if (it == assets.ragdolls.end()) continue;
        RagdollTemplate t = RagdollTemplateFor(d, it->second);
        // The fitted template is captured by value, as the closure outlives this loop. Each
        // instance made from it gets that character's own sizes and mass.
        engine.GetTemplates().Register("ragdoll_" + d.id, [t](SceneObject& root) {
            auto* ragdoll = root.AddComponent<RagdollController>();
            ragdoll->ragdollTemplate = t;
            auto* sfx = root.AddComponent<AudioSource>();
            sfx->minDistance = 2.0f;
            sfx->maxDistance = 80.0f;
            auto* fall = root.AddComponent<BehaviourFallLite>();
            fall->ragdollController = ragdoll;
            fall->damageSFX = sfx;
            fall->raycastLayers = Layers::Mask({"Track", "Ground", "Water"});
            // The sounds are fetched when a ragdoll is instantiated, not at registration, so the
            // bank need only be filled by then.
            for (auto& c : SoundBank::Instance().Variants("ragdoll_impact")) fall->collsionClips.push_back(c);
            ragdoll->fallLite = fall;
        });
    }
}

// Adds the on-foot parts to a model and returns pointers to them. The camera may be null, and a
// model without a TPSConfig gets default capsule sizes and no ragdoll. Parts that were not made
// keep their initial value in the result, so callers must check them.
OnFootCharacter AssembleOnFoot(Engine& engine, SceneObject& model, TPSCamera* camera, std::function<void()> onDie) {
    OnFootCharacter out;
    out.root = &model;
    auto* config = model.GetComponent<TPSConfig>();
    Animator* animator = config ? config->animator.Get() : model.GetComponentInChildren<Animator>();
    out.animator = animator;
    auto* capsule = model.AddComponent<CharacterCapsule>();
    capsule->radius = config ? config->collisonRadius : 0.12f;
    capsule->height = config ? config->collisionHeight : 1.8f;
    // Half the height puts the capsule's bottom at the model's origin: a height of 1.8 gives a
    // centre at 0.9.
    capsule->center = Vec3(0, capsule->height * 0.5f, 0);
    out.capsule = capsule;
    out.input = model.AddComponent<TPSInput>();
    auto* controller = model.AddComponent<TPSController>();
    controller->GroundedRadius = 0.5f;
    controller->animator = animator;
    controller->controller = capsule;
    controller->input = out.input;
    if (camera) controller->mainCameraTransform = &camera->Owner();
    out.controller = controller;
    // The ragdoll: instantiated, bound, initiated and put away until the ground is lost.
    if (config && engine.GetTemplates().Has(config->ragdollPrefab)) {
        SceneObject* r = engine.Instantiate(config->ragdollPrefab);
        r->name = model.name + " Ragdoll";
        auto* ragdoll = r->GetComponent<RagdollController>();
        ragdoll->targetRoot = &model;
        ragdoll->targetAnimator = animator;
        // The callback is handed to the ragdoll alone. Without a ragdoll nothing takes it and it
        // is dropped on return.
        ragdoll->OnDie = std::move(onDie);
        // The targets must be set before this call, and the ragdoll is put away only after it.
        ragdoll->Initiate();
        ragdoll->SetActive(false);
        if (auto* fall = r->GetComponent<BehaviourFallLite>()) {
            // The hips ride this high above the feet in the bind pose.
            if (Skeleton* s = animator ? animator->GetComponent<Skeleton>() : nullptr) fall->hipLocalHeight = s->BindPose().localPosition[0].y;
            out.fall = fall;
        }
        controller->ragdollController = ragdoll;
        out.ragdoll = ragdoll;
    }
    if (animator) {
        SceneObject* ik = engine.CreateObject("IK_Driver", &animator->GetTransform());
        auto* driver = ik->AddComponent<IKDriver>();
        // The proxy is expected on the animator's own object, where BuildCharacterModelInto puts
        // it.
        driver->ikProxy = animator->GetComponent<IKDriverAnimateProxy>();
        driver->Initialize(animator);
        out.ikDriver = driver;
    }
    auto* interactor = model.AddComponent<CarInteractor>();
    if (animator) {
        // The seated body is shown as a baked copy of the skinned meshes.
        SceneObject* node = engine.CreateObject("StaticSkinnedRenderer", &animator->GetTransform());
        auto* seated = node->AddComponent<TPSStaticSkinnedRenderer>();
        if (config) seated->Initialize(config->skinnedMeshRenderers);
        interactor->staticSkinnedRenderer = seated;
    }
    interactor->animator = animator;
    interactor->ikDriver = out.ikDriver;
    interactor->characterController = capsule;
    interactor->tpsController = controller;
    out.interactor = interactor;
    if (camera && config && config->cameraLookTarget) camera->SetTarget(config->cameraLookTarget.Get());
    return out;
}

// Builds the parachute as a child of the character and leaves it inactive; whoever opens it must
// activate the root object.
ParachuteController* BuildParachuteProp(Engine& engine, SceneObject& character, const AnimatorControllerPtr& controller) {
    SceneObject* root = engine.CreateObject("Parachute", &character.GetTransform());
    root->SetActive(false);
    root->GetTransform().SetLocalPosition(Vec3(0, 1.6f, 0));
    SceneObject* canopy = engine.CreateObject("Canopy", &root->GetTransform());
    // The canopy's rim is 2.2 above the root, and so 3.8 above the character's origin. The -2.2 in
    // the line code below leads back to the root and must change together with this value.
    canopy->GetTransform().SetLocalPosition(Vec3(0, 2.2f, 0));
    MeshBuilder b;
    // A dome of coloured panels and the lines down to the harness.
    const Color panels[] = {Color(1.0f, 0.3f, 0.25f, 1), Color(1, 1, 1, 1), Color(1.0f, 0.8f, 0.2f, 1), Color(1, 1, 1, 1)};
    const int segs = 12;
    for (int i = 0; i < segs; ++i) {
        // Each panel spans 30 degrees; for i = 3 it runs from 90 to 120. The next panel starts at
        // the angle where this one ends, which closes the dome.
        float a0 = Math::PI * 2.0f * float(i) / segs, a1 = Math::PI * 2.0f * float(i + 1) / segs;
        Vec3 top(0, 0.6f, 0);
        Vec3 p0(std::cos(a0) * 1.8f, 0.0f, std::sin(a0) * 1.8f), p1(std::cos(a1) * 1.8f, 0.0f, std::sin(a1) * 1.8f);
        // Each panel is added twice with opposite winding, giving it one face outwards and one
        // inwards. The four colours repeat three times around the twelve panels.
        b.Triangle(top, p1, p0, panels[i % 4]);
        b.Triangle(top, p0, p1, panels[i % 4]);
        // A line for every third panel, four in all. Its box is centred halfway between rim and
        // harness and turned from straight up to that direction; for i = 0 the centre is (0.9,
        // -1.1, 0).
        if (i % 3 == 0) b.Box((p0 + Vec3(0, -2.2f, 0)) * 0.5f, Vec3(0.02f, 2.3f, 0.02f), Color(0.9f, 0.9f, 0.9f, 1),
                              Math::FromToRotation(Vector3::up, Math::Normalize(p0 - Vec3(0, -2.2f, 0))));
    }
    auto* r = canopy->AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(b.data);
    r->materials = {std::make_shared<Material>(ShaderKind::Lit, "Canopy")};
    r->materials[0]->doubleSided = true;
    auto* fold = root->AddComponent<ParachuteCanopy>();
    fold->canopy = canopy;
    auto* animator = root->AddComponent<Animator>();
    animator->controller = controller;
    auto* p = root->AddComponent<ParachuteController>();
    p->animator = animator;
    return p;
}

}  // namespace vantor
