/*
 * Performs one blocking HTTP exchange through a libcurl that is opened at run time. HttpPerform
 * checks the scheme, gets the function table from Curl, sets up a handle of its own and runs it.
 * While it runs, curl calls OnBody for each piece of the reply and OnProgress to ask whether to
 * stop, and both reach the request and response through a Transfer. Failures come back as text in
 * the response. Only the function table is shared between calls.
 */
#include "engine/services/Http.h"

#include <dlfcn.h>

#include <mutex>

#include <curl/curl.h>

namespace vantor {
namespace {

// libcurl is opened on the first exchange, not linked: it and the TLS, Kerberos and LDAP
// libraries it pulls in took the dynamic loader about 12 ms at every launch, before main,
// for a client that only the background services use.
struct CurlApi {
    // decltype takes just the type from curl's header, so these pointers create no link-time need
    // for the library.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    std::string problem;  // why there is no client, when there is none
};

template <typename Fn>
bool Bind(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

// The first caller loads the library while other threads wait in call_once. A failure is
// remembered and not retried. The table is published only when complete, so a caller can test
// easy_init alone.
const CurlApi& Curl() {
    static CurlApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_NOW makes missing dependencies show up here instead of in the middle of an
        // exchange, and RTLD_LOCAL keeps the library's symbols out of the global scope.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            api.problem = std::string("libcurl could not be loaded (") + (why ? why : "not found") + ")";
            return;
        }
        CurlApi a;
        const bool all = Bind(lib, "curl_global_init", a.global_init) && Bind(lib, "curl_easy_init", a.easy_init) &&
                         Bind(lib, "curl_easy_setopt", a.easy_setopt) && Bind(lib, "curl_easy_perform", a.easy_perform) &&
                         Bind(lib, "curl_easy_getinfo", a.easy_getinfo) &&
                         Bind(lib, "curl_easy_strerror", a.easy_strerror) &&
                         Bind(lib, "curl_easy_cleanup", a.easy_cleanup) && Bind(lib, "curl_slist_append", a.slist_append) &&
                         Bind(lib, "curl_slist_free_all", a.slist_free_all);
        if (!all) {
            api.problem = "libcurl lacks a function the client uses";
            return;
        }
        // call_once ensures that this runs a single time, before any handle is created from the
        // table.
        a.global_init(CURL_GLOBAL_DEFAULT);
        api = a;
    });
    return api;
}

// Borrowed pointers, valid because HttpPerform keeps both objects alive until the exchange ends.
struct Transfer {
    const HttpRequest* request;
    HttpResponse* response;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The limit is tested before appending, so the body never exceeds it. With a limit of 262144
    // and 262000 bytes held, a piece of 144 still fits and one of 145 ends the exchange.
    if (t->response->body.size() + n > t->request->maxBodyBytes) {
        t->response->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->response->body.append(data, n);
    return n;
}

// A non-zero result makes curl abandon the exchange. Curl also calls this while no data arrives,
// so a silent server does not block an abort.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->request->abort && t->request->abort->load() ? 1 : 0;
}

bool AllowedScheme(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

HttpResponse HttpPerform(const HttpRequest& request) {
    HttpResponse response;
    if (!AllowedScheme(request.url)) {
        response.error = "only http and https addresses are used";
        return response;
    }
    const CurlApi& api = Curl();
    if (!api.easy_init) {
        response.error = "the HTTP client could not start: " + api.problem;
        return response;
    }
    CURL* curl = api.easy_init();
    if (!curl) {
        response.error = "the HTTP client could not start";
        return response;
    }
    Transfer transfer{&request, &response};
    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = api.slist_append(headers, h.c_str());

    api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // AllowedScheme sees only the first address, so redirects need their own restriction.
    api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS timeouts
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    // This stops a reply whose announced length is too large before its body is read. OnBody
    // covers replies that announce none.
    api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Curl calls OnProgress only when progress reporting is switched on, so abort depends on this
    // line.
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(curl, CURLOPT_USERAGENT, "vantor");
    if (headers) api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        api.easy_setopt(curl, CURLOPT_POST, 1L);
        // Curl keeps this pointer without copying, so the body must stay unchanged until the
        // exchange ends. The explicit size lets it contain zero bytes.
        api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode rc = api.easy_perform(curl);
    // The status is read even after a failure, so a reply cut off midway can carry 200 here. That
    // is why Ok also tests transferred.
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (rc == CURLE_OK) {
        response.transferred = true;
    } else {
        response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        if (rc == CURLE_FILESIZE_EXCEEDED) response.tooLarge = true;
        // Size is checked first because a stop by OnBody reaches this point as a plain write
        // error, whose own text would hide the reason.
        if (response.tooLarge) response.error = "the reply is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
        else if (response.timedOut) response.error = "no complete reply in time";
        else response.error = api.easy_strerror(rc);
        // A partial body is dropped so that nobody parses half a reply.
        response.body.clear();
    }
    // Curl does not copy the header list, so it can be freed only after the exchange.
    if (headers) api.slist_free_all(headers);
    api.easy_cleanup(curl);
    return response;
}

}  // namespace vantor
