// The stored save document: whatever the text, a document that loads survives a save and a
// load unchanged, and nothing written back is unreadable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "game/core/UserData.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    std::vector<std::string> problems;
    auto loaded = UserData::FromJsonText(text, &why, &problems);
    if (!loaded) {
        FUZZ_CHECK(!why.empty(), "a refused text says why");
        return 0;
    }
    // What a run does after the load (counters raised, old ids upgraded, defaults filled).
    loaded->OnAfterDeserialize();
    const std::string saved = loaded->ToJsonText();
    std::vector<std::string> again;
    auto reread = UserData::FromJsonText(saved, &why, &again);
    FUZZ_CHECK(reread, "a saved document loads: " + why + "\n" + saved);
    FUZZ_CHECK(again.empty(), "a saved document loads without defaults: " + (again.empty() ? "" : again[0]) + "\n" + saved);
    FUZZ_CHECK(reread->ToJsonText() == saved, "load -> save -> load changes nothing:\n" + saved + "\n" + reread->ToJsonText());
    return 0;
}
