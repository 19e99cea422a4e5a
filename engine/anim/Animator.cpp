/*
 * Builds animator controllers from JSON and plays them on a skeleton. ReadAnimatorController turns
 * names into hashed ids and state indices, so playback looks parameters up by id and walks states
 * by index. At run time the animation system calls Advance on the registered animators. For each
 * layer it checks transitions, moves time, samples the fading and current states into per-bone
 * sums, fires events and merges the result into one pose, which goes to the bones at the end.
 * Parameter values and layer states live in arrays parallel to the controller's lists, so
 * EnsureInit has to run before they are indexed.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace vantor {

// ---- controller ----------------------------------------------------------------------

int AnimatorLayer::FindState(int id) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].id == id) return int(i);
    return -1;
}

// The pointer refers into the parameters vector, so it is good only while that list does not grow.
// The reader finishes the list before its first lookup through this method.
const AnimatorParameter* AnimatorController::FindParameter(int id) const {
    int i = ParameterIndex(id);
    return i < 0 ? nullptr : &parameters[size_t(i)];
}

int AnimatorController::ParameterIndex(int id) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id) return int(i);
    return -1;
}

// Everything is built in a local controller and moved to out at the very end, so a failed read
// leaves out as it was. Sections are read in dependency order: parameters first, then each layer's
// states, then the transitions that refer to both.
bool ReadAnimatorController(const nlohmann::json& data, const ClipLookup& clips, AnimatorController& out,
                            std::string& error) {
    using nlohmann::json;
    if (!data.is_object()) {
        error = "a controller must be an object";
        return false;
    }
    AnimatorController c;
    c.name = data.value("name", std::string("controller"));
    // Fetches a required, non-empty string. On failure it writes an error that starts with the
    // element's path, such as layers[0].states[2].name, and the caller just returns false.
    auto text = [&](const json& o, const char* key, const std::string& where, std::string& v) {
        if (!o.contains(key) || !o[key].is_string() || o[key].get<std::string>().empty()) {
            error = where + "." + key + ": missing or not a text";
            return false;
        }
        v = o[key].get<std::string>();
        return true;
    };
    if (data.contains("parameters")) {
        if (!data["parameters"].is_array()) {
            error = "parameters: must be a list";
            return false;
        }
        for (size_t i = 0; i < data["parameters"].size(); ++i) {
            const json& p = data["parameters"][i];
            const std::string where = "parameters[" + std::to_string(i) + "]";
            AnimatorParameter ap;
            std::string type;
            if (!p.is_object() || !text(p, "name", where, ap.name) || !text(p, "type", where, type)) return false;
            if (type == "float") ap.type = AnimatorParameterType::Float;
            else if (type == "bool") ap.type = AnimatorParameterType::Bool;
            else if (type == "trigger") ap.type = AnimatorParameterType::Trigger;
            else {
                error = where + ".type: \"" + type + "\" is not float, bool or trigger";
                return false;
            }
            // Values of all parameter types are stored as floats, so true becomes 1 and false 0.
            // Bool and trigger tests later compare against 0.5.
            if (p.contains("default")) {
                if (p["default"].is_boolean()) ap.defaultValue = p["default"].get<bool>() ? 1.0f : 0.0f;
                else if (p["default"].is_number()) ap.defaultValue = p["default"].get<float>();
                else {
                    error = where + ".default: must be a number or true/false";
                    return false;
                }
            }
            ap.id = Animator::StringToHash(ap.name);
            // The duplicate check compares hashes, not text. Two different names with the same
            // hash are refused as well, since lookups by id could not tell them apart.
            if (c.ParameterIndex(ap.id) >= 0) {
                error = where + ": parameter \"" + ap.name + "\" listed twice";
                return false;
            }
            c.parameters.push_back(ap);
        }
    }
    // Resolves a parameter name to its id and returns 0 after writing the error. StringToHash
    // never yields 0, which leaves that value free to mean failure. With anyType set, the wanted
    // type is ignored.
    auto param = [&](const std::string& name, const std::string& where, AnimatorParameterType want, bool anyType) -> int {
        int id = Animator::StringToHash(name);
        const AnimatorParameter* p = c.FindParameter(id);
        if (!p) {
            error = where + ": unknown parameter \"" + name + "\"";
            return 0;
        }
        if (!anyType && p->type != want) {
            error = where + ": parameter \"" + name + "\" has the wrong type";
            return 0;
        }
        return id;
    };
    // An empty lookup function counts as finding nothing, so a controller that names clips cannot
    // be read without one.
    auto clipNamed = [&](const std::string& name, const std::string& where) -> AnimationClipPtr {
        AnimationClipPtr clip = clips ? clips(name) : nullptr;
        if (!clip) error = where + ": unknown clip \"" + name + "\"";
        return clip;
    };
    if (!data.contains("layers") || !data["layers"].is_array() || data["layers"].empty()) {
        error = "layers: needs at least one layer";
        return false;
    }
    for (size_t li = 0; li < data["layers"].size(); ++li) {
        const json& l = data["layers"][li];
        const std::string lw = "layers[" + std::to_string(li) + "]";
        AnimatorLayer layer;
        if (!l.is_object() || !text(l, "name", lw, layer.name)) return false;
        // Weights are clamped to 0..1, and a value that is not a number counts as full weight. For
        // the first layer the stored weight has no effect on playback, which treats it as 1.
        if (l.contains("weight")) layer.weight = l["weight"].is_number() ? Math::Clamp01(l["weight"].get<float>()) : 1.0f;
        if (!l.contains("states") || !l["states"].is_array() || l["states"].empty()) {
            error = lw + ".states: needs at least one state";
            return false;
        }
        for (size_t si = 0; si < l["states"].size(); ++si) {
            const json& s = l["states"][si];
            const std::string sw = lw + ".states[" + std::to_string(si) + "]";
            AnimatorState st;
            if (!s.is_object() || !text(s, "name", sw, st.name)) return false;
            const std::string named = sw + " (" + st.name + ")";
            st.id = Animator::StringToHash(st.name);
            if (layer.FindState(st.id) >= 0) {
                error = named + ": state listed twice";
                return false;
            }
            if (s.contains("speed")) {
                if (!s["speed"].is_number()) {
                    error = named + ".speed: must be a number";
                    return false;
                }
                st.speed = s["speed"].get<float>();
            }
            if (s.contains("speedParameter")) {
                if (!text(s, "speedParameter", named, st.speedParameter)) return false;
                st.speedParameterId = param(st.speedParameter, named + ".speedParameter", AnimatorParameterType::Float, false);
                if (!st.speedParameterId) return false;
            }
            // When a state has both a clip and a blend, the clip wins and the blend entries are
            // not read.
            if (s.contains("clip")) {
                std::string clipName;
                if (!text(s, "clip", named, clipName)) return false;
                if (!(st.clip = clipNamed(clipName, named + ".clip"))) return false;
            } else if (s.contains("blend")) {
                if (!text(s, "blend", named, st.blendParameter)) return false;
                st.blendParameterId = param(st.blendParameter, named + ".blend", AnimatorParameterType::Float, false);
                if (!st.blendParameterId) return false;
                if (!s.contains("children") || !s["children"].is_array() || s["children"].empty()) {
                    error = named + ".children: a blend needs at least one clip";
                    return false;
                }
                // Thresholds must rise strictly from child to child. Playback relies on it to find
                // the two neighbours around the parameter and to divide by their distance, which
                // therefore cannot be zero. Starting at minus infinity lets the first child take
                // any finite number; 0, 2, 2 fails at the third child.
                float last = -Math::Infinity;
                for (size_t ci = 0; ci < s["children"].size(); ++ci) {
                    const json& ch = s["children"][ci];
                    const std::string cw = named + ".children[" + std::to_string(ci) + "]";
                    std::string clipName;
                    if (!ch.is_object() || !text(ch, "clip", cw, clipName)) return false;
                    BlendChild b;
                    if (!(b.clip = clipNamed(clipName, cw + ".clip"))) return false;
                    if (!ch.contains("threshold") || !ch["threshold"].is_number() || ch["threshold"].get<float>() <= last) {
                        error = cw + ".threshold: a number above the one before";
                        return false;
                    }
                    b.threshold = last = ch["threshold"].get<float>();
                    st.blend.push_back(b);
                }
            } else {
                error = named + ": needs a clip or a blend";
                return false;
            }
            layer.states.push_back(std::move(st));
        }
        // Without a default entry the layer starts in its first listed state. The list is known to
        // be non-empty from the check above.
        std::string def = layer.states.front().name;
        if (l.contains("default") && !text(l, "default", lw, def)) return false;
        layer.defaultState = layer.FindState(Animator::StringToHash(def));
        if (layer.defaultState < 0) {
            error = lw + ".default: unknown state \"" + def + "\"";
            return false;
        }
        if (l.contains("transitions")) {
            if (!l["transitions"].is_array()) {
                error = lw + ".transitions: must be a list";
                return false;
            }
            // Transitions are resolved after all the layer's states are in place, so they may name
            // states in any order. Their own order matters too: CheckTransitions takes the first
            // one that matches.
            for (size_t ti = 0; ti < l["transitions"].size(); ++ti) {
                const json& t = l["transitions"][ti];
                const std::string tw = lw + ".transitions[" + std::to_string(ti) + "]";
                AnimatorTransition tr;
                std::string from, to;
                if (!t.is_object() || !text(t, "from", tw, from) || !text(t, "to", tw, to)) return false;
                // "Any" is a reserved source name and is not looked up as a state.
                // CheckTransitions treats a negative from as matching whichever state is playing.
                if (from != "Any") {
                    tr.from = layer.FindState(Animator::StringToHash(from));
                    if (tr.from < 0) {
                        error = tw + ".from: unknown state \"" + from + "\"";
                        return false;
                    }
                }
                tr.to = layer.FindState(Animator::StringToHash(to));
                if (tr.to < 0) {
                    error = tw + ".to: unknown state \"" + to + "\"";
                    return false;
                }
                // A negative duration becomes 0, which StartState treats as a hard cut. A value
                // that is not a number falls back to 0.2 seconds.
                if (t.contains("duration")) tr.duration = t["duration"].is_number() ? std::max(0.0f, t["duration"].get<float>()) : 0.2f;
                // A negative exit time means the transition does not wait for a point in the
                // state.
                if (t.contains("exitTime")) tr.exitTime = t["exitTime"].is_number() ? t["exitTime"].get<float>() : -1.0f;
                if (t.contains("conditions")) {
                    if (!t["conditions"].is_array()) {
                        error = tw + ".conditions: must be a list";
                        return false;
                    }
                    for (size_t ci = 0; ci < t["conditions"].size(); ++ci) {
                        const json& cj = t["conditions"][ci];
                        const std::string cw = tw + ".conditions[" + std::to_string(ci) + "]";
                        TransitionCondition cond;
                        std::string mode = "if";
                        if (!cj.is_object() || !text(cj, "parameter", cw, cond.parameter)) return false;
                        if (cj.contains("mode") && !text(cj, "mode", cw, mode)) return false;
                        if (mode == "if") cond.mode = ConditionMode::If;
                        else if (mode == "ifNot") cond.mode = ConditionMode::IfNot;
                        else if (mode == "greater") cond.mode = ConditionMode::Greater;
                        else if (mode == "less") cond.mode = ConditionMode::Less;
                        else {
                            error = cw + ".mode: \"" + mode + "\" is not if, ifNot, greater or less";
                            return false;
                        }
                        // Only the greater and less modes use the threshold; if and ifNot test
                        // against a fixed 0.5.
                        cond.threshold = cj.value("threshold", 0.0f);
                        // Conditions accept a parameter of any type because all values are floats
                        // at run time. The Float argument is ignored here.
                        cond.parameterId = param(cond.parameter, cw + ".parameter", AnimatorParameterType::Float, true);
                        if (!cond.parameterId) return false;
                        tr.conditions.push_back(cond);
                    }
                }
                layer.transitions.push_back(std::move(tr));
            }
        }
        c.layers.push_back(std::move(layer));
    }
    out = std::move(c);
    return true;
}

// ---- animator ------------------------------------------------------------------------

int Animator::StringToHash(std::string_view name) {
    // FNV-1a, folded into a positive int (0 is kept for "no parameter").
    uint32_t h = 2166136261u;
    for (char ch : name) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would give the same name different ids on different platforms.
        h ^= uint8_t(ch);
        h *= 16777619u;
    }
    int v = int(h & 0x7fffffffu);
    return v == 0 ? 1 : v;
}

bool AnimatorStateInfo::IsName(std::string_view n) const { return Animator::StringToHash(n) == nameHash; }

// Runs lazily from the getters and setters, so parameters can be set before the first Advance. It
// is const because reads trigger it too, hence the mutable members. Assigning another controller
// resets all values and layer states. Changing the lists of the same controller in place does not,
// so their sizes must stay fixed once it is in use.
void Animator::EnsureInit() const {
    const AnimatorController* c = controller.get();
    if (initFor == c) return;
    initFor = c;
    values.clear();
    layerStates.clear();
    if (!c) return;
    for (auto& p : c->parameters) values.push_back(p.defaultValue);
    layerStates.resize(c->layers.size());
    for (size_t i = 0; i < c->layers.size(); ++i) {
        // The first layer is the base that the others blend over, so it is held at full weight
        // whatever the data says. SetLayerWeight ignores it for the same reason.
        layerStates[i].weight = i == 0 ? 1.0f : c->layers[i].weight;
        layerStates[i].current.state = c->layers[i].defaultState;
    }
}

void Animator::SetFloat(int id, float v) {
    EnsureInit();
    if (!controller) return;
    int i = controller->ParameterIndex(id);
    // An unknown id is ignored without a message, and a NaN or infinite value leaves the old one
    // in place, so it cannot spread into blend factors and times. SetBool and the trigger setters
    // pass through here as well.
    if (i >= 0 && std::isfinite(v)) values[size_t(i)] = v;
}
float Animator::GetFloat(int id) const {
    EnsureInit();
    if (!controller) return 0.0f;
    int i = controller->ParameterIndex(id);
    return i >= 0 ? values[size_t(i)] : 0.0f;
}
void Animator::SetBool(int id, bool v) { SetFloat(id, v ? 1.0f : 0.0f); }
bool Animator::GetBool(int id) const { return GetFloat(id) > 0.5f; }
void Animator::SetTrigger(int id) { SetFloat(id, 1.0f); }
void Animator::ResetTrigger(int id) { SetFloat(id, 0.0f); }
bool Animator::HasParameter(int id) const { return controller && controller->ParameterIndex(id) >= 0; }

int Animator::LayerCount() const { return controller ? int(controller->layers.size()) : 0; }

void Animator::SetLayerWeight(int layer, float w) {
    EnsureInit();
    if (layer > 0 && layer < int(layerStates.size())) layerStates[size_t(layer)].weight = Math::Clamp01(w);
}

// A fade of zero seconds makes StartState cut straight to the new state.
void Animator::Play(std::string_view state, int layer, float normalizedTime) { CrossFade(state, 0.0f, layer, normalizedTime); }

// The target may be the state already playing; it then restarts and fades from its own earlier
// position. An unknown state or a layer out of range leaves playback untouched.
void Animator::CrossFade(std::string_view state, float duration, int layer, float normalizedTime) {
    EnsureInit();
    int index = -1;
    if (controller && layer >= 0 && layer < int(controller->layers.size()))
        index = controller->layers[size_t(layer)].FindState(StringToHash(state));
    if (index < 0) {
        // The key joins state and layer, as in Run#1, so the same missing name is reported once
        // for each layer it is tried on.
        std::string key = std::string(state) + "#" + std::to_string(layer);
        if (loggedUnknown.insert(key).second)
            Log::Warn("Animator on " + Owner().name + ": no state \"" + std::string(state) + "\" in layer " +
                      std::to_string(layer));
        return;
    }
    StartState(layer, index, std::isfinite(normalizedTime) ? normalizedTime : 0.0f, duration);
}

// Expects indices already checked by the caller and a controller that EnsureInit has set up. The
// new state becomes current at once, even with a fade, so state queries report the target from the
// first moment of a transition.
void Animator::StartState(int layer, int state, float normalizedTime, float fadeDuration) {
    LayerState& ls = layerStates[size_t(layer)];
    const AnimatorState& s = controller->layers[size_t(layer)].states[size_t(state)];
    if (fadeDuration > 0.0f && ls.current.state >= 0) {
        // The playing state moves to previous with its time intact and keeps advancing while it
        // fades. It replaces any state that was still fading out there.
        ls.previous = ls.current;
        ls.fade = 0.0f;
        ls.fadeDuration = fadeDuration;
    } else {
        ls.previous.state = -1;
        ls.fadeDuration = 0.0f;
    }
    ls.current.state = state;
    // Normalized time is turned into seconds: 0.5 in a state 0.9 seconds long starts at 0.45.
    ls.current.time = normalizedTime * StateLength(s);
}

// Gives the seconds of one cycle, which for a blend depends on the parameter's present value. With
// children at thresholds 0 and 4 lasting 1.0 and 0.6 seconds, a parameter of 1 gives f = 0.25 and
// a length of 0.9. Outside the thresholds the nearest end child decides.
float Animator::StateLength(const AnimatorState& s) const {
    if (s.clip) return s.clip->length;
    if (s.blend.empty()) return 1.0f;
    // The blend's cycle is the weighted length of its children.
    float param = GetFloat(s.blendParameterId);
    const auto& b = s.blend;
    if (param <= b.front().threshold || b.size() == 1) return b.front().clip->length;
    if (param >= b.back().threshold) return b.back().clip->length;
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (param <= b[i + 1].threshold) {
            float f = (param - b[i].threshold) / (b[i + 1].threshold - b[i].threshold);
            return Math::LerpUnclamped(b[i].clip->length, b[i + 1].clip->length, f);
        }
    return b.back().clip->length;
}

float Animator::StateSpeed(const AnimatorState& s) const {
    float v = s.speed * speed;
    if (s.speedParameterId) v *= GetFloat(s.speedParameterId);
    return v;
}

// Returns a default-filled info when there is no controller, the layer is out of range or no state
// is set. The time is not wrapped, so 2.25 seconds into a 0.9 second cycle reads as 2.5.
AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    AnimatorStateInfo info;
    EnsureInit();
    if (!controller || layer < 0 || layer >= int(layerStates.size())) return info;
    const LayerState& ls = layerStates[size_t(layer)];
    if (ls.current.state < 0) return info;
    const AnimatorState& s = controller->layers[size_t(layer)].states[size_t(ls.current.state)];
    info.nameHash = s.id;
    info.name = s.name;
    info.length = StateLength(s);
    info.normalizedTime = info.length > 0.0f ? ls.current.time / info.length : 0.0f;
    return info;
}

bool Animator::IsInTransition(int layer) const {
    EnsureInit();
    return layer >= 0 && layer < int(layerStates.size()) && layerStates[size_t(layer)].previous.state >= 0;
}

// Starts at most one transition per call, the first in list order whose tests all pass. Triggers
// tested by transitions that fail stay set. Layers run in order and share the parameter values, so
// a trigger used by one layer is already cleared when the next layer checks it in the same
// Advance.
void Animator::CheckTransitions(int layer) {
    const AnimatorLayer& l = controller->layers[size_t(layer)];
    LayerState& ls = layerStates[size_t(layer)];
    for (const AnimatorTransition& t : l.transitions) {
        if (t.from >= 0 && t.from != ls.current.state) continue;
        // A transition from any state skips its own target. Otherwise it would restart that state
        // on each check for as long as its conditions hold.
        if (t.from < 0 && t.to == ls.current.state) continue;
        // Exit time counts in cycles and compares against unwrapped time. With 0.75 and a 0.9
        // second state it passes from 0.675 seconds on and keeps passing in later loops, so
        // conditions that come true late can still fire it.
        if (t.exitTime >= 0.0f) {
            float len = StateLength(l.states[size_t(ls.current.state)]);
            if (len <= 0.0f || ls.current.time / len < t.exitTime) continue;
        }
        // Conditions are joined by and. With an empty list this stays true, so only the source
        // state and exit time decide.
        bool ok = true;
        for (const TransitionCondition& c : t.conditions) {
            float v = GetFloat(c.parameterId);
            switch (c.mode) {
                case ConditionMode::If: ok = v > 0.5f; break;
                case ConditionMode::IfNot: ok = v <= 0.5f; break;
                case ConditionMode::Greater: ok = v > c.threshold; break;
                case ConditionMode::Less: ok = v < c.threshold; break;
            }
            if (!ok) break;
        }
        if (!ok) continue;
        // A trigger is used up by the transition it fires.
        for (const TransitionCondition& c : t.conditions)
            if (const AnimatorParameter* p = controller->FindParameter(c.parameterId); p && p->type == AnimatorParameterType::Trigger)
                values[size_t(controller->ParameterIndex(c.parameterId))] = 0.0f;
        StartState(layer, t.to, 0.0f, t.duration);
        return;
    }
}

// An explicitly assigned skeleton takes precedence over the one on the animator's own object.
Skeleton* Animator::Skel() const {
    if (Skeleton* s = skeleton.Get()) return s;
    return GetComponent<Skeleton>();
}

namespace {
// Maps unwrapped state time into the clip: looping clips wrap around, others hold their first or
// last frame.
float ClipTime(const AnimationClip& c, float t) {
    if (c.length <= 0.0f) return 0.0f;
    if (c.loop) return Math::Repeat(t, c.length);
    return Math::Clamp(t, 0.0f, c.length);
}
}  // namespace

// Adds one playback's share to the layer sums; Advance clears them beforehand and normalizes them
// afterwards. Without a built skeleton the bone part is skipped, but curves are still applied.
void Animator::SamplePlayback(const AnimatorLayer& layer, const Playback& p, float weight, bool curves) {
    if (p.state < 0 || weight <= 0.0f) return;
    const AnimatorState& s = layer.states[size_t(p.state)];
    Skeleton* skel = Skel();
    auto sampleClip = [&](const AnimationClip& clip, float t, float w) {
        if (w <= 1e-4f) return;
        float ct = ClipTime(clip, t);
        if (skel && skel->IsBuilt()) {
            for (int b = 0; b < kHumanBoneCount; ++b) {
                const BoneTrack* tr = nullptr;
                for (const BoneTrack& x : clip.tracks)
                    if (int(x.bone) == b) {
                        tr = &x;
                        break;
                    }
                // A bone without rotation keys contributes its bind rotation, so it rests there
                // instead of dropping out of the weighted sum.
                Quat q = tr && !tr->rotations.empty() ? AnimationClip::SampleRotation(tr->rotations, ct)
                                                      : skel->BindPose().localRotation[size_t(b)];
                // Position samples are offsets from the bind position, which Advance adds back
                // when writing the bones. No track therefore means a zero offset.
                Vec3 off = tr ? AnimationClip::SamplePosition(tr->positions, ct) : Vec3(0.0f);
                // q and -q are the same rotation, but adding them with opposite signs would cancel
                // out. Flipping to the side of the running sum avoids that. The first sample meets
                // an all-zero sum, gives a dot product of 0 and is added unchanged.
                if (glm::dot(layerRot[size_t(b)], q) < 0.0f) q = -q;
                layerRot[size_t(b)] = layerRot[size_t(b)] + q * w;
                layerPos[size_t(b)] += off * w;
                layerWeight[size_t(b)] += w;
            }
        }
        if (curves) ApplyCurves(clip, ct, w);
    };
    if (s.clip) {
        sampleClip(*s.clip, p.time, weight);
        return;
    }
    // Blend: every child at the same phase of its own cycle.
    float len = StateLength(s);
    // Sharing a phase keeps clips of different lengths in step. At 1.35 seconds in a 0.9 second
    // cycle the phase is 1.5, so looping children of 1.0 and 0.6 seconds are sampled at 0.5 and
    // 0.3, both half way.
    float phase = len > 0.0f ? p.time / len : 0.0f;
    float param = GetFloat(s.blendParameterId);
    const auto& b = s.blend;
    auto at = [&](size_t i, float w) { sampleClip(*b[i].clip, phase * b[i].clip->length, w * weight); };
    if (b.size() == 1 || param <= b.front().threshold) return at(0, 1.0f);
    if (param >= b.back().threshold) return at(b.size() - 1, 1.0f);
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (param <= b[i + 1].threshold) {
            float f = (param - b[i].threshold) / (b[i + 1].threshold - b[i].threshold);
            at(i, 1.0f - f);
            at(i + 1, f);
            return;
        }
}

// Moves each bound field from its present value towards the curve's value by the weight, so weight
// 1 replaces it. A field at 2 with a curve value of 6 and weight 0.25 becomes 3. Each component
// that answers to the bound name is written.
void Animator::ApplyCurves(const AnimationClip& clip, float t, float weight) {
    for (const FloatCurveBinding& b : clip.curves) {
        float v = b.curve.Evaluate(t);
        for (auto& c : Owner().Components()) {
            auto* f = dynamic_cast<AnimatedFields*>(c.get());
            if (!f || f->AnimatedComponentName() != b.component) continue;
            if (float* field = f->AnimatedField(b.field)) *field = Math::LerpUnclamped(*field, v, Math::Clamp01(weight));
        }
    }
}

// Fires events after fromTime up to and including toTime. Leaving out the start keeps an event on
// the boundary of two steps from firing twice. A step that stands still or runs backwards fires
// nothing.
void Animator::FireEvents(const AnimatorState& s, float fromTime, float toTime) {
    const AnimationClip* clip = s.clip.get();
    if (!clip && !s.blend.empty()) {
        // The child with the most weight speaks for the blend.
        float param = GetFloat(s.blendParameterId);
        size_t best = 0;
        float bestD = Math::Infinity;
        // The nearest threshold marks the child with the larger share; on a tie the earlier child
        // is kept.
        for (size_t i = 0; i < s.blend.size(); ++i)
            if (float d = std::fabs(s.blend[i].threshold - param); d < bestD) bestD = d, best = i;
        clip = s.blend[best].clip.get();
        float len = StateLength(s);
        if (len > 0.0f) {
            // State time is rescaled to the chosen clip's seconds. In a 0.9 second cycle with a
            // 0.6 second clip, the step 0.45 to 0.9 becomes 0.3 to 0.6.
            fromTime = fromTime / len * clip->length;
            toTime = toTime / len * clip->length;
        }
    }
    if (!clip || clip->events.empty() || toTime <= fromTime || clip->length <= 0.0f) return;
    // Each handler on the object gets the event, even after another has accepted it. Only an event
    // that none accepts is logged, once per function name.
    auto fire = [&](const AnimationEvent& e) {
        bool handled = false;
        for (auto& c : Owner().Components()) {
            if (c->IsDestroyRequested()) continue;
            if (auto* h = dynamic_cast<AnimationEventHandler*>(c.get())) handled |= h->HandleAnimationEvent(e);
        }
        if (!handled && loggedUnknown.insert("event:" + e.function).second)
            Log::Warn("Animator on " + Owner().name + ": no handler for the event " + e.function);
    };
    const float L = clip->length;
    // The window is cut at the clip's end and closed once a step starts there. With a length of 1,
    // the step 0.95 to 1.05 fires an event at 1.0 and the following step fires none. The small
    // margin at time 0 lets an event placed at 0 fire on the first step.
    if (!clip->loop) {
        for (const AnimationEvent& e : clip->events)
            if (e.time > std::min(fromTime, L) - (fromTime <= 0.0f ? 1e-6f : 0.0f) && e.time <= std::min(toTime, L) &&
                fromTime < L)
                fire(e);
        return;
    }
    // Looping: walk the cycles the step crossed (at most a few).
    float start = fromTime;
    // With a length of 1, a step from 0.9 to 1.2 is walked as 0.9 to 1 and then 0 to 0.2 of the
    // next cycle. The guard stops after four cycles, so a very long step drops the events of the
    // remaining ones.
    int guard = 0;
    while (start < toTime && guard++ < 4) {
        float cycleStart = std::floor(start / L) * L;
        float a = start - cycleStart, bEnd = std::min(toTime - cycleStart, L);
        // The extra test admits an event at exactly 0 when the walk enters a cycle at its start,
        // which the strict comparison would leave out.
        for (const AnimationEvent& e : clip->events)
            if ((e.time > a || (a == 0.0f && e.time == 0.0f)) && e.time <= bEnd) fire(e);
        start = cycleStart + L;
    }
}

void Animator::Advance(float dt) {
    EnsureInit();
    if (!controller) return;
    // Zero is a valid step: the pose and curves are written again, while times stay put and no
    // events fire.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    Skeleton* skel = Skel();
    // Only the weights are cleared, not the pose itself. A weight of zero marks poseRot and
    // posePos as left over from an earlier call.
    poseWeight.fill(0.0f);
    for (size_t li = 0; li < controller->layers.size(); ++li) {
        const AnimatorLayer& layer = controller->layers[li];
        LayerState& ls = layerStates[li];
        if (ls.current.state < 0) continue;
        // Must come before cur is fetched and the start time is saved, because it can switch the
        // current state and reset its time.
        CheckTransitions(int(li));
        const AnimatorState& cur = layer.states[size_t(ls.current.state)];
        float before = ls.current.time;
        float sp = StateSpeed(cur);
        ls.current.time += dt * sp;
        if (ls.previous.state >= 0) {
            ls.previous.time += dt * StateSpeed(layer.states[size_t(ls.previous.state)]);
            ls.fade += dt;
            // Clearing previous ends the transition. Until then fadeIn grows with the elapsed
            // share: 0.05 seconds into a 0.2 second fade gives 0.25, leaving 0.75 for the old
            // state.
            if (ls.fade >= ls.fadeDuration) ls.previous.state = -1;
        }
        float fadeIn = ls.previous.state >= 0 ? Math::Clamp01(ls.fade / std::max(1e-6f, ls.fadeDuration)) : 1.0f;

        // These zeros are empty sums, not rotations. They become usable only after samples are
        // added and the result is normalized.
        layerRot.fill(Quat(0, 0, 0, 0));
        layerPos.fill(Vec3(0.0f));
        layerWeight.fill(0.0f);
        SamplePlayback(layer, ls.previous, 1.0f - fadeIn, true);
        SamplePlayback(layer, ls.current, fadeIn, true);
        if (dt > 0.0f) FireEvents(cur, before, ls.current.time);

        float lw = li == 0 ? 1.0f : ls.weight;
        for (int b = 0; b < kHumanBoneCount; ++b) {
            float w = layerWeight[size_t(b)];
            // No weight means nothing was sampled for this bone, as happens without a built
            // skeleton. Skipping it also avoids normalizing a zero quaternion and dividing by
            // zero.
            if (w <= 0.0f) continue;
            Quat q = glm::normalize(layerRot[size_t(b)]);
            Vec3 p = layerPos[size_t(b)] / w;
            // The first layer to reach a bone writes it outright, since there is no valid pose to
            // blend with yet. Later layers pull the pose towards theirs by their weight, and at
            // full weight replace it.
            if (poseWeight[size_t(b)] <= 0.0f || lw >= 1.0f) {
                poseRot[size_t(b)] = q;
                posePos[size_t(b)] = p;
            } else {
                poseRot[size_t(b)] = Math::Slerp(poseRot[size_t(b)], q, lw);
                posePos[size_t(b)] = Math::Lerp(posePos[size_t(b)], p, lw);
            }
            poseWeight[size_t(b)] = 1.0f;
        }
    }
    // Curves and events have been handled by this point, so an animator without a skeleton loses
    // only the bone pose.
    if (!skel || !skel->IsBuilt()) return;
    const SkeletonPose& bind = skel->BindPose();
    for (int b = 0; b < kHumanBoneCount; ++b) {
        if (poseWeight[size_t(b)] <= 0.0f) continue;
        Transform* t = skel->Bone(b);
        if (!t) continue;
        Quat q = poseRot[size_t(b)];
        Vec3 p = bind.localPosition[size_t(b)] + posePos[size_t(b)];
        if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        t->SetLocalPositionAndRotation(p, q);
    }
}

void Animator::OnEnable() {
    if (AnimationSystem* s = AnimationSystem::Ensure(GetEngine())) s->Register(this);
}

// Looks the system up without creating it, since a system that does not exist has nothing to
// unregister from.
void Animator::OnDisable() {
    if (AnimationSystem* s = GetEngine().GetSystem<AnimationSystem>()) s->Unregister(this);
}

// ---- system --------------------------------------------------------------------------

AnimationSystem* AnimationSystem::Ensure(Engine& engine) {
    if (auto* s = engine.GetSystem<AnimationSystem>()) return s;
    return engine.AddSystem<AnimationSystem>();
}

// Adding the same animator twice would advance it twice per frame, so a repeated call is ignored.
void AnimationSystem::Register(Animator* a) {
    for (auto& r : animators)
        if (r.Get() == a) return;
    animators.emplace_back(a);
}

void AnimationSystem::Unregister(Animator* a) {
    std::erase_if(animators, [a](const Ref<Animator>& r) { return !r || r.Get() == a; });
}

void AnimationSystem::OnAnimate(float dt) {
    // Copy: an event handler may enable or disable animators.
    std::vector<Ref<Animator>> list = animators;
    // The state is checked at each animator's turn, so one disabled by an earlier animator's event
    // handler is skipped in the same frame. One enabled during the loop is not in the copy and
    // starts with the next frame.
    for (auto& r : list)
        if (Animator* a = r.Get(); a && a->IsActiveAndEnabled()) a->Advance(dt);
    // Empty references are removed from the real list after the loop, not from the copy.
    std::erase_if(animators, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace vantor
