#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/vantor/Boot.h"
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
                 "  --data-dir DIR    keep saves in DIR (default $XDG_DATA_HOME/vantor or\n"
                 "                    ~/.local/share/vantor)\n"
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
    vantor::BootOptions boot;
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (a == "--headless") {
            boot.headless = true;
        } else if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frames < 0) {
                std::fprintf(stderr, "vantor: --frames needs a non-negative number\n");
                PrintUsage(stderr);
                return 2;
            }
        } else if (a == "--data-dir" && i + 1 < argc && argv[i + 1][0] != '\0') {
            boot.dataDir = argv[++i];
        } else if (a == "--test-save-every-frame") {
            boot.saveEveryFrame = true;
        } else {
            std::fprintf(stderr, "vantor: unknown option %s\n", a.c_str());
            PrintUsage(stderr);
            return 2;
        }
    }
    vantor::Engine engine;
    std::string error;
    if (!vantor::Boot::Start(engine, boot, &error)) {
        std::fprintf(stderr, "vantor: %s\n", error.c_str());
        return 1;
    }
    long n = 0;
    while (!engine.QuitRequested() && !vantor::Boot::StopRequested() && (frames < 0 || n < frames)) {
        engine.Frame(engine.Config().fixedFrameTime);
        vantor::Boot::AfterFrame(engine, boot);
        ++n;
    }
    vantor::Boot::Shutdown(engine);
    return 0;
}
