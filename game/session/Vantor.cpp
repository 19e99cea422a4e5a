/*
 * Runs the play session of a track, from building the level to the result screens. Setup ties the
 * UI, the win and lose events and the cameras to this component; LoadLevel then builds the level
 * and starts the intro, whose end opens the character choice. From there the state goes from
 * choosing to on foot to driving, and on to won, wasted or failed. After a loss or a reset
 * request, Respawn puts the same car or character back, or NextChance discards them and returns to
 * the choice; replay and next level rebuild through ClearLevel and LoadLevel. Callbacks given to
 * events, screens and ads hold a Ref to the session and test it before use.
 */
#include "game/session/Vantor.h"

#include "engine/core/StartupClock.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/audio/AudioSource.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/SoundBank.h"
#include "game/cameras/CameraFXController.h"
#include "game/cameras/TPSCamera.h"
#include "game/cameras/CameraDepthCapture.h"
#include "game/cameras/VelkCamera.h"
#include "game/character/CarInteractable.h"
#include "game/character/CarInteractor.h"
#include "game/character/RagdollController.h"
#include "game/character/TPSConfig.h"
#include "game/character/TPSController.h"
#include "game/character/TPSInput.h"
#include "game/core/CameraHandleManager.h"
#include "game/core/GameUtility.h"
#include "game/core/ListExtension.h"
#include "game/core/TrackLevelGlobalEvent.h"
#include "game/core/UserData.h"
#include "game/core/VectorExtension.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/LoadingUIController.h"
#include "game/services/AdsUtility.h"
#include "game/services/AppEventTracker.h"
#include "game/services/RemoteConfigControl.h"
#include "game/services/ShopAndPopups.h"
#include "game/water/OceanRendering.h"
#include "game/session/CharacterVolumeEnterCar.h"
#include "game/session/FalloutPlane.h"
#include "game/session/LandingPlatform.h"
#include "game/session/LevelAutopilot.h"
#include "game/session/LevelIntro.h"
#include "game/session/SpawnPosition.h"
#include "game/session/StartLanding.h"
#include "game/session/TrackCommonData.h"
#include "game/session/TrackLevel.h"
#include "game/session/WinCameraShot.h"
#include "game/trackdevices/CarVolumeCheckPoint.h"
#include "game/trackdevices/CarVolumeWin.h"
#include "game/ui/ControlsUIControllers.h"
#include "game/ui/TrackUIControllers.h"
#include "game/vehicle/SparkSlidingParticle.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"
#include "game/vehicle/Velk_WheelCollider.h"

namespace vantor {

// Shuffled in place before the characters dance, so the order differs between loads and choices.
// StartSelectingCharacter indexes this list with i % 8, so it must keep at least eight entries.
std::vector<std::string> Vantor::danceAnimationStateNames = {"YmcaDance", "Victory", "SnakeHipHopDance", "ChickenDance",
                                                             "Happy",     "Excited", "Clapping",         "Cheering"};

const char* SessionStateName(SessionState s) {
    switch (s) {
        case SessionState::Intro: return "intro";
        case SessionState::Choosing: return "choosing";
        case SessionState::OnFoot: return "on foot";
        case SessionState::Driving: return "driving";
        case SessionState::Won: return "won";
        case SessionState::Wasted: return "wasted";
        case SessionState::Failed: return "failed";
    }
    return "?";
}

namespace {

// The hips muscle of whatever ragdoll the collider belongs to stands for the character.
bool IsHipsCollider(Collider& c) {
    RigidBody* body = c.AttachedRigidbody();
    if (!body) return false;
    // Climbs from the collider towards the root, and the first ragdoll met on the way decides. A
    // collider on an arm of that ragdoll belongs to another body than the hips and gives false, so
    // a character is counted once and not once per limb.
    for (Transform* t = &c.GetTransform(); t; t = t->Parent()) {
        if (auto* r = t->Owner().GetComponent<RagdollController>()) {
            Muscle* hips = r->Hips();
            return hips && hips->rigidbody.Get() == body;
        }
    }
    return false;
}

// Accepts any component, null included: the cast then yields null and the call does nothing, so
// callers need not test whether a screen was built. Showing goes through Show, which a controller
// can use for more than switching its object on, while hiding is a plain SetActive(false).
void SetShown(Component* ui, bool flag) {
    auto* b = dynamic_cast<BaseUIController*>(ui);
    if (!b) return;
    if (flag) b->Show();
    else b->SetActive(false);
}


// Heading without its vertical part, at length 1: (3, 5, 4) becomes (0.6, 0, 0.8). A vector that
// points almost straight up or down has no heading left to normalize, so it falls back to +Z
// instead of dividing by a length near zero.
Vec3 Flat(const Vec3& v) {
    Vec3 f(v.x, 0, v.z);
    return Math::Magnitude(f) > 1e-4f ? Math::Normalize(f) : Vec3(0, 0, 1);
}

void SetCameraActive(Component* rig, bool flag) {
    if (rig) rig->Owner().SetActive(flag);
}

}  // namespace

// Must run once before the component starts: the track scene calls it while the session's object
// is still inactive, and OnStart then loads the level chosen here. It only wires things together
// and builds nothing of the level.
void Vantor::Setup() {
    levelIndex = std::max(0, selectedLevelIndex);
    CameraHandleManager::velkCamera = velkCamera;
    CameraHandleManager::tpsCamera = tpsCamera;
    // These vectors are not positions in the world. They pack distance, side and height as x, y
    // and z, taken before play can change them, and ResetState gets them back whenever a camera
    // has to start afresh.
    if (velkCamera) velkCameraPosition = Vec3(velkCamera->distance, velkCamera->side, velkCamera->height);
    if (tpsCamera) tpsCameraPosition = Vec3(tpsCamera->distance, tpsCamera->side, tpsCamera->height);
    Ref<Vantor> self(this);
    // The returned handles are kept because the events are global: OnDestroy needs them to take
    // exactly these two listeners off again.
    winListener = TrackLevelGlobalEvent::OnWin.Add([self] {
        if (auto* s = self.Get()) s->OnWin();
    });
    loseListener = TrackLevelGlobalEvent::OnLose.Add([self] {
        if (auto* s = self.Get()) s->OnLose();
    });
    FalloutPlane::isHipsMuscle = IsHipsCollider;
    CarVolumeWin::isHipsCollider = IsHipsCollider;
    // Turns a method of this class into a callback without arguments. It captures the Ref rather
    // than a bare this, so a button pressed after the session is gone does nothing.
    auto call = [self](void (Vantor::*op)()) {
        return [self, op] {
            if (auto* s = self.Get()) (s->*op)();
        };
    };
    if (ui.scr) ui.scr->OnBackHome = call(&Vantor::BackToHome);
    if (ui.play) {
        ui.play->OnPause = call(&Vantor::PauseGame);
        ui.play->OnReplay = call(&Vantor::TryToReset);
    }
    if (ui.pause) {
        ui.pause->OnContinue = call(&Vantor::Continue);
        ui.pause->OnBackHome = call(&Vantor::BackToHome);
    }
    if (ui.fail) {
        ui.fail->OnBackHome = call(&Vantor::BackToHome);
        ui.fail->OnReplay = call(&Vantor::Replay);
    }
    if (ui.complete) {
        ui.complete->OnReplay = call(&Vantor::Replay);
        ui.complete->OnBackHome = call(&Vantor::BackToHome);
        ui.complete->OnNextLevel = call(&Vantor::LoadNextLevel);
        ui.complete->OnNextCharacter = call(&Vantor::NextCharacter);
    }
    if (auto* world = GetEngine().GetSystem<PhysicsWorld>()) world->SetGravity(Vec3(0, -9.8f, 0));
}

void Vantor::OnStart() {
    // A level that has been loaded already leaves data set, and building a second one over it
    // would leave the first one's objects without an owner to destroy them.
    if (!data) LoadLevel();
}

void Vantor::OnDestroy() {
    TrackLevelGlobalEvent::OnWin.Remove(winListener);
    TrackLevelGlobalEvent::OnLose.Remove(loseListener);
}

// ---------------------------------------------------------------------------------------
// Building and tearing down a level

void Vantor::LoadLevel() {
    // Builds in an order that later steps rely on: the level gives the spawn places and the
    // landing collider, those give landingHeight, and characters and cars are placed with both.
    // The intro comes after them because its last shot ends at the first character. When called
    // for a rebuild, ClearLevel must have run before it, since the lists here are appended to.
    Engine& engine = GetEngine();
    currentCheckPoint = nullptr;
    firstLoad = true;
    // The index wraps inside ForLevelIndex, so null means an empty list or a track without a
    // level. The load then stops before anything is built, and data stays null, which WatchFalls
    // and AfterInterstitial test.
    data = trackManager ? trackManager->ForLevelIndex(levelIndex) : nullptr;
    if (!data) {
        Log::Warn("no level for index " + std::to_string(levelIndex));
        return;
    }
    built = BuildLevel(engine, *data);
    ++loadCount;
    // The sea follows the chase camera, whose underwater view takes this level's water.
    if (built.level && velkCamera && velkCamera->cameraTransform)
        ConnectOceanToCamera(*built.level, *velkCamera->cameraTransform.Get());
    std::shared_ptr<UserData> save = UserData::current;
    const std::vector<std::string> selected =
        save ? save->carData.selectedCarIds : std::vector<std::string>(CarData::defaultCarIds);
    // In test mode the length of the test list decides the count; otherwise it is the number of
    // selected cars, capped at maxSelectedCarCount. The same number goes to GetPoint and bounds
    // the loop that builds the cars.
    const int carCount = forceLoadTestCar ? int(fastTestCarIndices.size())
                                          : std::min<int>(int(selected.size()), CarData::maxSelectedCarCount);
    TrackLevelGlobalEvent::ClearFlags();
    StartLanding* start = built.level ? built.level->startLanding.Get() : nullptr;
    landingCollider = start ? start->mainCollider.Get() : nullptr;
    SpawnPosition* spawn = start ? start->spawnPositions.Get() : nullptr;
    if (spawn) spawn->GetPoint(characterPositions, characterRotations, carPositions, carRotations, carCount);

    // Checkpoints in level order, each reporting back here.
    allCheckPoints = built.level ? built.level->GetCheckPoints<CarVolumeCheckPoint>() : std::vector<CarVolumeCheckPoint*>{};
    Ref<Vantor> self(this);
    for (size_t i = 0; i < allCheckPoints.size(); ++i) {
        // The order is the position in the list, and OnCheckPointActivated compares these numbers
        // to tell progress from driving back.
        allCheckPoints[i]->order = int(i);
        allCheckPoints[i]->OnActivated = [self](CarVolumeCheckPoint* cp, Velk_CarController* car) {
            if (auto* s = self.Get()) s->OnCheckPointActivated(cp, car);
        };
    }

    landingHeight = start ? start->groundHeight : 0.0f;
    if (landingCollider) {
        RaycastHit hit;
        // The ray starts 10 above the landing collider's origin and runs 100 down: for an origin
        // at y = 20 it covers 30 to -70. It is cast against this one collider, so nothing else
        // standing there can be hit. On a miss the height stays at the platform's groundHeight.
        const Vec3 from = landingCollider->GetTransform().Position() + Vec3(0, 10, 0);
        if (landingCollider->Raycast(Ray(from, Vec3(0, -1, 0)), 100.0f, hit)) landingHeight = hit.point.y;
    }

    // A new variant for every load, replays included, fading in from silence.
    if (save) PlayMusicTrack(save->tempData.musicTrackIndex++);
    SetShown(ui.tps, false);
    SetShown(ui.velk, false);
    SetShown(ui.scr, false);
    SetCameraActive(velkCamera, false);
    SetCameraActive(tpsCamera, false);
    if (camera) camera->SetActive(true);

    ListExtension::Shuffle(danceAnimationStateNames);

    // Characters dancing on the start platform.
    for (size_t j = 0; j < fastTestHeroIndices.size() && j < 4; ++j) {
        const int hero = fastTestHeroIndices[j];
        // A bad hero index leaves its place on the platform empty; the heroes after it keep their
        // own slots, because slot and index come from j.
        if (hero < 0 || hero >= int(characterDefinitions.size())) continue;
        SceneObject* model = BuildCharacterModel(engine, characterDefinitions[size_t(hero)], characterAssets);
        auto* config = model ? model->GetComponent<TPSConfig>() : nullptr;
        if (!config) continue;
        // Remembered for Respawn, which uses it to put a character that fell on foot back at the
        // same slot.
        config->index = int(j);
        PlaceCharacter(config, int(j));
        if (Animator* a = config->animator.Get()) {
            // The last argument grows with the slot, 0, 0.17, 0.34 and 0.51 for four characters,
            // so neighbours do not begin their dances in step.
            a->Play(danceAnimationStateNames[j % danceAnimationStateNames.size()], 0, 0.17f * float(j));
            a->Advance(0.0f);
        }
        tpsConfigs.push_back(config);
    }

    // The player's cars on their arc, built with their customizations, frozen until entered.
    const ArchiveAssetCollection& catalogue = ArchiveAssetCollection::Instance();
    catalogue.RegisterCarTemplates(engine);
    // The second bound drops cars for which the start platform gave no place, so carPositions is
    // not read past its end.
    for (int j = 0; j < carCount && j < int(carPositions.size()); ++j) {
        std::string id;
        if (forceLoadTestCar) {
            const int k = fastTestCarIndices[size_t(j)];
            // An index outside the catalogue leaves id empty, which the check below treats like
            // any other car that cannot be built.
            if (k >= 0 && k < int(catalogue.cars.size())) id = catalogue.cars[size_t(k)].id;
        } else {
            id = selected[size_t(j)];
        }
        // The id is looked up before it is instantiated, because a save can name a car the
        // catalogue does not have. Such a car is logged and left out, and the others still load.
        SceneObject* obj = !id.empty() && catalogue.GetCars(id) ? engine.Instantiate(id) : nullptr;
        auto* car = obj ? obj->GetComponent<Velk_CarController>() : nullptr;
        if (!car) {
            if (obj) engine.Destroy(obj);
            Log::Info("load car id failed: " + id);
            continue;
        }
        const Vec3 forward = VectorExtension::Foward(carRotations[size_t(j)]);
        // Set 0.6 above the measured landing height, so a landing at 12 puts the car at 12.6.
        // SeatCar uses the same lift when it puts a car back.
        obj->GetTransform().SetPositionAndRotation(VectorExtension::SetY(carPositions[size_t(j)], landingHeight + 0.6f),
                                                   carRotations[size_t(j)]);
        // The index is the car's place on the arc, not its place in carControllers, which is
        // shorter when a car was skipped. Respawn reads the start position through it.
        car->index = j;
        Velk_CarBuilder::Build(car, landingCollider, forward);
        // A parked car settles at once and stays asleep (no contacts worked out against the
        // platform every step) until a character gets in and wakes it.
        if (!obj->GetComponent<ForceRigidbodySleep>()) obj->AddComponent<ForceRigidbodySleep>();
        carControllers.push_back(car);
        loadedCarIds.push_back(id);
        // The enter volume by the driver's door, and the door point the walk ends at.
        // Catalogue cars carry their door, seat and standing point; a car without them gets
        // a standing point by the driver's door (it is then entered without the climb-in).
        CarInteractable* interactable = GameUtility::GetCarInteractable(car);
        // Three sources in turn: the one GameUtility finds for the car, one on the car's own
        // object, then a new one. The loop needs a result, since the door point and the enter
        // volume both hang on it.
        if (!interactable) interactable = obj->GetComponent<CarInteractable>();
        if (!interactable) interactable = obj->AddComponent<CarInteractable>();
        if (!interactable->interactTransformation) {
            SceneObject* door = engine.CreateObject("DoorPoint", &obj->GetTransform());
            door->GetTransform().SetLocalPosition(Vec3(-1.6f, 0, 0.2f));
            interactable->interactTransformation = door;
        }
        // A separate object and not a child of the car, so destroying the car leaves it behind:
        // NextChance switches it off and ClearLevel destroys it.
        SceneObject* vol = engine.CreateObject("VolumeEnterCar");
        vol->tag = "EnterCar";
        vol->GetTransform().SetPositionAndRotation(obj->GetTransform().Position(), obj->GetTransform().Rotation());
        auto* box = vol->AddComponent<BoxCollider>();
        box->isTrigger = true;
        // Grows with enterCarReach: a reach of 2 gives a box 6 wide, 3 high and 7 long. With the
        // centre raised by 1 it spans from 0.5 below to 2.5 above the volume's origin.
        box->size = Vec3(2 * (enterCarReach + 1.0f), 3.0f, 2 * (enterCarReach + 1.5f));
        box->center = Vec3(0, 1.0f, 0);
        auto* enter = vol->AddComponent<CharacterVolumeEnterCar>();
        enter->carInteractable = interactable;
        enterCarVolumes.push_back(enter);
        if (verboseLog) Log::Info("load car id succeeded: " + id);
    }

    // The intro: shots of the track, then the zoom onto the first character.
    SceneObject* introObj = engine.CreateObject("LevelIntro", start ? &start->GetTransform() : nullptr);
    engine.CreateObject("Anchor", &introObj->GetTransform());
    for (const IntroShot& s : data->introShots) {
        SceneObject* shot = engine.CreateObject("Shot", &introObj->GetTransform());
        shot->GetTransform().SetPositionAndRotation(s.position, Math::LookRotation(s.lookAt - s.position));
        auto* point = shot->AddComponent<LevelIntroCameraPoint>();
        // A shot lasts at least half a second, so a level that gives 0 or 0.2 still gets a
        // movement that can be seen.
        point->translateDuration = point->rotateDuration = std::max(0.5f, s.duration);
        point->endDelayTime = 0.2f;
        // Each shot drifts a quarter of the way towards what it looks at, still looking there.
        SceneObject* end = engine.CreateObject("End", &shot->GetTransform());
        // For a shot at (0, 10, 0) looking at (40, 10, 0) the end is (10, 12, 0): a quarter of the
        // distance and 2 up. The rotation is worked out again from that end point, because the
        // direction to the target has changed by then.
        const Vec3 endPos = s.position + (s.lookAt - s.position) * 0.25f + Vec3(0, 2, 0);
        end->GetTransform().SetPositionAndRotation(endPos, Math::LookRotation(s.lookAt - endPos));
        point->rotateDuration = point->translateDuration;
    }
    SceneObject* zoomObj = engine.CreateObject("ZoomPoint", &introObj->GetTransform());
    auto* zoom = zoomObj->AddComponent<LevelIntroCameraZoomPoint>();
    zoom->translateDuration = zoom->rotateDuration = 1.6f;
    levelIntro = introObj->AddComponent<LevelIntro>();
    if (start) start->levelIntro = introObj;
    Vec3 pos;
    Quat rot;
    // Needs the characters and their rotations in place. With no character at index 0 it returns
    // its fixed fallback pose, so the intro still has somewhere to end.
    GetCameraTransformationSelectCharacter(0, pos, rot);
    if (spawn) levelIntro->FixZoomPosition(spawn->GetTransform());
    levelIntro->target = camera;
    levelIntro->introUI = ui.intro;
    levelIntro->transitionUI = ui.transition;
    // Set before Play, so that the callback, however soon it comes, has the last word on the
    // state.
    state = SessionState::Intro;
    levelIntro->Play(pos, rot, [self] {
        if (auto* s = self.Get()) s->StartSelectingCharacter();
    });

    if (ui.transition) {
        ui.transition->SetDurations(0.0f, 0.6f, 0.2f);
        ui.transition->PlayFade();
    }
    // The number of respawns each character and car gets. Respawn counts it down and NextChance
    // fills it up again.
    resetRemainingCount = data->resetCount;
    if (ui.play) ui.play->SetResetRemainingCount(resetRemainingCount);
    // A point in time, not a duration: the win and loss events report the time since it. It is
    // unscaled, so the slow motion after a loss does not shorten the reported figure.
    timeFromLastReplay = Time::UnscaledNow();
    AppEventTracker::PushEvent_Level(save ? save->level : 1, 0.0f, true, false);
    if (onLevelLoaded) onLevelLoaded(levelIndex);
    MarkStartupStep("level built");
}

// Starts from silence and rises evenly to musicVolume in 5 seconds, so it is at half after 2.5.
void Vantor::FadeMusicIn() {
    AudioSource* source = musicSource.Get();
    if (!source) return;
    source->volume = 0.0f;
    Ref<AudioSource> ref(source);
    // An earlier fade that is still running would write the same volume each frame and fight the
    // new one.
    musicFade.Kill();
    musicFade = Tweens::To([ref] { return ref ? ref->volume : 0.0f; },
               [ref](float v) {
                   if (ref) ref->volume = v;
               },
               musicVolume, 5.0f)
                     .SetEase(Ease::Linear)
                     .SetLink(source->Owner());
}

void Vantor::PlayMusicTrack(int index) {
    AudioSource* source = musicSource.Get();
    if (!source) return;
    FadeMusicIn();
    // Drops an older request that is still waiting; otherwise OnFrame could start that track over
    // the one asked for now.
    pendingMusicTrack = -1;
    if (auto clip = SoundBank::Instance().TryMusicTrack(index)) {
        source->clip = clip;
        source->Play();
    } else {
        pendingMusicTrack = index;  // picked up by OnFrame once it is made
    }
}

CameraFXController* Vantor::ChaseCameraFX() const {
    if (velkCamera && velkCamera->cameraTransform)
        if (auto* fx = velkCamera->cameraTransform->GetComponent<CameraFXController>()) return fx;
    return nullptr;
}

CameraFXController* Vantor::OnFootCameraFX() const {
    if (tpsCamera && tpsCamera->cameraTransform)
        if (auto* fx = tpsCamera->cameraTransform->GetComponent<CameraFXController>()) return fx;
    return nullptr;
}

CameraFXController* Vantor::CameraFX() const {
    // The lens the player looks through: the on-foot camera's while it is on (a fall, a
    // character thrown out of the car), else the chase camera's.
    if (tpsCamera && tpsCamera->Owner().ActiveSelf())
        if (CameraFXController* fx = OnFootCameraFX()) return fx;
    return ChaseCameraFX();
}

// The gate for leaving or rebuilding a level: Replay, LoadNextLevel and BackToHome return while it
// is true. Without a loading overlay it is false.
bool Vantor::InTransition() const { return loading && loading->IsRunning(); }

// Runs step while the loading screen covers the view. Without an overlay the step runs at once,
// before this returns, so callers put all their changes into step and do nothing after the call.
void Vantor::BehindLoading(const std::string& placement, std::function<void()> step) {
    LoadingUIController* l = loading.Get();
    if (!l) {
        step();
        return;
    }
    // A second press while the screen is going dark is the same request.
    if (l->IsRunning()) return;
    Ref<Vantor> self(this);
    l->PlayLoadingLevelTransition(
        [self, step = std::move(step)] {
            // The steps passed in capture a bare this, so this test is what stops them from
            // running on a session destroyed during the transition.
            if (self) step();
        },
        placement);
}

// Undoes LoadLevel and leaves the session ready for the next one. ResetTrack has to come first,
// since it still needs the win flag and the built landing platform. Objects are destroyed before
// the lists that name them are emptied, and data is null at the end until LoadLevel sets it.
void Vantor::ClearLevel() {
    Engine& engine = GetEngine();
    ResetTrack();
    awaitingAd = false;
    // A request for an ad may still be open. Raising the token makes its close callback stale, so
    // it cannot respawn a car in the level built next.
    ++adToken;
    // The three known sequences are stopped by id, then StopAllSequences takes whatever else is
    // running. A win or lose sequence that went on would show its screen over the new level.
    for (SequenceId id : {winSequence, loseSequence, touchSequence})
        if (id) StopSequence(id);
    winSequence = loseSequence = touchSequence = 0;
    StopAllSequences();
    if (RagdollController* r = currentCharacter.ragdoll) engine.Destroy(&r->Owner());
    for (auto& c : tpsConfigs)
        if (c) engine.Destroy(&c->Owner());
    tpsConfigs.clear();
    for (auto& c : carControllers)
        if (c) engine.Destroy(&c->Owner());
    carControllers.clear();
    for (auto& v : enterCarVolumes)
        if (v) engine.Destroy(&v->Owner());
    enterCarVolumes.clear();
    loadedCarIds.clear();
    // WinCoroutine creates this camera at the top of the scene, outside the level's root, so
    // destroying the root would not remove it.
    if (SceneObject* w = engine.Find("WinCamera")) engine.Destroy(w);
    if (built.root) engine.Destroy(built.root);
    built = BuiltLevel{};
    allCheckPoints.clear();
    currentCheckPoint = nullptr;
    currentTPSController = nullptr;
    currentCharacter = OnFootCharacter{};
    currentCarController = nullptr;
    levelIntro = nullptr;
    landingCollider = nullptr;
    autopilot = nullptr;
    data = nullptr;
    // The intro and the character choice move the scene camera under this shared target, and that
    // camera outlives the level. A move left running would pull it away during the next intro.
    Tweens::Kill(LevelIntro::cameraTweenTarget);
}

// Clears the outcome of the last attempt without touching the level's objects. The win flag tells
// whether the landing effect was started, so it must be read before ClearFlags, and the reset
// event goes out after it so that listeners find the flags already down.
void Vantor::ResetTrack() {
    if (TrackLevelGlobalEvent::win)
        if (LandingPlatform* p = built.level ? built.level->landingPlatform.Get() : nullptr) p->StopVFX();
    TrackLevelGlobalEvent::ClearFlags();
    TrackLevelGlobalEvent::NotifyEventReset();
    if (CameraDepthCapture* c = CameraDepthCapture::Current()) c->CleanDeadObjects();
}

void Vantor::Replay() {
    if (InTransition()) return;
    // Tested here because ClearLevel, which runs later behind the loading screen, clears the fail
    // flag. A replay from the result screen after a win has no wasted look to remove.
    if (TrackLevelGlobalEvent::fail) ClearWastedEffect(false);
    BehindLoading("replay", [this] {
        ClearLevel();
        LoadLevel();
    });
}

void Vantor::LoadNextLevel() {
    if (InTransition()) return;
    std::shared_ptr<UserData> save = UserData::current;
    const auto& rateAt = RemoteConfigControl::rateLevels;
    // OnWin has already raised save->level when the newest level was won, so the level just
    // finished is one less: after winning level 3 the save says 4, and a list holding 3 asks for a
    // rating. The popup is built only at that point and kept for later use.
    if (save && !save->rated && std::find(rateAt.begin(), rateAt.end(), save->level - 1) != rateAt.end()) {
        if (!rateGamePopup && buildRatePopup) rateGamePopup = buildRatePopup();
    }
    RateGamePopup* popup = rateGamePopup.Get();
    if (popup && save && !save->rated && std::find(rateAt.begin(), rateAt.end(), save->level - 1) != rateAt.end()) {
        Ref<Vantor> self(this);
        popup->CloseAction = [self] {
            // The step to the next level hangs on the popup's closing, which is why this method
            // returns right after showing it.
            if (self) self->ContinueToNextLevel();
        };
        popup->Show();
        return;
    }
    ContinueToNextLevel();
}

bool Vantor::SendsFirstSessionHome() {
    const std::shared_ptr<UserData> save = UserData::current;
    // Level 2 in the first session means level 1 has been won. The flag in tempData, set by
    // ContinueToNextLevel, makes the answer false from then on, so the player is sent home once.
    return RemoteConfigControl::forcePlayFirstSession && RemoteConfigControl::forceBackHomeFromFirstSession && save &&
           save->session == 1 && save->level == 2 && !save->tempData.forceBackHomeFromFirstSession;
}

void Vantor::ContinueToNextLevel() {
    ClearWastedEffect(true);
    // A brand-new player dropped straight into the first track meets the home scene after
    // winning it, once.
    if (SendsFirstSessionHome()) {
        UserData::current->tempData.forceBackHomeFromFirstSession = true;
        GoHome();
        return;
    }
    BehindLoading("next_track", [this] {
        // Keeps the divisor at 1 or more for an empty list. With 5 tracks, index 4 goes on to 0.
        const int count = trackManager ? std::max(1, trackManager->Count()) : 1;
        // Changed inside the step and not before it: BehindLoading ignores a request while a
        // transition runs, and an index raised outside would then skip a track.
        levelIndex = (levelIndex + 1) % count;
        ClearLevel();
        LoadLevel();
    });
}

void Vantor::BackToHome() {
    if (InTransition()) return;
    ClearWastedEffect(true);
    GoHome();
}

// Tries three ways in turn: the host's own handler, the loading overlay's change of scene, and,
// with neither, a request to quit the engine.
void Vantor::GoHome() {
    // The host owns the way home (its scene change runs its own transition).
    if (onBackHome) onBackHome();
    else if (LoadingUIController* l = loading.Get()) l->PlayLoadingSceneTransition(0, "load_garage");
    else GetEngine().RequestQuit();
}

// Stops the game by setting the time scale to 0 and mutes the effects; the music group is left as
// it is. Only the controls that match the current car or character are hidden, and Continue brings
// the same ones back.
void Vantor::PauseGame() {
    if (paused) return;
    paused = true;
    if (currentCarController) SetShown(ui.velk, false);
    else if (currentTPSController) SetShown(ui.tps, false);
    SetShown(ui.play, false);
    SetShown(ui.pause, true);
    Time::SetTimeScale(0.0f);
    // With the time scale at 0, tweens on scaled time would stand still and the pause screen could
    // not animate. Continue must undo this, or game tweens would go on ignoring slow motion.
    Tweens::SetUnscaledByDefault(true);
    AudioMaster::GetInstance().SetEnabled(AudioGroup::Effect, false);
}

void Vantor::Continue() {
    if (!paused) return;
    paused = false;
    // The key press that closes the pause screen is still down in this frame. OnFrame compares
    // against this number, so the same press does not open the pause again.
    resumedFrame = GetEngine().GetTime().frameCount;
    SetShown(ui.pause, false);
    SetShown(ui.play, true);
    if (currentCarController) SetShown(ui.velk, true);
    else if (currentTPSController) SetShown(ui.tps, true);
    // A pause can fall into the slow motion after a loss, in which case that speed has to come
    // back and not the normal one.
    Time::SetTimeScale(wastedEffect ? 0.2f : 1.0f);
    Tweens::SetUnscaledByDefault(false);
    AudioMaster::GetInstance().SetEnabled(AudioGroup::Effect, true);
}

void Vantor::ActiveDelay(Component* uiController, float delay, bool flag) {
    // A Ref and not the pointer, since the screen may be destroyed before the delay is over; the
    // call then does nothing.
    Ref<Component> ref(uiController);
    Tweens::DelayedCall(delay, [ref, flag] {
        if (Component* c = ref.Get()) SetShown(c, flag);
    });
}

void Vantor::ActiveBackButtonDelay(float delay, bool flag) {
    Tweens::DelayedCall(delay, [flag] {
        // The engine and the HUDs are looked up when the delay ends, so nothing captured now can
        // be out of date by then.
        Engine* engine = Engine::Current();
        if (!engine) return;
        for (auto* hud : engine->FindObjectsOfType<TrackPlayUIController>()) hud->SetBackButtonEnabled(flag);
    });
}

// ---------------------------------------------------------------------------------------
// The attempt

void Vantor::GetCameraTransformationSelectCharacter(int i, Vec3& position, Quat& rotation) const {
    // Without a character at this index the camera gets a fixed pose 5 above the origin, so
    // callers receive a usable pose in either case.
    if (i < 0 || i >= int(tpsConfigs.size()) || !tpsConfigs[size_t(i)]) {
        position = Vec3(0, 5, 0);
        rotation = Quat(1, 0, 0, 0);
        return;
    }
    const Quat slot = size_t(i) < characterRotations.size() ? characterRotations[size_t(i)] : Quat(1, 0, 0, 0);
    const Vec3 f = VectorExtension::Foward(slot), r = VectorExtension::Right(slot);
    // The camera looks against the slot's forward, so it sees the character's face, tilted by 20
    // degrees about the slot's right axis. Stepping back 2 along that view gives the position: for
    // a slot facing +Z with +X to its right, the camera is about 1.88 in front of the anchor and
    // 0.68 above it, looking down.
    rotation = Math::AngleAxis(-20.0f, r) * Math::LookRotation(-f);
    SceneObject& c = tpsConfigs[size_t(i)]->Owner();
    // Stands in for the look target when the model has none: 1.3 above the character's origin.
    Vec3 anchor = c.GetTransform().Position() + Vec3(0, 1.3f, 0);
    if (SceneObject* look = tpsConfigs[size_t(i)]->cameraLookTarget.Get()) anchor = look->GetTransform().Position();
    position = anchor + VectorExtension::Foward(rotation) * -2.0f;
}

// The height comes from landingHeight, measured on the collider, and not from the slot itself. A
// slot outside the list leaves the character where it is.
void Vantor::PlaceCharacter(TPSConfig* config, int slot) {
    if (!config || slot < 0 || size_t(slot) >= characterPositions.size()) return;
    const Vec3 p = characterPositions[size_t(slot)];
    config->Owner().GetTransform().SetPositionAndRotation(VectorExtension::SetY(p, landingHeight), characterRotations[size_t(slot)]);
}

// Opens the choice after the intro and again from NextChance, so it must undo what an attempt left
// behind: driving and walking controls, both cameras, and the characters hidden when one was
// chosen.
void Vantor::StartSelectingCharacter() {
    state = SessionState::Choosing;
    if (ui.tps) ui.tps->ResetInput();
    if (ui.velk) ui.velk->ResetInput();
    SetShown(ui.tps, false);
    SetShown(ui.velk, false);
    // The level's first opening has the load's fade; every later one fades the music in again.
    if (firstLoad) firstLoad = false;
    else FadeMusicIn();
    SetCameraActive(velkCamera, false);
    SetCameraActive(tpsCamera, false);
    // Puts back the distance, side and height recorded in Setup, so a view changed during the last
    // attempt does not carry over.
    if (velkCamera) velkCamera->ResetState(velkCameraPosition.x, velkCameraPosition.y, velkCameraPosition.z);
    if (tpsCamera) tpsCamera->ResetState(tpsCameraPosition.x, tpsCameraPosition.y, tpsCameraPosition.z);
    for (auto& c : tpsConfigs)
        if (c) c->Owner().SetActive(true);
    if (camera) {
        camera->SetActive(true);
        Vec3 p;
        Quat r;
        GetCameraTransformationSelectCharacter(0, p, r);
        camera->GetTransform().SetPositionAndRotation(p, r);
    }
    if (ui.scr) {
        // The count is the number of characters still available, which shrinks by one with each
        // NextChance. The index passed to the two callbacks below refers to tpsConfigs as it
        // stands now.
        ui.scr->SetIndex(0, int(tpsConfigs.size()));
        ui.scr->Show();
        Ref<Vantor> self(this);
        ui.scr->OnChoose = [self](int i) {
            if (auto* s = self.Get()) s->ChooseCharacter(i);
        };
        ui.scr->OnSelectChange = [self](int i) {
            if (auto* s = self.Get()) s->ChangeSelectCharacter(i);
        };
    }
    if (loadCount > 0 && tpsConfigs.size() > 0 && !firstLoad) {
        ListExtension::Shuffle(danceAnimationStateNames);
        for (size_t i = 0; i < tpsConfigs.size(); ++i)
            if (tpsConfigs[i] && tpsConfigs[i]->animator) tpsConfigs[i]->animator->Play(danceAnimationStateNames[i % 8]);
    }
}

void Vantor::ChangeSelectCharacter(int index) {
    if (!camera) return;
    Vec3 p;
    Quat r;
    GetCameraTransformationSelectCharacter(index, p, r);
    // Quick changes would otherwise leave the move to the previous character running beside the
    // new one, both writing the camera's position. The new move is given the same target so that
    // the next change, or ChooseCharacter, can end it.
    Tweens::Kill(LevelIntro::cameraTweenTarget);
    Tweens::Move(camera->GetTransform(), p, 0.5f).SetTarget(LevelIntro::cameraTweenTarget);
}

// Turns a dancing model into the character the player controls. The state test makes a second
// press do nothing, because the first one has already moved the state on to OnFoot.
void Vantor::ChooseCharacter(int index) {
    if (state != SessionState::Choosing || index < 0 || index >= int(tpsConfigs.size())) return;
    TPSConfig* config = tpsConfigs[size_t(index)].Get();
    if (!config) return;
    Tweens::Kill(LevelIntro::cameraTweenTarget);
    Ref<Vantor> self(this);
    currentTPSController = config;
    // Adds the walking parts to the chosen model and returns handles to them, some of which may be
    // null, as the tests below show. The callback lets the character itself report a loss, which
    // arrives at OnLose through the global event.
    currentCharacter = AssembleOnFoot(GetEngine(), config->Owner(), tpsCamera, [] { TrackLevelGlobalEvent::NotifyEventLose(); });
    if (currentCharacter.animator) currentCharacter.animator->Play("Move");
    if (camera) camera->SetActive(false);
    if (tpsCamera) {
        SetCameraActive(tpsCamera, true);
        if (config->cameraLookTarget) tpsCamera->SetTarget(config->cameraLookTarget.Get());
        const Quat slot = size_t(index) < characterRotations.size() ? characterRotations[size_t(index)] : Quat(1, 0, 0, 0);
        // The view starts along the slot's forward, tipped down: with forward at (0, 0, 1) the sum
        // (0, -0.5, 1) normalizes to about (0, -0.45, 0.89).
        tpsCamera->Blend(Math::Normalize(slot * Vector3::forward + Vec3(0, -0.5f, 0)), 0.0f);
    }
    SetShown(ui.scr, false);
    if (ui.tps) {
        CarInteractorLink link;
        link.EnterCar = [self] {
            if (auto* s = self.Get()) s->EnterCarInReach();
        };
        // A fallback by distance that answers 1 or 0. When the character has an interactor, the
        // link below replaces it with the real number of cars it touches.
        link.CarsInReach = [self] {
            auto* s = self.Get();
            return s && s->CarInReach() ? 1 : 0;
        };
        if (CarInteractor* in = currentCharacter.interactor) {
            Ref<CarInteractor> inRef(in);
            link.CarsInReach = [inRef] { return inRef ? int(inRef->carInteractables.size()) : 0; };
            link.SetOnTriggerEnterCar = [inRef](std::function<void(bool)> f) {
                if (inRef) inRef->OnTriggerEnterCar = std::move(f);
            };
            // The interactor calls this once the character is in the car, and the matching
            // OnExitCar once it is out. These two are how a walk to the door or a throw from the
            // seat changes the session's state.
            in->OnEnterCar = [self](CarInteractor*, Velk_CarController* car) {
                if (auto* s = self.Get(); s && car) s->OnInteractorEnterCar(car);
            };
            in->OnExitCar = [self](CarInteractor*, Velk_CarController*) {
                if (auto* s = self.Get()) s->OnInteractorExitCar();
            };
        }
        ui.tps->SetTPSController(currentCharacter.controller, currentCharacter.input, link);
        ui.tps->Show();
        ui.tps->ActiveEnterCar(false);
    }
    // Hidden and not destroyed: they are the remaining chances, and StartSelectingCharacter shows
    // them again.
    for (auto& c : tpsConfigs)
        if (c && c.Get() != config) c->Owner().SetActive(false);
    SetShown(ui.play, true);
    // There is no car to reset on foot. The button is enabled 2.5 seconds after a car is entered.
    if (ui.play) ui.play->SetBackButtonEnabled(false);
    state = SessionState::OnFoot;
    timeFromLastReplay = Time::UnscaledNow();
}

// Ignores cars that are gone or inactive and returns null when none is left. With two cars equally
// far away the earlier one in the list wins, because the comparison is strict.
Velk_CarController* Vantor::NearestCar(const Vec3& p) const {
    Velk_CarController* best = nullptr;
    float bestD = 1e30f;
    for (const auto& c : carControllers) {
        Velk_CarController* car = c.Get();
        if (!car || !car->Owner().ActiveInHierarchy()) continue;
        const float d = Math::Distance(car->GetTransform().Position(), p);
        if (d < bestD) {
            bestD = d;
            best = car;
        }
    }
    return best;
}

// Finds the car the enter button would use, or null. A character lying as a ragdoll or already
// climbing in gets none. What the interactor touches comes first, and the distance test after it
// serves characters or cars without that contact.
Velk_CarController* Vantor::CarInReach() const {
    if (state != SessionState::OnFoot || !currentTPSController) return nullptr;
    const Vec3 p = currentTPSController->Owner().GetTransform().Position();
    if (currentCharacter.ragdoll && currentCharacter.ragdoll->Owner().ActiveSelf()) return nullptr;
    if (CarInteractor* in = currentCharacter.interactor) {
        if (in->isEnteringVehicle) return nullptr;
        if (CarInteractable* it = in->FirstInteractable()) {
            // The interactable is expected directly below the car's object. If its parent is no
            // car, the search goes on by distance.
            const Transform* parent = it->GetTransform().Parent();
            if (auto* car = parent ? parent->Owner().GetComponent<Velk_CarController>() : nullptr) return car;
        }
    }
    for (const auto& c : carControllers) {
        Velk_CarController* car = c.Get();
        if (!car) continue;
        // Looks on the car's own object only; a car without a door point there is measured from
        // its origin.
        auto* it = car->Owner().GetComponent<CarInteractable>();
        SceneObject* door = it ? it->interactTransformation.Get() : nullptr;
        const Vec3 at = door ? door->GetTransform().Position() : car->GetTransform().Position();
        // Distance is taken on the ground plane, with height tested apart, so a door point above
        // or below the feet does not use up the reach. A car 3 higher is refused even when the
        // character stands right under it. The first match in the list is returned, not the
        // nearest.
        if (Math::Distance(Vec3(at.x, 0, at.z), Vec3(p.x, 0, p.z)) <= enterCarReach &&
            std::abs(at.y - p.y) < 2.5f)
            return car;
    }
    return nullptr;
}

void Vantor::EnterCarInReach() {
    Velk_CarController* car = CarInReach();
    if (!car) return;
    // The walk round to the door and the climb-in; the interactor reports the arrival.
    CarInteractor* in = currentCharacter.interactor;
    if (in && in->FirstInteractable() && CarInReach() == car && GameUtility::GetCarInteractable(car)) {
        in->EnterCar();
        return;
    }
    // A car without its door points: the character is simply put in the seat.
    if (currentCharacter.input) currentCharacter.input->move = Vec2(0.0f);
    // Stands in for the climb-in: hide the character, switch the car on, then call the handler the
    // interactor would have called, so both ways end in the same state.
    if (currentTPSController) currentTPSController->Owner().SetActive(false);
    Velk_CarBuilder::EnableBuiltCar(car);
    OnInteractorEnterCar(car);
}

// Has two routes. An attached interactor does the exit itself and reports back through OnExitCar,
// which is why that branch returns early. Without it the car is stopped here and the character is
// placed by the door.
void Vantor::ExitCurrentCar() {
    Velk_CarController* car = currentCarController.Get();
    if (!car || !currentTPSController) return;
    if (CarInteractor* in = currentCharacter.interactor; in && in->isAttachedToCar) {
        // Fast: thrown out as a ragdoll; slow: the door opens and the character climbs out.
        if (car->speed > CarInteractor::exitCarSpeedThreshold) in->ExitCar();
        else if (car->speed < CarInteractor::leaveCarSpeedThreshold) in->LeaveCar();
        // A speed that meets neither test starts no exit at all, and the player stays in the seat.
        return;
    }
    auto* it = car->Owner().GetComponent<CarInteractable>();
    SceneObject* door = it ? it->interactTransformation.Get() : nullptr;
    const Vec3 at = door ? door->GetTransform().Position() : car->GetTransform().Position() + Vec3(0, 0, 0);
    car->DisableEngineControl();
    car->gasInput = car->brakeInput = 0.0f;
    // With the engine off and the pedals released, the handbrake keeps the empty car from rolling
    // away.
    car->handbrakeInput = 1.0f;
    SceneObject& who = currentTPSController->Owner();
    // The heading is flattened so the character stands upright even when the car is parked on a
    // slope, and the small lift keeps the feet out of the ground.
    who.GetTransform().SetPositionAndRotation(at + Vec3(0, 0.3f, 0), Math::LookRotation(Flat(car->GetTransform().Forward())));
    who.SetActive(true);
    OnInteractorExitCar();
}

void Vantor::ShowDrivingControls(Velk_CarController* car) {
    if (!ui.velk) return;
    CarInteractorLink link;
    Ref<Vantor> self(this);
    link.ExitCar = [self] {
        if (auto* s = self.Get()) s->ExitCurrentCar();
    };
    // With the autopilot at the wheel the on-screen pedals show the car's speed but do not
    // write into it.
    ui.velk->SetVelkCarController(car, link);
    ui.velk->writesIntoCar = !autopilotCars;
    ui.velk->ResetInput();
}

// The point where both ways into a car meet. It changes camera, controls and state together; the
// pedals follow 2 seconds later, after the 1.5 blend of the chase camera.
void Vantor::OnInteractorEnterCar(Velk_CarController* car) {
    SetCameraActive(tpsCamera, false);
    if (velkCamera) {
        SetCameraActive(velkCamera, true);
        velkCamera->SetTarget(car);
        velkCamera->Blend(1.5f);
    }
    ShowDrivingControls(car);
    SetShown(ui.tps, false);
    ActiveDelay(ui.velk, 2.0f, true);
    currentCarController = car;
    // Once per car: a respawned car keeps the listener it got on the first entry.
    if (car->OnEngineDead.Empty()) car->OnEngineDead.Add([] { TrackLevelGlobalEvent::NotifyEventLose(); });
    ActiveBackButtonDelay(2.5f, true);
    state = SessionState::Driving;
    // Scaled game time, unlike timeFromLastReplay, so a pause does not count towards lastWinTime.
    attemptStartTime = GetEngine().GetTime().time;
    if (autopilotCars) {
        // A car entered for the second time already has its autopilot, so it is reused and only
        // gets its line again.
        autopilot = car->Owner().GetComponent<LevelAutopilot>();
        if (!autopilot) autopilot = car->Owner().AddComponent<LevelAutopilot>();
        autopilot->car = car;
        autopilot->line = data ? data->drivingLine : std::vector<DrivingPoint>{};
        autopilot->SetEnabled(true);
    }
}

// Mirrors OnInteractorEnterCar. Clearing currentCarController matters beyond the display:
// TryToReset refuses without it, and PauseGame picks the controls to hide by it.
void Vantor::OnInteractorExitCar() {
    SetShown(ui.velk, false);
    ActiveDelay(ui.tps, 1.0f, true);
    if (autopilot) autopilot->SetEnabled(false);
    currentCarController = nullptr;
    SetCameraActive(velkCamera, false);
    SetCameraActive(tpsCamera, true);
    state = SessionState::OnFoot;
}

void Vantor::OnCheckPointActivated(CarVolumeCheckPoint* checkPoint, Velk_CarController*) {
    // Only progress counts. After checkpoint 3, passing 3 or 2 again changes nothing, while going
    // from 1 straight to 4 is accepted and makes 4 the place to respawn.
    if (!checkPoint || checkPoint == currentCheckPoint.Get()) return;
    if (currentCheckPoint && checkPoint->order < currentCheckPoint->order) return;
    currentCheckPoint = checkPoint;
    if (ui.play) ui.play->ShowCheckPointNotification();
}

// The player's own request to be put back, taken only while driving and with no ad pending. With
// respawns left it uses one; with none left it moves on to another character, and on the last
// chance it does nothing.
void Vantor::TryToReset() {
    Velk_CarController* car = currentCarController.Get();
    if (!car || car->isSpinning || state != SessionState::Driving || awaitingAd) return;
    if (resetRemainingCount > 0) AfterInterstitial("reset", &Vantor::Respawn);
    else if (!IsLastChance()) AfterInterstitial("reset", &Vantor::NextChance);
}

// Shows an ad and runs next when it closes. The token ties the answer to this request: if this is
// request 5 and ClearLevel raises the token to 6, a close that still carries 5 is dropped.
void Vantor::AfterInterstitial(const std::string& placement, void (Vantor::*next)()) {
    Ref<Vantor> self(this);
    const int token = ++adToken;
    awaitingAd = true;
    interstitialsAsked.push_back(placement);
    AdsUtility::ShowInterstitial(placement, [self, token, next] {
        Vantor* s = self.Get();
        // A close for a request the level's rebuild has dropped changes nothing.
        if (!s || s->adToken != token || !s->awaitingAd) return;
        // Cleared before next runs, so a second close for the same request finds nothing pending,
        // and next itself may ask for another ad.
        s->awaitingAd = false;
        if (s->data) (s->*next)();
    });
}

// Puts a car at a place at rest. Both the transform and the body are set, since a body left at its
// old position or speed would carry the car away in the next physics step. The flattened heading
// sets it level, and with a surface it is then tilted to match it using the left wheels.
void Vantor::SeatCar(Velk_CarController* car, const Vec3& position, const Vec3& forward, Collider* surface) {
    Transform& t = car->GetTransform();
    t.SetPositionAndRotation(position + Vec3(0, 0.6f, 0), Math::LookRotation(Flat(forward)));
    if (RigidBody* b = car->Owner().GetComponent<RigidBody>()) {
        b->SetVelocity(Vec3(0.0f));
        b->SetAngularVelocity(Vec3(0.0f));
        b->SetPosition(t.Position());
        b->SetRotation(t.Rotation());
    }
    if (surface)
        Velk_CarBuilder::AlignCarRotation(car->FrontLeftWheelCollider.Get(), car->RearLeftWheelCollider.Get(), t, surface,
                                          Flat(forward), 100.0f);
}

// Gives the same car or character another go and uses up one respawn. It does not test the count,
// so its callers do: both ask for it only while resetRemainingCount is above 0.
void Vantor::Respawn() {
    ResetTrack();
    --resetRemainingCount;
    if (ui.play) {
        ui.play->SetResetRemainingCount(resetRemainingCount);
        ui.play->Show();
    }
    if (Velk_CarController* car = currentCarController.Get()) {
        if (CarVolumeCheckPoint* cp = currentCheckPoint.Get()) {
            // Seated on the track under the checkpoint, facing along it.
            Collider* surface = cp->raycastCollider.Get();
            Vec3 at = cp->GetTransform().Position();
            if (!surface)
                if (auto* world = GetEngine().GetSystem<PhysicsWorld>()) {
                    RaycastHit hit;
                    const int track = Layers::FromName("Track");
                    // Starts 6 above the checkpoint and runs 40 down, so it finds a surface as far
                    // as 34 below it. Only the Track layer is hit, given as one bit (layer 8 is
                    // 256); if that name has no layer, all of them are. On a miss the car is
                    // placed at the checkpoint itself and not tilted.
                    if (world->Raycast(at + Vec3(0, 6, 0), Vec3(0, -1, 0), hit, 40.0f, track >= 0 ? (1u << track) : Layers::All)) {
                        surface = hit.collider;
                        at = hit.point;
                    }
                }
            SeatCar(car, at, cp->GetTransform().Forward(), surface);
        } else {
            // No checkpoint reached yet, so the car returns to its place on the arc. A negative
            // index is read as 0, and without a stored place the car stays where it is.
            const size_t k = size_t(std::max(0, car->index));
            const Vec3 p = k < carPositions.size() ? carPositions[k] : car->GetTransform().Position();
            const Quat r = k < carRotations.size() ? carRotations[k] : car->GetTransform().Rotation();
            SeatCar(car, VectorExtension::SetY(p, landingHeight), VectorExtension::Foward(r), landingCollider);
        }
        if (velkCamera) {
            velkCamera->ResetState(velkCameraPosition.x, velkCameraPosition.y, velkCameraPosition.z);
            SetCameraActive(velkCamera, true);
            velkCamera->SetTarget(car);
            velkCamera->Blend(car->GetTransform().Forward());
        }
        SetShown(ui.velk, true);
        if (ui.velk) ui.velk->ResetInput();
        // A crash can leave the car on a guided path, with steering locked or with altered
        // gravity. These are put back along with the inputs, or the new attempt would begin in the
        // old one's condition.
        car->isFollowingPath = false;
        car->inputSteerEnabled = true;
        car->gravityTimeStep = car->standardGravityTimeStep;
        car->autoSteerInput = 0.0f;
        car->handSteerInput = 0.0f;
        car->gasInput = car->brakeInput = car->handbrakeInput = 0.0f;
        car->speed = 0.0f;
        // Holds the car still until the player asks for gas; WaitTouchToEnableCurrentCar lets it
        // go.
        if (RigidBody* b = car->Owner().GetComponent<RigidBody>()) b->SetKinematic(true);
        if (autopilot) {
            // Back on the line from wherever the respawn put the car.
            autopilot->line = data->drivingLine;
            autopilot->SetEnabled(true);
        }
        // A character that fell out goes back into the seat.
        if (RagdollController* r = currentCharacter.ragdoll; r && r->Owner().ActiveSelf()) {
            SetCameraActive(tpsCamera, false);
            r->SetActive(false);
        }
        // Only when the interactor still counts this car as its own, so a character linked to
        // another car, or to none, is not pulled into this one.
        if (CarInteractor* in = currentCharacter.interactor; in && in->carController.Get() == car) in->RestoreEnterCarState();
        state = SessionState::Driving;
        // Two resets in a row would otherwise leave two sequences waiting for the same touch.
        if (touchSequence) StopSequence(touchSequence);
        touchSequence = StartSequence(WaitTouchToEnableCurrentCar());
    } else if (currentTPSController) {
        // A fall on foot: back at the character's slot, standing.
        if (currentCharacter.ragdoll) currentCharacter.ragdoll->SetActive(false);
        PlaceCharacter(currentTPSController.Get(), currentTPSController->index);
        if (currentCharacter.capsule) {
            // Collisions are switched on again before the zero move, so that the capsule takes up
            // its new place as a solid one.
            currentCharacter.capsule->detectCollisions = true;
            currentCharacter.capsule->Move(Vec3(0.0f));
        }
        if (currentCharacter.controller) {
            currentCharacter.controller->SetSpeed(0.0f);
            currentCharacter.controller->SetEnabled(true);
        }
        if (currentCharacter.animator) {
            currentCharacter.animator->SetBool("Fall", false);
            currentCharacter.animator->Play("Move");
        }
        SetCameraActive(tpsCamera, true);
        if (tpsCamera) tpsCamera->ResetState(tpsCameraPosition.x, tpsCameraPosition.y, tpsCameraPosition.z);
        SetShown(ui.tps, true);
        if (ui.play) ui.play->SetBackButtonEnabled(false);
        state = SessionState::OnFoot;
    }
    timeFromLastReplay = Time::UnscaledNow();
}

// Waits for gas, or goes on at once when an autopilot exists, then frees the car and starts its
// engine. The attempt's clock restarts here, so lastWinTime leaves out both the wait and the drive
// before the respawn.
Sequence Vantor::WaitTouchToEnableCurrentCar() {
    // (Lambdas awaited here capture only this: the sequence ends with the component.)
    co_await WaitUntil([this] { return (ui.velk && ui.velk->IsGasRequested()) || autopilot != nullptr; });
    // Cleared once the wait is over, so a later Respawn does not try to stop a sequence that has
    // already finished.
    touchSequence = 0;
    Velk_CarController* car = currentCarController.Get();
    if (!car) co_return;
    if (RigidBody* b = car->Owner().GetComponent<RigidBody>()) b->SetKinematic(false);
    car->EnableEngineControl();
    ActiveBackButtonDelay(2.5f, true);
    attemptStartTime = GetEngine().GetTime().time;
}

// Gives up the current character and car and starts over with those that remain. Checkpoints and
// respawns are renewed, but the level itself stays, which makes this much lighter than ClearLevel
// followed by LoadLevel.
void Vantor::NextChance() {
    Engine& engine = GetEngine();
    ResetTrack();
    currentCheckPoint = nullptr;
    for (CarVolumeCheckPoint* cp : allCheckPoints)
        if (cp) cp->ResetState();
    if (ui.play) ui.play->SetBackButtonEnabled(false);
    TrackLevelGlobalEvent::ClearFlags();
    resetRemainingCount = data ? data->resetCount : 0;
    if (ui.play) ui.play->SetResetRemainingCount(resetRemainingCount);
    if (TPSConfig* c = currentTPSController.Get()) {
        // Taken out of the list before being destroyed, since StartSelectingCharacter counts and
        // shows whatever the list still holds.
        tpsConfigs.erase(std::remove_if(tpsConfigs.begin(), tpsConfigs.end(), [c](const Ref<TPSConfig>& r) { return r.Get() == c; }),
                         tpsConfigs.end());
        if (RagdollController* r = currentCharacter.ragdoll) engine.Destroy(&r->Owner());
        engine.Destroy(&c->Owner());
    }
    currentTPSController = nullptr;
    currentCharacter = OnFootCharacter{};
    if (Velk_CarController* car = currentCarController.Get()) {
        for (size_t i = 0; i < carControllers.size(); ++i)
            if (carControllers[i].Get() == car) {
                // Erasing shifts the elements behind it, so the loop must stop here; a car is in
                // the list once.
                carControllers.erase(carControllers.begin() + long(i));
                break;
            }
        // Has to run before the car is destroyed, because the volume is matched through the object
        // its interactable sits on. It is only switched off, and ClearLevel destroys it later.
        for (auto& v : enterCarVolumes)
            if (v && v->carInteractable && &v->carInteractable->Owner() == &car->Owner()) v->Owner().SetActive(false);
        engine.Destroy(&car->Owner());
    }
    currentCarController = nullptr;
    autopilot = nullptr;
    SetShown(ui.velk, false);
    SetCameraActive(velkCamera, false);
    StartSelectingCharacter();
    timeFromLastReplay = Time::UnscaledNow();
}

void Vantor::NextCharacter() {
    if (awaitingAd) return;
    // The character that has just won is still in the list, so a size of 1 means nobody else is
    // left and the button leads to the next level.
    if (tpsConfigs.size() < 2) {
        LoadNextLevel();
        return;
    }
    SetShown(ui.complete, false);
    AfterInterstitial("next_character", &Vantor::NextChance);
}

// Pays the reward, records the win and starts the ending. The level number is read first and kept,
// because the save's level may be raised further down and the event must report the one that was
// played.
void Vantor::OnWin() {
    std::shared_ptr<UserData> save = UserData::current;
    const int level = save ? save->level : 1;
    if (save) {
        save->cash += TrackCommonData::GetRewardCashForLevel(level - 1);
        // The level's diamonds go to the diamond balance: that is what the result screen
        // and the map show them as.
        save->diamond += data ? data->rewardDiamond : 0;
    }
    // Read by WatchFalls, which stops looking for falls, and by ResetTrack, which uses it to know
    // that the landing effect is on.
    TrackLevelGlobalEvent::win = true;
    state = SessionState::Won;
    lastWinTime = GetEngine().GetTime().time - attemptStartTime;
    AppEventTracker::PushEvent_Level(level, float(Time::UnscaledNow() - timeFromLastReplay), false, true);
    // Only the newest level moves the save on: index 4 with a save at 5 makes it 6, while
    // replaying index 2 leaves it at 5.
    if (save && levelIndex + 1 == save->level) {
        save->level += 1;
        AppEventTracker::PushEventProperty_Level(save->level);
    }
    winSequence = StartSequence(WinCoroutine());
}

Sequence Vantor::WinCoroutine() {
    Engine& engine = GetEngine();
    LandingPlatform* platform = built.level ? built.level->landingPlatform.Get() : nullptr;
    if (platform) platform->PlayVFX();
    SetShown(ui.play, false);
    SetShown(ui.velk, false);
    if (autopilot) autopilot->SetEnabled(false);
    if (Velk_CarController* car = currentCarController.Get()) {
        // Gas off and handbrake on, so the car comes to a stop by itself during the win shot.
        car->gasInput = 0.0f;
        car->handbrakeInput = 1.0f;
    }
    // The win shot: from beside the landing, following the car (or the thrown-out hips).
    if (platform && platform->contactRigidbody) {
        // Reused if an earlier win in this level has made it, as happens when the next character
        // lands too.
        SceneObject* shot = engine.Find("WinCamera");
        if (!shot) {
            shot = engine.CreateObject("WinCamera");
            shot->AddComponent<Camera>()->farClipPlane = 1500.0f;
        }
        shot->SetActive(true);
        WinCameraShot::Play(*shot, *platform);
        // The three other cameras go off so that the win camera is the one drawing.
        SetCameraActive(velkCamera, false);
        SetCameraActive(tpsCamera, false);
        if (camera) camera->SetActive(false);
    }
    // The two waits add up to 2.7 seconds of win shot before the result screen.
    co_await WaitSeconds(2.0f);
    co_await WaitSeconds(0.7f);
    std::shared_ptr<UserData> save = UserData::current;
    const int level = save ? save->level : 1;
    if (ui.complete) {
        ui.complete->SetLastChance(IsLastChance());
        ui.complete->Show();
        ui.complete->SetReward(TrackCommonData::GetRewardCashForLevel(level - 1), data ? data->rewardDiamond : 0);
        ui.complete->OnX3RewardSucceeded = [] {
            if (auto s = UserData::current) s->cash += 2 * TrackCommonData::GetRewardCashForLevel(s->level - 1);
        };
    }
    // Marks the sequence as finished, so ClearLevel has nothing to stop.
    winSequence = 0;
}

void Vantor::OnLose() {
    // Set before anything else, so that WatchFalls does not report the same fall again in the next
    // frame. Replay also reads it to know that there is a wasted look to clear.
    TrackLevelGlobalEvent::fail = true;
    SetShown(ui.play, false);
    state = SessionState::Wasted;
    loseSequence = StartSequence(LoseCoroutine());
    std::shared_ptr<UserData> save = UserData::current;
    AppEventTracker::PushEvent_Level(save ? save->level : 1, float(Time::UnscaledNow() - timeFromLastReplay), false, false);
}

// Plays the loss: half a second at normal speed, then slow motion without sound, and then one of
// two endings. With nothing left to try it stops at the fail screen; otherwise it fades out,
// restores speed and sound, and asks for the next attempt after an ad.
Sequence Vantor::LoseCoroutine() {
    SetShown(ui.tps, false);
    SetShown(ui.velk, false);
    if (autopilot) autopilot->SetEnabled(false);
    co_await WaitSeconds(0.5f);
    AudioMaster::GetInstance().SetEnabled(AudioGroup::Music, false);
    AudioMaster::GetInstance().SetEnabled(AudioGroup::Effect, false);
    // During a pause the game must stay frozen. wastedEffect, set next, makes Continue choose 0.2
    // when the pause ends.
    Time::SetTimeScale(paused ? 0.0f : 0.2f);
    wastedEffect = true;
    if (CameraFXController* fx = CameraFX()) fx->SetWastedEnabled(true);
    // Both must hold: the last chance, and no respawns left. The slow motion and the silence stay
    // on behind the fail screen until Replay or BackToHome clears them.
    if (IsLastChance() && resetRemainingCount <= 0) {
        state = SessionState::Failed;
        SetShown(ui.fail, true);
        loseSequence = 0;
        co_return;
    }
    SetShown(ui.wasted, true);
    co_await WaitSeconds(1.0f);
    if (ui.transition) {
        ui.transition->SetDurations(0.2f, 0.2f, 0.1f);
        ui.transition->PlayFade();
        // Waits until the screen is covered, so the jump to the respawn place is not seen. If the
        // transition disappears meanwhile, the wait ends instead of hanging.
        co_await WaitUntil([this] { return !ui.transition || ui.transition->fadeInCompleted; });
    }
    SetShown(ui.wasted, false);
    ClearWastedEffect(true);
    loseSequence = 0;
    // The fail screen has taken the case with neither, so here there is a respawn to use or
    // another character to choose.
    AfterInterstitial("wasted", resetRemainingCount > 0 ? &Vantor::Respawn : &Vantor::NextChance);
}

void Vantor::ClearWastedEffect(bool resetAudio) {
    // Cleared before the time scale is handled: if the game is paused now, the scale stays at 0
    // and Continue will then pick 1 and not 0.2.
    wastedEffect = false;
    // Off on both lenses: the next attempt may look through the other one.
    for (CameraFXController* fx : {ChaseCameraFX(), OnFootCameraFX()})
        if (fx) fx->SetWastedEnabled(false);
    if (!paused) Time::SetTimeScale(1.0f);
    // The player comes back to sound whichever way the fail screen is left.
    (void)resetAudio;
    AudioMaster::GetInstance().SetEnabled(AudioGroup::Music, true);
    AudioMaster::GetInstance().SetEnabled(AudioGroup::Effect, true);
}

// Falls the volumes do not see: far below a sky level. (Over the sea, the water's contact
// handlers raise the loss: a sunk car's engine dies, a character's hips in the water.)
void Vantor::WatchFalls() {
    // Looks only at sky levels, and stops once a win or loss is known, so one fall raises one
    // loss.
    if (!data || !data->environment.sky || TrackLevelGlobalEvent::win || TrackLevelGlobalEvent::fail) return;
    // The limit is relative to the start: with a start at y = 50 a fall counts below -150.
    auto below = [this](const Vec3& p) { return p.y < data->start.position.y - 200.0f; };
    if (state == SessionState::Driving) {
        Velk_CarController* car = currentCarController.Get();
        RigidBody* b = car ? car->Owner().GetComponent<RigidBody>() : nullptr;
        if (b && below(b->Position())) TrackLevelGlobalEvent::NotifyEventLose();
    } else if (state == SessionState::OnFoot && currentTPSController) {
        // While the ragdoll is active its hips are what falls, so their position takes the place
        // of the character's own.
        Vec3 p = currentTPSController->Owner().GetTransform().Position();
        if (RagdollController* r = currentCharacter.ragdoll; r && r->Owner().ActiveSelf() && r->Hips() && r->Hips()->rigidbody)
            p = r->Hips()->rigidbody->Position();
        if (below(p)) TrackLevelGlobalEvent::NotifyEventLose();
    }
}

void Vantor::OnFrame() {
    // Esc (or the pad's Start) opens the pause screen while the HUD is up; the pause screen
    // takes the same keys to continue.
    const bool pauseKey = Input::GetKeyDown(Key::Escape) || Input::GetGamepadButtonDown(GamepadButton::Start);
    // Under a full-screen ad the keys are the ad's (Esc closes it).
    if (AdsUtility::IsFullScreenAdShowing()) adFrame = GetEngine().GetTime().frameCount;
    // Two frame numbers guard the key: one stops the press that closed the pause, the other the
    // press that closed an ad. With an ad last seen in frame 100, the key works again from frame
    // 102. Outside OnFoot and Driving there is no attempt to pause.
    if (pauseKey && !paused && ui.play && ui.play->IsActive() && GetEngine().GetTime().frameCount != resumedFrame &&
        GetEngine().GetTime().frameCount > adFrame + 1 &&
        (state == SessionState::OnFoot || state == SessionState::Driving))
        PauseGame();
    WatchFalls();
    // The sea is drawn round the lens on screen: the on-foot camera's while walking, the
    // chase camera's while driving, the scene camera's during the intro and the win shot.
    if (built.level) {
        // Gives a rig's lens only if the rig is active and has one, so the first hit in the order
        // on foot, chase, scene is the one used. A generic lambda, because the two rigs are
        // different types.
        auto lensOf = [](auto* rig) -> SceneObject* {
            return rig && rig->Owner().ActiveInHierarchy() && rig->cameraTransform ? rig->cameraTransform.Get() : nullptr;
        };
        SceneObject* lens = lensOf(tpsCamera);
        if (!lens) lens = lensOf(velkCamera);
        if (!lens && camera && camera->ActiveInHierarchy()) lens = camera;
        if (lens) FollowLensWithOcean(*built.level, *lens);
    }
    // -1 means nothing is waiting. Otherwise the clip is asked for again each frame until it
    // exists, then started, and the request is cleared.
    if (pendingMusicTrack >= 0)
        if (AudioSource* source = musicSource.Get())
            if (auto clip = SoundBank::Instance().TryMusicTrack(pendingMusicTrack)) {
                source->clip = clip;
                source->Play();
                pendingMusicTrack = -1;
            }
    // Worked out anew each frame, so the button follows the character in and out of reach and goes
    // off while it climbs in.
    if (state == SessionState::OnFoot && ui.tps) ui.tps->ActiveEnterCar(CarInReach() != nullptr);
}

}  // namespace vantor
