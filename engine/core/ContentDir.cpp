/*
 * Finds the content folder once and remembers the outcome in a single state guarded by a mutex.
 * The first Get or Error runs the search; Set replaces its result and Reset makes the next call
 * search again. Get returns a reference into that state, so a later Set or Reset changes what the
 * caller sees through it.
 */
#include "engine/core/ContentDir.h"

#include <SDL.h>

#include <mutex>
#include <system_error>
#include <vector>

#ifndef VANTOR_CONTENT_FROM_BIN
// A build can define its own path. It is taken from the executable's folder, so /opt/bin gives
// /opt/share/vantor/content.
#define VANTOR_CONTENT_FROM_BIN "../share/vantor/content"
#endif

namespace vantor {
namespace {

struct State {
    std::mutex mutex;
    bool resolved = false;
    std::filesystem::path dir;
    std::string error;
};

State& S() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static State s;
    return s;
}

std::vector<std::filesystem::path> Candidates() {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path exe = ContentDir::ExecutableFolder();
    if (exe.empty()) return out;
    out.push_back(exe / "content");
    out.push_back((exe / VANTOR_CONTENT_FROM_BIN).lexically_normal());
    return out;
}

void ResolveLocked(State& s) {
    if (s.resolved) return;
    // Set before the search, so a failure is remembered too and the disk is not searched on each
    // call.
    s.resolved = true;
    const auto places = Candidates();
    for (const auto& p : places)
        if (ContentDir::LooksLikeContent(p)) {
            std::error_code ec;
            auto abs = std::filesystem::canonical(p, ec);
            // Falls back to the path as found when links cannot be resolved.
            s.dir = ec ? p : abs;
            s.error.clear();
            return;
        }
    s.error = "cannot find the game's content (looked in";
    if (places.empty()) s.error += " nothing: the executable's folder is unknown";
    for (size_t i = 0; i < places.size(); ++i) s.error += (i ? ", " : " ") + places[i].string();
    s.error += "); use --content-dir DIR";
}

}  // namespace

std::filesystem::path ContentDir::ExecutableFolder() {
    // SDL asks the system (on Linux /proc/self/exe), without initialising a subsystem.
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path p(base);
        // SDL hands over ownership of the string; the path has already copied it.
        SDL_free(base);
        return p.lexically_normal();
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

bool ContentDir::LooksLikeContent(const std::filesystem::path& dir) {
    std::error_code ec;
    // With the error code form, a missing or unreadable folder gives false instead of an
    // exception.
    return std::filesystem::is_directory(dir / "levels", ec);
}

const std::filesystem::path& ContentDir::Get() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The lock must already be held here, as ResolveLocked takes none itself.
    ResolveLocked(s);
    return s.dir;
}

std::string ContentDir::Path(const std::string& relative) { return (Get() / relative).string(); }

bool ContentDir::Found() { return !Get().empty(); }

std::string ContentDir::Error() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    ResolveLocked(s);
    return s.error;
}

bool ContentDir::Set(const std::filesystem::path& dir, std::string* why) {
    // Tested before anything changes, so a refused folder leaves the current choice in place.
    if (!LooksLikeContent(dir)) {
        if (why) *why = dir.string() + " is not a content folder (it has no levels/ folder)";
        return false;
    }
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::error_code ec;
    // Made absolute so that a later change of working directory does not move it.
    auto abs = std::filesystem::absolute(dir, ec);
    s.dir = ec ? dir : abs.lexically_normal();
    s.error.clear();
    s.resolved = true;
    return true;
}

void ContentDir::Reset() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.resolved = false;
    s.dir.clear();
    s.error.clear();
}

}  // namespace vantor
