#pragma once
// A host for tests whose service answers from a table, one request at a time on demand.

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host.hpp"

namespace brindel::testing {

struct ScriptedHost {
    struct Pending {
        HttpRequest request;
        std::function<void(HttpResult)> done;
    };
    std::map<std::string, HttpResult> answers;  // by URL path after the base address
    std::vector<std::string> requested;
    std::deque<Pending> pending;
    std::deque<std::function<void()>> posted;
    Host host;

    ScriptedHost() {
        host.loop.post = [this](std::function<void()> f) { posted.push_back(std::move(f)); };
        host.loop.after = [this](std::int64_t, std::function<void()> f) { posted.push_back(std::move(f)); };
        host.http = [this](HttpRequest r, std::function<void(HttpResult)> done) {
            requested.push_back(r.url.substr(host.default_base_url.size()));
            pending.push_back({std::move(r), std::move(done)});
        };
        host.env = [](const char*) { return std::optional<std::string>(); };
        host.clock_ms = [] { return std::int64_t{0}; };
        host.default_base_url = "https://service.test";
    }

    // Answers every request made so far (and those they lead to), in order.
    void answer_all() {
        while (!pending.empty() || !posted.empty()) {
            if (!posted.empty()) {
                auto f = std::move(posted.front());
                posted.pop_front();
                f();
                continue;
            }
            auto p = std::move(pending.front());
            pending.pop_front();
            std::string path = p.request.url.substr(host.default_base_url.size());
            auto it = answers.find(path);
            p.done(it != answers.end() ? it->second : HttpResult{TransportError{"Could not connect to server"}});
        }
    }

    // Serves every document of a content folder.
    void serve_folder(const std::filesystem::path& dir) {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            answers["/api/contenu/" + e.path().filename().string()] = HttpResponse{200, std::move(text)};
        }
    }
};

}  // namespace brindel::testing
