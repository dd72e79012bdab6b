#pragma once
// Host services: every clock reading, file, network request and page script of the client goes
// through a Host, so tests can substitute a virtual clock, temporary folders and scripted answers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "speech.hpp"
#include "utf8.hpp"

namespace brindel {

// The UI thread's event loop, as seen by the host: where every asynchronous result is delivered.
struct Loop {
    // Runs the function on the UI thread soon; callable from any thread.
    std::function<void(std::function<void()>)> post;
    // Runs the function on the UI thread after the given number of milliseconds.
    std::function<void(std::int64_t, std::function<void()>)> after;
};

struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::optional<std::string> json_body;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

struct TransportError {
    std::string message;  // the HTTP client's own description
};

using HttpResult = std::variant<HttpResponse, TransportError>;

// Sends a request and delivers the outcome on the loop.
using HttpSend = std::function<void(HttpRequest, std::function<void(HttpResult)>)>;

// The member-data service: an answer body, or no service at all.
struct Unavailable {
    bool operator==(const Unavailable&) const = default;
};
using ServiceResult = std::variant<std::string, Unavailable>;

// The tutor's answer: status and body, or a transport failure.
using PibouResult = std::variant<HttpResponse, TransportError>;

// The tutor of a base address that names no service (a file one): the client reads the sheets
// and installs a function that answers a question body with the reply text. Questions asked
// before it is installed wait for it. A build waits for the first question: most sessions never
// ask one, and the start-up is left the memory and the processor time. Shared by every copy of the host; used on the UI thread,
// except for the builds it runs on its own worker threads.
class LocalTutor : public std::enable_shared_from_this<LocalTutor> {
public:
    using Answer = std::function<std::string(std::string_view json_body)>;

    LocalTutor() = default;
    LocalTutor(const LocalTutor&) = delete;
    LocalTutor& operator=(const LocalTutor&) = delete;
    ~LocalTutor();

    // Runs `make` on a worker thread once a question is asked (at once if one waits) and installs
    // its result through the loop, unless a later build or install came first.
    void build(const Loop& loop, std::function<Answer()> make);
    // Installs an answering function now; waiting questions get their reply through the loop.
    void install(const Loop& loop, Answer answer);
    void ask(const Loop& loop, std::string json_body, std::function<void(PibouResult)> done);

private:
    void answer_waiting(const Loop& loop);
    void start(const Loop& loop);

    Answer answer_;
    std::function<Answer()> make_;  // a build not started yet
    std::uint64_t generation_ = 0;
    std::vector<std::pair<std::string, std::function<void(PibouResult)>>> waiting_;
    std::vector<std::thread> workers_;
};

// A document to print: complete HTML carrying its own styles (A4 pages, @media print).
struct PrintJob {
    std::string title;
    std::string html;
};
// Nothing once printed (or saved as PDF), else why not ("Impression annulée.").
using PrintDone = std::function<void(std::optional<std::string>)>;

struct Host {
    Loop loop;
    HttpSend http;
    // Environment variable lookup; nothing when unset.
    std::function<std::optional<std::string>(const char*)> env;
    // Wall clock, milliseconds since 1970-01-01 UTC (may be negative on a badly set clock).
    std::function<std::int64_t()> clock_ms;
    // Stand-ins for the roaming and local application data folders; nothing when unknown.
    std::optional<std::filesystem::path> roaming_dir;
    std::optional<std::filesystem::path> local_dir;
    // Runs a script in the page; a no-op when there is no page.
    std::function<void(std::string_view)> run_script;
    // Base address used when the environment names none (a deployment setting).
    std::string default_base_url;
    // The member-data service (pupils, schools, notebook exchanges). This desktop host has none,
    // so member calls answer unavailable at once; a host that reaches the service sets it.
    std::function<void(std::string_view path, std::optional<std::string> body, std::function<void(ServiceResult)>)>
        member_service;
    // Prints a document through the desktop's print dialog; none: this host cannot print.
    std::function<void(PrintJob, PrintDone)> print;
    // Minutes east of UTC of the local clock at a time (milliseconds since the epoch); none: UTC.
    std::function<int(std::int64_t)> utc_offset_minutes;
    // Answers the tutor when the base address is a file one; none: such a base address is
    // asked like a service.
    std::shared_ptr<LocalTutor> local_tutor;
    // Reads text aloud; unset when the program has no voice (tests, a build without one).
    Voice voice;
    // Runs work the first screen does not need once that screen is on the display, so that it
    // does not compete with the page for the processor; unset: at once.
    std::function<void(std::function<void()>)> after_first_screen;
    // Runs long work on another thread, which hands its result to the loop; unset: at once.
    std::function<void(std::function<void()>)> background;
};

// A content document's text, or the error text shown to the pupil.
struct ContentError {
    std::string message;
    bool operator==(const ContentError&) const = default;
};
using ContentResult = std::variant<std::string, ContentError>;

std::string base_url(const Host& host);
// The service address of a file below the content folder, named by a relative path of plain
// names as text (the pack's pictures: "fresques/cm1.svg"), escaped for the address; nothing for
// a path that could leave the folder.
std::optional<std::string> content_file_url(const Host& host, std::string_view relative);
// The local path a file address names ("file:///p", "file://localhost/p", escapes decoded, any
// query or fragment left out); nothing for another scheme, another host, a relative path or an
// escape that is not one (or decodes to a NUL byte).
std::optional<std::filesystem::path> path_of_file_url(std::string_view url);
void fetch_content(const Host& host, std::string name, std::function<void(ContentResult)> done);
void service_request(const Host& host, std::string_view path, std::optional<std::string> body,
                     std::function<void(ServiceResult)> done);
void pibou_ask(const Host& host, std::string json_body, std::function<void(PibouResult)> done);
void pibou_awake(const Host& host, std::function<void(bool)> done);
std::optional<std::filesystem::path> state_path(const Host& host, std::string_view key);
std::int64_t now_millis(const Host& host);
std::string now_iso(const Host& host);
void sleep_ms(const Host& host, std::int64_t ms, std::function<void()> done);
void scroll_to_top(const Host& host);
// Runs `work` through the host's after_first_screen, or at once when it has none.
void when_first_screen_shown(const Host& host, std::function<void()> work);
// Runs `work` through the host's background, or at once when it has none.
void run_in_background(const Host& host, std::function<void()> work);

// Reads a local state entry; nothing when there is no path or no readable file.
std::optional<std::string> read_state(const Host& host, std::string_view key);
// Replaces a local state entry atomically; false when it could not be written.
bool write_state(const Host& host, std::string_view key, std::string_view text);

// The content cache folder, created when missing; nothing when it cannot be had.
std::optional<std::filesystem::path> content_cache_dir(const Host& host);

// Whether a document name or state key stays a plain file name inside its folder.
bool is_plain_file_name(std::string_view name);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" for a time in milliseconds since the epoch (negative clamps to 0).
std::string iso_utc(std::int64_t millis);

// "404 Not Found"; "<unknown status code>" after the number when the code has no standard phrase.
std::string status_text(long status);

// Whether an address is a file one ("file://", scheme in any case).
bool is_file_address(std::string_view url);

// A status from 200 to 299.
bool is_success(long status);

}  // namespace brindel
