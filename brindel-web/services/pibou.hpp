#pragma once
// The tutor: the corner ticket, its chat panel and the exchanges with the tutor's service; the
// shared state that hides the ticket while an exercise session runs on the lesson screen.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host.hpp"
#include "ui/node.hpp"
#include "ui/signal.hpp"

namespace brindel {

struct PibouCtx {
    ui::Signal<bool> seance_en_cours{false};
};

struct PibouMessage {
    std::string role;  // "user" or "assistant"
    std::string text;
    bool operator==(const PibouMessage&) const = default;
};

// The open lesson, from the route, with its title when the curriculum names it.
struct PibouLesson {
    std::string level;
    std::string subject;
    std::string code;
    std::optional<std::string> title;
    bool operator==(const PibouLesson&) const = default;
};

// The chat state, owned by the ticket so that it lasts as long as the window.
struct PibouChat {
    ui::Signal<bool> open;
    ui::Signal<std::optional<bool>> awake;  // undecided until the first opening's probe
    ui::Signal<std::vector<PibouMessage>> messages;
    ui::Signal<std::string> typed;
    ui::Signal<bool> pending;
    ui::Signal<std::optional<std::string>> notice;
    bool operator==(const PibouChat&) const = default;
};

// The most characters a question may have.
inline constexpr std::size_t kPibouMaxChars = 600;

// The compact question body: `messages`, then `level`, `subject`, `code` with a lesson, then
// `membre` with a current pupil.
std::string pibou_question_body(const std::vector<PibouMessage>& messages, const std::optional<PibouLesson>& lesson,
                                const std::optional<std::string>& membre);

// Provides PibouCtx; with a file base address, also gives the host's local tutor the sheets of
// each content load (read on a worker thread).
PibouCtx& provide_pibou(const Host& host);

ui::Node PibouCoin();
ui::Node PibouPanneau(PibouChat chat, std::optional<PibouLesson> lesson, std::function<void()> send);

}  // namespace brindel
