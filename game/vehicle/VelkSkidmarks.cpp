#include "game/vehicle/VelkSkidmarks.h"

namespace vantor {

VelkSkidmarks::VelkSkidmarks(int capacity) : segments(capacity > 0 ? capacity : 1) {}

int VelkSkidmarks::AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, float width,
                               int lastIndex) {
    int index = next;
    next = (next + 1) % Capacity();
    if (count < Capacity()) ++count;
    // The strip's previous segment is only joined while it has not been overwritten: the
    // segment at lastIndex must be older than this one and still the one the wheel laid.
    int previous = -1;
    if (lastIndex >= 0 && lastIndex < Capacity() && lastIndex != index && segments[lastIndex].serial != 0)
        previous = lastIndex;
    VelkSkidSegment& s = segments[index];
    s.position = pos;
    s.normal = normal;
    s.intensity = Math::Clamp01(intensity);
    s.width = width;
    s.previous = previous;
    s.serial = ++serial;
    return index;
}

void VelkSkidmarks::Clear() {
    for (auto& s : segments) s = VelkSkidSegment{};
    next = count = 0;
}

}  // namespace vantor
