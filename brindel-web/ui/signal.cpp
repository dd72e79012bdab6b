/*
 * Keeps the two-way links between sources and the observers that read them. A thread-local pointer
 * names the observer whose reads are being recorded. track links a source to that observer, and
 * notify calls the observers linked at that moment. A new tracked run, or the observer's
 * destructor, unlinks it from all its sources.
 */
#include "ui/signal.hpp"

#include <algorithm>

namespace brindel::ui::detail {

namespace {
thread_local Observer* tracking = nullptr;
thread_local std::uint64_t epoch_counter = 0;

void drop_reader(Source& s, Observer* o) {
    auto& r = s.readers;
    auto it = std::find(r.begin(), r.end(), o);
    if (it != r.end()) {
        *it = r.back();
        r.pop_back();
    }
    if (s.last_reader == o) s.last_reader = nullptr;
}
}  // namespace

Observer* current_observer() { return tracking; }

Observer::~Observer() { clear_sources(); }

void Observer::clear_sources() {
    for (auto& s : sources) drop_reader(*s, this);
    sources.clear();
}

void Source::track(const std::shared_ptr<Source>& self) {
    Observer* o = tracking;
    if (!o) return;
    // Repeated reads in one run stop here without scanning readers. Epochs come from one
    // per-thread counter, so a later run never matches.
    if (last_reader == o && last_epoch == o->epoch) return;
    last_reader = o;
    last_epoch = o->epoch;
    if (std::find(readers.begin(), readers.end(), o) != readers.end()) return;
    readers.push_back(o);
    o->sources.push_back(self);
}

void Source::notify() {
    if (readers.empty()) return;
    // A reader may unsubscribe (or subscribe others) while being told.
    std::vector<Observer*> now = readers;
    for (Observer* o : now) {
        // Skips observers unlinked by an earlier callback in this same pass.
        if (std::find(readers.begin(), readers.end(), o) != readers.end()) o->source_changed();
    }
}

// Saves the outer observer so nested tracked sections restore it in reverse order.
Tracking::Tracking(Observer* o) : saved_(tracking) {
    if (o) {
        o->clear_sources();
        o->epoch = ++epoch_counter;
    }
    tracking = o;
}

Tracking::~Tracking() { tracking = saved_; }

}  // namespace brindel::ui::detail
