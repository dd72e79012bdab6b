#pragma once
// Asynchronous work as C++20 coroutines resumed on the UI loop.
//
//   Task<std::string> fetch_title(Http& http) {
//       Response r = co_await http.get("/api/x");  // a Future<Response> from the host
//       co_await sleep_ms(900);
//       co_return r.body;
//   }
//   spawn(load());  // owned by the current component, destroyed with it
//
// A Task starts when it is awaited or spawned. Destroying a task destroys its frame and every
// task it is awaiting; a Future completed after that is dropped without resuming anything.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "ui/loop.hpp"

namespace brindel::ui {

class Scope;
class Runtime;

namespace detail {
// Where a suspended coroutine must be resumed: the loop, plus the runtime and component that
// are made current again while it runs.
struct ResumeContext {
    Loop* loop = nullptr;
    Runtime* runtime = nullptr;
    Scope* scope = nullptr;
};
ResumeContext current_resume_context();  // throws std::logic_error outside a runtime
// Resumes h now with the runtime and component of cx made current.
void resume_in(const ResumeContext& cx, std::coroutine_handle<> h);
}  // namespace detail

// ---- Task -----------------------------------------------------------------------------------

template <class T = void>
class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto c = h.promise().continuation;
            return c ? c : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        // A task nobody awaits has nowhere to deliver its failure: let it escape loudly out of
        // the loop callback that resumed it.
        if (!continuation) throw;
        error = std::current_exception();
    }
};

template <class T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return h_ && h_.done(); }

    // Awaiting a task starts it and resumes the awaiting coroutine when it finishes; its
    // exception, if any, is rethrown there.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle h;
            bool await_ready() const noexcept { return !h || h.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
                h.promise().continuation = awaiting;
                return h;
            }
            T await_resume() {
                if (!h) throw std::logic_error("awaiting an empty task");
                if (h.promise().error) std::rethrow_exception(h.promise().error);
                if constexpr (!std::is_void_v<T>) return std::move(*h.promise().value);
            }
        };
        return Awaiter{h_};
    }

    // Starts a task that nobody awaits. Used by spawn(); an exception escapes from here or
    // from the loop callback that resumes it later.
    void start() {
        if (h_ && !h_.done()) h_.resume();
    }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// ---- Future / Promise -----------------------------------------------------------------------
// An operation that completes later with a value or an error. The host creates the pair,
// starts the work and completes the Promise on the UI thread (a worker posts to the loop
// first). The coroutine awaiting the Future is resumed through the loop, never inline.

namespace detail {
template <class T>
struct FutureState : std::enable_shared_from_this<FutureState<T>> {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::variant<std::monostate, Value, std::exception_ptr> outcome;  // index 0: not yet
    bool completed = false;
    std::coroutine_handle<> waiter;  // cleared when resumed or when the waiter is destroyed
    ResumeContext where;
    std::function<void()> on_cancel;  // called when the waiting coroutine is destroyed

    void complete() {
        completed = true;
        if (!waiter) return;
        // Resumed from the loop, and only if the waiter still exists by then.
        where.loop->post([self = this->shared_from_this()] {
            if (!self->waiter) return;
            resume_in(self->where, std::exchange(self->waiter, {}));
        });
    }
};
}  // namespace detail

template <class T>
class Future {
public:
    explicit Future(std::shared_ptr<detail::FutureState<T>> s) : s_(std::move(s)) {}

    auto operator co_await() && {
        struct Awaiter {
            std::shared_ptr<detail::FutureState<T>> s;
            bool suspended = false;
            bool await_ready() const noexcept { return s->completed; }
            void await_suspend(std::coroutine_handle<> h) {
                s->where = detail::current_resume_context();
                s->waiter = h;
                suspended = true;
            }
            T await_resume() {
                suspended = false;
                if (auto* e = std::get_if<std::exception_ptr>(&s->outcome)) std::rethrow_exception(*e);
                if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(s->outcome));
            }
            Awaiter(std::shared_ptr<detail::FutureState<T>> st) : s(std::move(st)) {}
            Awaiter(Awaiter&&) = default;
            ~Awaiter() {
                // The coroutine is being destroyed while it waits: nobody is left to resume.
                if (suspended && s->waiter) {
                    s->waiter = {};
                    if (s->on_cancel) std::exchange(s->on_cancel, {})();
                }
            }
        };
        return Awaiter{s_};
    }

private:
    std::shared_ptr<detail::FutureState<T>> s_;
};

template <class T>
class Promise {
public:
    explicit Promise(std::shared_ptr<detail::FutureState<T>> s) : s_(std::move(s)) {}

    template <class U = T>
        requires(!std::is_void_v<U>)
    void set_value(U v) const {
        if (s_->completed) return;
        s_->outcome.template emplace<1>(std::move(v));
        s_->complete();
    }
    void set_value() const
        requires std::is_void_v<T>
    {
        if (s_->completed) return;
        s_->outcome.template emplace<1>();
        s_->complete();
    }
    void set_exception(std::exception_ptr e) const {
        if (s_->completed) return;
        s_->outcome.template emplace<2>(std::move(e));
        s_->complete();
    }
    // Completes with a std::runtime_error carrying the message.
    void set_error(std::string message) const {
        set_exception(std::make_exception_ptr(std::runtime_error(std::move(message))));
    }
    bool completed() const { return s_->completed; }
    // Whether a coroutine is still waiting (false once it was destroyed or resumed).
    bool awaited() const { return static_cast<bool>(s_->waiter); }
    // Called if the awaiting coroutine is destroyed before completion (to abort the work).
    void on_cancel(std::function<void()> f) const { s_->on_cancel = std::move(f); }

private:
    std::shared_ptr<detail::FutureState<T>> s_;
};

template <class T>
std::pair<Promise<T>, Future<T>> make_future() {
    auto s = std::make_shared<detail::FutureState<T>>();
    return {Promise<T>(s), Future<T>(s)};
}

// Completes after ms milliseconds on the current runtime's loop. The timer is cancelled when
// the waiting task is destroyed.
Future<void> sleep_ms(std::int64_t ms);

}  // namespace brindel::ui
