/*
 * Keeps one volume entry per mixer group and turns it into an attenuation parameter of a shared
 * mixer. GetInstance builds the controller on the first call, and Initialise fills the entries
 * from groupInfo, the table that ties a group's path to its parameter name. SetVolume and
 * SetEnabled store the new value first and then go through Apply, which sends the decibel figure
 * to the mixer.
 */
#include "game/audio/AudioMaster.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"

namespace vantor {
namespace {
struct GroupInfo {
    const char* path;
    const char* parameter;
};
// Indexed by the numeric value of AudioGroup, so the rows must stay in the enum's order.
constexpr GroupInfo groupInfo[AudioMaster::groupCount] = {
    {"Master", "MasterVolume"},
    {"Master/Music", "MusicVolume"},
    {"Master/Effect", "EffectVolume"},
    {"Master/Effect/Car", "CarVolume"},
    {"Master/Effect/Environment", "EnvironmentVolume"},
    {"Master/UI", "UIVolume"},
};
// A value outside the enum lands on the nearest end: -1 reads as Master, 9 as UI.
int Index(AudioGroup g) { return std::clamp(static_cast<int>(g), 0, AudioMaster::groupCount - 1); }

std::unique_ptr<AudioMaster>& Slot() {
    static std::unique_ptr<AudioMaster> slot;
    return slot;
}
}  // namespace

bool AudioMaster::isInstanceReady = false;

const char* AudioMaster::GroupPath(AudioGroup group) { return groupInfo[Index(group)].path; }
const char* AudioMaster::ParameterName(AudioGroup group) { return groupInfo[Index(group)].parameter; }

float AudioMaster::VolumeToDb(float volume) {
    float t = std::clamp(volume, 0.0f, 1.0f);
    // Linear in decibels: 1 gives 0 dB, 0.5 gives -40 dB and 0 gives -80 dB.
    return -80.0f + (0.0f - -80.0f) * t;
}

std::shared_ptr<AudioMixer> AudioMaster::BuildMixer() {
    auto mixer = std::make_shared<AudioMixer>("AudioMasterInstance");
    for (const auto& g : groupInfo) mixer->AddGroup(g.path, g.parameter);
    return mixer;
}

AudioMaster& AudioMaster::GetInstance() {
    if (!Slot()) {
        Slot() = std::make_unique<AudioMaster>();
        Slot()->Initialise();
        isInstanceReady = true;
    }
    return *Slot();
}

void AudioMaster::ResetInstance() {
    Slot().reset();
    isInstanceReady = false;
}

void AudioMaster::Initialise() {
    audioMixer = BuildMixer();
    for (int i = 0; i < groupCount; ++i) {
        AudioVolume& v = audioGroupVolumes[i];
        v.name = groupInfo[i].parameter;
        v.volume = 1.0f;
        v.enabled = true;
        auto found = audioMixer->FindMatchingGroups(groupInfo[i].path);
        v.audioMixerGroup = found.empty() ? nullptr : found.front();
        v.audioMixer = audioMixer;
    }
}

AudioMixerGroup* AudioMaster::GetAudioMixerGroup(AudioGroup group) const {
    return audioGroupVolumes[Index(group)].audioMixerGroup;
}
float AudioMaster::GetVolume(AudioGroup group) const { return audioGroupVolumes[Index(group)].volume; }
bool AudioMaster::IsEnabled(AudioGroup group) const { return audioGroupVolumes[Index(group)].enabled; }

void AudioMaster::SetVolume(AudioGroup group, float value) {
    audioGroupVolumes[Index(group)].volume = value;
    Apply(group);
}

void AudioMaster::SetEnabled(AudioGroup group, bool flag) {
    audioGroupVolumes[Index(group)].enabled = flag;
    Apply(group);
}

float AudioMaster::GetAttenuationDb(AudioGroup group) const {
    float db = 0.0f;
    const AudioVolume& v = audioGroupVolumes[Index(group)];
    // Without a mixer the result stays at the 0 dB set above.
    if (v.audioMixer) v.audioMixer->GetFloat(v.name, db);
    return db;
}

void AudioMaster::Apply(AudioGroup group) {
    AudioVolume& v = audioGroupVolumes[Index(group)];
    if (!v.audioMixer) return;
    // A disabled group is sent as volume 0 (-80 dB) while its stored volume stays, so switching it
    // back on restores the earlier level.
    v.audioMixer->SetFloat(v.name, VolumeToDb(v.enabled ? v.volume : 0.0f));
}

void AudioUtility::SetAudioGroup(AudioSource* sfx, AudioGroup group) {
    if (!sfx) return;
    AudioMaster& master = AudioMaster::GetInstance();
    sfx->SetOutputGroup(master.audioMixer->Share(master.GetAudioMixerGroup(group)));
}

}  // namespace vantor
