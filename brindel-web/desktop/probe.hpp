#pragma once
// Start-up measurement: once the first screen with content is painted, prints the wall-clock
// time and the peak memory of this process and its web processes, then quits. Used by the
// start-up benchmark for the program and for the bare WebKitGTK baseline alike.

#include <dirent.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brindel::probe {

inline bool enabled() {
    const char* v = std::getenv("BRINDEL_STARTUP_PROBE");
    return v && std::string(v) == "1";
}

// Peak resident memory (VmHWM) of a process, in KiB.
inline long peak_kib(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

inline long parent_of(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    long ppid = -1;
    std::sscanf(all.c_str() + close + 2, "%*c %ld", &ppid);
    return ppid;
}

// This process and its direct children (the web and network processes), as /proc names.
inline std::vector<std::string> process_tree() {
    const long self = static_cast<long>(::getpid());
    std::vector<std::string> pids{std::to_string(self)};
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (parent_of(name) == self) pids.push_back(std::move(name));
        }
        ::closedir(d);
    }
    return pids;
}

inline long tree_peak_kib() {
    long total = 0;
    for (const auto& pid : process_tree()) total += peak_kib(pid);
    return total;
}

// CPU time so far (user + system, ms) and resident peak of this process and of each direct
// child, one line each: on a busy machine the CPU time says more than the wall clock.
inline void print_cpu_times() {
    auto line = [](const std::string& pid) {
        std::ifstream in("/proc/" + pid + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto open = all.find('('), close = all.rfind(')');
        if (open == std::string::npos || close == std::string::npos) return;
        unsigned long utime = 0, stime = 0;
        std::sscanf(all.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
        const long tick = ::sysconf(_SC_CLK_TCK);
        std::printf("trace cpu %s %ld %ld\n", all.substr(open + 1, close - open - 1).c_str(),
                    static_cast<long>((utime + stime) * 1000 / tick), peak_kib(pid));
    };
    for (const auto& pid : process_tree()) line(pid);
}

// Prints the first-paint time and peak memory, once.
inline void report_painted() {
    std::printf("first-paint-unix-us %lld\npeak-kib %ld\n", static_cast<long long>(g_get_real_time()),
                tree_peak_kib());
    std::fflush(stdout);
}

// The screen-change measurement: click the first class card and time until the class screen is
// painted, then time assigning that screen's final HTML, in one go, over the hall's. Both end on
// the same double animation frame, so their ratio is what the bridge's edits cost over the
// browser's own parsing and painting.
inline constexpr const char* kScreenChangeScript = R"js(
const frames = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
const app = document.getElementById('app');
const card = document.querySelector('#app a[href^="/classe/"]');
const target = '#app a[href^="' + card.getAttribute('href') + '/"]';
const hall = app.innerHTML;
const shown = () => new Promise(resolve => {
  if (document.querySelector(target)) return resolve();
  const seen = new MutationObserver(() => {
    if (document.querySelector(target)) { seen.disconnect(); resolve(); }
  });
  seen.observe(app, {childList: true, subtree: true, attributes: true});
});
const t0 = performance.now();
card.click();
await shown();
await frames();
const change = performance.now() - t0;
const screen = app.innerHTML;
app.innerHTML = hall;
await frames();
await frames();
const t1 = performance.now();
app.innerHTML = screen;
await frames();
const insert = performance.now() - t1;
return change.toFixed(2) + ' ' + insert.toFixed(2);
)js";

inline bool traces() {
    const char* v = std::getenv("BRINDEL_PROBE_TRACE");
    return v && std::string(v) == "1";
}

// A native step of the start, on the same clock as the first-paint time.
inline void stamp(const char* step) {
    if (!enabled() || !traces()) return;
    std::printf("trace native %s %lld\n", step, static_cast<long long>(g_get_real_time()));
    std::fflush(stdout);
}

// The page's own timeline (navigation, resources, paints) in ms since its time origin, which
// the page gives as unix time so that it lines up with the native steps.
inline constexpr const char* kPageTraceScript = R"js(
const lines = ['origin ' + Math.round((performance.timeOrigin) * 1000)];
for (const e of performance.getEntries()) {
  if (e.entryType === 'navigation') {
    for (const k of ['fetchStart', 'responseStart', 'responseEnd', 'domInteractive', 'domContentLoadedEventEnd', 'loadEventEnd'])
      lines.push('nav ' + k + ' ' + e[k].toFixed(1));
  } else if (e.entryType === 'resource') {
    lines.push('res ' + e.name.replace(/^.*\/\/[^/]*/, '') + ' ' + e.startTime.toFixed(1) + ' ' + e.responseEnd.toFixed(1));
  } else if (e.entryType === 'measure') {
    lines.push('measure ' + e.name + '(' + e.duration.toFixed(0) + 'ms) ' + e.startTime.toFixed(1));
  } else {
    lines.push(e.entryType + ' ' + e.name + ' ' + e.startTime.toFixed(1));
  }
}
for (const f of document.fonts) lines.push('font ' + f.family.replaceAll(' ', '_') + ' ' + f.weight + ' ' + f.status);
lines.push('now ' + performance.now().toFixed(1));
return lines.join('\n');
)js";


inline bool measures_screen_change() {
    const char* v = std::getenv("BRINDEL_PROBE_SCREEN_CHANGE");
    return v && std::string(v) == "1";
}

inline void measure_screen_change(WebKitWebView* view) {
    webkit_web_view_call_async_javascript_function(
        view, kScreenChangeScript, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (v) {
                char* text = jsc_value_to_string(v);
                double change = 0, insert = 0;
                if (std::sscanf(text, "%lf %lf", &change, &insert) == 2)
                    std::printf("screen-change-ms %.2f\nscreen-insert-ms %.2f\n", change, insert);
                g_free(text);
                g_object_unref(v);
            } else {
                std::fprintf(stderr, "screen change not measured: %s\n", error ? error->message : "no result");
            }
            if (error) g_error_free(error);
            std::fflush(stdout);
            gtk_main_quit();
        },
        nullptr);
}

// Prints the page's timeline, then goes on with the screen change or quits.
inline void print_page_trace(WebKitWebView* view, bool then_screen_change) {
    webkit_web_view_call_async_javascript_function(
        view, kPageTraceScript, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer measure_next) {
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (v) {
                char* text = jsc_value_to_string(v);
                for (char* line = std::strtok(text, "\n"); line; line = std::strtok(nullptr, "\n"))
                    std::printf("trace page %s\n", line);
                g_free(text);
                g_object_unref(v);
            }
            std::fflush(stdout);
            if (measure_next)
                measure_screen_change(WEBKIT_WEB_VIEW(source));
            else
                gtk_main_quit();
        },
        then_screen_change ? GINT_TO_POINTER(1) : nullptr);
}

// The page as shown, without its scripts: the start-up measurement shows the same screen in the
// bare window, to tell what the screen costs from what the program adds.
inline constexpr const char* kShownPageScript = R"js(
const copy = document.documentElement.cloneNode(true);
for (const s of copy.querySelectorAll('script')) s.remove();
return '<!doctype html>' + copy.outerHTML;
)js";

// Saves the shown page to the file BRINDEL_PROBE_SAVE_PAGE names, if any, then goes on.
inline void save_shown_page(WebKitWebView* view, std::function<void()> next) {
    const char* file = std::getenv("BRINDEL_PROBE_SAVE_PAGE");
    if (!file || !*file) return next();
    webkit_web_view_call_async_javascript_function(
        view, kShownPageScript, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> go_on(static_cast<std::function<void()>*>(data));
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (v) {
                char* text = jsc_value_to_string(v);
                std::ofstream(std::getenv("BRINDEL_PROBE_SAVE_PAGE"), std::ios::binary | std::ios::trunc) << text;
                g_free(text);
                g_object_unref(v);
            }
            (*go_on)();
        },
        new std::function<void()>(std::move(next)));
}

// Checks after two animation frames whether the page shows `selector`; if so, reports and quits
// (or, when `then_screen_change`, measures a screen change first).
inline void check_painted(WebKitWebView* view, const char* selector, bool then_screen_change = false) {
    std::string body = std::string("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
                                   "return document.querySelector('") + selector + "') !== null;";
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer measure_next) {
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            // Several checks may be in flight when the screen first shows; report once.
            static bool reported = false;
            if (v && jsc_value_to_boolean(v) && !reported) {
                reported = true;
                report_painted();
                if (traces()) print_cpu_times();
                auto* shown = WEBKIT_WEB_VIEW(source);
                save_shown_page(shown, [shown, measure = measure_next != nullptr] {
                    if (traces()) {
                        print_page_trace(shown, measure);
                    } else if (measure) {
                        measure_screen_change(shown);
                    } else {
                        gtk_main_quit();
                    }
                });
            }
            if (v) g_object_unref(v);
        },
        then_screen_change ? GINT_TO_POINTER(1) : nullptr);
}

}  // namespace brindel::probe
