/*
 * Stores fader levels in decibels and turns them into linear gains, multiplied from a group up to
 * its root. Groups sit in one flat list of unique_ptr, so the raw pointers handed out and the
 * parent links stay valid as the list grows. Gains are worked out on each call, so a level set by
 * SetFloat counts from the next query.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>

namespace vantor {

// -20 dB gives 0.1 and 0 dB gives 1; -80 dB gives exactly 0 instead of 0.0001.
float AudioMixer::DbToLinear(float db) {
    if (db <= floorDb) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

float AudioMixerGroup::LinearGain() const { return AudioMixer::DbToLinear(db); }

float AudioMixerGroup::EffectiveGain() const {
    float g = 1.0f;
    // A group at -20 dB under a parent at -20 dB comes out at 0.1 * 0.1 = 0.01.
    for (const AudioMixerGroup* p = this; p; p = p->parent) g *= p->LinearGain();
    return g;
}

AudioMixerGroup* AudioMixer::AddGroup(std::string_view path, std::string_view exposedParameter) {
    if (path.empty()) return nullptr;
    for (auto& g : groups)
        if (g->path == path) return nullptr;
    AudioMixerGroup* parent = nullptr;
    // Splits at the last slash: "Master/Effect/Car" needs "Master/Effect" to exist and is named
    // "Car".
    size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) {
        std::string_view parentPath = path.substr(0, slash);
        for (auto& g : groups)
            if (g->path == parentPath) parent = g.get();
        if (!parent) return nullptr;
    }
    auto g = std::make_unique<AudioMixerGroup>();
    g->mixer = this;
    g->parent = parent;
    g->path = path;
    g->name = slash == std::string_view::npos ? std::string(path) : std::string(path.substr(slash + 1));
    g->parameter = exposedParameter;
    groups.push_back(std::move(g));
    return groups.back().get();
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view path) const {
    std::vector<AudioMixerGroup*> out;
    for (auto& g : groups) {
        const std::string& p = g->path;
        bool exact = p == path;
        // The match must start right after a slash, so "Car" finds "Master/Car" but not
        // "Master/RaceCar". The size test keeps the index of that slash in range.
        bool suffix = p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                      p[p.size() - path.size() - 1] == '/';
        if (!path.empty() && (exact || suffix)) out.push_back(g.get());
    }
    return out;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::Share(AudioMixerGroup* group) {
    if (!group || &group->Mixer() != this) return nullptr;
    // The aliasing constructor points at the group but shares ownership of the mixer, which must
    // itself be held by a shared_ptr.
    return std::shared_ptr<AudioMixerGroup>(shared_from_this(), group);
}

bool AudioMixer::SetFloat(std::string_view parameter, float db) {
    bool found = false;
    for (auto& g : groups)
        if (!parameter.empty() && g->parameter == parameter) {
            // Every group exposing the name is set, whereas GetFloat reads the first one.
            g->db = db;
            found = true;
        }
    return found;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& db) const {
    for (auto& g : groups)
        if (!parameter.empty() && g->parameter == parameter) {
            db = g->db;
            return true;
        }
    return false;
}

}  // namespace vantor
