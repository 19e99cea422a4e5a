#pragma once
// An easing as content files give it: a name ("InOutCubic") or a keyframed curve over 0..1.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/curve/Curve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace vantor {

struct EaseSpec {
    Ease ease = Ease::OutQuad;
    std::optional<Curve> curve;

    // Puts this easing on a tween.
    void ApplyTo(Tween& tween) const;
    float Evaluate(float t) const;
};

// Reads "OutBack" or a curve in any form ReadCurve accepts. On failure returns false, sets
// error and leaves out unchanged.
bool ReadEase(const nlohmann::json& data, EaseSpec& out, std::string& error);

}  // namespace vantor
