/*
 * Keeps shader program text by name in one process-wide map, filled by direct registration or by
 * scanning a folder. Lookups hand out pointers into that map, and a counter moves on with each
 * registration so that holders of compiled programs can tell that theirs may be stale. Nothing
 * here compiles GLSL or takes a lock, so calls from several threads need outside ordering.
 */
#include "engine/render/ShaderLibrary.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace vantor {
namespace {
// Built on first use, so registration from another file's static initialiser finds a live map.
std::map<std::string, ShaderProgramSource>& Programs() {
    static std::map<std::string, ShaderProgramSource> programs;
    return programs;
}
uint64_t g_version = 1;

bool ReadText(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}
}  // namespace

void ShaderLibrary::Register(const std::string& name, std::string vertexBody, std::string fragmentBody) {
    Programs()[name] = {std::move(vertexBody), std::move(fragmentBody)};
    ++g_version;
}

// The pointer survives later registrations of other names, since map nodes do not move;
// registering the same name again replaces the strings behind it.
const ShaderProgramSource* ShaderLibrary::Find(const std::string& name) {
    auto it = Programs().find(name);
    return it == Programs().end() ? nullptr : &it->second;
}

int ShaderLibrary::LoadFolder(const std::string& folder, std::vector<std::string>* errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (errors) errors->push_back(folder + ": not a folder");
        return 0;
    }
    std::string commonVert, commonFrag;
    ReadText(fs::path(folder) / "common.vert", commonVert);
    ReadText(fs::path(folder) / "common.glsl", commonFrag);
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".frag") continue;
        std::string frag, vert;
        if (!ReadText(e.path(), frag)) {
            if (errors) errors->push_back(e.path().string() + ": cannot read");
            continue;
        }
        fs::path vp = e.path();
        vp.replace_extension(".vert");
        // A failed read leaves vert empty, so without common.vert as well the check below skips
        // the program.
        const bool shared = !ReadText(vp, vert);
        if (shared) vert = commonVert;
        if (vert.empty()) {
            if (errors) errors->push_back(e.path().string() + ": no vertex stage");
            continue;
        }
        // The shared pixel code reads what only the shared vertex stage writes where this
        // is defined.
        Register(e.path().stem().string(), vert,
                 (shared ? "#define SHARED_VERTEX_STAGE 1\n" : "") + commonFrag + "\n" + frag);
        ++count;
    }
    return count;
}

std::vector<std::string> ShaderLibrary::Names() {
    std::vector<std::string> out;
    for (const auto& [name, _] : Programs()) out.push_back(name);
    return out;
}

uint64_t ShaderLibrary::Version() { return g_version; }

}  // namespace vantor
