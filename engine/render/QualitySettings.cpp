/*
 * Holds the starting value of each render setting and a way back to them. Reset repeats the same
 * six values, so a default changed in one place must change in the other.
 */
#include "engine/render/QualitySettings.h"

namespace vantor {

ShadowQuality QualitySettings::shadows = ShadowQuality::All;
ShadowProjection QualitySettings::shadowProjection = ShadowProjection::StableFit;
int QualitySettings::shadowResolution = 1024;
float QualitySettings::shadowDistance = 120.0f;
bool QualitySettings::shadowStaticCasters = true;
float QualitySettings::renderScale = 1.0f;

void QualitySettings::Reset() {
    shadows = ShadowQuality::All;
    shadowProjection = ShadowProjection::StableFit;
    shadowResolution = 1024;
    shadowDistance = 120.0f;
    shadowStaticCasters = true;
    renderScale = 1.0f;
}

}  // namespace vantor
