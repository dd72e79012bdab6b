/*
 * Performs HTTP requests with libcurl and reads file addresses directly, then runs them on a pool
 * of worker threads. The threads share one deque of jobs under a single mutex. Each job is either
 * a request, whose result is posted back to the loop, or a plain work item. The constructor starts
 * the threads at once. The destructor sets the stop flag and the shared cancel flag, so transfers
 * in flight abort through the progress callback and queued jobs are dropped.
 */
#include "http_curl.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "curl_library.hpp"
#include "files.hpp"

namespace brindel {

namespace {

// Write callback: libcurl hands over size*count bytes per call, and any other return value makes
// it abort with a write error, so the full count is returned after appending.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Progress callback: a nonzero return makes libcurl abort the transfer, so a set flag stops the
// request; the byte counts are ignored.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A redirect loop ends in an error instead of running forever.
constexpr long kMaxRedirects = 10;

// A local file, read here rather than by libcurl: the pack on disk is read at every start, and
// libcurl is then not needed at all. Errors are worded as libcurl words them.
HttpResult read_file_address(const std::string& url) {
    const auto path = path_of_file_url(url);
    if (!path) return TransportError{"URL using bad/illegal format or missing URL"};
    std::error_code ec;
    std::optional<std::string> body;
    // The error_code overload never throws; a missing path or a directory leaves body empty, as
    // does read_text_file giving no value.
    if (std::filesystem::is_regular_file(*path, ec)) body = read_text_file(*path);
    if (!body) return TransportError{"Couldn't open file " + path->string()};
    // Local files have no status line: a file that could be read is a success.
    return HttpResponse{200, std::move(*body)};
}

}  // namespace

HttpResult perform_http(const HttpRequest& request, const std::atomic<bool>* cancel) {
    // File addresses never reach libcurl, and only GET may read them.
    if (is_file_address(request.url)) {
        if (request.method != "GET") return TransportError{"a local file can only be read"};
        return read_file_address(request.url);
    }
    std::string unavailable;
    const CurlLibrary* api = curl_library(unavailable);
    if (!api) return TransportError{unavailable};
    CURL* curl = api->easy_init();
    if (!curl) return TransportError{"could not create an HTTP client"};
    std::string body;
    // libcurl fills this with a detailed message on failure; zero-filling lets an untouched buffer
    // be recognised by its first byte.
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    api->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    api->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Stops libcurl from using signals for timeouts, which matters when several threads run
    // transfers at once.
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api->easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    if (cancel) {
        // Progress callbacks are off by default, so without this check_cancel would never run.
        api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancel);
        api->easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    }
    // Redirects may not hop from the service to local files or other odd schemes.
    api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (request.method == "POST") {
        headers = api->slist_append(headers, "Content-Type: application/json");
        // No "Expect: 100-continue": a server that ignores it would delay every question.
        headers = api->slist_append(headers, "Expect:");
        api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // A POST without a JSON body sends an empty payload of size 0.
        const std::string& payload = request.json_body ? *request.json_body : std::string();
        api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
        // The size is set before COPYPOSTFIELDS because libcurl uses the size already set when it
        // copies; the copy means the payload need not outlive this call.
        api->easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, payload.c_str());
    }
    CURLcode code = api->easy_perform(curl);
    HttpResult result;
    if (code != CURLE_OK) {
        // The buffer's specific message is preferred over the generic text for the code; trailing
        // newlines and spaces are then stripped.
        std::string message = error[0] ? std::string(error) : std::string(api->easy_strerror(code));
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        result = TransportError{message};
    } else {
        long status = 0;
        // Any completed transfer is a response, including 404 or 500, since failing on HTTP errors
        // is not enabled.
        api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result = HttpResponse{status, std::move(body)};
    }
    // Runs on both paths; headers stays null for non-POST requests, which slist_free_all accepts.
    api->slist_free_all(headers);
    api->easy_cleanup(curl);
    return result;
}

HttpWorkers::HttpWorkers(Loop loop, unsigned threads) : loop_(std::move(loop)) {
    // threads_ is declared last, so the mutex, queue and flags the threads use already exist when
    // each one starts.
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

HttpWorkers::~HttpWorkers() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the mutex means a worker between its predicate check and its wait
        // cannot miss the notify.
        stopping_ = true;
    }
    // cancel_ aborts transfers already running through check_cancel, so the joins below wait only
    // until libcurl next polls the callback.
    cancel_ = true;
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void HttpWorkers::send(HttpRequest request, std::function<void(HttpResult)> done) {
    {
        std::lock_guard lock(mutex_);
        // The empty work function marks this job as a request.
        jobs_.push_back(Job{std::move(request), std::move(done), {}});
    }
    wake_.notify_one();
}

void HttpWorkers::run(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{{}, {}, std::move(work)});
    }
    wake_.notify_one();
}

void HttpWorkers::serve() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping wins over queued jobs, so pending requests are dropped without their done
            // ever being called.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.work) {
            // Work runs on this worker thread rather than on the loop, and its completion is not
            // reported.
            job.work();
            continue;
        }
        HttpResult result = perform_http(job.request, &cancel_);
        // A result that finishes after cancellation is dropped rather than posted.
        if (cancel_) return;
        // done runs on the loop's thread; the lambda is mutable so the captured result can be
        // moved into it.
        loop_.post([done = std::move(job.done), result = std::move(result)]() mutable { done(std::move(result)); });
    }
}

}  // namespace brindel
