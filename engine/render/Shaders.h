#pragma once
#include <string>

namespace vantor {
std::string ShaderSource(const char* body, bool gles, const std::string& defines);
namespace shaders {
extern const char* LitVertex;
extern const char* LitFragment;
extern const char* ParticleFragment;
extern const char* LineVertex;
extern const char* LineFragment;
extern const char* ShadowVertex;
extern const char* ShadowFragment;
extern const char* DepthVertex;
extern const char* FullscreenVertex;
extern const char* SkyVertex;
extern const char* SkyFragment;
extern const char* BlitFragment;
extern const char* CopyVertex;
extern const char* CopyFragment;
extern const char* UIVertex;
extern const char* UIFragment;
// The same vertex stage with bones: positions and normals go through the weighted bone
// palette (uniform mat3x4 uBones[64]) instead of uModel.
std::string SkinnedVertex(const char* body);
}  // namespace shaders
}  // namespace vantor
