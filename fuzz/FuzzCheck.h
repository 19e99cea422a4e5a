#pragma once
// What the fuzz targets share: quiet logs (a rejected input is the normal case) and a check
// that stops the run with a message the fuzzer keeps next to the input that broke it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/math/Math.h"

#define FUZZ_CHECK(cond, what)                                                         \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", std::string(what).c_str(), __FILE__, __LINE__); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

namespace vantor::fuzz {

inline void Quiet() {
    static bool once = [] {
        Log::SetQuiet(true);
        return true;
    }();
    (void)once;
}

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace vantor::fuzz
