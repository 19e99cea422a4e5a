#pragma once

namespace vantor {

// A closed float interval (camera pitch limits).
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

}  // namespace vantor
