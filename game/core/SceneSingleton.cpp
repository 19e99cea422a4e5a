#include "game/core/SceneSingleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace vantor {

std::string SingletonTypeName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
    // Drop the namespaces of the class itself, not those inside template arguments.
    size_t end = name.find('<');
    size_t cut = name.rfind("::", end == std::string::npos ? std::string::npos : end);
    if (cut != std::string::npos) name.erase(0, cut + 2);
    return name;
}

}  // namespace vantor
