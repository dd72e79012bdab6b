#pragma once
// The tutor's shared state: whether an exercise session runs on the lesson screen, during
// which the tutor's ticket hides.

#include "ui/signal.hpp"

namespace brindel {

struct PibouCtx {
    ui::Signal<bool> seance_en_cours{false};
};

}  // namespace brindel
