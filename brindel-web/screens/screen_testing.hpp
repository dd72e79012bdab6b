#pragma once
// The whole application in the headless DOM on a small content folder, with a notebook folder
// of its own and, when asked, a member service answering from a table.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "screens/shell.hpp"
#include "services/carnet.hpp"
#include "services/scripted_host.hpp"
#include "ui/headless.hpp"

namespace brindel::testing {

inline const std::filesystem::path kHallContent =
    std::filesystem::path(BRINDEL_SOURCE_DIR) / "brindel-web/testdata/hall/api/contenu";

struct ScreenApp {
    ScriptedHost service;
    std::filesystem::path roaming;
    ui::History history;
    std::unique_ptr<ui::TestApp> app;
    // Member data by path; with any entry the host reaches a member service.
    std::map<std::string, std::string> members;

    explicit ScreenApp(std::string start = "/hall") : history(std::move(start)) {
        roaming = std::filesystem::temp_directory_path() /
                  fmt::format("screens-test-{}-{}", ::getpid(), std::random_device{}());
        std::filesystem::create_directories(roaming);
        service.host.roaming_dir = roaming;
        service.serve_folder(kHallContent);
    }
    ~ScreenApp() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(roaming, ec);
    }

    std::filesystem::path carnet_file() const { return roaming / "marvelin-brindel/etat/brindel.carnet.v1.json"; }
    void seed_carnet(const Carnet& c) const {
        std::filesystem::create_directories(carnet_file().parent_path());
        std::ofstream(carnet_file()) << encode_carnet(c);
    }
    Carnet carnet_on_disk() const {
        std::ifstream in(carnet_file());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return decode_carnet(text).value_or(Carnet{});
    }

    // Mounts the application; `load` answers the content requests at once.
    void start(bool load = true) {
        if (!members.empty()) {
            service.host.member_service = [this](std::string_view path, std::optional<std::string>,
                                                 std::function<void(ServiceResult)> done) {
                auto it = members.find(std::string(path));
                ServiceResult r = it == members.end() ? ServiceResult{Unavailable{}} : ServiceResult{it->second};
                service.posted.push_back([done = std::move(done), r] { done(r); });
            };
        }
        app = std::make_unique<ui::TestApp>(ui::component(App, static_cast<const Host*>(&service.host), &history),
                                            &history);
        if (load) settle();
    }
    // Answers requests and runs the page until neither has anything left to do.
    void settle() {
        do {
            service.answer_all();
            app->run_until_idle();
        } while (!service.pending.empty() || !service.posted.empty());
    }
    void go(const std::string& path) {
        history.push(path);
        settle();
    }
};

// The link whose address is `target`.
inline ui::Found link_to(const ui::TestApp& app, std::string_view target) {
    for (const auto& a : app.all_by_role("link"))
        if (a.attr("href") == target) return a;
    throw std::runtime_error("no link to " + std::string(target));
}

}  // namespace brindel::testing
