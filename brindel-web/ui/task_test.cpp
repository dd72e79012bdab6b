// Tasks on the loop: resumption through the loop, errors, timers, and ownership by components.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ui/headless.hpp"
#include "ui/runtime.hpp"
#include "ui/task.hpp"

namespace brindel::ui {
namespace {

TEST(VirtualLoop, TimersFireInTimeOrderTiesInSchedulingOrderAndCanBeCancelled) {
    VirtualLoop loop;
    std::vector<std::string> seen;
    loop.schedule(20, [&] { seen.push_back("b@20"); });
    loop.schedule(10, [&] { seen.push_back("a@10"); });
    TimerId gone = loop.schedule(15, [&] { seen.push_back("cancelled"); });
    loop.schedule(20, [&] {
        seen.push_back(fmt::format("c@{}", loop.now_ms()));
        loop.post([&] { seen.push_back("posted by c"); });
    });
    loop.cancel(gone);
    loop.cancel(999);  // unknown ids are ignored
    // The clock goes to 9 and nothing is due. Advancing 11 more reaches 20 and runs a@10, then
    // both 20 ms timers in the order they were scheduled. The callback that c posts runs within
    // the same advance.
    loop.advance(9);
    EXPECT_TRUE(seen.empty());
    loop.advance(11);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@10", "b@20", "c@20", "posted by c"}));
    EXPECT_EQ(loop.now_ms(), 20);
    EXPECT_EQ(loop.timer_count(), 0u);
}

// A component that runs a task on click and shows its progress.
struct Job {
    std::optional<Promise<std::string>> promise;
    std::vector<std::string> log;
    Signal<bool> mounted{true};
    bool cancelled = false;
};

Task<std::string> fetch(Job* job) {
    auto [promise, future] = make_future<std::string>();
    // Runs only if the coroutine is destroyed while suspended on this future, through the
    // awaiter's destructor.
    promise.on_cancel([job] { job->cancelled = true; });
    // The stored Promise shares the same FutureState, so the test can complete the future from
    // outside.
    job->promise = promise;
    job->log.push_back("asked");
    // The future is not yet completed, so this suspends; a later completion resumes it only
    // through a loop post.
    std::string answer = co_await std::move(future);
    job->log.push_back("answered " + answer);
    co_return answer + "!";
}

Task<void> run_job(Job* job, Signal<std::string> status) {
    status.set("pending");
    try {
        // Awaiting starts fetch, and an exception thrown there is rethrown here, landing in the
        // catch below.
        std::string r = co_await fetch(job);
        status.set(r);
    } catch (const std::exception& e) {
        status.set(std::string("failed: ") + e.what());
    }
}

Node Worker(Job* job) {
    auto status = use_signal(std::string("idle"));
    // spawn ties the task to the Worker component, and status is a handle to the same signal the
    // text reads.
    return button({on_click([job, status] { spawn(run_job(job, status)); })}, text(status.get()));
}
Node MaybeWorker(Job* job) { return job->mounted.get() ? component(Worker, job) : p({}, "gone"); }

TEST(Tasks, AnAnswerResumesTheTaskThroughTheLoop) {
    Job job;
    TestApp app(component(MaybeWorker, &job));
    app.click(app.get_by_role("button"));
    EXPECT_EQ(app.html(), "<button>pending</button>");
    ASSERT_TRUE(job.promise);
    EXPECT_TRUE(job.promise->awaited());

    job.promise->set_value("42");
    // complete() only posts the resumption, so nothing after the co_await has run yet.
    EXPECT_EQ(job.log.size(), 1u);  // not resumed inline
    app.run_until_idle();
    EXPECT_EQ(job.log.back(), "answered 42");
    EXPECT_EQ(app.html(), "<button>42!</button>");
}

TEST(Tasks, AnErrorReachesTheAwaitingTask) {
    Job job;
    TestApp app(component(MaybeWorker, &job));
    app.click(app.get_by_role("button"));
    job.promise->set_error("réseau indisponible");
    app.run_until_idle();
    EXPECT_EQ(app.html(), "<button>failed: réseau indisponible</button>");
}

TEST(Tasks, UnmountingDestroysTheTaskAndALateAnswerTouchesNothing) {
    Job job;
    TestApp app(component(MaybeWorker, &job));
    app.click(app.get_by_role("button"));
    // Re-rendering swaps Worker for the paragraph, destroying the spawned task and the fetch frame
    // it awaits. The awaiter's destructor then clears the waiter and calls on_cancel.
    job.mounted.set(false);
    app.run_until_idle();
    EXPECT_TRUE(job.cancelled);
    EXPECT_FALSE(job.promise->awaited());

    // The waiter is empty, so complete() records the value and posts nothing.
    job.promise->set_value("late");
    app.run_until_idle();
    EXPECT_EQ(job.log, std::vector<std::string>{"asked"});
    EXPECT_EQ(app.html(), "<p>gone</p>");
}

TEST(Tasks, AnAnswerAlreadyPostedWhenTheTaskDiesIsDropped) {
    Job job;
    TestApp app(component(MaybeWorker, &job));
    app.click(app.get_by_role("button"));
    // The posted callback holds the shared state, so it survives the unmount.
    job.promise->set_value("raced");  // resumption queued on the loop
    job.mounted.set(false);
    app.runtime.flush();  // unmount before the queue runs
    // When the queued callback runs, the waiter was cleared by the destroyed frame, so it returns
    // without resuming.
    app.run_until_idle();
    EXPECT_EQ(job.log, std::vector<std::string>{"asked"});
}

struct Ticker {
    Signal<bool> mounted{true};
    std::vector<std::int64_t> ticks;
};

Task<void> tick(Ticker* t) {
    for (;;) {
        co_await sleep_ms(900);
        t->ticks.push_back(current_runtime().loop().now_ms());
    }
}

Node TickerView(Ticker* t) {
    use_effect([t] { spawn(tick(t)); });
    return p({}, "tick");
}
Node MaybeTicker(Ticker* t) { return t->mounted.get() ? component(TickerView, t) : empty(); }

TEST(Tasks, SleepFollowsTheVirtualClockAndStopsWithItsComponent) {
    Ticker t;
    TestApp app(component(MaybeTicker, &t));
    app.advance(899);
    EXPECT_TRUE(t.ticks.empty());
    // At 900 the first sleep completes; the task logs 900 and sleeps again until 1800, which the
    // next advance reaches.
    app.advance(1);
    app.advance(900);
    EXPECT_EQ(t.ticks, (std::vector<std::int64_t>{900, 1800}));
    t.mounted.set(false);
    app.run_until_idle();
    // Destroying the task with its pending sleep cancels that timer.
    EXPECT_EQ(app.loop.timer_count(), 0u);  // the pending sleep was cancelled
    app.advance(5000);
    EXPECT_EQ(t.ticks.size(), 2u);
}

Task<int> ready_now() { co_return 5; }
Task<int> add_one() {
    int v = co_await ready_now();
    auto [p, f] = make_future<int>();
    // The future is already completed when awaited, so await_ready is true and add_one never
    // suspends. The nested task chain returns through continuations, so the whole chain finishes
    // during the spawn with no loop turn.
    p.set_value(v + 1);  // completed before it is awaited
    co_return co_await std::move(f);
}

struct Sum {
    int result = 0;
};
Node Summer(Sum* s) {
    use_effect([s] {
        spawn([](Sum* out) -> Task<void> { out->result = co_await add_one(); }(s));
    });
    return empty();
}

TEST(Tasks, AlreadyCompletedWorkDoesNotSuspend) {
    Sum s;
    TestApp app(component(Summer, &s));
    EXPECT_EQ(s.result, 6);
}

Node Thrower() {
    use_effect([] {
        spawn([]() -> Task<void> {
            co_await sleep_ms(10);
            // A spawned task has no continuation, so unhandled_exception rethrows out of the timer
            // callback and out of advance.
            throw std::runtime_error("bug in a task");
        }());
    });
    return empty();
}

TEST(Tasks, AnUncaughtErrorInASpawnedTaskEscapesLoudly) {
    TestApp app(component(Thrower));
    EXPECT_THROW(app.advance(10), std::runtime_error);
}

Node Loader(Signal<int>* which) {
    int n = which->get();
    auto state = use_resource([n]() -> Task<std::string> {
        co_await sleep_ms(100);
        if (n < 0) throw std::runtime_error("introuvable");
        co_return fmt::format("document {}", n);
    });
    const auto& s = state.get();
    // The resource stays pending until its 100 ms sleep elapses.
    if (s.is_pending()) return p({}, "Chargement…");
    if (s.is_failed()) return p({role("alert")}, text(s.error()));
    return p({}, text(*s.value()));
}

TEST(Resource, PendingThenReadyOrFailed) {
    struct Case {
        int n;
        std::string shown;
    };
    // n = 3 yields "document 3"; n = -1 throws, and the error message is shown in a paragraph with
    // the alert role.
    for (const Case& c : {Case{3, "<p>document 3</p>"}, Case{-1, R"(<p role="alert">introuvable</p>)"}}) {
        Signal<int> which(c.n);
        TestApp app(component(Loader, &which));
        EXPECT_EQ(app.html(), "<p>Chargement…</p>");
        app.advance(100);
        EXPECT_EQ(app.html(), c.shown);
    }
}

}  // namespace
}  // namespace brindel::ui
