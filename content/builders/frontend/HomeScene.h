#pragma once
// The home scene as authored: the showroom (floor, turntable, backdrop, lights), the garage
// camera rig and the unlock fly-through's camera points, the display car's spring and
// shadows, every front-end screen, and the home controller wired to them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/UIAtlas.h"

namespace vantor {

class AudioSource;
class TrackDataManager;
class Engine;
class HomeSceneController;
class GarageController;
class GarageUIController;
class MapUIController;
class HomeMenuUIController;
class CustomizeUIController;
class CustomizeColorUIController;
class CustomizeDecalUIController;
class CustomizeRimUIController;
class CarUnlockCameraEffect;
class GarageCameraController;
class Camera;
class SceneObject;
class PictureStudio;
class ShopUIController;
class RewardCashPopup;
class CurrencyPanelUIController;

struct HomeScene {
    HomeSceneController* controller = nullptr;
    HomeMenuUIController* menu = nullptr;
    GarageController* garage = nullptr;
    GarageUIController* garageUI = nullptr;
    MapUIController* map = nullptr;
    CustomizeUIController* customize = nullptr;
    CustomizeColorUIController* color = nullptr;
    CustomizeDecalUIController* decal = nullptr;
    CustomizeRimUIController* rim = nullptr;
    CarUnlockCameraEffect* unlockEffect = nullptr;
    GarageCameraController* cameraRig = nullptr;
    Camera* camera = nullptr;
    ShopUIController* shop = nullptr;
    RewardCashPopup* cashPopup = nullptr;
    CurrencyPanelUIController* currencyPanel = nullptr;
    PictureStudio* pictures = nullptr;
};

struct HomeSceneOptions {
    // Play pressed in the garage: go to the track scene.
    std::function<void()> loadTrackScene;
    // The first home scene of the process: the start-up loading screen.
    std::function<void(AudioSource* music)> playStartLoading;
    // The scene's music (none when headless).
    bool music = true;
    // The level list for the map, asked for when the map first opens (read from the content
    // when not given).
    std::function<std::shared_ptr<const TrackDataManager>()> tracks;
    // Where the map's and the garage's pictures are kept (rendered there on first need);
    // empty: the screens show their placeholders.
    std::filesystem::path picturesDir;
};

// Builds scene 0 into the engine (the loading overlay is made too, kept across loads).
HomeScene BuildHomeScene(Engine& engine, const HomeSceneOptions& options);

}  // namespace vantor
