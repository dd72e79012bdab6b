/*
 * Turns a pupil's notebook and knowledge-test records into progress counts, marks and a to-review
 * verdict per lesson. Progress counts a key as acquired when the notebook marks it done, and as
 * practised when it has at least one attempt with real questions. Knowledge tests live in a
 * per-pupil JSON array that is read record by record and only ever appended to. A test's verdict
 * on a lesson holds until a later notebook attempt scores at least kSuccessMark. Notebook attempts
 * stored under a subject's test-key prefix are listed back as past tests, with the test record's
 * to-review codes attached.
 */
#include "suivi.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "log.hpp"
#include "services/foyer.hpp"

#include "services/seance.hpp"

namespace brindel {

namespace {

// Attempts with total 0 are hand validations, so they do not count as practice.
bool practised(const std::vector<LessonAttempt>& attempts) {
    for (const auto& a : attempts)
        if (a.total >= 1) return true;
    return false;
}

// A done key counts only as acquired, never also as practised. The total is the number of keys
// given, duplicates included.
template <class IsDone, class AttemptsOf>
Avancement count(const std::vector<std::string>& keys, IsDone is_done, AttemptsOf attempts_of) {
    Avancement a;
    a.total = keys.size();
    for (const auto& k : keys) {
        if (is_done(k)) ++a.acquises;
        else if (practised(attempts_of(k))) ++a.pratiquees;
    }
    return a;
}

}  // namespace

Avancement avancement_of(const CarnetCtx& carnet, const std::vector<std::string>& keys) {
    return count(keys, [&](const std::string& k) { return carnet.is_done(k); },
                 [&](const std::string& k) { return carnet.attempts_of(k); });
}

Avancement avancement_of(const Carnet& carnet, const std::vector<std::string>& keys) {
    // Static, so the lambda can return a reference for keys with no attempts without the reference
    // dangling.
    static const std::vector<LessonAttempt> none;
    return count(
        keys, [&](const std::string& k) { return std::find(carnet.done.begin(), carnet.done.end(), k) != carnet.done.end(); },
        [&](const std::string& k) -> const std::vector<LessonAttempt>& {
            auto it = carnet.attempts.find(k);
            return it == carnet.attempts.end() ? none : it->second;
        });
}

std::string count_text(std::size_t n, std::string_view singular, std::string_view plural) {
    // 0 and 1 take the singular, so 0 gives "0 acquise" and 2 gives "2 acquises".
    return fmt::format("{} {}", n, n < 2 ? singular : plural);
}

std::string avancement_text(const Avancement& a) {
    // For 3 acquired and 1 practised out of 10: "3 acquises · 1 pratiquée sur 10".
    return fmt::format("{} · {} sur {}", count_text(a.acquises, "acquise", "acquises"),
                       count_text(a.pratiquees, "pratiquée", "pratiquées"), a.total);
}

// Best mark over attempts with real questions; nothing when every attempt is a hand validation.
// Attempts of 5 with 3 wrong (mark 8) and 10 with 2 wrong (mark 16) give 16.
std::optional<std::uint64_t> best_mark(const std::vector<LessonAttempt>& attempts) {
    std::optional<std::uint64_t> best;
    for (const auto& a : attempts) {
        if (a.total == 0) continue;
        const auto m = session_mark(a.errors, a.total);
        if (!best || m > *best) best = m;
    }
    return best;
}

// ---- knowledge tests ---------------------------------------------------------------------------

namespace {

// All or nothing: one element that is not a string fails the whole list, so the caller skips the
// record.
std::optional<std::vector<std::string>> strings_of(const nlohmann::json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& x : j) {
        if (!x.is_string()) return std::nullopt;
        out.push_back(x.get<std::string>());
    }
    return out;
}

bool mentions(const std::vector<std::string>& codes, std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string subject_tests_prefix(std::string_view level, std::string_view subject) {
    // A test key with an empty code gives the prefix shared by all of the subject's test keys.
    return test_key(level, subject, "");
}

}  // namespace

std::vector<TestRecord> load_tests(const Host& host, const std::optional<std::string>& pupil) {
    std::vector<TestRecord> out;
    auto text = read_state(host, per_pupil_key(kTestsKey, pupil));
    if (!text) return out;
    // Parsed without exceptions; a parse failure yields a discarded value, which fails the array
    // check below.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_array()) {
        log_warn("The tests record could not be read; it is left as it is");
        return out;
    }
    // Records are independent: one that cannot be read does not hide the others.
    for (const auto& r : doc) {
        if (!r.is_object() || !r.contains("at") || !r["at"].is_string() || !r.contains("item") || !r["item"].is_string())
            continue;
        // A missing list reads as empty, but a list that is present and malformed drops the
        // record.
        auto acquired = strings_of(r.value("acquired", nlohmann::json::array()));
        auto to_review = strings_of(r.value("to_review", nlohmann::json::array()));
        if (!acquired || !to_review) continue;
        out.push_back({r["at"].get<std::string>(), r["item"].get<std::string>(), std::move(*acquired), std::move(*to_review)});
    }
    return out;
}

bool add_test(const Host& host, const std::optional<std::string>& pupil, TestRecord record) {
    const std::string key = per_pupil_key(kTestsKey, pupil);
    nlohmann::json doc = nlohmann::json::array();
    if (auto text = read_state(host, key)) {
        auto old = nlohmann::json::parse(*text, nullptr, false);
        // Never overwrite a record that could not be read: it may hold the pupil's history.
        if (!old.is_array()) return false;
        doc = std::move(old);
    }
    doc.push_back({{"at", record.at}, {"item", record.item}, {"acquired", record.acquired}, {"to_review", record.to_review}});
    // The replace handler substitutes invalid UTF-8 instead of throwing during the dump.
    return write_state(host, key, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool is_to_review(const Carnet& carnet, const std::vector<TestRecord>& tests, std::string_view level,
                  std::string_view subject, std::string_view code) {
    return to_review_since(carnet, tests, level, subject, code).has_value();
}

std::optional<std::string> to_review_since(const Carnet& carnet, const std::vector<TestRecord>& tests,
                                           std::string_view level, std::string_view subject, std::string_view code) {
    // Only tests whose item starts with the subject's prefix, and that name the code in either
    // list, are considered.
    const std::string prefix = subject_tests_prefix(level, subject);
    // The latest test that said something of the lesson decides, unless a series came after it.
    const TestRecord* last = nullptr;
    for (const auto& t : tests) {
        if (!t.item.starts_with(prefix)) continue;
        if (!mentions(t.to_review, code) && !mentions(t.acquired, code)) continue;
        // Times compare as strings. With >=, a tie goes to the record later in the list.
        if (!last || t.at >= last->at) last = &t;
    }
    // The latest test listing the code as acquired clears it, whatever earlier tests said.
    if (!last || !mentions(last->to_review, code)) return std::nullopt;
    auto it = carnet.attempts.find(lesson_key(level, subject, code));
    if (it != carnet.attempts.end()) {
        for (const auto& a : it->second)
            if (a.at > last->at && a.total >= 1 && session_mark(a.errors, a.total) >= kSuccessMark) return std::nullopt;
    }
    return last->at;
}

std::vector<PastTest> past_tests(const Carnet& carnet, const std::vector<TestRecord>& tests, std::string_view level,
                                 std::string_view subject) {
    std::vector<PastTest> out;
    const std::string prefix = subject_tests_prefix(level, subject);
    // Test sittings are found among notebook attempts under the subject's test-key prefix; hand
    // validations (total 0) are skipped.
    for (const auto& [key, attempts] : carnet.attempts) {
        if (!key.starts_with(prefix)) continue;
        for (const auto& a : attempts) {
            if (a.total == 0) continue;
            PastTest p{a.at, key, session_mark(a.errors, a.total), {}};
            for (const auto& t : tests)
                if (t.at == a.at && t.item == key) p.to_review = t.to_review;
            out.push_back(std::move(p));
        }
    }
    // Newest first by time string; the stable sort keeps map order among equal times.
    std::stable_sort(out.begin(), out.end(), [](const PastTest& a, const PastTest& b) { return a.at > b.at; });
    return out;
}

}  // namespace brindel
