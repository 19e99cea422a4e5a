#include "app/vantor/Boot.h"

#include <csignal>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Engine.h"
#include "game/audio/AudioMaster.h"
#include "game/audio/SoundBank.h"
#include "game/core/SceneIndex.h"
#include "game/core/SerializeEventHandler.h"
#include "game/core/UserData.h"

namespace vantor {
namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

void InstallSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Until the home scene is built, scene 0 holds only what every run needs: the save handler.
void BuildStartScene(Engine& engine) {
    SceneObject* save = engine.CreateObject("SerializeEventHandler");
    save->SetActive(false);  // so the flag is set before the handler is created
    save->AddComponent<SerializeEventHandler>()->dontDestroyOnLoad = true;
    save->SetActive(true);
}
}  // namespace

bool Boot::Start(Engine& engine, const AppOptions& options, std::string* error, bool soundsNow) {
    InstallSignals();
    std::filesystem::path dir = DataDirectory::Resolve(options.dataDir);
    std::string why;
    if (!DataDirectory::Ensure(dir, &why)) {
        if (error) *error = why;
        return false;
    }
    auto store = KeyValueStore::Open(dir, &why);
    if (!store) {
        if (error) *error = why;
        return false;
    }
    KeyValueStore::SetCurrent(std::move(store));

    engine.AddSystem<InputSystem>();
    AudioSystemConfig audio;
    audio.allowHardwareDevice = !options.headless;
    engine.AddSystem<AudioSystem>(audio);
    if (soundsNow) SoundBank::Instance();

    engine.RegisterScene(SceneIndex::garageSceneIndex, BuildStartScene);
    engine.LoadSceneNow(SceneIndex::garageSceneIndex);
    return true;
}

bool Boot::OpenDisplay(const AppOptions& options, const std::string& title, Display& display,
                       std::string* error) {
    if (options.headless) return true;
    WindowConfig cfg;
    cfg.title = title;
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        cfg.width = options.windowWidth;
        cfg.height = options.windowHeight;
    }
    cfg.vsync = options.screenshot.empty() && options.benchFrames == 0;
    std::string why;
    display.window = Window::Create(cfg, &why);
    if (!display.window) {
        if (error) *error = "cannot open a window (" + why + "); use --headless";
        return false;
    }
    std::vector<std::string> shaderErrors;
    ShaderLibrary::LoadFolder(ContentDir::Path("shaders"), &shaderErrors);
    for (const auto& e : shaderErrors) Log::Warn(e);
    display.backend = CreateGLRenderBackend(display.window->IsGles());
    if (!display.backend) {
        if (error) *error = "the GL renderer could not start (see the log above)";
        return false;
    }
    return true;
}

Renderer* Boot::AddRenderer(Engine& engine, Display& display) {
    Renderer* renderer = engine.AddSystem<Renderer>(engine, std::move(display.backend));
    if (display.window) renderer->SetScreenSize(display.window->Width(), display.window->Height());
    return renderer;
}

bool Boot::StopRequested() { return g_stop != 0; }

void Boot::AfterFrame(Engine& engine, const AppOptions& options) {
    if (!options.saveEveryFrame) return;
    // A change per frame, so that every save writes a different document; the music
    // variant counter is the one field whose value does not matter to the player.
    if (UserData::current) UserData::current->tempData.musicTrackIndex += 1;
    engine.NotifyPause(true);
    engine.NotifyPause(false);
}

void Boot::StartTrackMusic(Engine& engine) {
    if (!UserData::current) return;
    int& index = UserData::current->tempData.musicTrackIndex;
    auto clip = SoundBank::Instance().MusicTrack(index);
    index += 1;
    if (!clip) return;
    SceneObject* music = engine.CreateObject("Music");
    auto* source = music->AddComponent<AudioSource>();
    source->clip = clip;
    source->loop = true;
    source->minDistance = 0.0f;  // both distances 0: a 2D source
    source->maxDistance = 0.0f;
    AudioUtility::SetAudioGroup(source, AudioGroup::Music);
    source->Play();
}

void Boot::Shutdown(Engine& engine) {
    engine.NotifyQuit();
    KeyValueStore::SetCurrent(nullptr);
}

}  // namespace vantor
