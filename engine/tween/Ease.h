#pragma once
// Named easing shapes for tweens: each maps normalised time 0..1 to a fraction that starts at
// 0 and ends at 1 (back and elastic shapes leave the range on the way).

namespace vantor {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

namespace Easing {
// The overshoot of the back shapes; 1.70158 gives the familiar 10% overshoot.
inline constexpr float DefaultOvershoot = 1.70158f;
// Fraction of the way at normalised time t (clamped to 0..1 first).
float Evaluate(Ease ease, float t, float overshoot = DefaultOvershoot);
const char* Name(Ease ease);
// Ease by name ("OutQuad", "InOutBack", ...), for content files. False for an unknown name.
bool FromName(const char* name, Ease& out);
}  // namespace Easing

}  // namespace vantor
