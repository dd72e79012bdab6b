/*
 * Builds service and file addresses from the base address, fetches content documents with a local
 * cached copy as fallback, and routes tutor questions either to the HTTP service or to a
 * LocalTutor when the base is a file address. It also stores per-key state files and formats clock
 * readings. Asynchronous outcomes arrive through host.http or host.loop.post, so callbacks never
 * run inside the call that started them. The content cache lives under local_dir and the state
 * files under roaming_dir, both below kAppFolder. LocalTutor keeps a generation counter so that a
 * slow build never overwrites a newer answering function.
 */
#include "host.hpp"

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "files.hpp"
#include "log.hpp"

namespace brindel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppFolder = "marvelin-brindel";

// Unlisted codes give an empty string; status_text turns that into the "<unknown status code>"
// text.
std::string reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return {};
    }
}

// Each byte outside the unreserved set is escaped, so a name stays one address of the same file:
// accents and spaces reach the service as it names them, and "%2f" or "%2e" in a name never
// become a separator or a dot segment once the address is decoded.
void append_escaped(std::string& url, std::string_view name, bool keep_slashes) {
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // keep_slashes lets content_file_url keep the separators between its checked segments,
        // while fetch_content escapes every slash so a name stays one segment.
        const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || (keep_slashes && c == '/');
        if (unreserved) {
            url += c;
        } else {
            // Each byte is escaped on its own: "é" is two UTF-8 bytes and becomes "%C3%A9", and
            // "%" becomes "%25", so "%2f" in a name is sent as "%252f".
            url += fmt::format("%{:02X}", u);
        }
    }
}

}  // namespace

// A 304 is no success, so it neither refreshes the cache nor counts as content.
bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status) {
    std::string phrase = reason_phrase(status);
    return fmt::format("{} {}", status, phrase.empty() ? "<unknown status code>" : phrase);
}

// Serves both document names and state keys. A ':' is refused too, so a name such as "c:x" never
// carries a drive or stream part.
bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || c == ':') return false;
    }
    return true;
}

// Steps: check the scheme, cut the query and fragment, split off the host, then percent-decode the
// path once. Because the cut comes before decoding, a literal '#' ends the path while "%23"
// becomes '#' inside it.
std::optional<std::filesystem::path> path_of_file_url(std::string_view url) {
    if (!is_file_address(url)) return std::nullopt;
    url.remove_prefix(std::string_view("file://").size());
    url = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = url.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != "127.0.0.1") return std::nullopt;
    std::string_view path = url.substr(slash);
#ifdef _WIN32
    // "file:///C:/x" names "C:/x".
    if (path.size() >= 3 && path[2] == ':') path.remove_prefix(1);
#endif
    std::string decoded;
    decoded.reserve(path.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        if (i + 2 >= path.size()) return std::nullopt;
        const int hi = hex(path[i + 1]), lo = hex(path[i + 2]);
        // "%00" is refused because the decoded NUL would cut the path short when it reaches the
        // system.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return std::filesystem::path(decoded);
}

std::optional<std::string> content_file_url(const Host& host, std::string_view relative) {
    // Each pass checks one segment between slashes. An empty segment catches a leading slash, a
    // doubled slash and a trailing slash: "a/" fails on its empty last segment.
    if (relative.empty()) return std::nullopt;
    std::string_view rest = relative;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // Plain names only: no dot segments, hidden names or separators that a file address
        // would turn into a way out of the folder.
        if (segment.empty() || segment.front() == '.' || !is_plain_file_name(segment)) return std::nullopt;
        for (char c : segment) {
            // Control bytes such as the newline in "a\nb" are refused, although is_plain_file_name
            // would let them through.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string url = base_url(host) + "/api/contenu/";
    // The whole relative path is escaped with its slashes kept, so "fresques/cm1.svg" stays two
    // segments while "%2e%2e" becomes "%252e%252e" and never decodes to "..".
    append_escaped(url, relative, true);
    return url;
}

std::string base_url(const Host& host) {
    if (host.env) {
        // The variable is used exactly as written, with no trimming; a value that is not valid
        // UTF-8 falls back to the default.
        if (auto v = host.env("BRINDEL_BASE_URL"); v && is_valid_utf8(*v)) return *v;
    }
    return host.default_base_url;
}

std::optional<fs::path> content_cache_dir(const Host& host) {
    if (!host.local_dir) return std::nullopt;
    fs::path dir = *host.local_dir / kAppFolder / "contenu";
    // The folder is created on each call; a failure only means there is no cache, never that the
    // fetch fails.
    if (!ensure_dir(dir)) return std::nullopt;
    return dir;
}

void fetch_content(const Host& host, std::string name, std::function<void(ContentResult)> done) {
    if (!is_plain_file_name(name)) {
        // A name with a path in it would read or write outside the cache folder.
        std::string message = fmt::format("{}: refused document name (it must be a plain file name)", name);
        // Even a refusal goes through the loop, so done never runs inside fetch_content.
        host.loop.post([done = std::move(done), message = std::move(message)] { done(ContentError{message}); });
        return;
    }
    std::optional<fs::path> cache;
    // Without a cache folder the request still goes out; only the fallback and the refresh are
    // skipped.
    if (auto dir = content_cache_dir(host)) cache = *dir / name;
    // One path segment, whatever the name holds.
    std::string url = base_url(host) + "/api/contenu/";
    append_escaped(url, name, false);
    log_http_debug("GET {}", url);
    host.http(HttpRequest{"GET", url, std::nullopt},
              [name, cache, done = std::move(done)](HttpResult result) {
                  std::string error;
                  if (auto* r = std::get_if<HttpResponse>(&result)) {
                      if (is_success(r->status)) {
                          // A copy that cannot be written is only logged; the fresh body is still
                          // delivered.
                          if (cache && !write_file_atomic(*cache, r->body))
                              log_warn("could not write the cached copy of {}", name);
                          done(std::move(r->body));
                          return;
                      }
                      error = fmt::format("{}: HTTP {}", name, status_text(r->status));
                  } else {
                      error = fmt::format("{}: {}", name, std::get<TransportError>(result).message);
                  }
                  // Both a status outside 2xx and a transport failure reach this fallback, and the
                  // error text is kept for the log line or the final ContentError.
                  if (cache) {
                      // A copy that is not text is no copy: the error stands.
                      if (auto text = read_text_file(*cache); text && is_valid_utf8(*text)) {
                          log_info("{} served from the local copy ({})", name, error);
                          done(std::move(*text));
                          return;
                      }
                  }
                  done(ContentError{std::move(error)});
              });
}

void service_request(const Host& host, std::string_view path, std::optional<std::string> body,
                     std::function<void(ServiceResult)> done) {
    // With no member_service, the Unavailable answer is posted so the reply arrives on the loop
    // like any other.
    if (host.member_service) return host.member_service(path, std::move(body), std::move(done));
    host.loop.post([done = std::move(done)] { done(Unavailable{}); });
}

bool is_file_address(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return false;
    }
    return true;
}

LocalTutor::~LocalTutor() {
    // Joins every worker ever started, so destroying the tutor waits for any build still inside
    // make. The workers hold only a weak pointer, so a result posted afterwards finds no tutor and
    // is dropped.
    for (auto& t : workers_) t.join();
}

void LocalTutor::build(const Loop& loop, std::function<Answer()> make) {
    // The new generation makes any build still running discard its result when it arrives, and
    // clearing answer_ makes new questions wait for this build.
    ++generation_;
    answer_ = nullptr;
    make_ = std::move(make);
    if (!waiting_.empty()) start(loop);
}

void LocalTutor::start(const Loop& loop) {
    // The generation is captured now and compared on the UI thread later. For example, a build
    // started at generation 5 that finishes after an install has moved the counter to 6 is
    // dropped.
    const std::uint64_t generation = generation_;
    std::weak_ptr<LocalTutor> self = weak_from_this();
    // std::exchange empties make_, so a second question asked before the result arrives finds no
    // pending build and starts no second thread.
    workers_.emplace_back([loop, make = std::exchange(make_, nullptr), self, generation] {
        auto answer = std::make_shared<Answer>();
        try {
            *answer = make();
        } catch (const std::exception& e) {
            log_warn("the tutor could not read the content: {}", e.what());
            // When make throws, nothing is posted and make_ is already empty, so waiting questions
            // stay queued until a later build or install.
            return;
        }
        loop.post([loop, self, generation, answer] {
            auto tutor = self.lock();
            if (!tutor || tutor->generation_ != generation) return;
            tutor->answer_ = std::move(*answer);
            tutor->answer_waiting(loop);
        });
    });
}

void LocalTutor::install(const Loop& loop, Answer answer) {
    ++generation_;
    make_ = nullptr;
    answer_ = std::move(answer);
    // Questions queued for an unfinished build are answered by this function at once, and that
    // build's later result is dropped by the generation check.
    answer_waiting(loop);
}

void LocalTutor::ask(const Loop& loop, std::string json_body, std::function<void(PibouResult)> done) {
    // The question is queued first so that every path, whether answered now, building or waiting,
    // goes through the same queue.
    waiting_.emplace_back(std::move(json_body), std::move(done));
    if (answer_) {
        answer_waiting(loop);
    } else if (make_) {
        start(loop);
    }
}

void LocalTutor::answer_waiting(const Loop& loop) {
    // The queue is swapped out before the loop so that the list being walked cannot change
    // underneath it. The reply is computed now, on the UI thread; only its delivery waits for the
    // loop.
    for (auto& [body, done] : std::exchange(waiting_, {})) {
        // Delivered through the loop like a network answer, never inside the caller.
        loop.post([reply = answer_(body), done = std::move(done)] { done(HttpResponse{200, reply}); });
    }
}

void pibou_ask(const Host& host, std::string json_body, std::function<void(PibouResult)> done) {
    // The local tutor is used only when both hold: the host has one and the base address is a file
    // one. A service base keeps using HTTP.
    if (host.local_tutor && is_file_address(base_url(host)))
        return host.local_tutor->ask(host.loop, std::move(json_body), std::move(done));
    host.http(HttpRequest{"POST", base_url(host) + "/api/pibou", std::move(json_body)},
              [done = std::move(done)](HttpResult r) { done(std::move(r)); });
}

void pibou_awake(const Host& host, std::function<void(bool)> done) {
    if (host.local_tutor && is_file_address(base_url(host))) {
        // Reports awake even before any answering function is built, because questions wait for
        // the build.
        host.loop.post([done = std::move(done)] { done(true); });
        return;
    }
    host.http(HttpRequest{"GET", base_url(host) + "/api/pibou", std::nullopt},
              [done = std::move(done)](HttpResult result) {
                  auto* r = std::get_if<HttpResponse>(&result);
                  if (!r || !is_success(r->status)) return done(false);
                  // Parsing with exceptions off gives a discarded value on bad JSON, which is not
                  // an object and so falls through to false.
                  auto doc = nlohmann::json::parse(r->body, nullptr, false);
                  if (doc.is_object()) {
                      auto it = doc.find("awake");
                      // Only a boolean "awake" member counts: a string such as "yes", an array or
                      // a missing member all give false.
                      if (it != doc.end() && it->is_boolean()) return done(it->get<bool>());
                  }
                  done(false);
              });
}

std::optional<fs::path> state_path(const Host& host, std::string_view key) {
    if (!host.roaming_dir || !is_plain_file_name(key)) return std::nullopt;
    fs::path dir = *host.roaming_dir / kAppFolder / "etat";
    if (!ensure_dir(dir)) return std::nullopt;
    // The key gets ".json" appended: "brindel.carnet.v1" names "etat/brindel.carnet.v1.json".
    return dir / (std::string(key) + ".json");
}

std::optional<std::string> read_state(const Host& host, std::string_view key) {
    auto path = state_path(host, key);
    if (!path) return std::nullopt;
    return read_text_file(*path);
}

bool write_state(const Host& host, std::string_view key, std::string_view text) {
    auto path = state_path(host, key);
    return path && write_file_atomic(*path, text);
}

std::int64_t now_millis(const Host& host) {
    std::int64_t ms = host.clock_ms();
    // A clock set before the epoch reads as 0 rather than as a negative time.
    return ms < 0 ? 0 : ms;
}

std::string iso_utc(std::int64_t millis) {
    using namespace std::chrono;
    const milliseconds since_epoch{millis < 0 ? 0 : millis};
    // floor rounds toward earlier days, and with negative input already clamped the remainder
    // below is the time of day. 86400123 ms gives the second day at 00:00:00.123.
    const sys_days day = floor<days>(sys_time<milliseconds>(since_epoch));
    const year_month_day date{day};
    // hh_mm_ss splits the remainder: 1500 ms gives 0 hours, 0 minutes, 1 second and 500
    // subseconds, printed as "00:00:01.500".
    const hh_mm_ss time{since_epoch - day.time_since_epoch()};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

std::string now_iso(const Host& host) { return iso_utc(now_millis(host)); }

void sleep_ms(const Host& host, std::int64_t ms, std::function<void()> done) {
    // A negative delay is clamped to 0, which still delivers through the loop rather than at once.
    host.loop.after(ms < 0 ? 0 : ms, std::move(done));
}

void when_first_screen_shown(const Host& host, std::function<void()> work) {
    if (host.after_first_screen) {
        host.after_first_screen(std::move(work));
    } else {
        // Without the hook, the work runs synchronously inside the caller.
        work();
    }
}

void run_in_background(const Host& host, std::function<void()> work) {
    if (host.background) {
        host.background(std::move(work));
    } else {
        // Without a background runner, the work runs on the calling thread before this returns.
        work();
    }
}

void scroll_to_top(const Host& host) {
    if (host.run_script) host.run_script("window.scrollTo(0, 0);");
}

}  // namespace brindel
