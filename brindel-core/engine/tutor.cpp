#include "engine/tutor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <span>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/tutor_words.hpp"
#include "sheets/markdown.hpp"

namespace brindel {

using tutor::Mood;

// ---- the index ---------------------------------------------------------------------------

struct TutorExercise {
    std::string prompt;
    std::string answer;
};

struct TutorLesson {
    std::string scope;
    std::string level;
    std::string code;
    std::string title;
    std::string title_words;  // " w1 w2 … " of the title's folded words
    std::vector<std::string> headings;  // the sheet's sections, below its title
    std::uint32_t first_passage = 0;
    std::uint32_t end_passage = 0;
    std::vector<TutorExercise> exercises;
};

struct TutorPassage {
    std::uint32_t lesson = 0;
    std::string_view text;   // in the index's text store
    std::string_view words;  // " w1 w2 … " of the folded words, in the index's text store
    std::uint32_t length = 0;
    bool sentence = true;  // table rows and scraps are searched, never quoted
    bool item = false;     // a list item: a step of a method or a pitfall, rarely a definition
};

struct Posting {
    std::uint32_t passage;
    std::uint32_t count;
};

// Lessons [first, end) in index order.
struct LessonRange {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};

struct TutorIndex {
    std::vector<TutorLesson> lessons;
    std::vector<TutorPassage> passages;
    std::vector<std::uint32_t> term_slots;  // open addressing over word_hash: term id + 1, 0 when empty
    std::vector<std::string> terms;              // by term id
    // Postings of every term in one array, each term's passages ascending, from posting_start[id]
    // to posting_start[id + 1].
    std::vector<Posting> postings;
    std::vector<std::uint32_t> posting_start;
    std::array<std::vector<std::uint32_t>, 128> terms_by_initial;
    double average_length = 1;
    StringMap<std::uint32_t> lesson_at;  // scope, '#', code
    StringMap<LessonRange> scope_lessons;
    StringMap<LessonRange> level_lessons;
    StringMap<std::string> level_labels;
    StringMap<std::string> subject_titles;  // scope → title
    // The passages' texts, in blocks that never move: one allocation for many passages.
    std::vector<std::unique_ptr<char[]>> text_blocks;
    char* text_next = nullptr;
    std::size_t text_left = 0;
};

namespace {

std::string line_of_words(const std::vector<std::string>& words) {
    std::string line = " ";
    for (const auto& w : words) {
        line += w;
        line += ' ';
    }
    return line;
}

bool contains_words(std::string_view line, std::string_view text) {
    const std::string needle = line_of_words(tutor::folded_words(text));
    return needle.size() > 2 && line.find(needle) != std::string::npos;
}

bool is_upper_start(std::string_view s) {
    if (s.empty()) return false;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c >= 'A' && c <= 'Z') return true;
    // « and the accented capitals of Latin-1 (À to Þ) open sentences too.
    return s.starts_with("\xC2\xAB") || (c == 0xC3 && s.size() > 1 && static_cast<unsigned char>(s[1]) < 0x9F) ||
           s.starts_with("\xC5\x92");  // Œ
}

// A block's sentences: cut after ". ", "! " or "? " when the next one starts with a capital,
// not after an initial or an abbreviation such as "J.-C.".
void sentences_of(std::string_view text, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    // Every cut is at a space: go from space to space.
    for (std::size_t space = text.find(' ', 1); space != std::string_view::npos && space + 1 < text.size();
         space = text.find(' ', space + 1)) {
        const std::size_t i = space - 1;
        const char c = text[i];
        if (c != '.' && c != '!' && c != '?') continue;
        if (!is_upper_start(text.substr(i + 2))) continue;
        if (c == '.') {
            std::size_t w = i;
            while (w > start && text[w - 1] != ' ') --w;
            const std::string_view word(text.data() + w, i - w);
            if (word.size() < 2 || word.find('.') != std::string_view::npos) continue;
        }
        out.push_back(text.substr(start, i + 1 - start));
        start = i + 2;
    }
    if (start < text.size()) out.push_back(text.substr(start));
}

std::optional<std::uint32_t> find_term(const TutorIndex& index, std::string_view term) {
    if (index.term_slots.empty()) return std::nullopt;
    const std::size_t mask = index.term_slots.size() - 1;
    for (std::size_t at = tutor::word_hash(term) & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = index.term_slots[at];
        if (slot == 0) return std::nullopt;
        if (index.terms[slot - 1] == term) return slot - 1;
    }
}

std::uint32_t intern_term(TutorIndex& index, const std::string& term) {
    if (index.term_slots.empty()) index.term_slots.assign(1 << 14, 0);
    std::size_t mask = index.term_slots.size() - 1;
    std::size_t at = tutor::word_hash(term) & mask;
    for (;; at = (at + 1) & mask) {
        const std::uint32_t slot = index.term_slots[at];
        if (slot == 0) break;
        if (index.terms[slot - 1] == term) return slot - 1;
    }
    const auto id = static_cast<std::uint32_t>(index.terms.size());
    index.terms.push_back(term);
    const auto initial = static_cast<unsigned char>(term[0]);
    if (initial < 128) index.terms_by_initial[initial].push_back(id);
    index.term_slots[at] = id + 1;
    if (index.terms.size() * 2 > index.term_slots.size()) {
        // Half full: double, and place every term again.
        index.term_slots.assign(index.term_slots.size() * 2, 0);
        mask = index.term_slots.size() - 1;
        for (std::uint32_t t = 0; t < index.terms.size(); ++t) {
            std::size_t to = tutor::word_hash(index.terms[t]) & mask;
            while (index.term_slots[to] != 0) to = (to + 1) & mask;
            index.term_slots[to] = t + 1;
        }
    }
    return id;
}

// A copy of `text` in the index's text store.
std::string_view stored(TutorIndex& index, std::string_view text) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (text.size() > index.text_left) {
        const std::size_t size = std::max(kBlock, text.size());
        index.text_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        index.text_next = index.text_blocks.back().get();
        index.text_left = size;
    }
    char* at = index.text_next;
    std::copy(text.begin(), text.end(), at);
    index.text_next += text.size();
    index.text_left -= text.size();
    return {at, text.size()};
}

constexpr std::uint32_t kNoTerm = UINT32_MAX;

// The term of each distinct folded word met while indexing (kNoTerm for function words and lone
// letters): a word is folded for its ending and looked up once, not at every occurrence.
class WordTerms {
public:
    template <typename MakeTerm>
    std::uint32_t term_of(std::string_view word, MakeTerm&& make_term) {
        if (slots_.empty()) slots_.assign(1 << 14, 0);
        const std::uint64_t hash = tutor::word_hash(word);
        std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        for (;; at = (at + 1) & mask) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0) break;
            if (words_[slot - 1] == word) return terms_[slot - 1];
        }
        const std::uint32_t term = make_term();
        words_.emplace_back(word);
        terms_.push_back(term);
        slots_[at] = static_cast<std::uint32_t>(words_.size());
        if (words_.size() * 2 > slots_.size()) {
            slots_.assign(slots_.size() * 2, 0);
            mask = slots_.size() - 1;
            for (std::uint32_t w = 0; w < words_.size(); ++w) {
                std::size_t to = tutor::word_hash(words_[w]) & mask;
                while (slots_[to] != 0) to = (to + 1) & mask;
                slots_[to] = w + 1;
            }
        }
        return term;
    }

private:
    std::vector<std::uint32_t> slots_;  // word index + 1, 0 when empty
    std::vector<std::string> words_;
    std::vector<std::uint32_t> terms_;
};

// Reused between passages, so that reading a sheet allocates little.
struct Scratch {
    std::string line;
    std::string word;
    std::vector<std::uint32_t> ids;
    std::vector<std::string_view> sentences;
    WordTerms terms;
    std::vector<std::pair<std::uint32_t, Posting>> postings;  // term, posting; in passage order
};

// Lays the postings out by term, keeping each term's passages in order (a counting sort).
void lay_out_postings(TutorIndex& index, const std::vector<std::pair<std::uint32_t, Posting>>& found) {
    index.posting_start.assign(index.terms.size() + 1, 0);
    for (const auto& [term, posting] : found) ++index.posting_start[term + 1];
    for (std::size_t t = 1; t < index.posting_start.size(); ++t) index.posting_start[t] += index.posting_start[t - 1];
    index.postings.resize(found.size());
    std::vector<std::uint32_t> next(index.posting_start.begin(), index.posting_start.end() - 1);
    for (const auto& [term, posting] : found) index.postings[next[term]++] = posting;
}

std::span<const Posting> postings_of(const TutorIndex& index, std::uint32_t term) {
    return std::span<const Posting>(index.postings).subspan(index.posting_start[term],
                                                            index.posting_start[term + 1] - index.posting_start[term]);
}

void add_passage(TutorIndex& index, std::uint32_t lesson, std::string_view text, bool sentence, bool item,
                 Scratch& scratch) {
    scratch.line.assign(" ");
    scratch.ids.clear();
    tutor::for_each_folded_word(text, scratch.word, [&](std::string_view word) {
        scratch.line += word;
        scratch.line += ' ';
        const std::uint32_t term = scratch.terms.term_of(word, [&] {
            // Lone letters are elisions (l', d', qu') or list marks; lone digits are numbers.
            if ((word.size() == 1 && (word[0] < '0' || word[0] > '9')) || tutor::is_function_word(word)) return kNoTerm;
            return intern_term(index, tutor::fold_ending(std::string(word)));
        });
        if (term != kNoTerm) scratch.ids.push_back(term);
    });
    if (scratch.ids.empty()) return;
    const auto length = static_cast<std::uint32_t>(scratch.ids.size());
    std::sort(scratch.ids.begin(), scratch.ids.end());
    const auto id = static_cast<std::uint32_t>(index.passages.size());
    for (std::size_t i = 0; i < scratch.ids.size();) {
        std::size_t j = i + 1;
        while (j < scratch.ids.size() && scratch.ids[j] == scratch.ids[i]) ++j;
        scratch.postings.push_back({scratch.ids[i], {id, static_cast<std::uint32_t>(j - i)}});
        i = j;
    }
    index.passages.push_back({lesson, stored(index, text), stored(index, scratch.line), length, sentence, item});
}

std::string lesson_key(std::string_view scope, std::string_view code) {
    return fmt::format("{}#{}", scope, code);
}

std::string_view level_of_scope(std::string_view scope) { return scope.substr(0, scope.find('/')); }

std::size_t word_count(std::string_view text) {
    std::size_t n = 0;
    bool in_word = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space && !in_word) ++n;
        in_word = !space;
    }
    return n;
}

}  // namespace

namespace {

struct Sheet {
    const std::string* scope;
    const std::string* code;
    const FicheDoc* fiche;
    std::size_t rank;
    const std::string* title;
};

// Sheets in a fixed order (scope, then the programme's lesson order, then code): ties always
// break the same way, and the lessons of a scope or a level sit side by side.
std::vector<Sheet> sheets_in_order(const Engine& engine) {
    std::vector<Sheet> sheets;
    for (const auto& [scope, by_code] : engine.fiches) {
        const auto* lessons = lessons_of(engine, scope);
        StringMap<std::size_t> rank_of;
        if (lessons) {
            for (std::size_t i = 0; i < lessons->size(); ++i) rank_of.try_emplace((*lessons)[i].code, i);
        }
        for (const auto& [code, fiche] : by_code) {
            Sheet s{&scope, &code, &fiche, SIZE_MAX, nullptr};
            if (auto it = rank_of.find(code); it != rank_of.end()) {
                s.rank = it->second;
                s.title = &(*lessons)[it->second].title;
            }
            sheets.push_back(s);
        }
    }
    std::sort(sheets.begin(), sheets.end(), [](const Sheet& a, const Sheet& b) {
        if (*a.scope != *b.scope) return *a.scope < *b.scope;
        if (a.rank != b.rank) return a.rank < b.rank;
        return *a.code < *b.code;
    });
    return sheets;
}

// The lessons, passages and terms of a run of consecutive sheets, numbered from 0 as if they were
// the whole pack; `postings` in passage order.
struct IndexPart {
    TutorIndex index;
    std::vector<std::pair<std::uint32_t, Posting>> postings;
};

IndexPart index_sheets(const Engine& engine, std::span<const Sheet> sheets) {
    IndexPart part;
    TutorIndex& index = part.index;
    Scratch scratch;
    // Room for what the sheets will give, from their size (about a passage per 100 bytes and a
    // posting per 8), so that the large arrays are not copied as they grow.
    std::size_t markdown_bytes = 0;
    for (const auto& s : sheets) markdown_bytes += s.fiche->markdown.size();
    index.passages.reserve(markdown_bytes / 96 + 16);
    scratch.postings.reserve(markdown_bytes / 8 + 16);
    index.lessons.reserve(sheets.size());
    for (const auto& s : sheets) {
        TutorLesson lesson;
        lesson.scope = *s.scope;
        lesson.level = std::string(level_of_scope(lesson.scope));
        lesson.code = *s.code;
        const auto at = static_cast<std::uint32_t>(index.lessons.size());
        lesson.first_passage = static_cast<std::uint32_t>(index.passages.size());
        bool first_block = true;
        for (auto& block : sheet_blocks(s.fiche->markdown)) {
            if (block.kind == SheetBlock::Kind::Heading) {
                // The opening heading names the lesson; later ones are the sheet's sections.
                if (first_block) {
                    if (!s.title) lesson.title = block.text;
                } else {
                    lesson.headings.push_back(std::move(block.text));
                }
            } else if (block.kind == SheetBlock::Kind::Row) {
                add_passage(index, at, block.text, false, false, scratch);
            } else {
                const bool item = block.kind == SheetBlock::Kind::Item;
                sentences_of(block.text, scratch.sentences);
                for (const std::string_view sentence : scratch.sentences) {
                    // A list item of two words is a scrap ("le, la, les"), not something to quote.
                    const bool whole = word_count(sentence) >= 3;
                    add_passage(index, at, sentence, whole, item, scratch);
                }
            }
            first_block = false;
        }
        if (s.title) lesson.title = *s.title;
        if (lesson.title.empty()) lesson.title = lesson.code;
        lesson.title_words = line_of_words(tutor::folded_words(lesson.title));
        lesson.end_passage = static_cast<std::uint32_t>(index.passages.size());
        if (const BankRef* ref = bank_ref(engine, lesson.scope, lesson.title)) {
            if (const auto* facts = bank_facts(engine, ref->file, ref->export_, ref->lesson)) {
                for (const auto& fact : *facts) lesson.exercises.push_back({fact.prompt, fact.answer});
            }
        }
        index.lessons.push_back(std::move(lesson));
    }
    part.postings = std::move(scratch.postings);
    return part;
}

// Appends a later run of sheets to the first. Its terms take their ids in the order first met,
// after the terms already known, so the index is the same however the sheets were shared out.
void append_part(IndexPart& into, IndexPart&& part) {
    TutorIndex& index = into.index;
    std::vector<std::uint32_t> term_id(part.index.terms.size());
    for (std::uint32_t t = 0; t < part.index.terms.size(); ++t) term_id[t] = intern_term(index, part.index.terms[t]);
    const auto first_lesson = static_cast<std::uint32_t>(index.lessons.size());
    const auto first_passage = static_cast<std::uint32_t>(index.passages.size());
    for (auto& lesson : part.index.lessons) {
        lesson.first_passage += first_passage;
        lesson.end_passage += first_passage;
        index.lessons.push_back(std::move(lesson));
    }
    for (auto passage : part.index.passages) {
        passage.lesson += first_lesson;
        index.passages.push_back(passage);
    }
    // The passages' texts stay where they are: their blocks change owner, not place.
    for (auto& block : part.index.text_blocks) index.text_blocks.push_back(std::move(block));
    into.postings.reserve(into.postings.size() + part.postings.size());
    for (const auto& [term, posting] : part.postings)
        into.postings.push_back({term_id[term], {posting.passage + first_passage, posting.count}});
}

}  // namespace

std::shared_ptr<const TutorIndex> build_tutor_index(const Engine& engine, unsigned threads) {
    const std::vector<Sheet> sheets = sheets_in_order(engine);
    std::size_t markdown_bytes = 0;
    for (const auto& s : sheets) markdown_bytes += s.fiche->markdown.size();
    // Reading the sheets is most of the work and each sheet is read alone: runs of consecutive
    // sheets of about the same size go to separate threads, then are joined in order. A small
    // pack is not worth a thread.
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    constexpr std::size_t kBytesPerThread = 256 * 1024;
    const std::size_t runs =
        std::clamp<std::size_t>(markdown_bytes / kBytesPerThread, 1, std::min<std::size_t>(threads, std::max<std::size_t>(sheets.size(), 1)));
    std::vector<std::span<const Sheet>> stretches;
    std::size_t begin = 0, bytes = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        bytes += sheets[i].fiche->markdown.size();
        if (stretches.size() + 1 < runs && bytes * runs >= markdown_bytes * (stretches.size() + 1)) {
            stretches.emplace_back(sheets.data() + begin, i + 1 - begin);
            begin = i + 1;
        }
    }
    stretches.emplace_back(sheets.data() + begin, sheets.size() - begin);

    // Either policy: where no thread can be started, a run is read here when its turn comes.
    std::vector<std::future<IndexPart>> later;
    for (std::size_t i = 1; i < stretches.size(); ++i)
        later.push_back(std::async(std::launch::async | std::launch::deferred,
                                   [&engine, run = stretches[i]] { return index_sheets(engine, run); }));
    IndexPart whole = index_sheets(engine, stretches.front());
    for (auto& f : later) append_part(whole, f.get());

    auto index = std::make_shared<TutorIndex>(std::move(whole.index));
    for (const auto& level : engine.programme.levels) {
        index->level_labels[level.key] = level.label;
        for (const auto& subject : level.subjects)
            index->subject_titles[fmt::format("{}/{}", level.key, subject.key)] = subject.title;
    }
    for (std::uint32_t at = 0; at < index->lessons.size(); ++at) {
        const TutorLesson& lesson = index->lessons[at];
        index->lesson_at[lesson_key(lesson.scope, lesson.code)] = at;
        auto extend = [at](StringMap<LessonRange>& ranges, const std::string& key) {
            auto [it, fresh] = ranges.try_emplace(key, LessonRange{at, at + 1});
            if (!fresh) it->second.end = at + 1;
        };
        extend(index->scope_lessons, lesson.scope);
        extend(index->level_lessons, lesson.level);
    }
    lay_out_postings(*index, whole.postings);
    std::uint64_t total_length = 0;
    for (const auto& p : index->passages) total_length += p.length;
    if (!index->passages.empty())
        index->average_length = static_cast<double>(total_length) / static_cast<double>(index->passages.size());
    return index;
}

TutorIndexSize tutor_index_size(const TutorIndex& index) {
    return {index.lessons.size(), index.passages.size(), index.terms.size()};
}

std::vector<std::string> tutor_terms(std::string_view text) {
    return tutor::terms_of_words(tutor::folded_words(text));
}

std::optional<TutorQuestion> decode_tutor_question(std::string_view json_body) {
    const auto doc = nlohmann::json::parse(json_body, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    TutorQuestion q;
    auto messages = doc.find("messages");
    if (messages == doc.end() || !messages->is_array()) return std::nullopt;
    for (const auto& m : *messages) {
        if (!m.is_object()) return std::nullopt;
        auto role = m.find("role");
        auto text = m.find("text");
        if (role == m.end() || !role->is_string() || text == m.end() || !text->is_string()) return std::nullopt;
        q.messages.push_back({role->get<std::string>(), text->get<std::string>()});
    }
    auto optional_text = [&](const char* name) -> std::optional<std::string> {
        auto it = doc.find(name);
        if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
        return it->get<std::string>();
    };
    q.level = optional_text("level");
    q.subject = optional_text("subject");
    q.code = optional_text("code");
    return q;
}

// ---- answering ---------------------------------------------------------------------------

namespace {

// Kind words for what is not a question about the lesson. Short, in « tu », never a quote.
struct KindReply {
    Mood mood;
    std::string_view text;
    bool back_to_lesson;  // ends by naming the open lesson
};

constexpr KindReply kKindReplies[] = {
    {Mood::Fear,
     "C'est normal d'avoir un peu peur de se tromper : c'est en se trompant qu'on apprend. Respire, prends ton "
     "temps, et dis-moi ce qui te bloque dans ta leçon.",
     true},
    {Mood::Lost,
     "Ce n'est pas grave de ne pas comprendre tout de suite : on va y aller pas à pas. Relis le début de ta leçon, "
     "puis dis-moi le mot qui te bloque.",
     true},
    {Mood::Anger,
     "Je vois que tu es fâché : ça arrive quand c'est difficile. Fais une petite pause, respire, puis dis-moi ce qui "
     "te gêne dans ta leçon.",
     true},
    {Mood::Greeting, "Bonjour ! Pose-moi une question sur ta leçon : on cherche la réponse ensemble.", true},
    {Mood::Thanks, "Avec plaisir ! Continue comme ça, et reviens me voir si une autre question arrive.", false},
    {Mood::Goodbye, "À bientôt ! Tu as bien travaillé.", false},
};

constexpr std::string_view kNoQuestion = "Pose-moi une question sur ta leçon : je cherche la réponse avec toi dans ta fiche.";
constexpr std::string_view kNoLevel =
    "Pour que je cherche dans les leçons de ta classe, ouvre d'abord ta classe depuis l'accueil (CP, CE1… jusqu'à "
    "la Terminale), puis repose-moi ta question.";

struct QueryTerm {
    std::uint32_t id;
    double idf;
};

struct Query {
    std::vector<QueryTerm> terms;   // known terms, distinct
    std::vector<std::string> words; // every term as the index spells it, known or not, distinct
    double total_idf = 0;           // unknown terms count at the highest weight
    // A question made only of little words the index leaves out (« sont c quoi ? », asked on
    // the lesson about son and sont): those words, looked for in the sheets' text itself.
    std::vector<std::string> little_words;
};

// What asks rather than names, left out of a question of little words.
bool is_asking_word(std::string_view w) {
    static const std::unordered_set<std::string_view> words{
        "c", "est", "quoi", "qu", "ce", "que", "veut", "dire", "ca", "ai", "j", "je", "tu", "il", "un", "une", "le",
        "la", "les", "l", "d", "de", "du", "des", "comment", "pourquoi", "quand", "combien", "explique", "expliquer",
        "signifie", "definition", "pas", "ne", "moi", "me", "te", "stp", "svp", "pibou", "bonjour", "merci", "mot",
        "mots", "difference", "entre", "et", "y", "a", "ou"};
    return words.count(w) > 0;
}

// The index term a misspelt one stands for: the same sound, or one or two letters apart.
std::optional<std::uint32_t> closest_term(const TutorIndex& index, const std::string& term) {
    if (term.size() < 4 || std::all_of(term.begin(), term.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::size_t most = term.size() >= 8 ? 2 : 1;
    const std::string key = tutor::sound_key(term);
    std::string initials(1, term[0]);
    // Letters that start the same sounds.
    switch (term[0]) {
        case 'f': initials += 'p'; break;
        case 'k': initials += "cq"; break;
        case 'c': initials += "kqs"; break;
        case 's': initials += 'c'; break;
        case 'o': initials += 'h'; break;
        case 'e': initials += 'h'; break;
        case 'a': initials += 'h'; break;
        default: break;
    }
    std::optional<std::uint32_t> best;
    std::size_t best_distance = most + 1;
    std::size_t best_df = 0;
    for (char initial : initials) {
        const auto slot = static_cast<unsigned char>(initial);
        if (slot >= 128) continue;
        for (std::uint32_t id : index.terms_by_initial[slot]) {
            const std::string& candidate = index.terms[id];
            const std::size_t gap = candidate.size() > term.size() ? candidate.size() - term.size() : term.size() - candidate.size();
            if (gap > 3) continue;
            std::size_t d = gap <= most ? tutor::edit_distance(term, candidate, most) : most + 1;
            if (d > most && tutor::sound_key(candidate) == key) d = most;
            if (d > most) continue;
            const std::size_t df = postings_of(index, id).size();
            if (d < best_distance || (d == best_distance && df > best_df)) {
                best = id;
                best_distance = d;
                best_df = df;
            }
        }
    }
    return best;
}

Query make_query(const TutorIndex& index, const std::vector<std::string>& terms,
                 const std::vector<std::string>& words) {
    Query q;
    if (terms.empty()) {
        for (const auto& w : words) {
            if (w.size() > 1 && !is_asking_word(w) &&
                std::find(q.little_words.begin(), q.little_words.end(), w) == q.little_words.end())
                q.little_words.push_back(w);
        }
        q.words = q.little_words;
        return q;
    }
    const double n = static_cast<double>(index.passages.size());
    const double highest = std::log(1.0 + (n + 0.5) / 0.5);
    for (const auto& t : terms) {
        std::string term = t;
        std::optional<std::uint32_t> id = find_term(index, term);
        if (!id && (id = closest_term(index, term))) term = index.terms[*id];
        if (std::find(q.words.begin(), q.words.end(), term) != q.words.end()) continue;
        q.words.push_back(term);
        if (!id) {
            q.total_idf += highest;
            continue;
        }
        const double df = static_cast<double>(postings_of(index, *id).size());
        const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
        q.terms.push_back({*id, idf});
        q.total_idf += idf;
    }
    return q;
}

struct Hit {
    std::uint32_t passage;
    double score;
    double covered;  // share of the question's weight found in the passage
};

// The share of the question its lesson's title says.
double title_share(const TutorIndex& index, const Query& q, std::uint32_t lesson) {
    const std::string& title = index.lessons[lesson].title_words;
    if (!q.little_words.empty()) {
        std::size_t found = 0;
        for (const auto& w : q.little_words) found += title.find(" " + w + " ") != std::string::npos;
        return static_cast<double>(found) / static_cast<double>(q.little_words.size());
    }
    double share = 0;
    for (const auto& t : q.terms) {
        // Title words are few: fold them on the spot rather than keep their terms.
        for (std::size_t i = 1; i < title.size();) {
            const std::size_t j = title.find(' ', i);
            if (j == std::string::npos) break;
            if (j > i && tutor::fold_ending(title.substr(i, j - i)) == index.terms[t.id]) {
                share += t.idf / q.total_idf;
                break;
            }
            i = j + 1;
        }
    }
    return share;
}

void boost_by_title(const TutorIndex& index, const Query& q, LessonRange range, std::vector<Hit>& hits) {
    std::vector<double> share(range.end - range.first, -1);
    for (Hit& h : hits) {
        double& s = share[index.passages[h.passage].lesson - range.first];
        if (s < 0) s = title_share(index, q, index.passages[h.passage].lesson);
        h.score *= 1 + s;
    }
}

// Every passage of the lessons in range that shares a term with the question, best first.
std::vector<Hit> search(const TutorIndex& index, const Query& q, LessonRange range) {
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    if (range.first >= range.end) return {};
    const std::uint32_t lo = index.lessons[range.first].first_passage;
    const std::uint32_t hi = index.lessons[range.end - 1].end_passage;
    std::vector<Hit> hits;
    if (!q.little_words.empty()) {
        // Few passages per class: reading their words is quick enough.
        for (std::uint32_t p = lo; p < hi; ++p) {
            const TutorPassage& passage = index.passages[p];
            std::size_t found = 0;
            std::size_t times = 0;
            for (const auto& w : q.little_words) {
                const std::string needle = " " + w + " ";
                std::size_t n = 0;
                for (auto at = passage.words.find(needle); at != std::string::npos; at = passage.words.find(needle, at + 1)) ++n;
                found += n > 0;
                times += n;
            }
            if (found == 0) continue;
            hits.push_back({p, static_cast<double>(times) / (1.0 + passage.length / index.average_length),
                            static_cast<double>(found) / static_cast<double>(q.little_words.size())});
        }
    }
    if (q.total_idf <= 0) {
        boost_by_title(index, q, range, hits);
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& c) {
            return a.score != c.score ? a.score > c.score : a.passage < c.passage;
        });
        return hits;
    }
    std::vector<std::uint32_t> slot(hi - lo, UINT32_MAX);  // passage → its hit
    for (const auto& term : q.terms) {
        const auto list = postings_of(index, term.id);
        auto it = std::lower_bound(list.begin(), list.end(), lo,
                                   [](const Posting& p, std::uint32_t v) { return p.passage < v; });
        for (; it != list.end() && it->passage < hi; ++it) {
            const TutorPassage& passage = index.passages[it->passage];
            const double tf = it->count;
            const double norm = 1 - b + b * passage.length / index.average_length;
            std::uint32_t& at = slot[it->passage - lo];
            if (at == UINT32_MAX) {
                at = static_cast<std::uint32_t>(hits.size());
                hits.push_back({it->passage, 0, 0});
            }
            Hit* found = &hits[at];
            found->score += term.idf * tf * (k1 + 1) / (tf + k1 * norm);
            found->covered += term.idf / q.total_idf;
        }
    }
    // A lesson whose title names what is asked is the lesson about it.
    boost_by_title(index, q, range, hits);
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& c) {
        return a.score != c.score ? a.score > c.score : a.passage < c.passage;
    });
    return hits;
}

// Below this share of what the question asks, a passage does not answer it.
constexpr double kRelevant = 0.5;

std::vector<Hit> relevant(std::vector<Hit> hits) {
    std::erase_if(hits, [](const Hit& h) { return h.covered + 1e-9 < kRelevant; });
    return hits;
}

// How well a passage defines what is asked, 0 when it does not: it opens on the question's terms
// (« Le complément du nom enrichit… »), better with a defining verb after them (« Le nom
// désigne… », « Le groupe nominal, c'est… »), or names them after « on appelle ». More terms
// rank first.
std::size_t defined_terms(const TutorPassage& passage, const Query& q) {
    static const std::unordered_set<std::string_view> determiners{"le", "la", "les", "l", "un", "une", "des", "d"};
    static const std::unordered_set<std::string_view> verbs{"est",       "sont",       "designe", "designent",
                                                            "signifie",  "signifient", "veut",    "veulent",
                                                            "represente", "correspond", "exprime", "indique",
                                                            "precise",    "sert",       "permet"};
    std::vector<std::string> words;
    for (std::size_t i = 1; i < passage.words.size();) {
        const std::size_t j = passage.words.find(' ', i);
        if (j == std::string::npos) break;
        if (j > i) words.emplace_back(passage.words.substr(i, j - i));
        i = j + 1;
    }
    auto asked = [&](const std::string& w) {
        return std::find(q.words.begin(), q.words.end(), tutor::fold_ending(w)) != q.words.end() ||
               std::find(q.little_words.begin(), q.little_words.end(), w) != q.little_words.end();
    };
    auto run_from = [&](std::size_t i, std::size_t& end) {
        if (i < words.size() && determiners.count(words[i])) ++i;
        std::size_t matched = 0;
        while (i < words.size() && i < 8) {
            if (asked(words[i])) ++matched;
            else if (!(matched > 0 && (words[i] == "de" || words[i] == "du" || words[i] == "des" || words[i] == "d")) &&
                     !(matched > 0 && words.size() > i + 1 && asked(words[i + 1])))
                break;
            ++i;
        }
        end = i;
        return matched;
    };
    std::size_t end = 0;
    const std::size_t opening = run_from(0, end);
    if (opening > 0 && end < words.size()) {
        const std::string& next = words[end];
        const bool defining = verbs.count(next) > 0 ||
                              (next == "c" && end + 1 < words.size() && words[end + 1] == "est") ||
                              (next == "s" && end + 1 < words.size() &&
                               (words[end + 1].starts_with("appel") || words[end + 1] == "ecrit"));
        // Without a defining verb, only a sentence long enough to stand alone.
        if (defining || words.size() >= 8) return opening * 4 + (defining ? 2 : 0);
    }
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "appelle" || words[i] == "appellent" || words[i] == "nomme") {
            const std::size_t named = run_from(i + 1, end);
            if (named > 0) return named * 4 + 2;
        }
    }
    return 0;
}

std::string sheet_quote(std::string_view text) {
    // A sentence that opens or closes on its own quotation marks keeps them, once.
    if (text.starts_with("\xC2\xAB") || text.ends_with("\xC2\xBB")) return std::string(text);
    return fmt::format("« {} »", text);
}

std::string in_quotes(std::string_view text) { return fmt::format("« {} »", text); }

std::string joined_titles(const std::vector<std::string>& titles) {
    std::string out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) out += i + 1 == titles.size() ? " et " : ", ";
        out += in_quotes(titles[i]);
    }
    return out;
}

// The closing nudge: back to the sheet's method when it has one.
std::string nudge(const TutorLesson& lesson, bool primary) {
    for (const auto& h : lesson.headings) {
        if (line_of_words(tutor::folded_words(h)).find(" methode ") != std::string::npos)
            return primary ? fmt::format("À toi : suis {} de ta fiche, pas à pas.", in_quotes(h))
                           : fmt::format("À toi maintenant : suis {} de ta fiche pas à pas, puis essaie les "
                                         "exercices tout seul.",
                                         in_quotes(h));
    }
    return primary ? "À toi : relis ce passage avec tes mots, puis essaie les exercices."
                   : "À toi maintenant : relis ce passage, redis-le avec tes mots, puis essaie les exercices tout seul.";
}

std::string level_label(const TutorIndex& index, const std::string& level) {
    auto it = index.level_labels.find(level);
    return it == index.level_labels.end() ? level : it->second;
}

std::string subject_title(const TutorIndex& index, const std::string& scope) {
    auto it = index.subject_titles.find(scope);
    return it == index.subject_titles.end() ? std::string() : it->second;
}

// Whether the question is one of the lesson's stored exercises; then its answer must not be quoted.
std::vector<const TutorExercise*> exercises_asked(const TutorLesson& lesson, const Query& q) {
    std::vector<const TutorExercise*> out;
    for (const auto& ex : lesson.exercises) {
        auto terms = tutor_terms(ex.prompt);
        std::sort(terms.begin(), terms.end());
        terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
        if (terms.size() < 2) continue;
        std::size_t shared = 0;
        for (const auto& t : terms) {
            if (std::find(q.words.begin(), q.words.end(), t) != q.words.end()) ++shared;
        }
        if (shared * 4 >= terms.size() * 3) out.push_back(&ex);
    }
    return out;
}

// The question's words: the pupil's last message, with the one before it when the last says
// nothing the sheets know ("et pourquoi ?").
std::vector<std::string> question_terms(const TutorIndex& index, const TutorQuestion& question) {
    std::vector<std::string> terms;
    int taken = 0;
    for (auto it = question.messages.rbegin(); it != question.messages.rend() && taken < 2; ++it) {
        if (it->role != "user") continue;
        auto pupil = tutor::pupil_words(it->text);
        // "j'arrive pas à comparer…": the feeling's words are not what is asked.
        const bool all_mood = std::all_of(pupil.begin(), pupil.end(), [](const std::string& w) {
            return tutor::is_function_word(w) || tutor::is_mood_word(w) || w.size() < 2;
        });
        if (!all_mood) std::erase_if(pupil, [](const std::string& w) { return tutor::is_mood_word(w); });
        auto more = tutor::terms_of_words(std::move(pupil));
        terms.insert(terms.end(), more.begin(), more.end());
        ++taken;
        const bool known = std::any_of(terms.begin(), terms.end(),
                                       [&](const std::string& w) { return find_term(index, w).has_value(); });
        if (known) break;
    }
    return terms;
}

// Cuts a sentence that alone would pass the word budget at its last pause that fits.
std::string shortened(std::string_view sentence, std::size_t budget) {
    if (word_count(sentence) <= budget) return std::string(sentence);
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        if ((sentence[i] == ',' || sentence[i] == ':' || sentence[i] == ';') && word_count(sentence.substr(0, i)) <= budget)
            cut = i;
    }
    if (cut == std::string::npos || word_count(sentence.substr(0, cut)) < 4) {
        // No pause early enough: the first words that fit.
        std::size_t words = 0;
        cut = sentence.size();
        for (std::size_t i = 0; i < sentence.size(); ++i) {
            if (sentence[i] == ' ' && ++words == budget) {
                cut = i;
                break;
            }
        }
    }
    std::string out(sentence.substr(0, cut));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "…";
}

struct Where {
    std::string level;
    std::optional<std::string> scope;  // level/subject, when the index has it
    const TutorLesson* open = nullptr;
    bool named = false;  // the pupil named another level than the screen's
};

std::string kind_reply(Mood mood, const Where* where) {
    for (const auto& k : kKindReplies) {
        if (k.mood != mood) continue;
        std::string reply(k.text);
        if (k.back_to_lesson && where && where->open)
            reply += fmt::format("\n\nTa leçon {} t'attend.", in_quotes(where->open->title));
        return reply;
    }
    return std::string(kNoQuestion);
}

std::string not_found(const TutorIndex& index, const Where& where, const std::vector<Hit>& level_hits,
                      const Query& q) {
    const LessonRange range = index.level_lessons.at(where.level);
    // The lessons nearest the question: their best passage, and their title's words.
    std::vector<std::pair<double, std::uint32_t>> near;
    for (std::uint32_t l = range.first; l < range.end; ++l) {
        if (where.open == &index.lessons[l]) continue;
        double score = 0;
        for (const Hit& h : level_hits) {
            // A word in passing does not make a lesson near.
            if (index.passages[h.passage].lesson == l) {
                if (h.covered >= 0.3) score = h.score;
                break;
            }
        }
        for (const auto& t : tutor_terms(index.lessons[l].title)) {
            if (std::find(q.words.begin(), q.words.end(), t) != q.words.end()) score += 4;
        }
        if (score > 0) near.emplace_back(score, l);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < near.size() && titles.size() < 3; ++i) {
        const std::string& title = index.lessons[near[i].second].title;
        if (std::find(titles.begin(), titles.end(), title) == titles.end()) titles.push_back(title);
    }

    const std::string label = level_label(index, where.level);
    std::string reply =
        where.open ? fmt::format("Je n'ai pas trouvé ça dans ta fiche {}, ni dans les autres leçons de {}.",
                                 in_quotes(where.open->title), label)
                   : fmt::format("Je n'ai pas trouvé ça dans les leçons de {}.", label);
    if (titles.size() == 1) reply += fmt::format("\n\nLa leçon la plus proche : {}.", joined_titles(titles));
    else if (!titles.empty()) reply += fmt::format("\n\nLes leçons les plus proches : {}.", joined_titles(titles));
    reply += "\n\nPose-moi ta question avec les mots de ta leçon.";
    return reply;
}

}  // namespace

std::string tutor_reply(const TutorIndex& index, const TutorQuestion& question) {
    const TutorMessage* last = nullptr;
    for (auto it = question.messages.rbegin(); it != question.messages.rend(); ++it) {
        if (it->role == "user") {
            last = &*it;
            break;
        }
    }
    if (!last) return std::string(kNoQuestion);

    // Where the pupil is: the level the question names, else the screen's or the pupil's.
    const std::vector<std::string> words = tutor::pupil_words(last->text);
    Where where;
    const auto named = tutor::named_level(words);
    if (named && index.level_lessons.count(*named)) {
        where.level = *named;
        where.named = where.level != question.level.value_or("");
    } else if (question.level && index.level_lessons.count(*question.level)) {
        where.level = *question.level;
    }
    if (!where.level.empty() && question.subject) {
        std::string scope = fmt::format("{}/{}", where.level, *question.subject);
        if (index.scope_lessons.count(scope)) where.scope = std::move(scope);
    }
    if (where.scope && !where.named && question.code) {
        auto it = index.lesson_at.find(lesson_key(*where.scope, *question.code));
        if (it != index.lesson_at.end()) where.open = &index.lessons[it->second];
    }

    // Feelings, greetings and thanks: a kind word, never a quote.
    const bool definition = tutor::is_definition_question(words);
    // A bare topic (« le complément du nom ») asks what the thing is, too.
    static const std::unordered_set<std::string_view> asking{"comment", "pourquoi", "quand", "combien", "ou",
                                                             "quel", "quelle", "quels", "quelles", "qui", "peut",
                                                             "faut", "dois", "doit", "fait", "fais"};
    const bool bare_topic = words.size() <= 6 && std::none_of(words.begin(), words.end(), [](const std::string& w) {
                                return asking.count(w) > 0;
                            });
    const bool asks_more = std::any_of(words.begin(), words.end(), [](const std::string& w) {
        return w.size() > 1 && !tutor::is_function_word(w) && !tutor::is_mood_word(w);
    });
    Mood mood = tutor::mood_of(words, asks_more);
    if (definition && mood != Mood::Anger) mood = Mood::None;
    if (mood != Mood::None) return kind_reply(mood, &where);
    if (where.level.empty()) return std::string(kNoLevel);

    const Query q = make_query(index, question_terms(index, question), words);
    const bool primary = tutor::is_primary_level(where.level);

    // Where to look, in order: the open lesson, its subject at the level, then the whole level.
    struct Stage {
        LessonRange range;
        enum { Open, Subject, Level } kind;
    };
    std::vector<Stage> stages;
    if (where.open) {
        const auto at = static_cast<std::uint32_t>(where.open - index.lessons.data());
        stages.push_back({{at, at + 1}, Stage::Open});
    }
    if (where.scope) stages.push_back({index.scope_lessons.at(*where.scope), Stage::Subject});
    stages.push_back({index.level_lessons.at(where.level), Stage::Level});

    std::vector<Hit> hits;
    std::vector<Hit> level_hits;
    const Stage* answered = nullptr;
    for (const auto& stage : stages) {
        auto found = search(index, q, stage.range);
        if (stage.kind == Stage::Level) level_hits = found;
        hits = relevant(std::move(found));
        if (!hits.empty()) {
            answered = &stage;
            break;
        }
    }

    // A stored exercise asked as it stands: its answer stays out of the reply.
    std::vector<const TutorExercise*> guarded;
    std::vector<std::uint32_t> lessons_seen;
    if (where.open) lessons_seen.push_back(static_cast<std::uint32_t>(where.open - index.lessons.data()));
    for (const Hit& h : hits) {
        const std::uint32_t l = index.passages[h.passage].lesson;
        if (std::find(lessons_seen.begin(), lessons_seen.end(), l) == lessons_seen.end()) lessons_seen.push_back(l);
    }
    for (std::uint32_t l : lessons_seen) {
        for (const auto* ex : exercises_asked(index.lessons[l], q)) guarded.push_back(ex);
    }
    std::string reply;
    if (!guarded.empty()) {
        std::erase_if(hits, [&](const Hit& h) {
            return std::any_of(guarded.begin(), guarded.end(), [&](const TutorExercise* ex) {
                return contains_words(index.passages[h.passage].words, ex->answer);
            });
        });
        reply = "Ça ressemble à une question d'exercice : je ne te donne pas la réponse, mais je t'aide à la trouver.\n\n";
        if (hits.empty()) {
            const TutorLesson& lesson = where.open ? *where.open : index.lessons[lessons_seen.front()];
            return reply + fmt::format("Relis ta fiche {}.\n\n", in_quotes(lesson.title)) + nudge(lesson, primary);
        }
    }
    if (hits.empty()) return not_found(index, where, level_hits, q);

    // One lesson is quoted: the one of the defining sentence for a definition question, else
    // the one of the best passage. Only whole sentences are quoted.
    std::optional<std::uint32_t> lead;
    if (definition || bare_topic) {
        std::size_t most = 0;
        for (std::size_t i = 0; i < hits.size() && i < 200; ++i) {
            const TutorPassage& p = index.passages[hits[i].passage];
            if (!p.sentence) continue;
            std::size_t n = defined_terms(p, q);
            // A paragraph explains; a list item is a step or a pitfall.
            if (n > 0 && !p.item) ++n;
            if (n > most) {
                most = n;
                lead = hits[i].passage;
            }
        }
    }
    if (!lead) {
        for (const Hit& h : hits) {
            if (index.passages[h.passage].sentence) {
                lead = h.passage;
                break;
            }
        }
    }
    const std::uint32_t lesson_id = lead ? index.passages[*lead].lesson : index.passages[hits.front().passage].lesson;
    const TutorLesson& lesson = index.lessons[lesson_id];

    // Where the quote comes from.
    const bool from_open = answered->kind == Stage::Open;
    const std::string subject = subject_title(index, lesson.scope);
    if (from_open) {
        reply += fmt::format("Regarde ce que dit ta fiche {} :\n", in_quotes(lesson.title));
    } else if (where.named) {
        reply += fmt::format("Regarde ce que dit la leçon {} ({}, {}) :\n", in_quotes(lesson.title),
                             level_label(index, where.level), subject);
    } else {
        if (where.open)
            reply += fmt::format("Ta fiche {} n'en parle pas, mais ta leçon {} oui.\n\n", in_quotes(where.open->title),
                                 in_quotes(lesson.title));
        if (answered->kind == Stage::Level && !(where.scope && lesson.scope == *where.scope) && !subject.empty())
            reply += fmt::format("Regarde ce que dit ta leçon {} ({}) :\n", in_quotes(lesson.title), subject);
        else
            reply += fmt::format("Regarde ce que dit ta leçon {} :\n", in_quotes(lesson.title));
    }
    const std::string closing = nudge(lesson, primary);

    if (!lead) {
        // Only table rows or scraps answer: send the pupil to the sheet rather than quote a scrap.
        return reply + "Elle en parle : relis-la doucement.\n\n" + closing;
    }

    // The lead sentence first, then the best others of the same sheet in reading order, as long
    // as the reply stays short.
    const std::size_t most_quoted = primary ? 2 : 3;
    const std::size_t budget = primary ? kPrimaryReplyWords : 150;
    std::vector<std::uint32_t> others;
    const double best = hits.front().score;
    for (const Hit& h : hits) {
        if (others.size() + 1 == most_quoted || h.score < 0.6 * best) break;
        const TutorPassage& p = index.passages[h.passage];
        if (h.passage == *lead || p.lesson != lesson_id || !p.sentence) continue;
        others.push_back(h.passage);
    }
    std::sort(others.begin(), others.end());

    std::size_t used = word_count(reply) + word_count(closing);
    const std::size_t room = budget > used ? budget - used : 0;
    const std::string first = sheet_quote(shortened(index.passages[*lead].text, room > 8 ? room - 2 : 6));
    reply += first + "\n";
    used += word_count(first);
    for (std::uint32_t p : others) {
        const std::string more = sheet_quote(index.passages[p].text);
        if (used + word_count(more) > budget) continue;
        reply += more + "\n";
        used += word_count(more);
    }
    reply += "\n" + closing;
    return reply;
}

}  // namespace brindel
