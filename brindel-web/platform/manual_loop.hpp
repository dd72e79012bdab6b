#pragma once
// A loop driven by hand, with a virtual clock: for tests of anything built on the host.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "host.hpp"

namespace brindel {

class ManualLoop {
public:
    Loop loop() {
        auto self = state_;
        return Loop{
            [self](std::function<void()> f) {
                {
                    std::lock_guard lock(self->mutex);
                    self->ready.push_back(std::move(f));
                }
                self->wake.notify_all();
            },
            [self](std::int64_t ms, std::function<void()> f) {
                std::lock_guard lock(self->mutex);
                self->timers.emplace(self->now + ms, std::move(f));
            },
        };
    }

    std::int64_t now() const { return state_->now; }

    // Runs everything posted so far, and what that posts in turn; returns how many ran.
    int run_ready() {
        int count = 0;
        for (;;) {
            std::function<void()> f;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->ready.empty()) return count;
                f = std::move(state_->ready.front());
                state_->ready.pop_front();
            }
            f();
            ++count;
        }
    }

    // Runs posted work, waiting for other threads to post, until the condition holds or the
    // real-time limit passes; returns the condition.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            run_ready();
            if (done()) return true;
            std::unique_lock lock(state_->mutex);
            if (!state_->wake.wait_until(lock, deadline, [this] { return !state_->ready.empty(); }))
                return done();
        }
    }

    // Moves the virtual clock forward, running the timers that fall due in order.
    void advance(std::int64_t ms) {
        std::int64_t target = state_->now + ms;
        for (;;) {
            std::function<void()> f;
            {
                std::lock_guard lock(state_->mutex);
                auto it = state_->timers.begin();
                if (it == state_->timers.end() || it->first > target) break;
                state_->now = it->first;
                f = std::move(it->second);
                state_->timers.erase(it);
            }
            f();
            run_ready();
        }
        state_->now = target;
        run_ready();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> ready;
        std::multimap<std::int64_t, std::function<void()>> timers;
        std::int64_t now = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace brindel
