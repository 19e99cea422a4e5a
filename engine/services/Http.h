#pragma once
// One blocking HTTP(S) exchange on libcurl. Callers run it off the main thread (see
// BackgroundWorker); the frame never waits on the network.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace vantor {

struct HttpRequest {
    std::string url;              // http:// or https:// only; anything else is refused
    std::string method = "GET";   // GET or POST
    std::string body;             // sent with POST
    std::vector<std::string> headers;  // "Name: value"
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 8000;
    // A reply longer than this is cut off and reported as a failure (a hostile or broken
    // server must not fill the memory).
    size_t maxBodyBytes = 256 * 1024;
    // Set from another thread to abandon the exchange (shutting down).
    const std::atomic<bool>* abort = nullptr;
};

struct HttpResponse {
    bool transferred = false;  // a complete reply arrived (any status)
    long status = 0;
    std::string body;
    bool timedOut = false;
    bool tooLarge = false;
    std::string error;         // why it failed, for one log line

    bool Ok() const { return transferred && status >= 200 && status < 300; }
};

HttpResponse HttpPerform(const HttpRequest& request);

}  // namespace vantor
