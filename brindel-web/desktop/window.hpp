#pragma once
// The application window: a web view whose page is the shell, fed by the UI runtime.

#include <functional>
#include <string>
#include <string_view>

namespace brindel {

struct WindowSettings {
    std::string title;
    std::string_view style_sheet;
    bool automation = false;  // let WebKitWebDriver drive this window
    // Work the first screen does not wait for, run on the window's thread once it is shown.
    std::function<void()> once_shown;
};

// Opens the window and runs until it is closed; returns the process exit status.
int run_window(const WindowSettings& settings);

// The page of the shell: one style element, the bridge script, a strict security policy.
std::string shell_page(std::string_view title, std::string_view style_sheet);

}  // namespace brindel
