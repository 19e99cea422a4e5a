#pragma once
// Small file helpers the tests share.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vantor::test {

// The whole file as text; empty when it cannot be read.
inline std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace vantor::test
