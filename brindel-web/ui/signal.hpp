#pragma once
// Reactive values. Reading a signal inside a component's render, a memo or an effect subscribes
// that reader; writing it notifies exactly the subscribed readers.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brindel::ui {

namespace detail {

struct Source;

// Something that reads sources and wants to hear when they change.
struct Observer {
    Observer() = default;
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;
    virtual ~Observer();
    virtual void source_changed() = 0;

    void clear_sources();

    std::vector<std::shared_ptr<Source>> sources;
    std::uint64_t epoch = 0;  // changes at each tracked run; dedupes repeated reads
};

struct Source {
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    virtual ~Source() = default;

    // Subscribes the observer currently tracking, if any. `self` is this source's owner.
    void track(const std::shared_ptr<Source>& self);
    void notify();

    std::vector<Observer*> readers;
    Observer* last_reader = nullptr;
    std::uint64_t last_epoch = 0;
};

Observer* current_observer();

// Runs a tracked section for `o`: its old subscriptions are dropped and the reads made while
// this guard lives become its new ones. A null observer stops tracking (untracked section).
class Tracking {
public:
    explicit Tracking(Observer* o);
    ~Tracking();
    Tracking(const Tracking&) = delete;
    Tracking& operator=(const Tracking&) = delete;

private:
    Observer* saved_;
};

// Calls f without subscribing the current reader.
template <class F>
decltype(auto) untracked(F&& f);

}  // namespace detail

template <class T>
class Signal {
    struct State final : detail::Source {
        explicit State(T v) : value(std::move(v)) {}
        T value;
    };

public:
    explicit Signal(T initial) : s_(std::make_shared<State>(std::move(initial))) {}

    // The value, subscribing the current reader.
    const T& get() const {
        s_->track(s_);
        return s_->value;
    }
    const T& operator()() const { return get(); }
    // The value without subscribing.
    const T& peek() const { return s_->value; }

    // Writing an equal value (when T can be compared) notifies nobody.
    void set(T v) const {
        if constexpr (std::equality_comparable<T>) {
            if (s_->value == v) return;
        }
        s_->value = std::move(v);
        s_->notify();
    }
    // Changes the value in place, then notifies.
    template <class F>
    void update(F&& f) const {
        std::forward<F>(f)(s_->value);
        s_->notify();
    }

    // Two handles are equal when they name the same signal.
    bool operator==(const Signal& o) const { return s_ == o.s_; }

private:
    std::shared_ptr<State> s_;
};

// A derived value, recomputed lazily when a signal it read has changed since.
template <class T>
class Memo {
    struct State final : detail::Source, detail::Observer {
        explicit State(std::function<T()> f) : fn(std::move(f)) {}
        void source_changed() override {
            if (!stale) {
                stale = true;
                notify();
            }
        }
        std::function<T()> fn;
        std::optional<T> value;
        bool stale = true;
    };

public:
    explicit Memo(std::function<T()> fn) : s_(std::make_shared<State>(std::move(fn))) {}

    const T& get() const {
        std::shared_ptr<detail::Source> self = s_;
        if (s_->stale) {
            {
                detail::Tracking t(s_.get());
                s_->value.emplace(s_->fn());
            }
            s_->stale = false;
        }
        s_->track(self);
        return *s_->value;
    }
    const T& operator()() const { return get(); }
    bool operator==(const Memo& o) const { return s_ == o.s_; }

    // Replaces the function; the next read recomputes. Readers are not notified.
    void refresh(std::function<T()> fn) const {
        s_->fn = std::move(fn);
        s_->stale = true;
    }

private:
    std::shared_ptr<State> s_;
};

namespace detail {
template <class F>
decltype(auto) untracked(F&& f) {
    Tracking t(nullptr);
    return std::forward<F>(f)();
}
}  // namespace detail

}  // namespace brindel::ui
