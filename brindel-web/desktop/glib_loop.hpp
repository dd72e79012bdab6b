/*
 * Declares a ui::Loop that numbers its timers itself and keeps, for each timer id, the guint GLib
 * gave it in sources_.
 */
#pragma once
// The UI runtime's loop on GLib's main context.

#include <map>

#include <glib.h>

#include "ui/loop.hpp"

namespace brindel {

class GlibLoop final : public ui::Loop {
public:
    ~GlibLoop() override;
    void post(std::function<void()> fn) override;
    ui::TimerId schedule(std::int64_t delay_ms, std::function<void()> fn) override;
    void cancel(ui::TimerId id) override;
    std::int64_t now_ms() const override;

private:
    struct Timer;
    static gboolean fire(gpointer data);
    std::map<ui::TimerId, guint> sources_;
    // Timer ids are numbered from 1 upward.
    ui::TimerId next_ = 1;
};

}  // namespace brindel
