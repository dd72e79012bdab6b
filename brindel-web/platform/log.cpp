/*
 * Configures spdlog loggers from a comma-separated directive string, where a bare level sets the
 * fallback and target=level sets one target. setup_logging applies the parsed filter to the
 * "brindel" logger, which becomes the default, and to the "http" logger. Both write to stdout with
 * UTC timestamps. http_logger returns the same registered logger and creates it if setup has not
 * run.
 */
#include "log.hpp"

#include <spdlog/sinks/stdout_sinks.h>

namespace brindel {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::optional<spdlog::level::level_enum> read_level(std::string_view s) {
    struct Name {
        std::string_view text;
        spdlog::level::level_enum level;
    };
    static constexpr Name names[] = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
        {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
        {"off", spdlog::level::off},
    };
    std::string lower;
    // Matching ignores ASCII case, so "WARN" and "Warning" both map to warn.
    for (char c : s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const auto& n : names)
        if (n.text == lower) return n.level;
    // An unknown name yields nothing, and the directive that held it is ignored.
    return std::nullopt;
}

std::shared_ptr<spdlog::logger> get_or_make(const std::string& name) {
    // A logger already in the spdlog registry is reused, since registering a second logger under
    // the same name would throw.
    if (auto l = spdlog::get(name)) return l;
    auto l = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stdout_sink_mt>());
    spdlog::register_logger(l);
    return l;
}

}  // namespace

LogFilter parse_log_directives(std::optional<std::string_view> text) {
    LogFilter f;
    std::string_view rest = text.value_or("");
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string_view d = trim(rest.substr(0, comma));
        // Without a comma the rest is cleared, which ends the loop after this directive.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (d.empty()) continue;
        auto eq = d.find('=');
        if (eq == std::string_view::npos) {
            if (auto lv = read_level(d)) f.fallback = *lv;
            continue;
        }
        std::string_view target = trim(d.substr(0, eq));
        auto lv = read_level(trim(d.substr(eq + 1)));
        // A later directive for the same target overwrites an earlier one; an empty target or
        // unknown level skips the entry.
        if (!target.empty() && lv) f.targets[std::string(target)] = *lv;
    }
    return f;
}

spdlog::level::level_enum level_for(const LogFilter& filter, std::string_view target) {
    auto it = filter.targets.find(target);
    auto level = it != filter.targets.end() ? it->second : filter.fallback;
    // The http logger is never more verbose than warn. "debug,http=trace" gives brindel debug, but
    // http gets warn; err and off pass through unchanged.
    if (target == "http" && level < spdlog::level::warn) level = spdlog::level::warn;
    return level;
}

void setup_logging(const LogFilter& filter) {
    auto main = get_or_make("brindel");
    main->set_level(level_for(filter, "brindel"));
    main->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-5l %n: %v", spdlog::pattern_time_type::utc);
    spdlog::set_default_logger(main);
    auto http = get_or_make("http");
    http->set_level(level_for(filter, "http"));
    http->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %-5l %n: %v", spdlog::pattern_time_type::utc);
}

std::shared_ptr<spdlog::logger> http_logger() { return get_or_make("http"); }

}  // namespace brindel
