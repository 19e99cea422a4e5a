/*
 * Connects two volume sliders to the music and effect groups of the audio master and keeps their
 * labels and fill images in step. Closing the screen may first go through an interstitial ad,
 * depending on the player's progress.
 */
#include "game/ui/SettingsUIController.h"

#include "game/audio/AudioMaster.h"
#include "game/core/UserData.h"
#include "game/services/AdsUtility.h"

namespace vantor {

std::string VolumePercentText(float v) {
    // A small epsilon keeps 0.29 from reading 28 through float rounding.
    return std::to_string(int(std::floor(std::clamp(v, 0.0f, 1.0f) * 100.0f + 1e-4f))) + "%";
}

void SettingsUIController::OnStart() {
    if (musicSlider) musicSlider->OnValueChanged = [this](float v) { OnMusicChanged(v); };
    if (soundSlider) soundSlider->OnValueChanged = [this](float v) { OnSoundChanged(v); };
    AudioMaster& m = AudioMaster::GetInstance();
    // The handlers are already attached, so any change raised by setting the stored volume also
    // reaches the label and fill.
    if (musicSlider) musicSlider->SetNormalizedValue(m.GetVolume(AudioGroup::Music));
    if (soundSlider) soundSlider->SetNormalizedValue(m.GetVolume(AudioGroup::Effect));
    if (textVersion) textVersion->text = std::string("Version ") + kAppVersion;
}

void SettingsUIController::OnMusicChanged(float v) {
    if (textMusicVolume) textMusicVolume->text = VolumePercentText(v);
    if (filledImageMusicVolume) filledImageMusicVolume->fillAmount = v;
    AudioMaster::GetInstance().SetVolume(AudioGroup::Music, v);
}

void SettingsUIController::OnSoundChanged(float v) {
    if (textSoundVolume) textSoundVolume->text = VolumePercentText(v);
    if (filledImageSoundVolume) filledImageSoundVolume->fillAmount = v;
    AudioMaster::GetInstance().SetVolume(AudioGroup::Effect, v);
}

void SettingsUIController::Hide() {
    UserData* u = UserData::current.get();
    // Without user data, or in the first session below level 2, the screen closes directly.
    // Session 1 at level 2, or session 2 at any level, takes the ad path.
    if (!u || (u->session <= 1 && u->level < 2)) {
        AnimatedUIController::Hide();
        return;
    }
    Ref<SettingsUIController> self(this);
    AdsUtility::ShowInterstitial("exit_home_settings", [self] {
        // The base version is named explicitly; a plain Hide would come back to this override and
        // ask for another ad.
        if (self) self->AnimatedUIController::Hide();
    });
}

}  // namespace vantor
