#pragma once
// The tutor that needs no service: answers a pupil's question in Pibou's voice from the lesson
// sheets of the pupil's own class. Sentences of the sheets are ranked with BM25 over words folded
// for case, accents, simple plural and feminine endings, French function words left out; the
// pupil's way of typing is read first. Feelings, greetings and thanks get a kind word instead of a
// quote. Pure and deterministic: the same index and question always give the same reply.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.hpp"

namespace brindel {

struct TutorMessage {
    std::string role;  // "user" or "assistant"
    std::string text;
};

// The conversation and where the pupil is: the level alone (a class screen, or the pupil's own
// class), with a subject, or with the open lesson's code.
struct TutorQuestion {
    std::vector<TutorMessage> messages;
    std::optional<std::string> level;
    std::optional<std::string> subject;
    std::optional<std::string> code;
};

struct TutorIndex;

// Builds the index of every sheet of the engine (with its lesson titles, headings and the stored
// exercises of its banks). Reads the engine only; safe to run on any thread. A large pack is read
// on up to `threads` threads (0: as many as the machine has, at most 4); the index is the same
// whatever their number.
std::shared_ptr<const TutorIndex> build_tutor_index(const Engine& engine, unsigned threads = 0);

// The question body the tutor receives; nothing when it is not such an object.
std::optional<TutorQuestion> decode_tutor_question(std::string_view json_body);

// The reply, as plain text with line breaks.
std::string tutor_reply(const TutorIndex& index, const TutorQuestion& question);

// The words of a sheet's text as the tutor compares them: folded, function words left out,
// endings folded. Exposed for tests.
std::vector<std::string> tutor_terms(std::string_view text);

// The most words of a reply to a primary-school pupil.
inline constexpr std::size_t kPrimaryReplyWords = 80;

// The sizes of an index, for measurements.
struct TutorIndexSize {
    std::size_t lessons = 0;
    std::size_t passages = 0;
    std::size_t terms = 0;
};
TutorIndexSize tutor_index_size(const TutorIndex& index);

}  // namespace brindel
