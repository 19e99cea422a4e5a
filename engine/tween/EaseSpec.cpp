/*
 * Applies, evaluates and reads an easing that is either a named shape or a custom curve. A curve,
 * when present, takes precedence over the named shape.
 */
#include "engine/tween/EaseSpec.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace vantor {

void EaseSpec::ApplyTo(Tween& tween) const {
    if (curve) tween.SetEase(*curve);
    else tween.SetEase(ease);
}

float EaseSpec::Evaluate(float t) const {
    if (curve) return curve->Evaluate(std::clamp(t, 0.0f, 1.0f));
    return Easing::Evaluate(ease, t);
}

// A string is taken as a name, an array or object as a curve. out is written only on success.
bool ReadEase(const nlohmann::json& data, EaseSpec& out, std::string& error) {
    if (data.is_string()) {
        const std::string& name = data.get_ref<const std::string&>();
        Ease e;
        if (!Easing::FromName(name.c_str(), e)) {
            error = "ease: unknown easing \"" + name + "\"";
            return false;
        }
        // The empty curve matters: one left from before would override the name.
        out = EaseSpec{e, std::nullopt};
        return true;
    }
    if (data.is_array() || data.is_object()) {
        Curve c;
        if (!ReadCurve(data, c, error)) {
            error = "ease " + error;
            return false;
        }
        // OutQuad is only a filler here, as the curve wins.
        out = EaseSpec{Ease::OutQuad, std::move(c)};
        return true;
    }
    error = "ease: must be an easing name or a curve";
    return false;
}

}  // namespace vantor
