/*
 * Ties the save to the life of the app. Creation loads the user document and hands the stored
 * volumes to the audio master; pausing or quitting sends both back to the store.
 */
#include "game/core/SerializeEventHandler.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/time/Engine.h"
#include "game/audio/AudioMaster.h"
#include "game/core/UserData.h"

namespace vantor {

void SerializeEventHandler::OnCreate() {
    // A second handler destroys its own object and returns before it loads or applies anything, so
    // the first one's state stays untouched.
    SerializeEventHandler* first = GetEngine().FindObjectOfType<SerializeEventHandler>();
    if (first && first != this) {
        Log::Info("Duplicate Singleton: Destroy " + Owner().name);
        GetEngine().DestroyImmediate(&Owner());
        return;
    }
    // Without the force flag this leaves a document that is already loaded as it is, unsaved
    // changes included.
    UserData::Load(false);
    KeyValueStore* store = KeyValueStore::Current();
    // A hand-edited store may hold anything: a volume that is not a number reads as full.
    auto volume = [store](const char* key) {
        float v = store ? store->GetFloat(key, 1.0f) : 1.0f;
        return std::isfinite(v) ? v : 1.0f;
    };
    float music = volume(musicKey);
    float effect = volume(effectKey);
    AudioMaster& master = AudioMaster::GetInstance();
    master.SetVolume(AudioGroup::Music, music);
    master.SetVolume(AudioGroup::Effect, effect);
    if (dontDestroyOnLoad) GetEngine().KeepAcrossLoads(&Owner());
}

void SerializeEventHandler::SaveData() {
    AudioMaster& master = AudioMaster::GetInstance();
    KeyValueStore* store = KeyValueStore::Current();
    if (store) {
        store->SetFloat(musicKey, master.GetVolume(AudioGroup::Music));
        store->SetFloat(effectKey, master.GetVolume(AudioGroup::Effect));
    }
    UserData::Save();
    // UserData::Save returns early, without a flush, when no document is loaded; this flush covers
    // the volumes in that case.
    if (store) store->Flush();
}

void SerializeEventHandler::OnAppPause(bool paused) {
    // Resuming also arrives here, with paused false, and writes nothing.
    if (paused) SaveData();
}

void SerializeEventHandler::OnAppQuit() { SaveData(); }

}  // namespace vantor
