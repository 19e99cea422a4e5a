// The lenient date parser of the save's lastActiveTime: any date it reads, written in the
// default form, reads back as the same moment.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/store/Clock.h"
#include "fuzz/FuzzCheck.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto t = Clock::Parse(text);
    if (!t) return 0;
    const std::string shown = Clock::Format(*t);
    auto back = Clock::Parse(shown);
    FUZZ_CHECK(back && *back == *t, "\"" + text + "\" reads as " + shown + ", which does not read back");
    Clock::UtcDate(*t);
    return 0;
}
