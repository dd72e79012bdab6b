#include "http_curl.hpp"

#include <curl/curl.h>

#include <cstring>

namespace brindel {

namespace {

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void ensure_curl() { static CurlGlobal global; }

int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A redirect loop ends in an error instead of running forever.
constexpr long kMaxRedirects = 10;

}  // namespace

HttpResult perform_http(const HttpRequest& request, const std::atomic<bool>* cancel) {
    ensure_curl();
    CURL* curl = curl_easy_init();
    if (!curl) return TransportError{"could not create an HTTP client"};
    std::string body;
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    if (cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    }
    // Redirects may not hop from the service to local files or other odd schemes.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (request.method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        // No "Expect: 100-continue": a server that ignores it would delay every question.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        const std::string& payload = request.json_body ? *request.json_body : std::string();
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, payload.c_str());
    }
    CURLcode code = curl_easy_perform(curl);
    HttpResult result;
    if (code != CURLE_OK) {
        std::string message = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        result = TransportError{message};
    } else {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Local files have no status line: a file that could be read is a success.
        if (status == 0 && request.url.rfind("file:", 0) == 0) status = 200;
        result = HttpResponse{status, std::move(body)};
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

HttpWorkers::HttpWorkers(Loop loop, unsigned threads) : loop_(std::move(loop)) {
    ensure_curl();
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

HttpWorkers::~HttpWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancel_ = true;
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void HttpWorkers::send(HttpRequest request, std::function<void(HttpResult)> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(request), std::move(done)});
    }
    wake_.notify_one();
}

void HttpWorkers::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        HttpResult result = perform_http(job.request, &cancel_);
        if (cancel_) return;
        loop_.post([done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); });
    }
}

}  // namespace brindel
