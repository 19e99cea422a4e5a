/*
 * Gives the probe its map on the first enable only, so both must be set beforehand.
 */
#include "game/cameras/ReflectionSetup.h"

#include "engine/render/ReflectionProbe.h"

namespace vantor {

void ReflectionSetup::OnEnable() {
    if (applied) return;
    applied = true;
    if (ReflectionProbe* p = reflectionPrope.Get()) p->texture = reflectionMap;
}

}  // namespace vantor
