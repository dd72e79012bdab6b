#pragma once
// Logging: text lines on standard output, filtered by directives such as "info,http=warn".

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

namespace brindel {

struct LogFilter {
    spdlog::level::level_enum fallback = spdlog::level::info;
    std::map<std::string, spdlog::level::level_enum, std::less<>> targets;
};

// Reads comma-separated directives: a level ("debug") sets the default, "target=level" one
// target. Unreadable directives are skipped. The HTTP layer never goes below warnings.
LogFilter parse_log_directives(std::optional<std::string_view> text);
spdlog::level::level_enum level_for(const LogFilter& filter, std::string_view target);

// Installs the application's loggers ("brindel", the default, and "http") on standard output.
void setup_logging(const LogFilter& filter);

std::shared_ptr<spdlog::logger> http_logger();

template <class... Args>
void log_info(spdlog::format_string_t<Args...> f, Args&&... args) {
    spdlog::info(f, std::forward<Args>(args)...);
}
template <class... Args>
void log_warn(spdlog::format_string_t<Args...> f, Args&&... args) {
    spdlog::warn(f, std::forward<Args>(args)...);
}
template <class... Args>
void log_http_debug(spdlog::format_string_t<Args...> f, Args&&... args) {
    http_logger()->debug(f, std::forward<Args>(args)...);
}

}  // namespace brindel
