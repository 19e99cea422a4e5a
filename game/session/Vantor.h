#pragma once
// The one controller of the track scene: builds a level from the level list, places the
// characters and the player's cars on the start platform, runs the intro, the character
// carousel, the walk to a car and the drive, records checkpoints, respawns, hands out the
// chances (one per character) and runs the win and loss sequences and the scene commands of
// the HUD and the result screens.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/builders/CharacterAssembly.h"
#include "content/builders/LevelBuilder.h"
#include "content/builders/ui/TrackScreens.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/audio/AudioSource.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"
#include "game/frontend/LoadingUIController.h"
#include "game/services/ShopAndPopups.h"
#include "game/session/TrackDataManager.h"

namespace vantor {

class Camera;
class CarVolumeCheckPoint;
class CharacterVolumeEnterCar;
class LevelIntro;
class LevelAutopilot;
class TPSCamera;
class TPSConfig;
class VelkCamera;
class Velk_CarController;
class Collider;
class AudioSource;
class CameraFXController;
class LoadingUIController;
class RateGamePopup;

// Where the session is in a level (what the HUD and the bot look at).
enum class SessionState { Intro, Choosing, OnFoot, Driving, Won, Wasted, Failed };
const char* SessionStateName(SessionState s);

class Vantor : public Component {
public:
    // The level the track scene builds (0-based); -1 until the home scene (or the command
    // line) picks one, which loads level 0.
    static inline int selectedLevelIndex = -1;
    // What waiting characters dance, shuffled at every opening of the carousel.
    static std::vector<std::string> danceAnimationStateNames;

    // Set in the scene.
    std::shared_ptr<const TrackDataManager> trackManager;
    TrackScreens ui;
    VelkCamera* velkCamera = nullptr;
    TPSCamera* tpsCamera = nullptr;
    SceneObject* camera = nullptr;  // the main camera's object (intro, carousel, win shot)
    // The characters placed in every level (indices into the character list), slot order.
    std::vector<int> fastTestHeroIndices{0, 1, 2, 3};
    bool forceLoadTestCar = false;
    std::vector<int> fastTestCarIndices;
    // The characters' definitions and assets (loaded by the scene).
    std::vector<CharacterDefinition> characterDefinitions;
    CharacterAssets characterAssets;
    // A bot that drives the car the character gets into (autoplay): the autopilot on the
    // level's driving line.
    bool autopilotCars = false;
    // Headless runs skip nothing but the rendering; a watched run plays the sounds too.
    std::function<void()> onBackHome;  // no home scene yet: the app decides (chooser or quit)
    std::function<void(int levelIndex)> onLevelLoaded;
    // The loading overlay that hides replays, the next level and the way home (the ad asked
    // while the screen is dark); without one those happen at once, with no ad.
    Ref<LoadingUIController> loading;
    // The music player (none in a headless run) and the volume every fade-in goes back to.
    Ref<AudioSource> musicSource;
    float musicVolume = 1.0f;
    // The rating prompt shown before the next level at the remote list's levels.
    Ref<RateGamePopup> rateGamePopup;
    std::function<RateGamePopup*()> buildRatePopup;  // makes it when first due

    // Run-time.
    int levelIndex = 0;
    const LevelData* data = nullptr;
    BuiltLevel built;
    LevelIntro* levelIntro = nullptr;
    Collider* landingCollider = nullptr;
    std::vector<Vec3> characterPositions, carPositions;
    std::vector<Quat> characterRotations, carRotations;
    float landingHeight = 0.0f;
    std::vector<Ref<TPSConfig>> tpsConfigs;
    std::vector<Ref<Velk_CarController>> carControllers;
    std::vector<Ref<CharacterVolumeEnterCar>> enterCarVolumes;
    std::vector<std::string> loadedCarIds;  // the id of each placed car, in slot order
    Ref<TPSConfig> currentTPSController;
    OnFootCharacter currentCharacter;  // the chosen one's on-foot parts
    Ref<Velk_CarController> currentCarController;
    std::vector<CarVolumeCheckPoint*> allCheckPoints;
    Ref<CarVolumeCheckPoint> currentCheckPoint;
    int resetRemainingCount = 0;
    bool firstLoad = true;
    double timeFromLastReplay = 0.0;
    double attemptStartTime = 0.0;  // game time the current drive began
    double lastWinTime = -1.0;      // game seconds of the last won drive
    Vec3 velkCameraPosition{6, 0, 3}, tpsCameraPosition{3.2f, 0.35f, 0.45f};
    SessionState state = SessionState::Intro;
    LevelAutopilot* autopilot = nullptr;
    int loadCount = 0;  // levels built by this session (replays included)

    // Set-up (the scene calls it once its references are in place).
    void Setup();
    void OnStart() override;
    void OnDestroy() override;
    void OnFrame() override;

    // Scene commands.
    void LoadLevel();
    void ClearLevel();
    void ResetTrack();
    void Replay();
    void LoadNextLevel();
    void BackToHome();
    // The remote first-session rule holds now: the next level goes home instead.
    static bool SendsFirstSessionHome();
    void PauseGame();
    void Continue();

    // The attempt.
    void StartSelectingCharacter();
    void ChangeSelectCharacter(int index);
    void ChooseCharacter(int index);
    void GetCameraTransformationSelectCharacter(int characterIndex, Vec3& position, Quat& rotation) const;
    void OnInteractorEnterCar(Velk_CarController* car);
    void OnInteractorExitCar();
    void OnCheckPointActivated(CarVolumeCheckPoint* checkPoint, Velk_CarController* car);
    void TryToReset();
    void Respawn();
    void NextChance();
    void NextCharacter();
    bool IsLastChance() const { return tpsConfigs.size() < 2; }
    void OnWin();
    void OnLose();
    void ClearWastedEffect(bool resetAudio);
    bool Paused() const { return paused; }
    // An interstitial was asked for and its close has not come back yet.
    bool AwaitingAd() const { return awaitingAd; }
    // The placements asked for, in order (what the tests follow).
    std::vector<std::string> interstitialsAsked;
    // The image effects (the wasted look) of the lens the player looks through now: the
    // on-foot camera's while it is on, else the chase camera's; null without one.
    CameraFXController* CameraFX() const;
    CameraFXController* ChaseCameraFX() const;
    CameraFXController* OnFootCameraFX() const;
    bool InTransition() const;

    // The car (by slot) nearest a point among those still available; null when none.
    Velk_CarController* NearestCar(const Vec3& p) const;
    // The car whose enter volume the chosen character stands in (null: none in reach).
    Velk_CarController* CarInReach() const;
    // Into the car in reach (the enter button).
    void EnterCarInReach();
    // Out of the driven car beside its door (the exit button).
    void ExitCurrentCar();

    // Static timed helpers.
    static void ActiveDelay(Component* uiController, float delay, bool flag);
    static void ActiveBackButtonDelay(float delay, bool flag);

    static inline float enterCarReach = 3.0f;  // metres from the door point
    // The progress lines of a level load (cars placed, intro started); failures always show.
    static inline bool verboseLog = false;

private:
    Sequence WinCoroutine();
    Sequence LoseCoroutine();
    Sequence WaitTouchToEnableCurrentCar();
    Sequence SetupRagdoll();
    Sequence Delayed(float seconds, std::function<void()> action);
    void FadeMusicIn();
    void PlayMusicTrack(int index);
    // Runs step behind the loading overlay's dark screen, after the interstitial of the
    // placement; at once without an overlay.
    void BehindLoading(const std::string& placement, std::function<void()> step);
    void ContinueToNextLevel();
    void GoHome();
    // Asks for the placement's interstitial, then runs next (also when none is shown),
    // unless the level has been rebuilt meanwhile.
    void AfterInterstitial(const std::string& placement, void (Vantor::*next)());
    bool awaitingAd = false;
    int adToken = 0;
    int pendingMusicTrack = -1;
    Tween musicFade;  // a variant still being synthesised
    void PlaceCharacter(TPSConfig* config, int slot);
    void SeatCar(Velk_CarController* car, const Vec3& position, const Vec3& forward, Collider* surface);
    void ShowDrivingControls(Velk_CarController* car);
    void WatchFalls();
    SequenceId winSequence = 0, loseSequence = 0, touchSequence = 0;
    uint64_t winListener = 0, loseListener = 0;
    bool paused = false;
    int64_t resumedFrame = -1;
    int64_t adFrame = -10;  // the last frame a full-screen ad was up  // the key that closed the pause screen does not reopen it
    bool wastedEffect = false;
    std::vector<SequenceId> delayed;
};

}  // namespace vantor
