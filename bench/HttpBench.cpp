// The HTTP client on both paths against a bare libcurl easy POST of the same
// bytes to the same loopback server (cpp-httplib), in one run: Post of a
// 1 KiB request with a 20 KiB reply, and PostStream of 64 MiB. The ratios
// compare wall-clock times; each PostStream also reports by how much one
// post of 64 MiB grows the peak resident memory.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "bench/RatioReporter.h"
#include "security/transport/HttpPostClient.h"

namespace {

using vantrel::CHttpPostClient;
using vantrel::HttpStack;

// The sizes are shared by the client runs and their libcurl references, so the two sides move the
// same request, reply and file.
constexpr size_t kRequestBytes = 1024;
constexpr size_t kReplyBytes = 20 * 1024;
constexpr size_t kStreamBytes = 64u * 1024 * 1024;

// The loopback server with the data posted to it. The constructor sets the environment, registers
// the handlers, starts the server and writes the 64 MiB body; the benchmarks take the addresses
// and buffers from here.
struct Peer {
    Peer() {
        std::string pattern = "/tmp/vantrel-bench-http-XXXXXX";
        // mkdtemp fills in the X's of `pattern` and returns the finished path.
        folder = mkdtemp(pattern.data());
        // The client reads its proxy settings: keep them in a scratch hive.
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        // libcurl takes a proxy from such variables. With one set, posts could go through it and
        // the times would no longer be those of a direct loopback exchange. The changes are made
        // before the server thread starts, as setenv must not race with other threads reading the
        // environment.
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        reply.assign(kReplyBytes, 'r');
        request.assign(kRequestBytes, 'q');
        // The handler keeps `this` and reads `reply` on the server's threads, so the string must
        // not change once the server runs and the Peer must stay at its address.
        server.Post("/qel", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(reply, "text/plain");
        });
        // With a content reader the body arrives in pieces, which are counted and dropped. The
        // server runs in this process, so storing 64 MiB here would show up in the measured peak
        // memory.
        server.Post("/vantrel", [](const httplib::Request&, httplib::Response& res,
                                   const httplib::ContentReader& content) {
            size_t received = 0;
            content([&](const char*, size_t length) {
                received += length;
                // Returning true asks for the next piece; false would cancel the request.
                return true;
            });
            res.set_content(received == 0 ? "empty" : "ok", "text/plain");
        });
        // Sends small segments at once, so that waiting for acknowledgements does not distort the
        // times of the short posts.
        server.set_tcp_nodelay(true);
        // The system picks a free port. Binding happens before the thread starts, so `port` is
        // known when Url() is first used.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits until the server accepts connections, so the first post cannot come too early.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        bodyPath = folder + "/body";
        std::ofstream out(bodyPath, std::ios::binary);
        // 64 blocks of 1 MiB make up the file. The stream is closed when the constructor ends, so
        // the body is complete on disk before a benchmark opens it.
        std::string block(1 << 20, 'b');
        for (size_t done = 0; done < kStreamBytes; done += block.size())
            out << block;
    }
    ~Peer() {
        // Stopping makes listen_after_bind return, which lets the join finish. Without the join,
        // destroying a running std::thread would end the process.
        server.stop();
        thread.join();
        std::remove(bodyPath.c_str());
    }
    std::string Url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    std::string folder;
    std::string reply;
    std::string request;
    std::string bodyPath;
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// Created on first use, outside the timed loops, and shared by the benchmarks that follow.
Peer& ThePeer() {
    static Peer peer;
    return peer;
}

// Finds the line starting with `field`, such as "VmHWM:   52048 kB", and reads its number; atol
// skips the spaces and stops at the unit. Returns 0 when no line matches.
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

// Peak resident memory grown by `work`, in MiB (the peak is reset first).
template <typename F>
double PeakGrowthMiB(F&& work) {
    // On Linux, writing 5 here resets the peak (VmHWM) to the present resident size. The temporary
    // stream is destroyed at the end of the statement, so the write has reached the kernel before
    // the next read.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    work();
    // Peak minus the size before, from KiB to MiB: 50,000 before and a peak of 52,048 give 2.0.
    return static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

void Post(benchmark::State& state, HttpStack stack) {
    Peer& peer = ThePeer();
    // One client serves the whole run, so its construction is not timed.
    CHttpPostClient client(stack);
    client.SetUrl(peer.Url("/qel"));
    std::vector<uint8_t> reply;
    for (auto _ : state) {
        const vantrel::Result r =
            client.Post(peer.request.data(), static_cast<int>(peer.request.size()), reply);
        // The reply is checked by length, so a cut or error reply does not pass as a fast
        // exchange.
        if (r != 0 || reply.size() != kReplyBytes) {
            const std::string error = "post failed: " + std::to_string(r) + ", " +
                                      std::to_string(reply.size()) + " bytes";
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

void PostStream(benchmark::State& state, HttpStack stack) {
    Peer& peer = ThePeer();
    CHttpPostClient client(stack);
    client.SetUrl(peer.Url("/vantrel"));
    const int fd = ::open(peer.bodyPath.c_str(), O_RDONLY | O_CLOEXEC);
    vantrel::Result first = 0;
    // Measured on one post ahead of the loop, so that reading /proc does not enter the times. This
    // post also serves as a warm-up.
    state.counters["peak_growth_MiB"] =
        PeakGrowthMiB([&] { first = client.PostStream("head", fd, "tail"); });
    // A skip set before the loop makes the loop run no iterations, so no further post is tried.
    if (first != 0)
        state.SkipWithError("post failed");
    for (auto _ : state) {
        if (client.PostStream("head", fd, "tail") != 0) {
            state.SkipWithError("post failed");
            break;
        }
    }
    ::close(fd);
    // Counts the 64 MiB file per iteration; the few bytes of "head" and "tail" are left out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}

// libcurl's write callback. It must return the full number of bytes, since a different count makes
// libcurl fail the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// libcurl's read callback, with a pointer to the descriptor as user data. A read of 0 tells
// libcurl the body has ended, and a read error aborts the transfer instead of looking like an end.
size_t ReadFd(char* buffer, size_t size, size_t count, void* user) {
    ssize_t n = ::read(*static_cast<int*>(user), buffer, size * count);
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// The bare libcurl easy POST of the same bytes; with freshConnection, a new
// connection for every post, as the socket client makes.
void PostReference(benchmark::State& state, bool freshConnection = false) {
    Peer& peer = ThePeer();
    CURL* curl = curl_easy_init();
    const std::string url = peer.Url("/qel");
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Makes the request a POST. libcurl keeps the pointer without copying, which works because the
    // request belongs to the Peer and outlives this handle.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, peer.request.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(peer.request.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // 1 closes the connection after each transfer, so the next post must connect again; 0 lets the
    // handle keep it.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, freshConnection ? 1L : 0L);
    for (auto _ : state) {
        // Collect appends, so without the clear the second reply would add to the first and fail
        // the length check.
        reply.clear();
        if (curl_easy_perform(curl) != CURLE_OK || reply.size() != kReplyBytes) {
            state.SkipWithError("post failed");
            break;
        }
    }
    curl_easy_cleanup(curl);
}

void PostStreamReference(benchmark::State& state) {
    Peer& peer = ThePeer();
    CURL* curl = curl_easy_init();
    const std::string url = peer.Url("/vantrel");
    std::string reply;
    // Not const, because its address is handed to ReadFd as user data; it must stay in scope until
    // the last transfer is done.
    int fd = ::open(peer.bodyPath.c_str(), O_RDONLY | O_CLOEXEC);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // With the length known, libcurl sends it up front instead of using chunked encoding. ReadFd
    // has to deliver this many bytes, which is why the descriptor is rewound before each post.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kStreamBytes));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFd);
    curl_easy_setopt(curl, CURLOPT_READDATA, &fd);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // A header name with no value removes the header. libcurl would otherwise send "Expect:
    // 100-continue" for a large body and wait for the server's answer before sending it.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        reply.clear();
        // The server answers "ok" only when body bytes arrived, so an empty upload counts as a
        // failure.
        if (curl_easy_perform(curl) != CURLE_OK || reply != "ok") {
            state.SkipWithError("post failed");
            break;
        }
    }
    // libcurl holds just a pointer to the list, so it is freed after the last transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamBytes));
}

void BM_Post_Socket(benchmark::State& state) {
    Post(state, HttpStack::Socket);
}
void BM_Post_System(benchmark::State& state) {
    Post(state, HttpStack::System);
}
void BM_Post_Socket_Reference(benchmark::State& state) {
    PostReference(state);
}
// The same run as the socket client's reference, under its own name, so that it is measured beside
// the system client.
void BM_Post_System_Reference(benchmark::State& state) {
    PostReference(state);
}
// The socket client makes a new connection for every exchange; this pair
// shows what it costs beyond that.
void BM_PostNewConnection_Socket(benchmark::State& state) {
    Post(state, HttpStack::Socket);
}
// The one caller that forces a new connection per post; the other two references reuse theirs.
void BM_PostNewConnection_Socket_Reference(benchmark::State& state) {
    PostReference(state, true);
}
void BM_PostStream64MiB_Socket(benchmark::State& state) {
    PostStream(state, HttpStack::Socket);
}
void BM_PostStream64MiB_System(benchmark::State& state) {
    PostStream(state, HttpStack::System);
}
void BM_PostStream64MiB_Socket_Reference(benchmark::State& state) {
    PostStreamReference(state);
}
void BM_PostStream64MiB_System_Reference(benchmark::State& state) {
    PostStreamReference(state);
}

// Each path runs next to its own reference run.
BENCHMARK(BM_Post_Socket)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Wall-clock time is used because much of an exchange is spent waiting for the server's threads,
// which the CPU time of the calling thread would miss. The iteration count is left to the library.
BENCHMARK(BM_Post_Socket_Reference)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post_System)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post_System_Reference)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostNewConnection_Socket)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostNewConnection_Socket_Reference)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostStream64MiB_Socket)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostStream64MiB_Socket_Reference)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostStream64MiB_System)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostStream64MiB_System_Reference)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must run before other threads exist and before the first easy handle is made. The server
    // thread starts later, when a benchmark first calls ThePeer().
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return vantrel::bench::RunWithRatios(argc, argv, true);
}
