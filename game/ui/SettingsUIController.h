#pragma once
#include "engine/ui/Graphic.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

inline constexpr const char* kAppVersion = "0.9.0";

// The home scene's settings: music and effect volumes (saved with the other volumes when
// the game pauses or quits) and the version.
class SettingsUIController : public AnimatedUIController {
public:
    SimpleSlider* musicSlider = nullptr;
    SimpleSlider* soundSlider = nullptr;
    Text* textMusicVolume = nullptr;
    Text* textSoundVolume = nullptr;
    Image* filledImageMusicVolume = nullptr;
    Image* filledImageSoundVolume = nullptr;
    Text* textVersion = nullptr;

    void OnStart() override;
    void Hide() override;
    void OnMusicChanged(float v);
    void OnSoundChanged(float v);
};

// "55%" for 0.555: the value × 100 truncated.
std::string VolumePercentText(float value);

}  // namespace vantor
