#pragma once
// The home scene as authored: the showroom (floor, turntable, backdrop, lights), the garage
// camera rig and the unlock fly-through's camera points, the display car's spring and
// shadows, every front-end screen, and the home controller wired to them.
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
};

// Builds scene 0 into the engine (the loading overlay is made too, kept across loads).
HomeScene BuildHomeScene(Engine& engine, const HomeSceneOptions& options);

// The picture of a track card and of a car frame: an image file of the content folder
// (content/levels/thumbs/NN.png, content/cars/frames/<car>.png) read into the interface atlas
// once; null when the file is missing or unreadable.
SpritePtr LoadPictureSprite(const std::string& name, const std::string& contentRelativePath);

}  // namespace vantor
