#pragma once
// Reads one JSON document straight into records with simdjson's On Demand API, enforcing the
// content reading rules: records as objects or arrays, unknown keys skipped (but still checked),
// duplicate fields rejected, integers only where integers are required, a depth limit of 128 and
// nothing but white space after the value. Messages name the fault and its line and column.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace brindel::json {

namespace od = simdjson::ondemand;

inline constexpr std::size_t max_depth = 128;

// A fault in the document; `where` points into the document's buffer (or is null).
struct ReadError {
    std::string message;
    const char* where = nullptr;
};

// The field names of a record, in array order; the first `required` ones must be present.
template <std::size_t N>
struct Shape {
    std::string_view record;
    std::array<std::string_view, N> fields;
    std::size_t required = N;
};

class Reader {
public:
    // Runs `read_root(reader, value)` over the text; returns "" on success or the message.
    template <class F>
    std::string run(std::string_view text, F&& read_root);

    std::string string(od::value v);
    std::int64_t integer(od::value v);
    bool boolean(od::value v);
    // Checks a value of any type without keeping it.
    void skip(od::value v);
    // Copies a value of any type into a generic JSON value.
    nlohmann::json generic(od::value v);

    template <class T, class F>
    std::vector<T> list(od::value v, F&& item);
    std::vector<std::string> strings(od::value v) {
        return list<std::string>(v, [this](od::value e) { return string(e); });
    }
    // A dictionary: each entry handed to on_entry(key, value); later keys replace earlier ones
    // because callers assign.
    template <class F>
    void map(od::value v, F&& on_entry);
    // A record written as an object or as an array; read_field(index, value).
    template <std::size_t N, class F>
    void record(od::value v, const Shape<N>& shape, F&& read_field);

    [[noreturn]] void fail(std::string message, const char* where);
    [[noreturn]] void fail_at(od::value& v, std::string message);
    static const char* position(od::value& v) { return v.raw_json_token().data(); }

    template <class T>
    T take(simdjson::simdjson_result<T>&& r) {
        T out{};
        if (auto err = std::move(r).get(out)) fail_code(err);
        return out;
    }

private:
    [[noreturn]] void fail_code(simdjson::error_code err);
    std::string locate(const char* where) const;
    void enter(od::value& v);
    void leave() { --depth_; }

    std::string buffer_;
    od::parser parser_;
    od::document doc_;
    std::size_t depth_ = 0;
    bool iterating_ = false;
};

std::string type_name(od::json_type t);

template <class F>
std::string Reader::run(std::string_view text, F&& read_root) {
    // The buffer and the parser are kept between documents: reallocating them for every
    // document costs more than reading it.
    buffer_.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    buffer_.assign(text);
    const simdjson::padded_string_view padded(buffer_.data(), buffer_.size(), buffer_.capacity());
    depth_ = 0;
    iterating_ = false;
    try {
        if (auto err = parser_.iterate(padded).get(doc_)) fail_code(err);
        iterating_ = true;
        od::json_type t = take(doc_.type());
        if (t != od::json_type::object && t != od::json_type::array) {
            fail("expected an object or an array at the top level, found " + type_name(t), nullptr);
        }
        od::value root = take(doc_.get_value());
        read_root(*this, root);
        // Past the root value the iterator is out of bounds unless more text follows.
        if (auto loc = doc_.current_location(); !loc.error()) fail("unexpected text after the JSON value", loc.value_unsafe());
        return {};
    } catch (const ReadError& e) {
        return e.message + locate(e.where);
    }
}

template <class T, class F>
std::vector<T> Reader::list(od::value v, F&& item) {
    od::json_type t = take(v.type());
    if (t != od::json_type::array) fail_at(v, "expected an array, found " + type_name(t));
    enter(v);
    std::vector<T> out;
    od::array arr = take(v.get_array());
    for (auto element : arr) out.push_back(item(take(std::move(element))));
    leave();
    return out;
}

template <class F>
void Reader::map(od::value v, F&& on_entry) {
    od::json_type t = take(v.type());
    if (t != od::json_type::object) fail_at(v, "expected an object, found " + type_name(t));
    enter(v);
    od::object obj = take(v.get_object());
    for (auto field_result : obj) {
        od::field field = take(std::move(field_result));
        std::string key(take(field.unescaped_key()));
        on_entry(std::move(key), field.value());
    }
    leave();
}

template <std::size_t N, class F>
void Reader::record(od::value v, const Shape<N>& shape, F&& read_field) {
    od::json_type t = take(v.type());
    const char* start = position(v);
    std::array<bool, N> seen{};
    if (t == od::json_type::object) {
        enter(v);
        od::object obj = take(v.get_object());
        for (auto field_result : obj) {
            od::field field = take(std::move(field_result));
            std::string_view key = take(field.unescaped_key());
            od::value value = field.value();
            std::size_t i = 0;
            while (i < N && shape.fields[i] != key) ++i;
            if (i == N) {
                skip(value);
                continue;
            }
            if (seen[i]) fail_at(value, "duplicate field `" + std::string(key) + "` in " + std::string(shape.record));
            seen[i] = true;
            read_field(i, value);
        }
        leave();
        for (std::size_t i = 0; i < shape.required; ++i) {
            if (!seen[i]) fail("missing field `" + std::string(shape.fields[i]) + "` in " + std::string(shape.record), start);
        }
    } else if (t == od::json_type::array) {
        enter(v);
        od::array arr = take(v.get_array());
        std::size_t count = 0;
        for (auto element : arr) {
            od::value value = take(std::move(element));
            if (count == N) {
                fail_at(value, std::string(shape.record) + " written as an array has more than " + std::to_string(N) +
                                   " elements");
            }
            read_field(count++, value);
        }
        leave();
        if (count < shape.required) {
            fail(std::string(shape.record) + " written as an array needs at least " + std::to_string(shape.required) +
                     " elements, found " + std::to_string(count),
                 start);
        }
    } else {
        fail(std::string("expected ") + std::string(shape.record) + " (an object or an array), found " + type_name(t),
             start);
    }
}

}  // namespace brindel::json
