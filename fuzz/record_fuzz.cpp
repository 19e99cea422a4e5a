// Input records (--replay FILE): any file is read in full and refused with its line and
// problem, or accepted with frames that add up and events a game can take.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/input/InputRecord.h"
#include "fuzz/FuzzCheck.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vantor-record-fuzz-" + std::to_string(::getpid()) + ".jsonl");
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    std::string error;
    auto replay = InputReplay::Load(file, &error);
    if (!replay) FUZZ_CHECK(error.rfind(file.string() + ": ", 0) == 0, "a refusal names the file: " + error);
    return 0;
}
