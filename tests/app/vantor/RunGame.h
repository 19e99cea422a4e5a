#pragma once
// Runs the game binary as a player would (its own working directory, both streams kept).
#include "tests/TestFiles.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantortest {

struct Result {
    int status = -1;
    std::string out, err;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs argv[0] with the working directory cwd, collecting both streams; env is set (an
// empty value unsets) in the child only.
inline Result RunIn(const std::filesystem::path& cwd, std::vector<std::string> args, const Env& env = {}) {
    Result r;
    const std::filesystem::path outFile = std::filesystem::temp_directory_path() / ("vantor-reloc-out-" + std::to_string(::getpid()));
    const std::filesystem::path errFile = outFile.string() + ".err";
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        for (const auto& [name, value] : env) {
            if (value.empty()) ::unsetenv(name.c_str());
            else ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (!std::freopen(outFile.c_str(), "w", stdout) || !std::freopen(errFile.c_str(), "w", stderr)) ::_exit(126);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = vantor::test::ReadTextFile(outFile);
    r.err = vantor::test::ReadTextFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return r;
}

}  // namespace vantortest
