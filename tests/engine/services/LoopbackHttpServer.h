/*
 * An accept thread polls the listening socket and hands each connection to a handler thread of its
 * own, which reads one request, records it, picks a reply and writes it before closing. The test
 * thread and the handlers share the script, the default reply and the recorded requests through
 * one mutex. The stop flag is atomic, and the waiting loops keep checking it so that shutdown is
 * not held up by a long delay or a reply that never comes. Replies are picked after a request has
 * been read, so a script has to be pushed before the client sends.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) for the service tests. Each
// connection gets the next scripted reply (or the default one): a status and body, a delay
// before answering, a reply that never comes, or an endless body. Requests are recorded.
// It stops itself when destroyed; it serves only loopback connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantor::test {

struct ScriptedReply {
    int status = 200;
    std::string body = "{}";
    int delayMs = 0;
    bool neverAnswer = false;      // holds the connection open until the server stops
    // When above zero this wins over body, which is then not sent.
    size_t endlessBytes = 0;       // > 0: sends this many bytes of padding as the body
};

struct RecordedRequest {
    std::string method, path, body;
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for a free port, so parallel test runs do not collide.
        a.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        // Read back before the constructor returns, so Url() is usable at once.
        port = ntohs(a.sin_port);
        ::listen(fd, 16);
        // Started in the constructor body, when the members declared after thread, such as
        // handlers and the mutex, already exist for Loop() to use.
        thread = std::thread([this] { Loop(); });
    }
    ~LoopbackHttpServer() { Stop(); }

    void Stop() {
        // The first call does the joins and the close; a later one, such as the destructor after
        // an explicit Stop(), returns here.
        if (stopping.exchange(true)) return;
        if (thread.joinable()) thread.join();
        // Must follow the join above: Loop() appends to handlers, and once it has ended the vector
        // no longer changes.
        for (auto& t : handlers) t.join();
        ::close(fd);
    }

    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void Push(ScriptedReply r) {
        std::lock_guard l(mutex);
        script.push_back(std::move(r));
    }
    void SetDefault(ScriptedReply r) {
        std::lock_guard l(mutex);
        fallback = std::move(r);
    }
    std::vector<RecordedRequest> Requests() const {
        std::lock_guard l(mutex);
        return requests;
    }
    size_t RequestCount() const {
        std::lock_guard l(mutex);
        return requests.size();
    }

private:
    void Loop() {
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms timeout bounds how long Stop() waits for this thread, since a timeout goes
            // back to the flag check.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) continue;
            handlers.emplace_back([this, c] { Serve(c); });
        }
    }

    // Sleeps in 5 ms steps; true means the full time passed, false that the server is stopping.
    bool WaitOrStop(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (stopping) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void Serve(int c) {
        std::string in;
        char buf[4096];
        size_t headerEnd = std::string::npos, contentLength = 0;
        while (!stopping) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            // Without a length header contentLength stays 0, so a plain GET is complete at its
            // blank line.
            if (headerEnd == std::string::npos) {
                headerEnd = in.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    auto pos = in.find("Content-Length:");
                    if (pos == std::string::npos) pos = in.find("content-length:");
                    // 15 is the length of "Content-Length:", and stoul skips the space and stops
                    // at the line end. A match beyond headerEnd belongs to the body and is
                    // ignored.
                    if (pos != std::string::npos && pos < headerEnd) contentLength = std::stoul(in.substr(pos + 15));
                }
            }
            // The 4 covers the blank line: with headerEnd 60 and a length of 12, the request is
            // complete at 76 bytes.
            if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + contentLength) break;
        }
        // A connection that ends before its headers do is not recorded and uses up no scripted
        // reply.
        if (headerEnd == std::string::npos) {
            ::close(c);
            return;
        }
        RecordedRequest req;
        // For "GET /config HTTP/1.1" the spaces are at 3 and 11, so the path is 7 characters from
        // index 4.
        const auto sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
        req.method = in.substr(0, sp1);
        req.path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        req.body = in.substr(headerEnd + 4, contentLength);
        ScriptedReply r;
        {
            // Recording and picking share one lock, so with a script pushed in advance the nth
            // recorded request gets the nth reply.
            std::lock_guard l(mutex);
            requests.push_back(req);
            if (!script.empty()) {
                r = script.front();
                script.pop_front();
            } else {
                r = fallback;
            }
        }
        if (r.neverAnswer) {
            while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(c);
            return;
        }
        if (r.delayMs > 0 && !WaitOrStop(r.delayMs)) {
            ::close(c);
            return;
        }
        const size_t length = r.endlessBytes > 0 ? r.endlessBytes : r.body.size();
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
        SendAll(c, head);
        if (r.endlessBytes > 0) {
            std::string chunk(64 * 1024, ' ');
            size_t sent = 0;
            while (sent < r.endlessBytes && !stopping) {
                // The last piece is cut to fit: 100000 bytes go out as 65536 and then 34464.
                const size_t n = std::min(chunk.size(), r.endlessBytes - sent);
                if (!SendAll(c, chunk.substr(0, n))) break;
                sent += n;
            }
        } else {
            SendAll(c, r.body);
        }
        ::shutdown(c, SHUT_WR);
        ::close(c);
    }

    static bool SendAll(int c, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the test process. A partial send just moves off forward.
            ssize_t n = ::send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    int fd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::vector<std::thread> handlers;
    // Guards script, fallback and requests; mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::deque<ScriptedReply> script;
    ScriptedReply fallback;
    std::vector<RecordedRequest> requests;
};

}  // namespace vantor::test
