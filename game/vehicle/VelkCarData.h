#pragma once
// Identity, price and look of a car template: read by the garage and by the renderer, which
// builds the low-poly body from these numbers.
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class VelkCarData : public Component {
public:
    std::string id;
    std::string name;
    int priceCash = 0, priceDiamond = 0, priceAds = 0;
    std::string silhouette;
    Color paint{1, 1, 1, 1};
    Color accent{0.1f, 0.1f, 0.1f, 1};
    Vec3 bodySize{1.8f, 1.3f, 4.2f};  // width, height, length
    float cabinLength = 0.45f;
    float cabinHeight = 0.45f;
    float wheelRadius = 0.34f;
    float wheelWidth = 0.25f;
};

}  // namespace vantor
