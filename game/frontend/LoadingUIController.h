#pragma once
// The full-screen loading overlay that hides every change of scene or level behind a fade
// to black, with the start-up screen's progress bar. One per process, kept across loads.
#include <functional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/SceneSingleton.h"
#include "game/services/RemoteConfigControl.h"

namespace vantor {

class LoadingUIController : public SceneSingleton<LoadingUIController> {
public:
    CanvasGroup* canvasGroup = nullptr;
    RectTransform* canvasRectTransform = nullptr;
    RectTransform* imageRectTransform = nullptr;
    // The start-up screen's bar and its label ("Loading 40%").
    Image* progressFill = nullptr;
    Text* textProgress = nullptr;
    bool fadeInCompleted = false;
    bool fadeOutCompleted = false;
    float fadeInDuration = 0.3f;
    float fadeOutDuration = 0.3f;
    float fullDarkDuration = 1.5f;
    // The remote setting, read when the start-up screen has held (a fetch may have come in
    // meanwhile), and the static it writes (wired by the home scene).
    std::function<bool()> forcePlayFirstSession = [] { return RemoteConfigControl::forcePlayFirstSession; };
    std::function<void(int)> setSelectedLevelIndex;

    void OnSingletonCreate() override;
    void SetDurations(float fadeIn, float fadeOut, float dark);
    void PlayStartLoading(float delay, std::function<void()> OnComplete);
    void PlayStartLoadingWithSceneTransition(float delay, int sceneIndex, AudioSource* homeMusicAudioSource);
    void PlayLoadingSceneTransition(int loadSceneIndex, const std::string& position);
    void PlayLoadingLevelTransition(std::function<void()> OnTransition, const std::string& position);
    bool IsRunning() const { return running; }
    // Fills the loading picture over the canvas.
    void FitImage();

private:
    Sequence StartLoading(float delay, std::function<void()> onComplete);
    Sequence StartWithScene(float delay, int sceneIndex, Ref<AudioSource> music);
    Sequence SceneTransition(int sceneIndex, std::string position);
    Sequence LevelTransition(std::function<void()> onTransition, std::string position);
    Sequence Fade(float to, float duration);
    Sequence Progress(float delay, float from, float to);
    void Begin(float alpha);
    void End(bool bannerWasVisible);
    void SetProgress(float f);
    bool running = false;
};

}  // namespace vantor
