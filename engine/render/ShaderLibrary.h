#pragma once
// Named shader programs beyond the built-in kinds, loaded from text (content/shaders).
// Bodies carry no #version line: the backend adds the desktop or ES header. A program's
// uniforms are fed by name from its material and the renderer's override blocks: floats,
// colours and vectors as float/vec4, textures on their own units.
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

struct ShaderProgramSource {
    std::string vertex, fragment;
};

class ShaderLibrary {
public:
    static void Register(const std::string& name, std::string vertexBody, std::string fragmentBody);
    // Null when no program of that name is registered.
    static const ShaderProgramSource* Find(const std::string& name);
    // Registers every <name>.frag of the folder. Its vertex stage is <name>.vert, or
    // common.vert; common.glsl, when present, is put in front of every fragment body.
    // Returns the number registered; unreadable files are listed in errors.
    static int LoadFolder(const std::string& folder, std::vector<std::string>* errors = nullptr);
    static std::vector<std::string> Names();
    // Bumped on every change so backends drop compiled copies.
    static uint64_t Version();
};

}  // namespace vantor
