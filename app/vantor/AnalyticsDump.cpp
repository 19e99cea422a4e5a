/*
 * Prints the recorded analytics events to stdout, one JSON object per line, by opening the store
 * file through an AnalyticsClient of its own; errors go to stderr, so the output can be piped.
 */
#include "app/vantor/AnalyticsDump.h"

#include <cstdio>
#include <system_error>

#include "engine/services/AnalyticsClient.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/KeyValueStore.h"

namespace vantor {

int RunAnalyticsDump(const AppOptions& options) {
    const std::filesystem::path dir = DataDirectory::Resolve(options.dataDir);
    const std::filesystem::path file = dir / KeyValueStore::fileName;
    std::error_code ec;
    // With the error_code overload a failed lookup counts as no file instead of throwing.
    if (dir.empty() || !std::filesystem::exists(file, ec)) return 0;  // nothing recorded yet
    AnalyticsSettings settings;
    settings.enabled = true;  // reading only; no upload starts here
    AnalyticsClient client(settings);
    std::string why;
    if (!client.Open(file, &why)) {
        std::fprintf(stderr, "vantor: cannot read the analytics events: %s\n", why.c_str());
        return 1;
    }
    for (const auto& line : client.DumpJsonLines()) std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace vantor
