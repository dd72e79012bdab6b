/*
 * Parses the JSON content documents into the engine's records, using a json::Reader over simdjson
 * on-demand values. Each record has a private read_* helper that declares a Shape (record name,
 * then field names in order) and fills fields by index from the callback that Reader::record
 * calls. Keyed objects are walked with Reader::map and arrays with Reader::list, so nested
 * documents are built by helpers calling helpers. The public read_* functions each hand a
 * root-reading lambda to read_into, which builds into a fresh value and only then moves it into
 * the caller's output. The same Reader can be reused across documents.
 */
#include "engine/documents.hpp"

#include "engine/json_reader.hpp"

namespace brindel {

namespace od = simdjson::ondemand;
using json::Reader;
using json::Shape;

namespace {

Lesson read_lesson(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"Lesson", {"code", "title"}};
    Lesson out;
    // The callback's index follows the order of names in the shape: 0 is "code", anything else is
    // "title".
    r.record(v, shape, [&](std::size_t i, od::value f) { (i == 0 ? out.code : out.title) = r.string(f); });
    return out;
}

Subject read_subject(Reader& r, od::value v) {
    static constexpr Shape<3> shape{"Subject", {"key", "title", "objectifs"}};
    Subject out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) out.key = r.string(f);
        else if (i == 1) out.title = r.string(f);
        else out.objectifs = r.strings(f);
    });
    return out;
}

Level read_level(Reader& r, od::value v) {
    static constexpr Shape<3> shape{"Level", {"key", "label", "subjects"}};
    Level out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) out.key = r.string(f);
        else if (i == 1) out.label = r.string(f);
        else out.subjects = r.list<Subject>(f, [&](od::value e) { return read_subject(r, e); });
    });
    return out;
}

BankRef read_bank_ref(Reader& r, od::value v) {
    // The document key "export" lands in export_, since export is reserved in C++.
    static constexpr Shape<3> shape{"BankRef", {"file", "export", "lesson"}};
    BankRef out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        // The string is read once and then moved into the field chosen by index: 0 file, 1
        // export_, otherwise lesson.
        std::string s = r.string(f);
        (i == 0 ? out.file : i == 1 ? out.export_ : out.lesson) = std::move(s);
    });
    return out;
}

FigureSpec read_figure_spec(Reader& r, od::value v) {
    // Tagged object: "primitive" must be "fractionDisc"; other keys are ignored.
    static constexpr Shape<4> shape{"FigureSpec", {"primitive", "parts", "filled", "caption"}, 3};
    FigureSpec out;
    // The type is checked before record runs, so a non-object value gets a message that names
    // FigureSpec.
    if (r.take(v.type()) != od::json_type::object) r.fail_at(v, "expected FigureSpec (an object)");
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0:
                // "primitive" is only checked and never stored; the sole accepted value is
                // "fractionDisc", and the disc data lives in parts and filled.
                if (r.string(f) != "fractionDisc") r.fail_at(f, "unknown figure primitive (expected \"fractionDisc\")");
                break;
            case 1: out.parts = r.integer(f); break;
            case 2: out.filled = r.integer(f); break;
            default: out.caption = r.string(f);
        }
    });
    return out;
}

Fact read_fact(Reader& r, od::value v) {
    static constexpr Shape<4> shape{"Fact", {"prompt", "choices", "answer", "figure"}, 3};
    Fact out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: out.prompt = r.string(f); break;
            case 1: out.choices = r.strings(f); break;
            case 2: out.answer = r.string(f); break;
            default: out.figure = read_figure_spec(r, f);
        }
    });
    return out;
}

Conjugation read_conjugation(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"Conjugation", {"infinitive", "forms"}};
    Conjugation out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) {
            out.infinitive = r.string(f);
            return;
        }
        // The position is taken before r.strings consumes the array, so the count error below
        // points at the array's start rather than past it.
        const char* start = Reader::position(f);
        auto forms = r.strings(f);
        // forms is indexed by person, je to ils, so 5 or 7 strings are rejected just like 0.
        if (forms.size() != 6) {
            r.fail("`forms` must hold exactly 6 strings, found " + std::to_string(forms.size()), start);
        }
        // Once the size is known to be 6, the strings are moved one for one into the fixed array.
        std::move(forms.begin(), forms.end(), out.forms.begin());
    });
    return out;
}

CapitalEntry read_capital(Reader& r, od::value v) {
    static constexpr Shape<6> shape{"CapitalEntry", {"country", "countryOf", "capital", "continent", "x", "y"}};
    CapitalEntry out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: out.country = r.string(f); break;
            case 1: out.country_of = r.string(f); break;
            case 2: out.capital = r.string(f); break;
            case 3: out.continent = r.string(f); break;
            case 4: out.x = r.integer(f); break;
            default: out.y = r.integer(f);
        }
    });
    return out;
}

RiverEntry read_river(Reader& r, od::value v) {
    static constexpr Shape<5> shape{"RiverEntry", {"key", "name", "nameOf", "mouth", "cities"}};
    RiverEntry out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: out.key = r.string(f); break;
            case 1: out.name = r.string(f); break;
            case 2: out.name_of = r.string(f); break;
            case 3: out.mouth = r.string(f); break;
            default: out.cities = r.strings(f);
        }
    });
    return out;
}

// A sheet figure, read strictly: "kind" decides which keys are required.
FicheFigure read_fiche_figure(Reader& r, od::value v) {
    // With the trailing count 0 the shape demands no key; the kind-dependent checks after record
    // raise the missing-field errors instead.
    static constexpr Shape<8> shape{"FicheFigure", {"kind", "primitive", "props", "raw", "caption", "spec", "src", "alt"}, 0};
    if (r.take(v.type()) != od::json_type::object) r.fail_at(v, "expected FicheFigure (an object)");
    // Kept so the errors raised after record, once the object has been consumed, can still point
    // at the figure's start.
    const char* start = Reader::position(v);
    std::optional<std::string> kind, primitive, raw, caption, src, alt;
    // props and spec are kept as generic JSON trees rather than typed records.
    std::optional<nlohmann::json> props, spec;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        switch (i) {
            case 0: kind = r.string(f); break;
            case 1: primitive = r.string(f); break;
            case 2: props = r.generic(f); break;
            case 3: raw = r.string(f); break;
            case 4: caption = r.string(f); break;
            case 5: spec = r.generic(f); break;
            case 6: src = r.string(f); break;
            default: alt = r.string(f);
        }
    });
    if (!kind) r.fail("missing field `kind` in FicheFigure", start);
    // An svg figure needs nothing beyond kind: primitive, props, raw and caption pass through as
    // optionals. Any spec, src or alt that was read is dropped.
    if (*kind == "svg") return SvgFigure{std::move(primitive), std::move(props), std::move(raw), std::move(caption)};
    if (*kind == "chart") {
        if (!spec) r.fail("missing field `spec` in chart figure", start);
        return ChartFigure{std::move(*spec), std::move(caption)};
    }
    if (*kind == "image") {
        if (!src) r.fail("missing field `src` in image figure", start);
        if (!alt) r.fail("missing field `alt` in image figure", start);
        return ImageFigure{std::move(*src), std::move(*alt), std::move(caption)};
    }
    // No return follows, so this path relies on fail not returning to the caller.
    r.fail("unknown figure kind \"" + *kind + "\" (expected \"svg\", \"chart\" or \"image\")", start);
}

FicheDoc read_fiche_doc(Reader& r, od::value v) {
    static constexpr Shape<2> shape{"FicheDoc", {"markdown", "figures"}};
    FicheDoc out;
    r.record(v, shape, [&](std::size_t i, od::value f) {
        if (i == 0) out.markdown = r.string(f);
        else out.figures = r.list<FicheFigure>(f, [&](od::value e) { return read_fiche_figure(r, e); });
    });
    return out;
}

// Each document is read into a fresh value and handed over only when the whole text is good.
template <class T, class F>
std::string read_into(Reader& reader, std::string_view text, T& out, F&& read_root) {
    // Building into a fresh T keeps a half-read document from ever reaching the caller's output.
    T value{};
    std::string error = reader.run(text, [&](Reader& r, od::value root) { read_root(r, root, value); });
    // Only a clean run replaces out, and then it replaces it whole: a failed document leaves out
    // exactly as it was, and a good one does not merge with earlier content.
    if (error.empty()) out = std::move(value);
    return error;
}

}  // namespace

std::string read_lesson_index(Reader& reader, std::string_view text, LessonIndex& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, LessonIndex& index) {
        r.map(root, [&](std::string scope, od::value titles) {
            StringMap<BankRef> refs;
            // insert_or_assign means that if the map hands over the same title twice, the later
            // BankRef replaces the earlier one. The same holds for scopes one line below.
            r.map(titles, [&](std::string title, od::value ref) { refs.insert_or_assign(std::move(title), read_bank_ref(r, ref)); });
            index.insert_or_assign(std::move(scope), std::move(refs));
        });
    });
}

std::string read_coded_registry(Reader& reader, std::string_view text, CodedRegistry& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, CodedRegistry& coded) {
        // Each scope maps to its plain list of lesson titles. This is the registry the lesson
        // lookup checks a scope and title against.
        r.map(root, [&](std::string scope, od::value titles) { coded.insert_or_assign(std::move(scope), r.strings(titles)); });
    });
}

std::string read_conjugations(Reader& reader, std::string_view text, ConjugationTable& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, ConjugationTable& table) {
        r.map(root, [&](std::string tense, od::value verbs) {
            StringMap<Conjugation> by_verb;
            // The table is tense, then verb key, then Conjugation. The verb key and the infinitive
            // inside the record are read independently and need not match.
            r.map(verbs, [&](std::string verb, od::value c) { by_verb.insert_or_assign(std::move(verb), read_conjugation(r, c)); });
            table.insert_or_assign(std::move(tense), std::move(by_verb));
        });
    });
}

std::string read_geo(Reader& reader, std::string_view text, Geo& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, Geo& geo) {
        // Unlike the other roots, the geography document is a fixed record with two arrays, not a
        // keyed map.
        static constexpr Shape<2> shape{"Geo", {"capitals", "rivers"}};
        r.record(root, shape, [&](std::size_t i, od::value f) {
            if (i == 0) geo.capitals = r.list<CapitalEntry>(f, [&](od::value e) { return read_capital(r, e); });
            else geo.rivers = r.list<RiverEntry>(f, [&](od::value e) { return read_river(r, e); });
        });
    });
}

std::string read_programme(Reader& reader, std::string_view text, Programme& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, Programme& programme) {
        static constexpr Shape<2> shape{"Programme", {"levels", "lessons"}};
        r.record(root, shape, [&](std::size_t i, od::value f) {
            if (i == 0) {
                programme.levels = r.list<Level>(f, [&](od::value e) { return read_level(r, e); });
                return;
            }
            // Cleared so that the lessons map holds only the scopes read from this field.
            programme.lessons.clear();
            r.map(f, [&](std::string scope, od::value lessons) {
                programme.lessons.insert_or_assign(std::move(scope),
                                                   r.list<Lesson>(lessons, [&](od::value e) { return read_lesson(r, e); }));
            });
        });
    });
}

std::string read_string_table(Reader& reader, std::string_view text, StringMap<std::string>& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, StringMap<std::string>& table) {
        // A flat object of string values; any non-string value fails through r.string.
        r.map(root, [&](std::string key, od::value v) { table.insert_or_assign(std::move(key), r.string(v)); });
    });
}

std::string read_fiches(Reader& reader, std::string_view text, FicheTable& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, FicheTable& fiches) {
        r.map(root, [&](std::string scope, od::value codes) {
            StringMap<FicheDoc> by_code;
            // The table is scope, then lesson code, then sheet. Each sheet carries its markdown
            // and a list of figures read with the strict rules above.
            r.map(codes, [&](std::string code, od::value doc) { by_code.insert_or_assign(std::move(code), read_fiche_doc(r, doc)); });
            fiches.insert_or_assign(std::move(scope), std::move(by_code));
        });
    });
}

std::string read_bank(Reader& reader, std::string_view text, Bank& out) {
    return read_into(reader, text, out, [](Reader& r, od::value root, Bank& bank) {
        r.map(root, [&](std::string section, od::value lists) {
            StringMap<std::vector<Fact>> by_key;
            r.map(lists, [&](std::string key, od::value facts) {
                // The bank is section, then list key, then facts. Each fact may carry an optional
                // figure, read as a FigureSpec.
                by_key.insert_or_assign(std::move(key), r.list<Fact>(facts, [&](od::value e) { return read_fact(r, e); }));
            });
            bank.insert_or_assign(std::move(section), std::move(by_key));
        });
    });
}

}  // namespace brindel
