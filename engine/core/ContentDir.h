#pragma once
// Where the game's data (levels, cars, shaders) is read from. Every loader asks here, so a
// built or installed game runs wherever it is copied to.
//
// Looked for, in order:
//   1. the folder given with SetContentDir (the `--content-dir DIR` option);
//   2. `content/` next to the executable (a build folder, or a copied or unpacked game);
//   3. the install's data folder, relative to the executable's (PREFIX/bin/vantor reads
//      PREFIX/share/vantor/content).
// A folder counts when it holds a `levels/` folder.
#include <filesystem>
#include <string>

namespace vantor {

class ContentDir {
public:
    // The folder in use; empty when none was found (Error() says where it looked).
    static const std::filesystem::path& Get();
    // Get() / relative, as a string (for the loaders that take one).
    static std::string Path(const std::string& relative);
    // True when a folder was found.
    static bool Found();
    // What went wrong when nothing was found, naming the places looked at.
    static std::string Error();

    // Uses dir from now on. False (with why) when it does not look like game content.
    static bool Set(const std::filesystem::path& dir, std::string* why = nullptr);
    // Forgets any choice, so the next Get() looks again (tests).
    static void Reset();

    // Whether dir holds game content.
    static bool LooksLikeContent(const std::filesystem::path& dir);
    // The folder of the running executable; empty if it cannot be told.
    static std::filesystem::path ExecutableFolder();
};

}  // namespace vantor
