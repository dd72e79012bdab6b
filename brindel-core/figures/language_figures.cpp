// Card figures of French sheets: word cards, sound card, sentence groups, conjugation card.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "figures/render.hpp"
#include "figures/svg.hpp"

namespace brindel {

namespace {

// Pale fill shared by picture-card backgrounds and the shaded rows of the conjugation card.
constexpr std::string_view face = "rgba(29,58,87,0.05)";

// The separator goes only between parts; an empty list gives "".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// Byte offset just past `chars` scalar values of UTF-8 text (the whole text when shorter).
std::size_t byte_offset(std::string_view text, std::size_t chars) {
    // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so it returns the byte
    // index where character number `chars` starts. For "été" (bytes c3 a9 74 c3 a9) with chars =
    // 1, the index returned is 2.
    std::size_t i = 0;
    while (i < text.size()) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == 0) return i;
            --chars;
        }
        ++i;
    }
    return text.size();
}

// ---------------------------------------------------------------------------------------------
// Picture cards

std::string draw_picture_cards(const Props& props) {
    struct Card {
        std::string emoji, title;
        std::vector<std::string> notes;
    };
    // Card count is taken as at least 1, so an empty list never divides by zero. M is the card
    // width: 420 minus 10-unit gaps before, between and after the cards. Three cards give (420 −
    // 40) / 3 ≈ 126.67, and max_chars is floor(126.67 / 5.72) = 22, never below 8.
    const std::vector<Props> items = props.objects("cards");
    const double count = static_cast<double>(std::max<std::size_t>(items.size(), 1));
    const double M = (420 - 10 * (count + 1)) / count;
    const auto max_chars = static_cast<std::size_t>(std::max(std::floor(M / (11 * 0.52)), 8.0));

    std::vector<Card> cards;
    std::vector<std::string> titles;
    std::size_t most_notes = 0;
    for (const Props& item : items) {
        Card c{item.string("emoji", ""), item.string("title", ""), wrap_words(item.string("note", ""), max_chars)};
        most_notes = std::max(most_notes, c.notes.size());
        if (!c.title.empty()) titles.push_back(c.title);
        cards.push_back(std::move(c));
    }
    // Height grows 14 per note line of the wordiest card, matching the 14-unit step of note
    // baselines from y = 92. Two lines give 124. The card rect at y = 6 with height R − 12 leaves
    // a 6-unit margin at the bottom.
    const double R = 96 + 14 * static_cast<double>(most_notes);

    // The spoken label lists the non-empty titles, comma-separated.
    SvgWriter svg(join(titles, ", "), "0 0 420 " + format_number(R), "420");
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Card& c = cards[i];
        // Cards sit side by side, each one card width plus a 10-unit gap after the previous one.
        const double x = 10 + (M + 10) * static_cast<double>(i);
        const double cx = x + M / 2;
        svg.group();
        svg.empty("rect", {{"fill", face}, {"height", R - 12}, {"rx", "12"}, {"stroke", "rgba(29,58,87,0.18)"},
                           {"stroke-width", "1"}, {"width", M}, {"x", x}, {"y", "6"}});
        svg.text("text", {{"font-size", "34"}, {"text-anchor", "middle"}, {"x", cx}, {"y", "52"}}, c.emoji);
        svg.text("text", {{"fill", ink::current}, {"font-size", "14"}, {"font-weight", "700"}, {"text-anchor", "middle"},
                          {"x", cx}, {"y", "76"}},
                 c.title);
        for (std::size_t j = 0; j < c.notes.size(); ++j) {
            svg.text("text", {{"fill", ink::current}, {"font-size", "11"}, {"opacity", "0.75"}, {"text-anchor", "middle"},
                              {"x", cx}, {"y", 92 + 14 * static_cast<double>(j)}},
                     c.notes[j]);
        }
        svg.end_group();
    }
    return std::move(svg).finish();
}

// ---------------------------------------------------------------------------------------------
// Sound card

std::string draw_sound_card(const Props& props) {
    const std::string sound = props.string("sound", "");
    const std::vector<std::string> spellings = props.strings("spellings");
    const std::vector<Props> words = props.objects("words");
    // The height is 120 when there are no example words, and 200 to leave room for the row of word
    // columns. P shares the width equally among the columns: three words give 140, centred at 70,
    // 210 and 350.
    const double H = words.empty() ? 120 : 200;
    const double P = 420 / static_cast<double>(std::max<std::size_t>(words.size(), 1));

    SvgWriter svg("Le son " + sound + " et les lettres qui l'écrivent", "0 0 420 " + format_number(H), "420");
    svg.empty("rect", {{"fill", "rgba(29,58,87,0.08)"}, {"height", "54"}, {"rx", "27"}, {"width", "132"}, {"x", "144"},
                       {"y", "10"}});
    svg.text("text", {{"fill", ink::current}, {"font-size", "30"}, {"font-weight", "700"}, {"text-anchor", "middle"},
                      {"x", "210"}, {"y", "48"}},
             sound);
    svg.text("text", {{"fill", ink::current}, {"font-size", "15"}, {"opacity", "0.75"}, {"text-anchor", "middle"},
                      {"x", "210"}, {"y", "86"}},
             "s'écrit " + join(spellings, " · "));

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i].string("word", "");
        const std::string spelling = words[i].string("spelling", "");
        const std::string emoji = words[i].string("emoji", "");
        const double x = P * (static_cast<double>(i) + 0.5);

        // The spelling stands out inside the word; a word that lacks it is followed by it.
        std::string content;
        // Only the first occurrence of the spelling is highlighted. When it is absent, `before` is
        // the whole word and `after` is empty, so the highlighted spelling follows the word. An
        // empty spelling is found at 0, so it becomes an empty highlight before the word.
        const std::size_t at = word.find(spelling);
        const std::string_view whole(word);
        const std::string_view before = at == std::string::npos ? whole : whole.substr(0, at);
        const std::string_view after = at == std::string::npos ? std::string_view() : whole.substr(at + spelling.size());
        append_escaped(content, before);
        append_start_tag(content, "tspan", {{"fill", ink::ochre}});
        append_escaped(content, spelling);
        content += "</tspan>";
        append_escaped(content, after);

        svg.group();
        svg.text("text", {{"font-size", "34"}, {"text-anchor", "middle"}, {"x", x}, {"y", "148"}}, emoji);
        // The content already holds escaped text and a tspan tag, so it goes in unescaped.
        svg.text_raw("text", {{"fill", ink::current}, {"font-size", "17"}, {"font-weight", "600"},
                              {"text-anchor", "middle"}, {"x", x}, {"y", "180"}},
                     content);
        svg.end_group();
    }
    return std::move(svg).finish();
}

// ---------------------------------------------------------------------------------------------
// Sentence parts

std::string draw_sentence_parts(const Props& props) {
    struct Part {
        std::string text;
        std::optional<std::string> label;
        bool accent = false;
        double w = 0;
        double x = 0;
        std::size_t line = 0;
    };
    std::vector<Part> parts;
    for (const Props& item : props.objects("parts")) {
        // The width estimate is 24 plus 0.55 × 17 per character, never below 48. Ten characters
        // give 117.5.
        Part p{item.string("text", ""), item.optional_string("label"), item.flag("accent", false)};
        p.w = std::max(48.0, 24 + 0.55 * 17 * static_cast<double>(char_count(p.text)));
        parts.push_back(std::move(p));
    }

    // Boxes flow left to right and wrap; then every line is centred on its own.
    double x = 8;
    std::size_t line = 0;
    for (Part& p : parts) {
        // A line wraps only if it already holds a box (x > 8). A box wider than the whole line
        // then sits alone on its line instead of leaving an empty line before it.
        if (x > 8 && x + p.w > 412) {
            ++line;
            x = 8;
        }
        p.x = x;
        p.line = line;
        x += p.w + 8;
    }
    // An empty list still counts one line, so the drawing keeps a height of 78.
    const std::size_t lines = parts.empty() ? 1 : line + 1;
    std::vector<double> right(lines, 0);
    std::vector<bool> used(lines, false);
    for (const Part& p : parts) {
        // `right` ends up as the right edge of the last box on each line. `used` makes the first
        // box on a line replace the initial 0.
        right[p.line] = used[p.line] ? std::max(right[p.line], p.x + p.w) : p.x + p.w;
        used[p.line] = true;
    }
    // Centring shifts each line by half its spare width. A line ending at 300 moves by 56,
    // spanning 64 to 356 with 64 units free on each side.
    for (Part& p : parts) p.x += (420 - right[p.line] - 8) / 2;

    std::string label;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) label += ' ';
        label += parts[i].text;
    }
    // Each line takes 62 units: the box at y0, its text at y0 + 24 and an optional label at y0 +
    // 50. The extra 16 pads the bottom.
    const double H = 62 * static_cast<double>(lines) + 16;

    SvgWriter svg(label, "0 0 420 " + format_number(H), "420");
    for (const Part& p : parts) {
        const double y0 = 12 + 62 * static_cast<double>(p.line);
        const double mid = p.x + p.w / 2;
        svg.group();
        svg.empty("rect", {{"fill", p.accent ? "rgba(200,155,60,0.16)" : "rgba(29,58,87,0.06)"}, {"height", "36"},
                           {"rx", "9"}, {"stroke", p.accent ? ink::ochre : "rgba(29,58,87,0.25)"},
                           {"stroke-width", p.accent ? "2" : "1"}, {"width", p.w}, {"x", p.x}, {"y", y0}});
        svg.text("text", {{"fill", ink::current}, {"font-size", "17"}, {"font-weight", p.accent ? "700" : "500"},
                          {"text-anchor", "middle"}, {"x", mid}, {"y", y0 + 24}},
                 p.text);
        if (p.label) {
            svg.text("text", {{"fill", ink::current}, {"font-size", "11"}, {"opacity", "0.7"}, {"text-anchor", "middle"},
                              {"x", mid}, {"y", y0 + 50}},
                     *p.label);
        }
        svg.end_group();
    }
    return std::move(svg).finish();
}

// ---------------------------------------------------------------------------------------------
// Conjugation card

// An elided pronoun is letters only (j', l', t'), including the cedilla of a capital or small c.
bool is_elided_pronoun(std::string_view text) {
    // Accepts ASCII letters and the two-byte capital and small c-cedilla only; empty text is not a
    // pronoun.
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            ++i;
        } else if (text.substr(i, 2) == "\u00C7" || text.substr(i, 2) == "\u00E7") {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// The conjugated verb without its pronoun: "j'aime" gives "aime", "nous chantons" "chantons".
std::string_view verb_part(std::string_view form) {
    // The apostrophe is tried first, so "j'aime" gives "aime". In "il s'appelle" the text before
    // the apostrophe holds a space, so the split falls to the first space and gives "s'appelle". A
    // form with neither comes back whole.
    const std::size_t apostrophe = form.find('\'');
    if (apostrophe != std::string_view::npos && is_elided_pronoun(form.substr(0, apostrophe))) {
        return form.substr(apostrophe + 1);
    }
    const std::size_t space = form.find(' ');
    if (space == std::string_view::npos) return form;
    return form.substr(space + 1);
}

// Longest common prefix in whole characters.
std::string_view common_prefix(std::string_view a, std::string_view b) {
    // Bytes are compared first, then the count backs out of a partly matched character. "é" (c3
    // a9) against "è" (c3 a8) matches one byte, and since the next byte is a continuation byte, n
    // falls back to 0.
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    // Back up out of a character that only starts alike.
    while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
    while (n > 0 && n < b.size() && (static_cast<unsigned char>(b[n]) & 0xC0) == 0x80) --n;
    return a.substr(0, n);
}

// Unicode white space at both ends is removed.
std::string_view trim_white(std::string_view text) {
    // Control characters 09 to 0D, U+0085 and the separator categories count as white. A byte that
    // does not decode (len ≤ 0) is kept as non-white and stepped over one at a time.
    const auto is_white = [](utf8proc_int32_t cp) {
        if (cp == 0x85 || (cp >= 0x09 && cp <= 0x0D)) return true;
        const utf8proc_category_t cat = utf8proc_category(cp);
        return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
    };
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t i = 0; i < text.size();) {
        utf8proc_int32_t cp = 0;
        const auto len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                          static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        const std::size_t step = len > 0 ? static_cast<std::size_t>(len) : 1;
        if (len <= 0 || !is_white(cp)) {
            if (!seen) begin = i;
            seen = true;
            end = i + step;
        }
        i += step;
    }
    // Empty or all-white text gives an empty view.
    return seen ? text.substr(begin, end - begin) : std::string_view();
}

std::string draw_conjugation_card(const Props& props) {
    const std::string infinitive = props.string("infinitive", "");
    const std::vector<std::string> forms = props.strings("forms");
    const std::optional<std::string> tense = props.optional_string("tense");

    // The stem is the common prefix of every verb part; with one form it is that whole verb part.
    // For "aime", "aimes", "aimons" the stem is "aim". The views point into `forms`, which
    // outlives them.
    std::string_view stem;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string_view verb = verb_part(forms[i]);
        stem = i == 0 ? verb : common_prefix(stem, verb);
    }

    const double H = 26 * static_cast<double>(forms.size()) + 66;
    // Without a tense, the label ends in a space, which `trim_white` then removes.
    const std::string label = infinitive + " " + tense.value_or("");
    SvgWriter svg(trim_white(label), "0 0 420 " + format_number(H), "420");
    svg.text("text", {{"fill", ink::current}, {"font-size", "22"}, {"font-weight", "700"}, {"text-anchor", "middle"},
                      {"x", "210"}, {"y", "30"}},
             infinitive);
    if (tense) {
        svg.text("text", {{"fill", ink::current}, {"font-size", "13"}, {"opacity", "0.7"}, {"text-anchor", "middle"},
                          {"x", "210"}, {"y", "48"}},
                 *tense);
    }
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string_view form = forms[i];
        // The verb part ends the form; the pronoun is what comes before it.
        const std::size_t pronoun_end = byte_offset(form, char_count(form) - char_count(verb_part(form)));
        std::size_t cut = pronoun_end;
        if (!stem.empty()) {
            // Searched from the verb on, so that a pronoun that happens to hold the stem ("tu" in
            // "tu tues") is not taken for it.
            const std::size_t at = form.find(stem, pronoun_end);
            // Everything after the stem is drawn in ochre: with stem "chant", "nous chantons"
            // highlights "ons". If the stem is not found after the pronoun, the cut is at the end
            // of the form and the highlight is empty.
            cut = at == std::string_view::npos ? form.size() : at + stem.size();
        }
        std::string content;
        append_escaped(content, form.substr(0, cut));
        append_start_tag(content, "tspan", {{"fill", ink::ochre}, {"font-weight", "700"}});
        append_escaped(content, form.substr(cut));
        content += "</tspan>";

        const double y = 76 + 26 * static_cast<double>(i);
        svg.group();
        // Even rows get a shaded band behind the text, starting 16 above the baseline.
        if (i % 2 == 0) {
            svg.empty("rect", {{"fill", face}, {"height", "22"}, {"rx", "6"}, {"width", "340"}, {"x", "40"}, {"y", y - 16}});
        }
        svg.text_raw("text", {{"fill", ink::current}, {"font-size", "16"}, {"x", "56"}, {"y", y}}, content);
        svg.end_group();
    }
    return std::move(svg).finish();
}

// The table maps each card kind's name to its drawing function and is what `language_figures`
// hands out.
constexpr std::array<FigureKind, 4> kinds{{
    {"PictureCards", draw_picture_cards},
    {"SoundCard", draw_sound_card},
    {"SentenceParts", draw_sentence_parts},
    {"ConjugationCard", draw_conjugation_card},
}};

}  // namespace

// The span views a namespace-scope constant table, so it stays valid for the whole run.
std::span<const FigureKind> language_figures() {
    return kinds;
}

}  // namespace brindel
