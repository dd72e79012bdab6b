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

// Where the pupil is when no lesson is open: the class (and subject) of the screen, else the
// pupil's own class. Only the tutor that reads the pack's sheets is told, so that it answers at
// the pupil's level; the service's question carries the lesson alone.
struct PibouPlace {
    std::string level;
    std::optional<std::string> subject;
    bool operator==(const PibouPlace&) const = default;
};

// The store entry of a pupil's conversation, under per_pupil_key.
inline constexpr std::string_view kPibouConversationKey = "brindel.pibou.v1";
// The most messages kept of a pupil's conversation.
inline constexpr std::size_t kPibouKeptMessages = 200;

// The stored conversation: {"messages":[{"role":…,"text":…}…]}; nothing when unreadable.
std::optional<std::vector<PibouMessage>> decode_pibou_conversation(std::string_view text);
std::string encode_pibou_conversation(const std::vector<PibouMessage>& messages);

// The most characters a question may have.
inline constexpr std::size_t kPibouMaxChars = 600;

// The compact question body: `messages`, then `level`, `subject`, `code` with a lesson, then
// `membre` with a current pupil.
// `place` (for the local tutor) adds `level` and `subject` when there is no lesson.
std::string pibou_question_body(const std::vector<PibouMessage>& messages, const std::optional<PibouLesson>& lesson,
                                const std::optional<std::string>& membre,
                                const std::optional<PibouPlace>& place = std::nullopt);

// Provides PibouCtx; with a file base address, also gives the host's local tutor the sheets of
// each content load (read on a worker thread).
PibouCtx& provide_pibou(const Host& host);

ui::Node PibouCoin();
ui::Node PibouPanneau(PibouChat chat, std::optional<PibouLesson> lesson, std::function<void()> send);

}  // namespace brindel
