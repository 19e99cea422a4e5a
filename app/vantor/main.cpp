#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/vantor/Drive.h"
#include "app/vantor/LevelMode.h"
#include "app/vantor/Sandbox.h"
#include "engine/time/Engine.h"

namespace {
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vantor [options]\n"
                 "  --headless        run without a window or audio device, fixed frame time\n"
                 "  --frames N        stop after N frames\n"
                 "  --sandbox         drive a car on the test ground (--sandbox --help for more)\n"
                 "  --level N         play track N (--level 1 --help for more)\n"
                 "  --help            show this text\n"
                 "  drive <scenario> [--car ID] [--seconds S] [--json]\n"
                 "                    drive a car headless on a flat test ground (see vantor drive --help)\n");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "drive") == 0) return vantor::RunDriveCommand(argc - 1, argv + 1);
    if (vantor::WantsLevel(argc, argv)) return vantor::RunLevelMode(argc, argv);
    if (vantor::WantsSandbox(argc, argv)) return vantor::RunSandbox(argc, argv);
    bool headless = false;
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frames < 0) {
                std::fprintf(stderr, "vantor: --frames needs a non-negative number\n");
                PrintUsage(stderr);
                return 2;
            }
        } else {
            std::fprintf(stderr, "vantor: unknown option %s\n", a.c_str());
            PrintUsage(stderr);
            return 2;
        }
    }
    vantor::Engine engine;
    (void)headless;
    long n = 0;
    while (!engine.QuitRequested() && (frames < 0 || n < frames)) {
        engine.Frame(engine.Config().fixedFrameTime);
        ++n;
    }
    engine.NotifyQuit();
    return 0;
}
