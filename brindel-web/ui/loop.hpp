#pragma once
// The UI thread's event loop, as the runtime sees it. The desktop host implements it on its
// main loop; tests use VirtualLoop, whose clock only moves when told to.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <deque>

namespace brindel::ui {

using TimerId = std::uint64_t;

class Loop {
public:
    virtual ~Loop() = default;
    // Runs fn soon on the UI thread, after what is already queued. The only member that may
    // be called from another thread (a worker handing a result back).
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn on the UI thread once delay_ms have passed. Returns an id for cancel().
    virtual TimerId schedule(std::int64_t delay_ms, std::function<void()> fn) = 0;
    // Forgets a timer that has not fired yet; unknown or fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // Milliseconds on the loop's clock (monotonic).
    virtual std::int64_t now_ms() const = 0;
};

// A loop for tests: posted callbacks run when asked, timers fire when the clock is advanced.
class VirtualLoop final : public Loop {
public:
    void post(std::function<void()> fn) override;
    TimerId schedule(std::int64_t delay_ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    std::int64_t now_ms() const override { return now_; }

    // Runs posted callbacks (and those they post) until the queue is empty. Timers due at the
    // current time also fire. Returns how many callbacks ran.
    std::size_t run_until_idle();
    // Moves the clock forward by ms, firing due timers in time order and running the queue
    // after each.
    void advance(std::int64_t ms);
    // Whether anything is queued or a timer is waiting.
    bool has_pending_posts() const;
    std::size_t timer_count() const { return timers_.size(); }
    // Time of the next timer, if any.
    std::int64_t next_timer_at() const;

private:
    bool run_due_timer();

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posts_;
    // (due time, id) → callback: ties fire in scheduling order.
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> timers_;
    std::map<TimerId, std::int64_t> due_of_;
    std::int64_t now_ = 0;
    TimerId next_id_ = 1;
};

}  // namespace brindel::ui
