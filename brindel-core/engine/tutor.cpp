#include "engine/tutor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include "sheets/markdown.hpp"

namespace brindel {

namespace {

// ---- words -------------------------------------------------------------------------------

// Lower case, accents stripped, ligatures spelled out: "Œuvre" and "oeuvre" are one word.
std::string fold(std::string_view text) {
    utf8proc_uint8_t* mapped = nullptr;
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                                static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK |
                                                               UTF8PROC_CASEFOLD));
    if (n < 0) return {};
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    const std::string_view folded(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (folded.compare(i, 2, "\xC5\x93") == 0) {  // œ
            out += "oe";
            ++i;
        } else if (folded.compare(i, 2, "\xC3\xA6") == 0) {  // æ
            out += "ae";
            ++i;
        } else {
            out += folded[i];
        }
    }
    std::free(mapped);
    return out;
}

bool is_word_char(utf8proc_int32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NO: return true;
        default: return false;
    }
}

// The folded words of a text: runs of letters and digits (apostrophes and hyphens split).
std::vector<std::string> folded_words(std::string_view text) {
    const std::string folded = fold(text);
    std::vector<std::string> words;
    std::string word;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(folded.data());
    std::size_t i = 0;
    while (i < folded.size()) {
        utf8proc_int32_t c = -1;
        auto step = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(folded.size() - i), &c);
        if (step <= 0) step = 1;
        if (c >= 0 && is_word_char(c)) {
            word.append(folded, i, static_cast<std::size_t>(step));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
        i += static_cast<std::size_t>(step);
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// French function words and the pupil's question fillers, already folded.
bool is_function_word(std::string_view w) {
    static const std::unordered_set<std::string_view> words{
        "le", "la", "les", "un", "une", "des", "du", "de", "au", "aux", "et", "ou", "ni", "mais", "donc", "car",
        "ce", "cet", "cette", "ces", "ca", "cela", "ceci", "je", "tu", "il", "elle", "on", "nous", "vous", "ils",
        "elles", "me", "moi", "te", "toi", "se", "lui", "leur", "leurs", "en", "mon", "ma", "mes", "ton", "ta",
        "tes", "son", "sa", "ses", "notre", "nos", "votre", "vos", "qui", "que", "qu", "quoi", "dont", "quel",
        "quelle", "quels", "quelles", "lequel", "laquelle", "est", "es", "suis", "sont", "etre", "etait", "ai",
        "as", "avons", "avez", "ont", "avoir", "fait", "faire", "fais", "faut", "pour", "par", "sur", "sous",
        "dans", "avec", "sans", "chez", "vers", "entre", "ne", "pas", "plus", "tres", "bien", "aussi", "alors",
        "comme", "si", "comment", "pourquoi", "quand", "combien", "veut", "veux", "dire", "dis", "explique",
        "expliquer", "expliques", "comprends", "comprend", "comprendre", "sais", "savoir", "peux", "peut",
        "pouvoir", "bonjour", "merci", "salut", "pibou", "stp", "svp", "plait", "tout", "tous", "toute",
        "toutes", "y", "ici", "the", "what", "is", "a", "of", "to", "and", "it", "oui", "non", "mot", "mots",
        "moi", "aide", "aider", "aides", "chose", "choses"};
    return words.count(w) > 0;
}

bool ends_with(std::string_view w, std::string_view tail) {
    return w.size() >= tail.size() && w.substr(w.size() - tail.size()) == tail;
}

// Simple plural and feminine endings: "nombres" and "nombre", "décimales" and "décimaux" meet.
std::string fold_ending(std::string w) {
    if (w.size() > 4 && ends_with(w, "eaux")) {
        w.pop_back();
    } else if (w.size() > 4 && ends_with(w, "aux")) {
        w.replace(w.size() - 3, 3, "al");
    } else if (w.size() > 3 && (ends_with(w, "s") || ends_with(w, "x")) && !ends_with(w, "ss")) {
        w.pop_back();
    }
    if (w.size() > 5 && ends_with(w, "euse")) {
        w.replace(w.size() - 4, 4, "eur");
    } else if (w.size() > 4 && ends_with(w, "ive")) {
        w.replace(w.size() - 3, 3, "if");
    } else if (w.size() > 5 && (ends_with(w, "enne") || ends_with(w, "elle") || ends_with(w, "ette"))) {
        w.resize(w.size() - 2);
    } else if (w.size() > 4 && ends_with(w, "e")) {
        w.pop_back();
    }
    return w;
}

bool is_digits(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> terms_of_words(std::vector<std::string> words) {
    std::vector<std::string> out;
    for (auto& w : words) {
        // Lone letters are elisions (l', d', qu') or list marks; lone digits are numbers.
        if ((w.size() == 1 && !is_digits(w)) || is_function_word(w)) continue;
        out.push_back(fold_ending(std::move(w)));
    }
    return out;
}

std::vector<std::string> terms_of(std::string_view text) { return terms_of_words(folded_words(text)); }

std::string line_of_words(const std::vector<std::string>& words) {
    std::string line = " ";
    for (const auto& w : words) {
        line += w;
        line += ' ';
    }
    return line;
}

// " w1 w2 … " of the folded words, to find a word sequence inside another.
std::string word_line(std::string_view text) { return line_of_words(folded_words(text)); }

bool contains_words(const std::string& line, std::string_view text) {
    const std::string needle = word_line(text);
    return needle.size() > 2 && line.find(needle) != std::string::npos;
}

}  // namespace

// ---- the index ---------------------------------------------------------------------------

struct TutorExercise {
    std::string prompt;  // folded when a question is asked on its lesson, not for every sheet
    std::string answer;
};

struct TutorLesson {
    std::string scope;
    std::string code;
    std::string title;
    std::vector<std::string> headings;  // the sheet's sections, below its title
    std::uint32_t first_passage = 0;
    std::uint32_t end_passage = 0;
    std::vector<TutorExercise> exercises;
};

struct TutorPassage {
    std::uint32_t lesson = 0;
    std::string text;
    std::string words;  // word_line of the text
    std::uint32_t length = 0;
};

struct Posting {
    std::uint32_t passage;
    std::uint32_t count;
};

struct TutorIndex {
    std::vector<TutorLesson> lessons;
    std::vector<TutorPassage> passages;
    StringMap<std::uint32_t> term_ids;
    std::vector<std::vector<Posting>> postings;  // by term id, passages ascending
    double average_length = 1;
    StringMap<std::uint32_t> lesson_at;  // scope, '#', code
    StringMap<std::string> level_labels;
    StringMap<std::string> subject_titles;  // scope → title
};

namespace {

// Long paragraphs are quoted a sentence at a time, so a reply stays short.
constexpr std::size_t kLongPassage = 320;

std::vector<std::string> sentences_of(const std::string& text) {
    if (text.size() <= kLongPassage) return {text};
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if ((c == '.' || c == '!' || c == '?') && text[i + 1] == ' ') {
            out.push_back(text.substr(start, i + 1 - start));
            start = i + 2;
        }
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

void add_passage(TutorIndex& index, std::uint32_t lesson, std::string text,
                 std::map<std::string, std::uint32_t>& counts) {
    counts.clear();
    std::uint32_t length = 0;
    std::vector<std::string> words = folded_words(text);
    std::string line = line_of_words(words);
    for (auto& t : terms_of_words(std::move(words))) {
        ++counts[std::move(t)];
        ++length;
    }
    if (length == 0) return;
    const auto id = static_cast<std::uint32_t>(index.passages.size());
    for (const auto& [term, n] : counts) {
        auto [it, fresh] = index.term_ids.try_emplace(term, static_cast<std::uint32_t>(index.postings.size()));
        if (fresh) index.postings.emplace_back();
        index.postings[it->second].push_back({id, n});
    }
    index.passages.push_back({lesson, std::move(text), std::move(line), length});
}

std::string lesson_key(std::string_view scope, std::string_view code) {
    return fmt::format("{}#{}", scope, code);
}

}  // namespace

std::shared_ptr<const TutorIndex> build_tutor_index(const Engine& engine) {
    auto index = std::make_shared<TutorIndex>();
    for (const auto& level : engine.programme.levels) {
        index->level_labels[level.key] = level.label;
        for (const auto& subject : level.subjects)
            index->subject_titles[fmt::format("{}/{}", level.key, subject.key)] = subject.title;
    }
    // Sheets in a fixed order (scope, then the programme's lesson order, then code), so that
    // ties always break the same way.
    struct Sheet {
        const std::string* scope;
        const std::string* code;
        const FicheDoc* fiche;
        std::size_t rank;
        const std::string* title;
    };
    std::vector<Sheet> sheets;
    for (const auto& [scope, by_code] : engine.fiches) {
        const auto* lessons = lessons_of(engine, scope);
        for (const auto& [code, fiche] : by_code) {
            Sheet s{&scope, &code, &fiche, SIZE_MAX, nullptr};
            if (lessons) {
                for (std::size_t i = 0; i < lessons->size(); ++i) {
                    if ((*lessons)[i].code == code) {
                        s.rank = i;
                        s.title = &(*lessons)[i].title;
                        break;
                    }
                }
            }
            sheets.push_back(s);
        }
    }
    std::sort(sheets.begin(), sheets.end(), [](const Sheet& a, const Sheet& b) {
        if (*a.scope != *b.scope) return *a.scope < *b.scope;
        if (a.rank != b.rank) return a.rank < b.rank;
        return *a.code < *b.code;
    });

    std::map<std::string, std::uint32_t> counts;
    std::uint64_t total_length = 0;
    for (const auto& s : sheets) {
        TutorLesson lesson;
        lesson.scope = *s.scope;
        lesson.code = *s.code;
        const auto at = static_cast<std::uint32_t>(index->lessons.size());
        lesson.first_passage = static_cast<std::uint32_t>(index->passages.size());
        bool first_block = true;
        for (auto& block : sheet_blocks(s.fiche->markdown)) {
            if (block.kind == SheetBlock::Kind::Heading) {
                // The opening heading names the lesson; later ones are the sheet's sections.
                if (first_block) {
                    if (!s.title) lesson.title = block.text;
                } else {
                    lesson.headings.push_back(std::move(block.text));
                }
            } else {
                for (auto& sentence : sentences_of(block.text)) add_passage(*index, at, std::move(sentence), counts);
            }
            first_block = false;
        }
        if (s.title) lesson.title = *s.title;
        if (lesson.title.empty()) lesson.title = lesson.code;
        lesson.end_passage = static_cast<std::uint32_t>(index->passages.size());
        if (const BankRef* ref = bank_ref(engine, lesson.scope, lesson.title)) {
            if (const auto* facts = bank_facts(engine, ref->file, ref->export_, ref->lesson)) {
                for (const auto& fact : *facts) lesson.exercises.push_back({fact.prompt, fact.answer});
            }
        }
        index->lesson_at[lesson_key(lesson.scope, lesson.code)] = at;
        index->lessons.push_back(std::move(lesson));
    }
    for (const auto& p : index->passages) total_length += p.length;
    if (!index->passages.empty())
        index->average_length = static_cast<double>(total_length) / static_cast<double>(index->passages.size());
    return index;
}

TutorIndexSize tutor_index_size(const TutorIndex& index) {
    return {index.lessons.size(), index.passages.size(), index.term_ids.size()};
}

std::vector<std::string> tutor_terms(std::string_view text) { return terms_of(text); }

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
        if (it == doc.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    q.level = optional_text("level");
    q.subject = optional_text("subject");
    q.code = optional_text("code");
    return q;
}

// ---- answering ---------------------------------------------------------------------------

namespace {

struct Query {
    std::vector<std::uint32_t> terms;  // known terms, distinct
    std::vector<double> idf;           // by position in terms
    double total_idf = 0;
    std::vector<std::string> words;    // every term, known or not, distinct
};

Query make_query(const TutorIndex& index, const std::vector<std::string>& words) {
    Query q;
    const double n = static_cast<double>(index.passages.size());
    for (const auto& w : words) {
        if (std::find(q.words.begin(), q.words.end(), w) != q.words.end()) continue;
        q.words.push_back(w);
        auto it = index.term_ids.find(w);
        if (it == index.term_ids.end()) continue;
        const double df = static_cast<double>(index.postings[it->second].size());
        const double idf = std::log(1.0 + (n - df + 0.5) / (df + 0.5));
        q.terms.push_back(it->second);
        q.idf.push_back(idf);
        q.total_idf += idf;
    }
    return q;
}

struct Hit {
    std::uint32_t passage;
    double score;
};

// Passages of the chosen lessons that answer enough of the question, best first.
std::vector<Hit> search(const TutorIndex& index, const Query& q, const std::function<bool(std::uint32_t)>& lesson_ok) {
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    // At least a third of what the question says (weighted by rarity) must be in the passage.
    constexpr double kCoverage = 1.0 / 3.0;
    std::map<std::uint32_t, std::pair<double, double>> found;  // passage → score, covered idf
    for (std::size_t i = 0; i < q.terms.size(); ++i) {
        for (const Posting& p : index.postings[q.terms[i]]) {
            const TutorPassage& passage = index.passages[p.passage];
            if (!lesson_ok(passage.lesson)) continue;
            const double tf = p.count;
            const double norm = 1 - b + b * passage.length / index.average_length;
            auto& [score, covered] = found[p.passage];
            score += q.idf[i] * tf * (k1 + 1) / (tf + k1 * norm);
            covered += q.idf[i];
        }
    }
    std::vector<Hit> hits;
    for (const auto& [passage, sc] : found) {
        if (sc.second >= kCoverage * q.total_idf) hits.push_back({passage, sc.first});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b2) { return a.score > b2.score; });
    return hits;
}

// The passages to quote: the best few, close to the best one's score, in reading order.
std::vector<std::uint32_t> pick(const std::vector<Hit>& hits) {
    constexpr std::size_t kMostQuoted = 3;
    constexpr double kCloseToBest = 0.6;
    std::vector<std::uint32_t> out;
    for (const Hit& h : hits) {
        if (out.size() == kMostQuoted || h.score < kCloseToBest * hits.front().score) break;
        out.push_back(h.passage);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string in_quotes(std::string_view text) { return fmt::format("« {} »", text); }

std::string joined_headings(const TutorLesson& lesson) {
    std::string out;
    for (std::size_t i = 0; i < lesson.headings.size(); ++i) {
        if (i > 0) out += i + 1 == lesson.headings.size() ? " et " : ", ";
        out += in_quotes(lesson.headings[i]);
    }
    return out;
}

// The closing nudge: back to the sheet's method when it has one.
std::string nudge(const TutorLesson& lesson) {
    for (const auto& h : lesson.headings) {
        if (word_line(h).find(" methode ") != std::string::npos)
            return fmt::format("À toi maintenant : suis {} de ta fiche pas à pas, puis essaie les exercices tout seul.",
                               in_quotes(h));
    }
    return "À toi maintenant : relis ce passage, redis-le avec tes mots, puis essaie les exercices tout seul.";
}

std::string where_from(const TutorIndex& index, const TutorLesson& lesson) {
    const std::size_t slash = lesson.scope.find('/');
    auto level = index.level_labels.find(std::string_view(lesson.scope).substr(0, slash));
    auto subject = index.subject_titles.find(lesson.scope);
    if (level == index.level_labels.end() || subject == index.subject_titles.end()) return "";
    return fmt::format(" ({}, {})", level->second, subject->second);
}

// Whether the question is one of the lesson's stored exercises; then its answer must not be quoted.
std::vector<const TutorExercise*> exercises_asked(const TutorLesson& lesson, const Query& q) {
    std::vector<const TutorExercise*> out;
    for (const auto& ex : lesson.exercises) {
        auto terms = terms_of(ex.prompt);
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

// The text of the question: the pupil's last message, with the one before it when the last
// says nothing on its own ("et pourquoi ?").
std::vector<std::string> question_words(const TutorIndex& index, const TutorQuestion& question) {
    std::vector<std::string> words;
    int taken = 0;
    for (auto it = question.messages.rbegin(); it != question.messages.rend() && taken < 2; ++it) {
        if (it->role != "user") continue;
        auto more = terms_of(it->text);
        words.insert(words.end(), more.begin(), more.end());
        ++taken;
        const bool known = std::any_of(words.begin(), words.end(),
                                       [&](const std::string& w) { return index.term_ids.count(w) > 0; });
        if (known) break;
    }
    return words;
}

}  // namespace

std::string tutor_reply(const TutorIndex& index, const TutorQuestion& question) {
    const bool asked = std::any_of(question.messages.begin(), question.messages.end(),
                                   [](const TutorMessage& m) { return m.role == "user"; });
    if (!asked) return "Pose-moi une question sur ta leçon : je cherche la réponse avec toi dans ta fiche.";
    const Query q = make_query(index, question_words(index, question));

    const TutorLesson* open = nullptr;
    std::optional<std::string> scope;
    if (question.level && question.subject) {
        scope = fmt::format("{}/{}", *question.level, *question.subject);
        if (question.code) {
            auto it = index.lesson_at.find(lesson_key(*scope, *question.code));
            if (it != index.lesson_at.end()) open = &index.lessons[it->second];
        }
    }

    // Where to look, in order: the open lesson's sheet, then the other sheets of its subject and
    // level; with no lesson open, every sheet.
    std::vector<Hit> hits;
    bool from_open = false;
    if (open) {
        const auto at = static_cast<std::uint32_t>(open - index.lessons.data());
        hits = search(index, q, [at](std::uint32_t l) { return l == at; });
        from_open = !hits.empty();
    }
    if (hits.empty() && scope) {
        hits = search(index, q, [&](std::uint32_t l) { return index.lessons[l].scope == *scope; });
    } else if (hits.empty() && !question.level) {
        hits = search(index, q, [](std::uint32_t) { return true; });
    }

    // A stored exercise asked as it stands: its answer stays out of the reply.
    std::vector<const TutorExercise*> guarded;
    std::vector<std::uint32_t> lessons_seen;
    if (open) lessons_seen.push_back(static_cast<std::uint32_t>(open - index.lessons.data()));
    for (const Hit& h : hits) {
        const std::uint32_t l = index.passages[h.passage].lesson;
        if (std::find(lessons_seen.begin(), lessons_seen.end(), l) == lessons_seen.end()) lessons_seen.push_back(l);
    }
    for (std::uint32_t l : lessons_seen) {
        for (const auto* ex : exercises_asked(index.lessons[l], q)) guarded.push_back(ex);
    }
    if (!guarded.empty()) {
        std::erase_if(hits, [&](const Hit& h) {
            return std::any_of(guarded.begin(), guarded.end(), [&](const TutorExercise* ex) {
                return contains_words(index.passages[h.passage].words, ex->answer);
            });
        });
    }

    std::string reply;
    if (!guarded.empty())
        reply = "Ça ressemble à une question d'exercice : je ne te donne pas la réponse, mais je t'aide à la trouver.\n\n";

    if (hits.empty()) {
        if (open) {
            if (guarded.empty())
                reply += fmt::format("Je n'ai rien trouvé dans ta fiche {} qui réponde à ta question.\n\n",
                                     in_quotes(open->title));
            reply += fmt::format("Je peux t'aider sur ce que cette leçon t'apprend : {}", in_quotes(open->title));
            if (!open->headings.empty()) reply += fmt::format(", et sur les parties de sa fiche : {}", joined_headings(*open));
            reply += ".\n\n";
            reply += guarded.empty() ? "Pose-moi ta question avec les mots de ta leçon."
                                     : nudge(*open);
            return reply;
        }
        if (scope) {
            return reply + "Je n'ai rien trouvé dans les fiches de cette matière qui réponde à ta question. "
                           "Pose-la avec les mots de ta leçon.";
        }
        return reply + "Je n'ai rien trouvé dans les fiches qui réponde à ta question. "
                       "Ouvre une leçon : je t'aiderai avec sa fiche.";
    }

    // Quoted passages, grouped by sheet in the order of each sheet's best passage.
    const std::vector<std::uint32_t> chosen = pick(hits);
    std::vector<std::uint32_t> lesson_order;
    for (const Hit& h : hits) {
        const std::uint32_t l = index.passages[h.passage].lesson;
        const bool quoted_here = std::any_of(chosen.begin(), chosen.end(),
                                             [&](std::uint32_t p) { return index.passages[p].lesson == l; });
        if (quoted_here && std::find(lesson_order.begin(), lesson_order.end(), l) == lesson_order.end())
            lesson_order.push_back(l);
    }
    if (open && !from_open)
        reply += fmt::format("Ta fiche {} n'en parle pas, mais une autre fiche de la même matière, oui.\n\n",
                             in_quotes(open->title));
    for (std::uint32_t l : lesson_order) {
        const TutorLesson& lesson = index.lessons[l];
        if (from_open) {
            reply += fmt::format("Regarde ce que dit ta fiche {} :\n", in_quotes(lesson.title));
        } else {
            reply += fmt::format("Dans la fiche {}{} :\n", in_quotes(lesson.title), scope ? "" : where_from(index, lesson));
        }
        for (std::uint32_t p : chosen) {
            if (index.passages[p].lesson == l) reply += in_quotes(index.passages[p].text) + "\n";
        }
        reply += "\n";
    }
    reply += nudge(index.lessons[lesson_order.front()]);
    return reply;
}

}  // namespace brindel
