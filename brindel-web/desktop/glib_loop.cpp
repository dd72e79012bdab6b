/*
 * Runs callbacks on the GLib main context. post hands GLib a heap copy of a one-shot idle callback
 * and relies on GLib's destroy notify to free it. schedule creates a Timer, registers it as a
 * timeout source and records id → source in sources_, and cancel removes a source by that id. fire
 * erases its own entry before running, so cancelling an id that has already fired finds nothing
 * and does nothing. The destructor removes every source still pending, and GLib's destroy notify
 * then frees each Timer.
 */
#include "glib_loop.hpp"

namespace brindel {

// Carries what fire needs: the owning loop whose sources_ entry it must erase, its id, and the
// callback.
struct GlibLoop::Timer {
    GlibLoop* loop;
    ui::TimerId id;
    std::function<void()> fn;
};

GlibLoop::~GlibLoop() {
    for (auto& [id, source] : sources_) g_source_remove(source);
}

void GlibLoop::post(std::function<void()> fn) {
    // g_idle_add is safe from any thread; the callback runs on the main context.
    auto* boxed = new std::function<void()>(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

gboolean GlibLoop::fire(gpointer data) {
    auto* t = static_cast<Timer*>(data);
    // The entry is erased before fn runs, so fn can schedule or cancel freely, and a later
    // cancel(id) will not call g_source_remove on a source GLib is already dropping.
    t->loop->sources_.erase(t->id);
    auto fn = std::move(t->fn);
    fn();
    return G_SOURCE_REMOVE;
}

ui::TimerId GlibLoop::schedule(std::int64_t delay_ms, std::function<void()> fn) {
    ui::TimerId id = next_++;
    auto* t = new Timer{this, id, std::move(fn)};
    // A negative delay is clamped to 0 before the cast to guint, so it cannot wrap into a huge
    // timeout. The destroy notify deletes the Timer whether the source fires or is removed.
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay_ms < 0 ? 0 : delay_ms), fire, t,
                                      [](gpointer data) { delete static_cast<Timer*>(data); });
    sources_[id] = source;
    return id;
}

void GlibLoop::cancel(ui::TimerId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    g_source_remove(it->second);
    sources_.erase(it);
}

// g_get_monotonic_time counts microseconds, so 2 500 000 µs becomes 2500 ms.
std::int64_t GlibLoop::now_ms() const { return g_get_monotonic_time() / 1000; }

}  // namespace brindel
