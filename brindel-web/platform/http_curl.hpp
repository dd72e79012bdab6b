#pragma once
// HTTP(S) requests through libcurl and file:// reads, run on worker threads and delivered on the loop.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host.hpp"

namespace brindel {

// Performs one request on the calling thread with a fresh client in its default configuration.
// A set `cancel` aborts it (checked at least once a second, even while nothing arrives).
HttpResult perform_http(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);

// A few threads that perform requests so that the UI thread never waits on the network. On
// destruction, requests in flight are aborted and their answers dropped: a stalled connection
// never keeps the program alive after its window has closed.
class HttpWorkers {
public:
    explicit HttpWorkers(Loop loop, unsigned threads = 6);
    ~HttpWorkers();
    HttpWorkers(const HttpWorkers&) = delete;
    HttpWorkers& operator=(const HttpWorkers&) = delete;

    void send(HttpRequest request, std::function<void(HttpResult)> done);
    // Runs other long work on one of the threads; work not yet started when the workers close
    // is dropped.
    void run(std::function<void()> work);

private:
    struct Job {
        HttpRequest request;
        std::function<void(HttpResult)> done;
        std::function<void()> work;  // instead of a request
    };
    void serve();

    Loop loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> threads_;
};

}  // namespace brindel
