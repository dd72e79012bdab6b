/*
 * Runs a test event loop: post queues callbacks under a mutex, so another thread may add to the
 * queue. Timers sit in a map ordered by (due time, id), and due_of_ finds them by id for cancel.
 * run_until_idle empties the posts before it fires any due timer. advance moves the clock from
 * timer to timer, so each timer fires at its own due time.
 */
#include "ui/loop.hpp"

#include <limits>

namespace brindel::ui {

void VirtualLoop::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    posts_.push_back(std::move(fn));
}

TimerId VirtualLoop::schedule(std::int64_t delay_ms, std::function<void()> fn) {
    TimerId id = next_id_++;
    // A negative delay counts as zero, so the timer is due at once and fires on the next
    // run_until_idle.
    std::int64_t due = now_ + (delay_ms > 0 ? delay_ms : 0);
    timers_.emplace(std::make_pair(due, id), std::move(fn));
    due_of_.emplace(id, due);
    return id;
}

void VirtualLoop::cancel(TimerId id) {
    auto it = due_of_.find(id);
    if (it == due_of_.end()) return;
    timers_.erase({it->second, id});
    due_of_.erase(it);
}

bool VirtualLoop::has_pending_posts() const {
    std::lock_guard lock(mutex_);
    return !posts_.empty();
}

std::int64_t VirtualLoop::next_timer_at() const {
    return timers_.empty() ? std::numeric_limits<std::int64_t>::max() : timers_.begin()->first.first;
}

bool VirtualLoop::run_due_timer() {
    if (timers_.empty() || timers_.begin()->first.first > now_) return false;
    // The entry leaves both maps before its callback runs, so the callback can schedule or cancel
    // timers, even its own id, without disturbing the one being run.
    auto node = timers_.extract(timers_.begin());
    due_of_.erase(node.key().second);
    node.mapped()();
    return true;
}

std::size_t VirtualLoop::run_until_idle() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (!posts_.empty()) {
                fn = std::move(posts_.front());
                posts_.pop_front();
            }
        }
        if (fn) {
            fn();
            ++ran;
            continue;
        }
        if (run_due_timer()) {
            ++ran;
            continue;
        }
        return ran;
    }
}

void VirtualLoop::advance(std::int64_t ms) {
    std::int64_t target = now_ + (ms > 0 ? ms : 0);
    run_until_idle();
    // Example: now 0, timers due at 10 and 30, advance(20). The clock steps to 10, that timer
    // fires and the queue drains, then the clock is set to 20 and the timer at 30 waits. A timer
    // scheduled meanwhile and due by 20 also fires.
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        now_ = std::max(now_, timers_.begin()->first.first);
        run_due_timer();
        run_until_idle();
    }
    now_ = target;
    run_until_idle();
}

}  // namespace brindel::ui
