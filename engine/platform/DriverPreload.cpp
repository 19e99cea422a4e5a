#include "engine/platform/DriverPreload.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#endif

namespace vantor {
namespace {

#if defined(__linux__) && !defined(__ANDROID__)
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of a library the process has open, or empty.
std::string FolderOf(void* handle) {
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    std::string path = map->l_name;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void LoadDriverFiles() {
    // The GL and EGL front ends SDL opens for a window, and Mesa's vendor libraries behind
    // them; the same flags the loaders use, so nothing about their binding changes.
    for (const char* name : {"libGL.so.1", "libEGL.so.1", "libGLX_mesa.so.0"}) dlopen(name, RTLD_NOW | RTLD_LOCAL);
    void* mesa = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    // Mesa's drivers: the folder it is told to search, else the dri/ folder by its own
    // libraries. Every gallium driver there is the same file under another name (the loader
    // knows a file it has mapped by its inode), so the software rasteriser's name stands
    // for whichever the window picks.
    std::vector<std::string> folders;
    if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"); env && *env) {
        const std::string list = env;
        for (size_t at = 0; at <= list.size();) {
            size_t end = list.find(':', at);
            if (end == std::string::npos) end = list.size();
            if (end > at) folders.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    if (std::string lib = FolderOf(mesa); !lib.empty()) folders.push_back(lib + "/dri");
    for (const std::string& folder : folders) {
        const std::string driver = folder + "/swrast_dri.so";
        if (IsFile(driver) && dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL)) break;
    }
}
#endif

std::mutex g_mutex;
std::condition_variable g_loadedChanged;
std::thread g_thread;
bool g_started = false;
bool g_loaded = false;  // the driver's files: nothing more to wait for before a window
bool g_idle = false;    // the thread has run out of work and takes no more
std::deque<std::function<void()>> g_after;

void Run() {
#if defined(__linux__) && !defined(__ANDROID__)
    LoadDriverFiles();
#endif
    std::unique_lock<std::mutex> lock(g_mutex);
    g_loaded = true;
    g_loadedChanged.notify_all();
    while (!g_after.empty()) {
        std::function<void()> job = std::move(g_after.front());
        g_after.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
    g_idle = true;
}

// Joins a thread still loading when the process ends early (an error before any window).
struct JoinAtExit {
    ~JoinAtExit() {
        FinishDriverPreload();
        if (g_thread.joinable()) g_thread.join();
    }
} g_joinAtExit;

}  // namespace

void StartDriverPreload() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_started) return;
    g_started = true;
    // A window on a display without a driver of Mesa's finds nothing here and loses nothing.
    g_thread = std::thread(Run);
#endif
}

void FinishDriverPreload() {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_loadedChanged.wait(lock, [] { return !g_started || g_loaded; });
}

bool RunAfterDriverPreload(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_started || g_idle) return false;
    g_after.push_back(std::move(job));
    return true;
}

}  // namespace vantor
