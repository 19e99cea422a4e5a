#pragma once
// The authored layouts of the game's screens: the track scene's HUD, controls, carousel and
// result screens, the home scene's settings and the loading overlay. Every screen is built
// hidden; the scene that owns it shows it.
#include <string>
#include <vector>

namespace vantor {

class Engine;
class TrackPlayUIController;
class TrackPauseUIController;
class TrackWastedUIController;
class TrackFailUIController;
class TrackCompleteUIController;
class TrackIntroUIController;
class TrackTransitionUIController;
class VelkUIController;
class TPSUIController;
class SCRUIController;
class SettingsUIController;
class LoadingUIController;

struct TrackScreens {
    TrackPlayUIController* play = nullptr;
    TrackPauseUIController* pause = nullptr;
    TrackWastedUIController* wasted = nullptr;
    TrackFailUIController* fail = nullptr;
    TrackCompleteUIController* complete = nullptr;
    TrackIntroUIController* intro = nullptr;
    TrackTransitionUIController* transition = nullptr;
    VelkUIController* velk = nullptr;
    TPSUIController* tps = nullptr;
    SCRUIController* scr = nullptr;
};

// characterNames: the cards of the carousel, in slot order. introTitle: the intro's caption.
TrackScreens BuildTrackScreens(Engine& engine, const std::vector<std::string>& characterNames,
                               const std::string& introTitle = "");
SettingsUIController* BuildSettingsScreen(Engine& engine);
// The process-wide overlay (kept across scene loads); an existing one is returned as it is.
LoadingUIController* BuildLoadingOverlay(Engine& engine);

}  // namespace vantor
