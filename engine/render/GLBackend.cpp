// The only file that talks to GL. Loaded through libepoxy, so the same code serves desktop
// GL 3.3 core and GLES 3.0 contexts.
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/Shaders.h"
#include "engine/render/SkyDome.h"

namespace vantor {
namespace {

// One interleaved vertex of 44 bytes. Upload fills it and describes it to GL through offsetof,
// with the fields in this order at attribute locations 0 to 5. A new or retyped field needs a
// matching attribute pointer there, and in the vertex shaders that read it.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
    uint8_t boneIndex[4];
    uint8_t boneWeight[4];
};

// Clamps before scaling, so 1.7 becomes 255 and -0.2 becomes 0 instead of wrapping round in the
// byte. 0.5 gives 127.5, which rounds to 128.
uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    // Remembers a miss (-1) as well, so GL is asked once per name. Callers may pass -1 straight
    // on, because the glUniform calls ignore it. The cache belongs to this id: linking another
    // program into the same object would make it stale.
    GLint Loc(const std::string& name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name.c_str());
        locations.emplace(name, l);
        return l;
    }
};

// Compile-time switches of a program. A software renderer (and many small GPUs) runs both
// sides of a branch for every pixel, so optional work is compiled in or out instead of
// tested on a uniform: a shader tests a switch with #ifdef, and each combination in use is
// its own program.
constexpr uint32_t kReceiveShadows = 1u;  // RECEIVE_SHADOWS: the sun's shadow map is read
constexpr uint32_t kTextured = 2u;        // TEXTURED: the built-in programs' main texture
constexpr uint32_t kTwoSided = 4u;        // TWO_SIDED: a program's material is drawn from both sides
// Keyword number i lives at bit 3 + i, which leaves room for 29 keywords in a 32-bit flag word.
constexpr int kFirstKeywordBit = 3;       // then one bit per material keyword the source tests

// The material keywords a source tests (#ifdef NAME, #ifndef NAME, defined(NAME)), in order
// of appearance; the engine's own switches and GL's names are not keywords.
std::vector<std::string> SourceKeywords(const std::string& source) {
    std::vector<std::string> out;
    // Keeps the first appearance of a name and its order, because the position in this list
    // becomes the keyword's bit in KeywordFlags and Variant. Once the list is full, further names
    // are dropped, and Variant then does not define them.
    auto add = [&](const std::string& name) {
        if (name.empty() || name == "RECEIVE_SHADOWS" || name == "TEXTURED" || name == "TWO_SIDED" ||
            name == "SHARED_VERTEX_STAGE" || name.rfind("GL_", 0) == 0)
            return;
        if (std::find(out.begin(), out.end(), name) == out.end() && out.size() < size_t(32 - kFirstKeywordBit))
            out.push_back(name);
    };
    // Skips blanks and opening brackets first, so "defined(FOO)" and "defined FOO" both give FOO.
    // With no identifier there the result is empty, and add ignores it.
    auto ident = [&](size_t at) {
        while (at < source.size() && (source[at] == ' ' || source[at] == '\t' || source[at] == '(')) ++at;
        size_t end = at;
        while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_')) ++end;
        return source.substr(at, end - at);
    };
    // Goes through the source line by line and looks at those whose first visible character is
    // '#'. On a blank line the search stops at the newline itself, which the test against next
    // rejects.
    size_t line = 0;
    while (line < source.size()) {
        size_t next = source.find('\n', line);
        if (next == std::string::npos) next = source.size();
        size_t at = source.find_first_not_of(" \t", line);
        if (at != std::string::npos && at < next && source[at] == '#') {
            const std::string text = source.substr(at, next - at);
            // The longer directives are tested before "#if", which is a prefix of both. The
            // numbers added to at step over the directive's own word. A line "#if defined(FOO) &&
            // defined(BAR)" adds FOO, then BAR.
            if (text.rfind("#ifdef", 0) == 0) add(ident(at + 6));
            else if (text.rfind("#ifndef", 0) == 0) add(ident(at + 7));
            else if (text.rfind("#if", 0) == 0 || text.rfind("#elif", 0) == 0)
                for (size_t d = text.find("defined"); d != std::string::npos; d = text.find("defined", d + 7))
                    add(ident(at + d + 7));
        }
        line = next + 1;
    }
    return out;
}

// The GPU copy of a mesh, current as long as version equals the mesh's own. The ranges count
// indices, not bytes, so the draw calls multiply the offset by the index size.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    uint64_t version = 0;
    size_t vboBytes = 0, eboBytes = 0;
    std::vector<std::pair<size_t, size_t>> ranges;  // offset, count per submesh
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    // Rows given storage on the GPU (the image's height, or fewer for one filled from the
    // bottom: see TextureId).
    int rows = 0;
};

// A depth of 0 means the target was made without a depth image; code that samples it binds the
// white texture instead.
struct GpuTarget {
    GLuint fbo = 0, color = 0, depth = 0;
};

// Returns 0 and puts the compiler's message in error when the source does not compile; otherwise
// the caller owns the shader and must delete it. Messages longer than the buffer are cut.
GLuint Compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// One source compiled per combination of switches in use.
struct ProgramFamily {
    std::string name, vertex, fragment;
    // Entry i is bit 3 + i of the keys in variants, so this list must stay as it is once a variant
    // has been built.
    std::vector<std::string> keywords;
    std::unordered_map<uint32_t, std::unique_ptr<Program>> variants;  // null: failed to build
};

class GLRenderBackend final : public RenderBackend {
public:
    explicit GLRenderBackend(bool gles) : gles(gles) {}
    // Needs the GL context to be current. Also runs after an Init that failed halfway: the GL
    // delete calls for textures, framebuffers and vertex arrays ignore the name 0, so objects that
    // were never made need no test.
    ~GLRenderBackend() override {
        for (auto& [_, m] : meshes) FreeMesh(m);
        for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [_, t] : targets) FreeTarget(t);
        if (uiVao) glDeleteVertexArrays(1, &uiVao);
        if (uiVbo) glDeleteBuffers(1, &uiVbo);
        if (uiEbo) glDeleteBuffers(1, &uiEbo);
        for (Program* p : {&particle, &lines, &shadow, &sky, &blit, &copy, &shadowSkinned, &ui, &depth, &depthSkinned})
            if (p->id) glDeleteProgram(p->id);
        FreeFamily(lit);
        FreeFamily(litSkinned);
        for (auto& [_, f] : customPrograms) FreeFamily(f);
        glDeleteTextures(1, &white);
        glDeleteTextures(1, &shadowDepth);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteVertexArrays(1, &emptyVao);
    }

    // Builds the fixed programs, the white texture and the empty vertex array, and stops at the
    // first program that fails, with its message in error. What was built by then is freed by the
    // destructor.
    bool Init(std::string& error) {
        lit = {"lit", shaders::LitVertex, shaders::LitFragment, {}, {}};
        litSkinned = {"lit (skinned)", shaders::SkinnedVertex(shaders::LitVertex), shaders::LitFragment, {}, {}};
        // Built now so a broken program shows at start-up; the other variants on first use.
        for (ProgramFamily* f : {&lit, &litSkinned})
            for (uint32_t flags : {0u, kTextured})
                if (!Variant(*f, flags, &error)) return false;
        if (!Link(particle, shaders::LitVertex, shaders::ParticleFragment, error)) return false;
        if (!Link(lines, shaders::LineVertex, shaders::LineFragment, error)) return false;
        if (!Link(shadow, shaders::ShadowVertex, shaders::ShadowFragment, error)) return false;
        if (!Link(sky, shaders::SkyVertex, shaders::SkyFragment, error)) return false;
        if (!Link(blit, shaders::FullscreenVertex, shaders::BlitFragment, error)) return false;
        if (!Link(copy, shaders::CopyVertex, shaders::CopyFragment, error)) return false;
        // The skinned programs are derived from the same vertex source as the plain ones, so a
        // change to the shadow vertex stage reaches both.
        const std::string skinnedShadow = shaders::SkinnedVertex(shaders::ShadowVertex);
        if (!Link(shadowSkinned, skinnedShadow.c_str(), shaders::ShadowFragment, error)) return false;
        if (!Link(ui, shaders::UIVertex, shaders::UIFragment, error)) return false;
        if (!Link(depth, shaders::DepthVertex, shaders::ShadowFragment, error)) return false;
        const std::string skinnedDepth = shaders::SkinnedVertex(shaders::DepthVertex);
        if (!Link(depthSkinned, skinnedDepth.c_str(), shaders::ShadowFragment, error)) return false;
        // A core profile refuses to draw without a bound vertex array, and the fullscreen passes
        // have no vertex data of their own. This empty one satisfies the rule.
        glGenVertexArrays(1, &emptyVao);
        // Bound wherever a texture is missing. Multiplying by white changes nothing, and read as
        // depth it gives 1, the far plane. The nearest filters matter: GL's default minifying
        // filter expects mip levels, and without them the texture would count as incomplete.
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        const uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return glGetError() == GL_NO_ERROR;
    }

    const char* Name() const override { return gles ? "gles3" : "gl33"; }

    void BeginFrame(int w, int h) override {
        screenW = w;
        screenH = h;
        // Last frame's shadow map must not be read in this one, so views go without shadows until
        // RenderShadowMap has run again.
        shadowValid = false;
    }

    // Apart from the destructor, this is where cached meshes, textures and targets are deleted. An
    // id that was never uploaded is not in the map and is passed over.
    void Release(const std::vector<uint64_t>& ms, const std::vector<uint64_t>& ts, const std::vector<uint64_t>& rs) override {
        for (uint64_t id : ms)
            if (auto it = meshes.find(id); it != meshes.end()) {
                FreeMesh(it->second);
                meshes.erase(it);
            }
        for (uint64_t id : ts)
            if (auto it = textures.find(id); it != textures.end()) {
                glDeleteTextures(1, &it->second.id);
                textures.erase(it);
            }
        for (uint64_t id : rs)
            if (auto it = targets.find(id); it != targets.end()) {
                FreeTarget(it->second);
                targets.erase(it);
            }
    }

    // Draws the casters into the depth texture as the light sees them. It belongs after
    // BeginFrame, which marks the map invalid, and before the BeginView that is to show shadows,
    // since BeginView reads that mark. It leaves its own framebuffer bound and face culling off;
    // BeginView and the draws set what they need again.
    void RenderShadowMap(int res, bool soft, const Mat4& lvp, const std::vector<DrawItem>& casters) override {
        // Storage is specified again when the size changes, under the same texture and framebuffer
        // names. shadowRes starts at 0, so the first call with a real size comes through here.
        if (res != shadowRes) {
            if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
            if (!shadowDepth) glGenTextures(1, &shadowDepth);
            glBindTexture(GL_TEXTURE_2D, shadowDepth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // With a compare mode a shader's lookup returns the result of comparing its own depth
            // with the stored one, not the depth itself.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
            // This framebuffer has no colour image. Desktop GL can treat it as incomplete while
            // its draw and read buffers still point at one.
            GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
            shadowRes = res;
            shadowSoft = !soft;  // so the filter is set below
        }
        if (soft != shadowSoft) {
            glBindTexture(GL_TEXTURE_2D, shadowDepth);
            // Linear filtering of a comparison blends neighbouring results, which softens the edge
            // of the shadow; nearest leaves a hard one.
            GLint f = soft ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
            shadowSoft = soft;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, res, res);
        // glClear obeys the depth mask, and a transparent draw may have left it off. Without this
        // line the old depths could survive the clear.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both faces cast, so thin or open shapes still throw a shadow.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light, more on steep surfaces, so a lit
        // surface does not shadow itself in stripes.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(shadow.id);
        SetMat4(shadow, "uLightViewProjection", lvp);
        Program* active = &shadow;
        for (const DrawItem& d : casters) {
            // A caster must have a mesh. A submesh past the end or without indices is skipped, and
            // so is a negative one, because -1 turns into a huge number in the cast.
            GpuMesh* m = Upload(*d.mesh);
            if (!m || size_t(d.submesh) >= m->ranges.size() || !m->ranges[d.submesh].second) continue;
            // Uniforms belong to a program, so the light's matrix is sent again at each switch.
            // Casters grouped by skinned and rigid therefore cost fewer switches.
            Program* want = d.bonePalette ? &shadowSkinned : &shadow;
            if (want != active) {
                active = want;
                glUseProgram(want->id);
                SetMat4(*want, "uLightViewProjection", lvp);
            }
            if (d.bonePalette) SetBones(*want, d);
            SetMat4(*want, "uModel", d.model);
            glBindVertexArray(m->vao);
            glDrawElements(GL_TRIANGLES, GLsizei(m->ranges[d.submesh].second), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(m->ranges[d.submesh].first * sizeof(uint32_t)));
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        shadowValid = true;
    }

    // Copies the view's state for the calls that follow, binds its target and clears it. Draw and
    // DrawSky read that copy, so they must come after this call.
    void BeginView(const ViewState& v) override {
        view = v;
        BindTarget(v.target, v.width, v.height);
        glDepthMask(GL_TRUE);
        // A depth capture writes no colour at all (and does not clear it).
        const GLboolean c = v.depthOnly ? GL_FALSE : GL_TRUE;
        glColorMask(c, c, c, c);
        GLbitfield bits = 0;
        if (v.clear == CameraClear::Sky && !v.depthOnly) {
            // The sky dome, drawn after the opaque things, covers the rest of the picture.
            bits |= GL_DEPTH_BUFFER_BIT;
        } else if (v.clear == CameraClear::SolidColor || v.clear == CameraClear::Sky) {
            // Sky arrives here just for a depth capture, since the branch above takes the other
            // case. The colour bit then has no effect, because the colour mask is off.
            Color c = v.clear == CameraClear::Sky ? v.sky.horizon : v.clearColor;
            glClearColor(c.r, c.g, c.b, c.a);
            bits |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        } else if (v.clear == CameraClear::DepthOnly) {
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (bits) glClear(bits);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Clockwise triangles count as front faces, so culling GL_BACK later removes the
        // counter-clockwise ones.
        glFrontFace(GL_CW);
        // Three things must agree before the map is read: the view wants shadows, the map was
        // drawn this frame, and, later in Draw, the item receives them.
        shadowsOn = v.shadows && shadowValid;
        // UseProgram sends the view's values when the program changes. Forgetting the current one
        // forces them to be sent for this view even if its first draw uses the same program as the
        // last view did.
        currentProgram = nullptr;
    }

    // Uploads the mesh if it changed, picks a program, sets blending and culling, sends the
    // material's values and draws one submesh. The program is chosen in order: lines, the
    // material's library program, particles, then the lit program in its plain or skinned form.
    // Items without a mesh, material or indices are passed over, though a depth view needs no
    // material.
    void Draw(const DrawItem& d) override {
        if (!d.mesh || (!d.material && !view.depthOnly)) return;
        GpuMesh* m = Upload(*d.mesh);
        if (!m || size_t(d.submesh) >= m->ranges.size() || !m->ranges[d.submesh].second) return;
        if (view.depthOnly) {
            DrawDepth(d, *m);
            return;
        }
        const Material& mat = *d.material;
        const uint32_t shadowFlag = (shadowsOn && d.receiveShadows) ? kReceiveShadows : 0u;
        Program* p = nullptr;
        Program* custom = nullptr;
        if (mat.shader == ShaderKind::Lines) {
            p = &lines;
        } else if (ProgramFamily* f = mat.program.empty() ? nullptr : CustomFamily(mat.program)) {
            // A face seen from behind is lit as its back only where both sides are drawn: the
            // programs then pass the back's light too and choose per pixel.
            custom = p = Variant(*f, shadowFlag | (mat.doubleSided ? kTwoSided : 0u) | KeywordFlags(*f, mat, d.overrides));
        }
        // A library program that is unknown or failed to build leaves p null up to here, so the
        // item is still drawn by a built-in one.
        if (!p && mat.shader == ShaderKind::Particle) p = &particle;
        if (!p) {
            // Must look the texture up the way ApplyProperties does, overrides first: this decides
            // whether the program is compiled to read a texture, and that function decides which
            // one is bound.
            TexturePtr tex = mat.GetTexture("_MainTex");
            if (d.overrides && d.overrides->GetTexture("_MainTex")) tex = d.overrides->GetTexture("_MainTex");
            p = Variant(d.bonePalette ? litSkinned : lit, shadowFlag | (tex ? kTextured : 0u));
            if (!p) return;
        }
        UseProgram(*p);
        if (d.bonePalette) SetBones(*p, d);

        if (mat.blend == BlendMode::Opaque) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        } else {
            glEnable(GL_BLEND);
            // Alpha has its own factors so that it builds up as coverage: 0.5 drawn over 0.5 gives
            // 0.5 + 0.5 * 0.5 = 0.75. With the colour's factors it would stay at 0.5, and a target
            // used as a picture later would look too transparent.
            if (mat.blend == BlendMode::Additive)
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces test depth but do not write it, so one drawn earlier does not hide
            // another drawn behind it later.
            glDepthMask(GL_FALSE);
        }
        // Culling is for lit, single-sided materials; particles and lines are drawn whichever way
        // they face.
        bool twoSided = mat.doubleSided || mat.shader != ShaderKind::Lit;
        if (twoSided)
            glDisable(GL_CULL_FACE);
        else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }

        SetMat4(*p, "uModel", d.model);
        // The lines program gets the view's values and the model matrix, but no material
        // properties.
        if (p != &lines) {
            glUniform1f(p->Loc("uLit"), mat.shader == ShaderKind::Lit ? 1.0f : 0.0f);
            glUniform1f(p->Loc("uTwoSided"), mat.doubleSided ? 1.0f : 0.0f);
            if (custom) ApplyCustomProperties(*p, mat, d.overrides);
            else ApplyProperties(*p, mat, d.overrides);
        }
        glBindVertexArray(m->vao);
        GLenum prim = mat.shader == ShaderKind::Lines ? GL_LINES : GL_TRIANGLES;
        // The last argument is a byte offset into the index buffer, not a pointer: a submesh that
        // starts at index 36 starts at byte 144.
        glDrawElements(prim, GLsizei(m->ranges[d.submesh].second), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(m->ranges[d.submesh].first * sizeof(uint32_t)));
    }

    // Depth only, the shapes grown sideways by the view's inflation.
    void DrawDepth(const DrawItem& d, const GpuMesh& m) {
        Program* p = d.bonePalette ? &depthSkinned : &depth;
        glUseProgram(p->id);
        // The program was bound without UseProgram, so the remembered one no longer matches GL's
        // state and must be forgotten. The view's camera matrix goes in under the light's uniform
        // name, because that is the name these programs share with the shadow pass.
        currentProgram = nullptr;
        SetMat4(*p, "uLightViewProjection", view.viewProjection);
        glUniform1f(p->Loc("uInflate"), view.depthInflate);
        if (d.bonePalette) SetBones(*p, d);
        SetMat4(*p, "uModel", d.model);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        if (d.material && d.material->doubleSided)
            glDisable(GL_CULL_FACE);
        else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        glBindVertexArray(m.vao);
        glDrawElements(GL_TRIANGLES, GLsizei(m.ranges[d.submesh].second), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(m.ranges[d.submesh].first * sizeof(uint32_t)));
    }

    void DrawSky() override {
        // The dome's colours are rebuilt only when the sky or the sun changes.
        const SkySettings& k = view.sky;
        // No light counts as a black sun. It is part of the key below, so switching the light off
        // also rebuilds the dome.
        Color sun = view.hasLight ? view.lightColor : Color::Black();
        // Holds the inputs of the dome as numbers and compares them exactly, so any movement of
        // the clouds is a change. A new setting that BuildSkyDome reads must be added here, or the
        // sky would keep its old colours. The key starts empty, which makes the first call build
        // the dome.
        std::vector<float> key = {k.zenith.r, k.zenith.g, k.zenith.b, k.horizon.r, k.horizon.g, k.horizon.b, k.ground.r,
                                  k.ground.g, k.ground.b, k.cloud.r, k.cloud.g, k.cloud.b, k.cloudCover, k.cloudScale,
                                  k.cloudOffset.x, k.cloudOffset.y, view.lightDirection.x, view.lightDirection.y,
                                  view.lightDirection.z, sun.r, sun.g, sun.b};
        if (key != skyKey) {
            skyKey = key;
            skyDome.SetData(BuildSkyDome(k, view.lightDirection, sun));
        }
        GpuMesh* m = Upload(skyDome);
        if (!m || m->ranges.empty()) return;
        UseProgram(sky);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        // The sky leaves the depth image untouched, so things drawn after it are still tested
        // against the scene alone. The mask goes back on afterwards, since a later depth clear
        // depends on it.
        glDepthMask(GL_FALSE);
        glBindVertexArray(m->vao);
        glDrawElements(GL_TRIANGLES, GLsizei(m->ranges[0].second), GL_UNSIGNED_INT, nullptr);
        glDepthMask(GL_TRUE);
    }

    // Draws src over the whole of dst, or over the screen when dst is null, in one of three ways:
    // through the material's library program, as a plain copy, or multiplied by a tint. A library
    // program that cannot be built falls through to the other two.
    void Blit(RenderTarget& src, RenderTarget* dst, const Material* material, RenderTarget* extra) override {
        // Looked up before the destination is bound, because creating a target binds its
        // framebuffer.
        GpuTarget* s = Target(src);
        if (!s) return;
        // A depth view may have left colour writing off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        BindTarget(dst, dst ? dst->Width() : screenW, dst ? dst->Height() : screenH);
        ProgramFamily* family = material && !material->program.empty() ? CustomFamily(material->program) : nullptr;
        if (family)
            if (Program* custom = Variant(*family, KeywordFlags(*family, *material, nullptr))) {
                UseProgram(*custom);
                glDisable(GL_DEPTH_TEST);
                glDisable(GL_BLEND);
                glDisable(GL_CULL_FACE);
                glDepthMask(GL_FALSE);
                ApplyCustomProperties(*custom, *material, nullptr);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, s->color);
                glUniform1i(custom->Loc("_MainTex"), 0);
                // Units 5 and 6: past those the material's own textures take.
                glActiveTexture(GL_TEXTURE5);
                // A source without a depth image reads as 1 everywhere, as if nothing stood in
                // front of the far plane.
                glBindTexture(GL_TEXTURE_2D, s->depth ? s->depth : white);
                glUniform1i(custom->Loc("_CameraDepth"), 5);
                GpuTarget* e = extra ? Target(*extra) : nullptr;
                glActiveTexture(GL_TEXTURE6);
                glBindTexture(GL_TEXTURE_2D, e ? e->color : white);
                glUniform1i(custom->Loc("_BloomTex"), 6);
                // Carries the size and the step of one pixel: a 1920 by 1080 source gives 1920,
                // 1080, about 0.00052 and about 0.00093.
                glUniform4f(custom->Loc("_SourceSize"), float(src.Width()), float(src.Height()), 1.0f / float(src.Width()),
                            1.0f / float(src.Height()));
                glActiveTexture(GL_TEXTURE0);
                glBindVertexArray(emptyVao);
                // Three vertices make one triangle over the whole picture. No attributes are
                // enabled, so the vertex shader has to produce the positions by itself.
                glDrawArrays(GL_TRIANGLES, 0, 3);
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
                currentProgram = nullptr;
                return;
            }
        Color tint = material ? material->GetColor("_Color") : Color::White();
        // A plain copy (the upscale of a smaller picture) skips the tint's multiply.
        if (tint == Color::White()) {
            glUseProgram(copy.id);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, s->color);
            glUniform1i(copy.Loc("uSource"), 0);
            glBindVertexArray(emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glEnable(GL_DEPTH_TEST);
            // The copy program was bound directly. If the old entry stayed, UseProgram could take
            // its program for bound and the next draw would run with this one.
            currentProgram = nullptr;
            return;
        }
        UseProgram(blit);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s->color);
        glUniform1i(blit.Loc("uSource"), 0);
        glUniform4f(blit.Loc("_Color"), tint.r, tint.g, tint.b, tint.a);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_DEPTH_TEST);
        currentProgram = nullptr;
    }

    // Gives tightly packed RGBA with the top row first, and the size in w and h. A null src reads
    // the screen at the size BeginFrame was given.
    bool ReadPixels(RenderTarget* src, int& w, int& h, std::vector<uint8_t>& rgba) override {
        if (src) {
            GpuTarget* t = Target(*src);
            if (!t) return false;
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
            w = src->Width();
            h = src->Height();
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            w = screenW;
            h = screenH;
        }
        std::vector<uint8_t> raw(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        if (glGetError() != GL_NO_ERROR) return false;
        // GL's first row is the bottom one.
        rgba.resize(raw.size());
        const size_t row = size_t(w) * 4;
        // Turns the picture over: with h = 3, output row 0 comes from raw row 2 and row 2 from raw
        // row 0.
        for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * row], &raw[size_t(h - 1 - y) * row], row);
        return true;
    }

    // Draws the interface over the screen in one buffer upload, then one draw call per command in
    // list order, so later commands cover earlier ones.
    void DrawUI(const UIDrawList& list, int w, int h) override {
        if (list.vertices.empty() || list.indices.empty()) return;
        // Made on first use. The vertex array remembers the attribute layout and the index buffer,
        // so later frames merely refill the two buffers.
        if (!uiVao) {
            glGenVertexArrays(1, &uiVao);
            glGenBuffers(1, &uiVbo);
            glGenBuffers(1, &uiEbo);
            glBindVertexArray(uiVao);
            glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
            const GLsizei stride = sizeof(UIVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UIVertex, uv)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UIVertex, color)));
        }
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        // Specifying the whole buffer anew lets the driver hand out fresh memory instead of
        // waiting for draws that still read the old content.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(UIVertex)), list.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
        BindTarget(nullptr, w, h);
        // Needed after a depth view, which turns colour writing off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(ui.id);
        currentProgram = nullptr;
        glUniform2f(ui.Loc("uScreen"), float(w), float(h));
        glUniform1i(ui.Loc("uAtlas"), 0);
        glUniform1i(ui.Loc("uEffectTex"), 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const UIDrawCommand& c : list.commands) {
            if (!c.indexCount) continue;
            if (c.clip) {
                glEnable(GL_SCISSOR_TEST);
                // GL rejects a negative width or height with an error and would keep the previous
                // rectangle. Clamped to 0, such a clip hides its command entirely.
                glScissor(c.clipX, c.clipY, std::max(0, c.clipW), std::max(0, c.clipH));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            // The effect texture goes first so that unit 0 is the active one at the end. The unit
            // is selected before TextureId runs, because an upload binds its texture to whichever
            // unit is active.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, c.effectTexture ? TextureId(*c.effectTexture) : white);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, c.texture ? TextureId(*c.texture) : white);
            // Must follow TextureId, which may have just given the image more rows and so changed
            // the factor.
            glUniform1f(ui.Loc("uRowScale"), c.texture ? RowScale(*c.texture) : 1.0f);
            glUniform1i(ui.Loc("uEffect"), int(c.effect));
            glUniform4fv(ui.Loc("uParam0"), 1, &c.params[0].x);
            glUniform4fv(ui.Loc("uParam1"), 1, &c.params[1].x);
            glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(uint32_t)));
        }
        // A scissor left on would cut later clears and draws, in this frame and the next.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }

    // Blocks until the GPU has carried out everything sent so far.
    void Finish() override { glFinish(); }

    void EndFrame() override {
        // Unbinding keeps a later index buffer binding from being recorded in the last vertex
        // array drawn.
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

private:
    // Compiles both stages with the same defines and links them. When a stage fails, p.id stays 0;
    // when linking fails, p.id holds the dead program, which Variant or the destructor deletes.
    bool Link(Program& p, const char* vs, const char* fs, std::string& error, const std::string& defines = {}) {
        GLuint v = Compile(GL_VERTEX_SHADER, ShaderSource(vs, gles, defines), error);
        if (!v) return false;
        GLuint f = Compile(GL_FRAGMENT_SHADER, ShaderSource(fs, gles, defines), error);
        if (!f) {
            glDeleteShader(v);
            return false;
        }
        p.id = glCreateProgram();
        glAttachShader(p.id, v);
        glAttachShader(p.id, f);
        glLinkProgram(p.id);
        // Attached shaders are merely marked here. GL keeps them until the program is deleted, so
        // no handles have to be stored.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
            error = log;
            return false;
        }
        return true;
    }

    // Sends the view's values once per switch of program, not per draw. Code that binds a program
    // by other means or changes the view must therefore set currentProgram to null. Names a
    // program does not use have location -1 and are ignored.
    void UseProgram(Program& p) {
        if (currentProgram == &p) return;
        currentProgram = &p;
        glUseProgram(p.id);
        SetMat4(p, "uViewProjection", view.viewProjection);
        SetMat4(p, "uLightViewProjection", view.lightViewProjection);
        glUniform3fv(p.Loc("uCameraPosition"), 1, &view.cameraPosition.x);
        glUniform3fv(p.Loc("uLightDirection"), 1, &view.lightDirection.x);
        SetColor3(p, "uLightColor", view.hasLight ? view.lightColor : Color::Black());
        SetColor3(p, "uAmbientSky", view.ambientSky);
        SetColor3(p, "uAmbientGround", view.ambientGround);
        SetColor3(p, "uFogColor", view.fog.color);
        glUniform3f(p.Loc("uFogParams"), view.fog.start, view.fog.end, view.fog.enabled ? 1.0f : 0.0f);
        glUniform1f(p.Loc("uShadowStrength"), view.shadowStrength);
        // The size and the step of one pixel; the lower bound of 1 avoids dividing by zero in an
        // empty view.
        glUniform4f(p.Loc("uViewSize"), float(view.width), float(view.height), 1.0f / float(std::max(1, view.width)),
                    1.0f / float(std::max(1, view.height)));
        glUniform2f(p.Loc("uClipPlanes"), view.nearClip, view.farClip);
        // Unit 8: the reflection probe's image.
        glUniform1f(p.Loc("uReflectionOn"), view.reflection ? 1.0f : 0.0f);
        // The texture is bound, and uploaded if need be, just for programs that read it. Unit 8 is
        // selected first so that an upload does not disturb the texture on another unit.
        if (GLint loc = p.Loc("uReflectionMap"); loc >= 0) {
            glUniform1i(loc, 8);
            glActiveTexture(GL_TEXTURE8);
            glBindTexture(GL_TEXTURE_2D, view.reflection ? TextureId(*view.reflection) : white);
        }
        // Unit 0: main texture; unit 7: the shadow map.
        glUniform1i(p.Loc("_MainTex"), 0);
        glUniform1i(p.Loc("uShadowMap"), 7);
        glActiveTexture(GL_TEXTURE7);
        // Before any shadow map exists this binds 0. That goes unread, since shadowsOn is then
        // false and variants built without RECEIVE_SHADOWS do not use the map.
        glBindTexture(GL_TEXTURE_2D, shadowDepth);
    }

    // Each value is looked up in three steps: the default, the material, then the override, with
    // the result so far passed on as the next default. A gloss of 0.4 in the material stays 0.4
    // when the overrides do not name it. These uniforms are sent on every draw, so nothing is left
    // over from the previous item.
    void ApplyProperties(Program& p, const Material& mat, const PropertySet* over) {
        auto color = [&](const char* n, Color def) {
            Color c = mat.GetColor(n, def);
            if (over) c = over->GetColor(n, c);
            glUniform4f(p.Loc(n), c.r, c.g, c.b, c.a);
        };
        color("_Color", Color::White());
        color("_Emission", Color(0, 0, 0, 0));
        Vec4 tiling = mat.GetVector("_Tiling", Vec4(1, 1, 0, 0));
        if (over) tiling = over->GetVector("_Tiling", tiling);
        glUniform4f(p.Loc("_Tiling"), tiling.x, tiling.y, tiling.z, tiling.w);
        float gloss = mat.GetFloat("_Glossiness", 0.0f);
        if (over) gloss = over->GetFloat("_Glossiness", gloss);
        glUniform1f(p.Loc("_Glossiness"), gloss);
        TexturePtr tex = mat.GetTexture("_MainTex");
        if (over && over->GetTexture("_MainTex")) tex = over->GetTexture("_MainTex");
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex ? TextureId(*tex) : white);
    }

    // A library program, read on first use; null when the library has none of that name.
    ProgramFamily* CustomFamily(const std::string& name) {
        // A new library version throws away every compiled family at once. currentProgram may
        // point into one of them, so it is cleared too.
        if (customVersion != ShaderLibrary::Version()) {
            for (auto& [_, f] : customPrograms) FreeFamily(f);
            customPrograms.clear();
            customVersion = ShaderLibrary::Version();
            currentProgram = nullptr;
        }
        auto it = customPrograms.find(name);
        if (it == customPrograms.end()) {
            // A name the library lacks is stored with empty sources, so it is not looked up again
            // until the library's version changes. The empty vertex source is what makes the
            // return below give null.
            ProgramFamily f;
            f.name = name;
            if (const ShaderProgramSource* src = ShaderLibrary::Find(name)) {
                f.vertex = src->vertex;
                f.fragment = src->fragment;
                // The line break matters: the fragment's first directive must begin its own line
                // to be seen.
                f.keywords = SourceKeywords(f.vertex + "\n" + f.fragment);
            }
            it = customPrograms.emplace(name, std::move(f)).first;
        }
        return it->second.vertex.empty() ? nullptr : &it->second;
    }

    // The bits of the family's keywords that are on in the material (or its overrides).
    static uint32_t KeywordFlags(const ProgramFamily& f, const Material& mat, const PropertySet* over) {
        uint32_t flags = 0;
        for (size_t i = 0; i < f.keywords.size(); ++i) {
            // A keyword is a float property that counts as on above 0.5. An override can also
            // switch one off: 1 in the material and 0 in the overrides gives off. The third
            // keyword (i = 2) sets bit 5, the value 32.
            float v = mat.GetFloat(f.keywords[i], 0.0f);
            if (over) v = over->GetFloat(f.keywords[i], v);
            if (v > 0.5f) flags |= 1u << (kFirstKeywordBit + int(i));
        }
        return flags;
    }

    // The program of that combination, built on first use. One that fails to build is
    // logged once and stays null (the caller falls back to a built-in program).
    Program* Variant(ProgramFamily& f, uint32_t flags, std::string* errorOut = nullptr) {
        auto it = f.variants.find(flags);
        // Also returns the stored null of a failed build, so a broken shader is not compiled again
        // on each draw.
        if (it != f.variants.end()) return it->second.get();
        std::string defines;
        if (flags & kReceiveShadows) defines += "#define RECEIVE_SHADOWS 1\n";
        if (flags & kTextured) defines += "#define TEXTURED 1\n";
        if (flags & kTwoSided) defines += "#define TWO_SIDED 1\n";
        // Reverses KeywordFlags: flags of 9 are 8 + 1, which define RECEIVE_SHADOWS and the first
        // keyword.
        for (size_t i = 0; i < f.keywords.size(); ++i)
            if (flags & (1u << (kFirstKeywordBit + int(i)))) defines += "#define " + f.keywords[i] + " 1\n";
        auto prog = std::make_unique<Program>();
        std::string error;
        if (!Link(*prog, f.vertex.c_str(), f.fragment.c_str(), error, defines)) {
            Log::Warn("Shader program " + f.name + " failed: " + error);
            if (errorOut) *errorOut = error;
            if (prog->id) glDeleteProgram(prog->id);
            prog.reset();
        }
        // Taken before the move empties prog. The address stays good while the map grows, because
        // the map holds the pointer and not the program itself.
        Program* raw = prog.get();
        f.variants.emplace(flags, std::move(prog));
        return raw;
    }

    // Pointers handed out by Variant are dead after this, so a caller that goes on drawing must
    // clear currentProgram.
    void FreeFamily(ProgramFamily& f) {
        for (auto& [_, p] : f.variants)
            if (p && p->id) glDeleteProgram(p->id);
        f.variants.clear();
    }

    // Every named value of the material, then of the overrides, goes to the uniform of the
    // same name; textures take units 1..6 (0 is the main texture, 7 the shadow map).
    void ApplyCustomProperties(Program& p, const Material& mat, const PropertySet* over) {
        // Merged first, so a name in both sets is sent once, with the override's value, and takes
        // up one texture unit.
        PropertySet merged;
        merged.Overlay(mat);
        if (over) merged.Overlay(*over);
        int unit = 1;
        bool mainBound = false;
        for (const auto& [name, value] : merged.Values()) {
            GLint loc = p.Loc(name);
            // Skipping names the program does not use also saves units: such a texture does not
            // count towards the six.
            if (loc < 0) continue;
            if (auto* f = std::get_if<float>(&value)) glUniform1f(loc, *f);
            else if (auto* c = std::get_if<Color>(&value)) glUniform4f(loc, c->r, c->g, c->b, c->a);
            else if (auto* v = std::get_if<Vec4>(&value)) glUniform4f(loc, v->x, v->y, v->z, v->w);
            else if (auto* t = std::get_if<TexturePtr>(&value)) {
                // The main texture has its own unit, and the others are numbered as Values()
                // yields them. Any beyond unit 6 are left out, since 7 holds the shadow map.
                int u = name == "_MainTex" ? 0 : unit++;
                if (u > 6) continue;
                glActiveTexture(GLenum(GL_TEXTURE0 + u));
                glBindTexture(GL_TEXTURE_2D, *t ? TextureId(**t) : white);
                glUniform1i(loc, u);
                mainBound |= u == 0;
            } else if (auto* tt = std::get_if<TargetTexture>(&value)) {
                // Only a target some camera has already drawn: creating one here would bind
                // its framebuffer in the middle of this view. Until then it reads as white
                // (depth 1: nothing there).
                int u = unit++;
                if (u > 6) continue;
                GLuint id = white;
                if (tt->target)
                    if (auto it = targets.find(tt->target->Id()); it != targets.end())
                        id = tt->depth ? (it->second.depth ? it->second.depth : white) : it->second.color;
                glActiveTexture(GLenum(GL_TEXTURE0 + u));
                glBindTexture(GL_TEXTURE_2D, id);
                glUniform1i(loc, u);
            }
        }
        // Without this the shader would read whatever the previous draw left on unit 0.
        if (!mainBound) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, white);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Returns the GL texture for an image, uploading as little as it can: nothing when the version
    // matches, the changed rows when the storage still fits, otherwise the whole image. An upload
    // binds to the active unit, so callers select theirs first and bind the returned id
    // themselves.
    GLuint TextureId(const Texture& t) {
        GpuTexture& g = textures[t.Id()];
        if (g.id && g.version == t.Version()) return g.id;
        const bool mipmapped = t.filter == TextureFilter::Mipmapped;
        int first = 0, count = 0;
        // Mipmapped images do not take this way, because their smaller levels would have to be
        // made again. If the texture cannot name the rows changed since that version, the full
        // upload below runs. A count of 0 just records the new version.
        if (g.id && !mipmapped && t.RowsInUse() <= g.rows && t.ChangedRowsSince(g.version, first, count)) {
            // Only the rows written since the last upload.
            if (count > 0) {
                glBindTexture(GL_TEXTURE_2D, g.id);
                // Four bytes per pixel: in an image 256 wide, row 10 starts at byte 10 * 256 * 4 =
                // 10240.
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, t.Width(), count, GL_RGBA, GL_UNSIGNED_BYTE,
                                t.Pixels().data() + size_t(first) * size_t(t.Width()) * 4);
            }
            g.version = t.Version();
            t.NoteUploaded();
            return g.id;
        }
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        // Mip levels are computed from the complete image, so a mipmapped one is not cut down to
        // the rows in use.
        const int rows = mipmapped ? t.Height() : t.RowsInUse();
        if (rows >= t.Height()) {
            g.rows = t.Height();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.Pixels().data());
        } else {
            // An image filled from the bottom gets storage for the rows in use, rounded up to
            // a power of two (more when it grows past them), and its v coordinates are scaled
            // to match where it is drawn (the interface's atlas: RowScale). The software
            // renderer clears every texel it allocates: a 2048-square atlas a quarter full
            // takes 4 MB of it, not 16.
            g.rows = 1;
            while (g.rows < rows) g.rows *= 2;
            // In an image 2048 high, 600 rows in use get storage for 1024. If the height is 1500
            // and 1100 rows are in use, the doubling reaches 2048 and is cut back to 1500.
            g.rows = std::min(g.rows, t.Height());
            // Reserves the rows without content; the call below fills those in use, and rows above
            // them hold nothing meaningful until they are written.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), g.rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            if (rows > 0)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.Width(), rows, GL_RGBA, GL_UNSIGNED_BYTE, t.Pixels().data());
        }
        GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (mipmapped) {
            glGenerateMipmap(GL_TEXTURE_2D);
            // Nearest mip level: trilinear filtering costs a software renderer dearly for little.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR);
        g.version = t.Version();
        t.NoteUploaded();
        return g.id;
    }

    // How much taller the image is than its storage on the GPU (1 for a whole one): the
    // factor its v coordinates are multiplied by. After TextureId.
    float RowScale(const Texture& t) const {
        // 2048 rows with storage for 1024 give 2, so v = 0.25 in the image is read at 0.5 in the
        // smaller texture. A texture not uploaded yet gives 1.
        auto it = textures.find(t.Id());
        return it == textures.end() || it->second.rows <= 0 ? 1.0f : float(t.Height()) / float(it->second.rows);
    }

    // Returns the mesh's GPU copy and rebuilds it completely when its version has changed. The
    // pointer stays valid until Release removes the mesh, because adding entries to an
    // unordered_map does not move the others.
    GpuMesh* Upload(const Mesh& mesh) {
        GpuMesh& g = meshes[mesh.Id()];
        if (g.vao && g.version == mesh.Version()) return &g;
        const MeshData& d = mesh.Data();
        const size_t n = d.positions.size();
        std::vector<Vertex> verts(n);
        for (size_t i = 0; i < n; ++i) {
            Vertex& v = verts[i];
            std::memcpy(v.position, &d.positions[i].x, sizeof v.position);
            // Attribute lists may be shorter than the positions, or empty. Missing normals point
            // up, missing uvs are 0 and missing colours are white, so the shaders need no special
            // case.
            Vec3 nn = i < d.normals.size() ? d.normals[i] : Vector3::up;
            std::memcpy(v.normal, &nn.x, sizeof v.normal);
            Vec2 uv = i < d.uv[0].size() ? d.uv[0][i] : Vec2(0.0f);
            v.uv[0] = uv.x;
            v.uv[1] = uv.y;
            Color c = i < d.colors.size() ? d.colors[i] : Color::White();
            v.color[0] = Byte(c.r);
            v.color[1] = Byte(c.g);
            v.color[2] = Byte(c.b);
            v.color[3] = Byte(c.a);
            if (i < mesh.boneWeights.size()) {
                for (int k = 0; k < 4; ++k) {
                    v.boneIndex[k] = mesh.boneWeights[i].index[size_t(k)];
                    v.boneWeight[k] = Byte(mesh.boneWeights[i].weight[size_t(k)]);
                }
            } else {
                std::memset(v.boneIndex, 0, 4);
                std::memset(v.boneWeight, 0, 4);
            }
        }
        std::vector<uint32_t> indices;
        g.ranges.clear();
        for (auto& s : d.submeshes) {
            // All submeshes share one index buffer: 36 and 12 indices become the ranges (0, 36)
            // and (36, 12). The count is filled in after the loop because indices outside the
            // vertex list are dropped, which keeps GL from reading past the vertex buffer.
            g.ranges.emplace_back(indices.size(), 0);
            for (uint32_t idx : s)
                if (idx < n) indices.push_back(idx);
            g.ranges.back().second = indices.size() - g.ranges.back().first;
        }
        bool fresh = !g.vao;
        if (fresh) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ebo);
        }
        // Bound before the index buffer, since the vertex array records that binding. In the other
        // order the index buffer would be attached to whichever array was bound before.
        glBindVertexArray(g.vao);
        GLenum usage = mesh.dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex)), verts.empty() ? nullptr : verts.data(), usage);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.empty() ? nullptr : indices.data(), usage);
        // Once is enough: refilling keeps the buffer names, so the layout stored in the vertex
        // array still points at the right data.
        if (fresh) {
            const GLsizei stride = sizeof(Vertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
            glEnableVertexAttribArray(4);
            // Bone indices are passed unscaled, so 7 arrives as 7, while the weights below are
            // scaled from 0..255 to 0..1.
            glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, boneIndex)));
            glEnableVertexAttribArray(5);
            glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, boneWeight)));
        }
        g.version = mesh.Version();
        return &g;
    }

    // Finds a target's GPU images by id and makes them on first use. The size is read at creation
    // alone, so an existing entry keeps its dimensions. Creating one changes the bound framebuffer
    // and the texture on the active unit.
    GpuTarget* Target(RenderTarget& rt) {
        auto it = targets.find(rt.Id());
        if (it != targets.end()) return &it->second;
        GpuTarget t;
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.Width(), rt.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        if (rt.HasDepth()) {
            glGenTextures(1, &t.depth);
            glBindTexture(GL_TEXTURE_2D, t.depth);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, rt.Width(), rt.Height(), 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
        }
        // A target that fails is freed and not stored, so the next use tries again.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warn("render target incomplete");
            FreeTarget(t);
            return nullptr;
        }
        return &(targets[rt.Id()] = t);
    }

    void BindTarget(RenderTarget* rt, int w, int h) {
        // The framebuffer is bound again after Target, whose creation path may have bound another.
        // Null, or a target that could not be made, selects the screen.
        GpuTarget* t = rt ? Target(*rt) : nullptr;
        glBindFramebuffer(GL_FRAMEBUFFER, t ? t->fbo : 0);
        glViewport(0, 0, w, h);
    }

    void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    void FreeTarget(GpuTarget& t) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteTextures(1, &t.depth);
    }
    void SetBones(Program& p, const DrawItem& d) {
        // Drivers differ in whether they list a uniform array with or without "[0]", so both names
        // are tried. The palette holds twelve floats per bone, and at most 64 bones are sent.
        GLint loc = p.Loc("uBones[0]");
        if (loc < 0) loc = p.Loc("uBones");
        if (loc >= 0) glUniformMatrix3x4fv(loc, GLsizei(std::min(d.boneCount, 64)), GL_FALSE, d.bonePalette);
    }
    // glm stores matrices column by column, as GL expects, so they go over without transposing.
    void SetMat4(Program& p, const char* n, const Mat4& m) { glUniformMatrix4fv(p.Loc(n), 1, GL_FALSE, &m[0][0]); }
    void SetColor3(Program& p, const char* n, const Color& c) { glUniform3f(p.Loc(n), c.r, c.g, c.b); }

    bool gles;
    Program particle, lines, shadow, sky, blit, copy, shadowSkinned, ui, depth, depthSkinned;
    ProgramFamily lit, litSkinned;
    GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
    std::unordered_map<std::string, ProgramFamily> customPrograms;
    uint64_t customVersion = 0;
    // Points at a member program or into a family's variants and owns nothing. Null means that the
    // next UseProgram has to bind and send everything.
    Program* currentProgram = nullptr;
    GLuint emptyVao = 0, white = 0, shadowFbo = 0, shadowDepth = 0;
    Mesh skyDome;
    std::vector<float> skyKey;
    int shadowRes = 0;
    // shadowValid speaks for the frame, shadowsOn for the current view, and shadowSoft records the
    // filter the shadow texture has now.
    bool shadowValid = false, shadowsOn = false, shadowSoft = true;
    int screenW = 1, screenH = 1;
    ViewState view;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<uint64_t, GpuTexture> textures;
    std::unordered_map<uint64_t, GpuTarget> targets;
};

}  // namespace

// Needs a current GL context, which is asked for its version and kind. Returns null, with the
// reason logged, when the context is too old or Init fails, so the caller must be ready to go
// without this backend.
std::unique_ptr<RenderBackend> CreateGLRenderBackend(bool gles) {
    int version = epoxy_gl_version();
    bool es = !epoxy_is_desktop_gl();
    // epoxy reports versions as major times ten plus minor, so 33 is GL 3.3 and 30 is GLES 3.0.
    if (version < (es ? 30 : 33)) {
        Log::Warn("GL renderer unavailable: context version " + std::to_string(version));
        return nullptr;
    }
    // An ES context gets ES shader sources even when the caller did not ask for them, as it could
    // not compile the desktop ones.
    auto b = std::make_unique<GLRenderBackend>(gles || es);
    std::string error;
    if (!b->Init(error)) {
        Log::Warn("GL renderer unavailable: " + error);
        return nullptr;
    }
    return b;
}

}  // namespace vantor
