#include "game/session/TrackScene.h"

#include "content/builders/CharacterAssembly.h"
#include "content/builders/CharacterDefinition.h"
#include "content/builders/DebugPanelSetup.h"
#include "content/builders/SandboxScene.h"
#include "content/builders/VelkCarTemplates.h"
#include "content/builders/ui/ShopScreens.h"
#include "content/builders/ui/TrackScreens.h"
#include "engine/audio/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Engine.h"
#include "engine/ui/UISystem.h"
#include "game/cameras/CameraFXController.h"
#include "game/cameras/TPSCamera.h"
#include "game/cameras/VelkCamera.h"
#include "game/session/SessionBot.h"
#include "game/session/TrackDataManager.h"
#include "game/session/Vantor.h"
#include "game/vehicle/VelkGroundMaterials.h"
#include "game/vehicle/VelkSkidmarks.h"
#include "game/vehicle/Velk_Settings.h"

namespace vantor {

bool BuildTrackScene(Engine& engine, std::shared_ptr<const TrackDataManager> tracks, const TrackSceneOptions& options,
                     TrackScene& out, std::string& error) {
    // The shared vehicle settings and ground materials, before any car is made.
    if (!ResetAndLoadVelkVehicleSettings(error)) return false;
    if (VelkSkidmarks* marks = Velk_Settings::Instance().skidmarks.get()) marks->Clear();
    EnsureTrackLayers();

    std::vector<std::string> errors;
    std::vector<CharacterDefinition> defs = LoadCharacterDefinitions(CharacterContentDir(), errors);
    if (!errors.empty()) {
        error = errors.front();
        return false;
    }
    CharacterAssets assets;
    if (!LoadCharacterAssets(defs, assets, error)) return false;
    RegisterCharacterTemplates(engine, defs, assets);

    SceneObject* skid = engine.CreateObject("Skidmarks");
    skid->AddComponent<SkidMarks>()->maxSegments = 2048;
    skid->AddComponent<SkidmarkView>();

    UISystem& uiSystem = UISystem::Ensure(engine);
    (void)uiSystem;
    std::vector<std::string> names;
    for (const auto& d : defs) names.push_back(d.name);
    const int playable = tracks ? tracks->Count() : 0;
    const LevelData* first = tracks ? tracks->ForLevelIndex(options.levelIndex) : nullptr;
    if (!first) {
        error = "no level to play";
        return false;
    }
    (void)playable;

    SceneObject* main = engine.CreateObject("MainCamera");
    auto* cam = main->AddComponent<Camera>();
    cam->farClipPlane = 2500.0f;
    cam->depth = 1;
    main->AddComponent<AudioListener>();

    SceneObject* root = engine.CreateObject("Vantor");
    root->SetActive(false);
    auto* session = root->AddComponent<Vantor>();
    session->trackManager = tracks;
    session->characterDefinitions = defs;
    session->characterAssets = assets;
    session->ui = BuildTrackScreens(engine, {}, first->name);
    session->velkCamera = VelkCamera::CreateRig(engine);
    session->tpsCamera = TPSCamera::CreateRig(engine);
    // The on-foot lens gets the wasted look too (a fall or a drowning on foot); the sea's
    // view and the boost flash stay with the chase lens, the scene's current one.
    CameraFXController* chaseFx = CameraFXController::current;
    if (SceneObject* lens = session->tpsCamera->cameraTransform.Get()) CameraFXController::AddTo(*lens);
    CameraFXController::current = chaseFx;
    session->camera = main;
    session->autopilotCars = options.autoplay && !options.playToLose;
    if (options.frontEnd) {
        session->loading = BuildLoadingOverlay(engine);
        // Built when first due: the shop's screens are not part of the drive.
        // F1's panel; its restart goes back to the home scene.
        AddSessionDebugPanel(engine, *session);
        session->buildRatePopup = [&engine] {
            ShopScreens shop = BuildShopScreens(engine);
            // Only the rating popup belongs on a track: the balances stay off the HUD.
            if (shop.panelRoot) shop.panelRoot->SetActive(false);
            return shop.rate;
        };
    }
    Vantor::selectedLevelIndex = options.levelIndex;
    session->Setup();
    root->SetActive(true);
    out.session = session;
    if (options.autoplay) {
        out.bot = root->AddComponent<SessionBot>();
        out.bot->session = session;
        out.bot->plan = options.playToLose ? SessionBot::Plan::Lose : SessionBot::Plan::Win;
    }
    return true;
}

}  // namespace vantor
