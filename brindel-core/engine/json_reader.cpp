/*
 * Reads JSON through simdjson's on-demand API and turns every problem into a `ReadError` that
 * carries a message and a pointer into the input. Typed readers check the value's JSON type first,
 * so the message can name both the expected and the found type. `locate` converts a stored pointer
 * into "at line L, column C". `skip` and `generic` walk nested arrays and objects recursively and
 * count nesting through `enter` and `leave`.
 */
#include "engine/json_reader.hpp"

#include <algorithm>

namespace brindel::json {

// Each name includes its article so it reads inside messages such as "expected a string, found an
// array".
std::string type_name(od::json_type t) {
    switch (t) {
        case od::json_type::array: return "an array";
        case od::json_type::object: return "an object";
        case od::json_type::number: return "a number";
        case od::json_type::string: return "a string";
        case od::json_type::boolean: return "a boolean";
        case od::json_type::null: return "null";
    }
    return "an unknown value";
}

// Always throws; callers depend on this, since no code follows their calls to it.
void Reader::fail(std::string message, const char* where) { throw ReadError{std::move(message), where}; }

void Reader::fail_at(od::value& v, std::string message) { fail(std::move(message), position(v)); }

// A location is attached only while a document is being iterated and simdjson can report its
// current position; an empty document never gets one.
void Reader::fail_code(simdjson::error_code err) {
    const char* where = nullptr;
    if (iterating_) {
        auto loc = doc_.current_location();
        if (!loc.error()) where = loc.value_unsafe();
    }
    switch (err) {
        case simdjson::EMPTY: fail("the document is empty", nullptr);
        case simdjson::TAPE_ERROR:
        case simdjson::INCOMPLETE_ARRAY_OR_OBJECT: fail("malformed JSON: unclosed or mismatched array or object", where);
        case simdjson::UNCLOSED_STRING: fail("malformed JSON: unclosed string", where);
        case simdjson::STRING_ERROR: fail("malformed JSON: invalid string", where);
        case simdjson::UTF8_ERROR: fail("the document is not valid UTF-8", where);
        case simdjson::NUMBER_ERROR: fail("malformed JSON: invalid number", where);
        case simdjson::T_ATOM_ERROR:
        case simdjson::F_ATOM_ERROR:
        case simdjson::N_ATOM_ERROR: fail("malformed JSON: invalid literal", where);
        default: fail(std::string("malformed JSON: ") + simdjson::error_message(err), where);
    }
}

// Returns an empty string for a null pointer or one outside the buffer. One past the last byte
// still counts as inside, so an error at end of input can be located.
std::string Reader::locate(const char* where) const {
    if (!where) return "";
    const char* begin = buffer_.data();
    const char* end = begin + buffer_.size();
    if (where < begin || where > end) return "";
    // Lines are one plus the newlines before `where`.
    std::size_t line = 1 + static_cast<std::size_t>(std::count(begin, where, '\n'));
    const char* line_start = where;
    while (line_start > begin && line_start[-1] != '\n') --line_start;
    // Columns count characters, not bytes.
    std::size_t column = 1 + static_cast<std::size_t>(std::count_if(
                                 line_start, where, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

void Reader::enter(od::value& v) {
    // `depth_` rises before the check, so a value at exactly `max_depth` levels passes and the
    // next level fails.
    if (++depth_ > max_depth) fail_at(v, "the document is nested more than 128 levels deep");
}

std::string Reader::string(od::value v) {
    // The type is only looked at when the common case fails, to name it in the message.
    std::string_view s;
    // A true result from `get` signals an error. The value's type is then read only to build the
    // message; if it is a string that still failed to decode, the read is repeated through `take`.
    if (v.get_string().get(s)) {
        od::json_type t = take(v.type());
        if (t != od::json_type::string) fail_at(v, "expected a string, found " + type_name(t));
        take(v.get_string());
    }
    return std::string(s);
}

std::int64_t Reader::integer(od::value v) {
    od::json_type t = take(v.type());
    if (t != od::json_type::number) fail_at(v, "expected an integer, found " + type_name(t));
    // Recorded once and reused by every failure below.
    const char* where = position(v);
    od::number n;
    // A number simdjson cannot parse is reported as not fitting in 64 bits.
    if (v.get_number().get(n)) fail("expected an integer that fits in 64 bits", where);
    switch (n.get_number_type()) {
        case od::number_type::signed_integer: return n.get_int64();
        // simdjson reports `unsigned_integer` only for values above the int64 maximum, so
        // 9223372036854775808 is rejected here.
        case od::number_type::unsigned_integer: fail("expected an integer that fits in 64 bits", where);
        case od::number_type::floating_point_number: fail("expected an integer, found a fractional number", where);
    }
    // Reached only for a number type outside the three cases above.
    fail("expected an integer", where);
}

bool Reader::boolean(od::value v) {
    od::json_type t = take(v.type());
    if (t != od::json_type::boolean) fail_at(v, "expected a boolean, found " + type_name(t));
    return take(v.get_bool());
}

// Every key and scalar is consumed, not just looked at, because the on-demand iterator moves
// forward only as values are read.
void Reader::skip(od::value v) {
    switch (take(v.type())) {
        case od::json_type::array: {
            enter(v);
            od::array arr = take(v.get_array());
            for (auto element : arr) skip(take(std::move(element)));
            leave();
            break;
        }
        case od::json_type::object: {
            enter(v);
            od::object obj = take(v.get_object());
            for (auto field_result : obj) {
                od::field field = take(std::move(field_result));
                take(field.unescaped_key());
                skip(field.value());
            }
            leave();
            break;
        }
        case od::json_type::number: take(v.get_number()); break;
        case od::json_type::string: take(v.get_string()); break;
        case od::json_type::boolean: take(v.get_bool()); break;
        case od::json_type::null:
            // `type()` reports null from the first character alone; `is_null` checks the whole
            // literal, so "nul" fails here.
            if (!take(v.is_null())) fail_at(v, "malformed JSON: invalid literal");
            break;
    }
}

// Copies the value into an `nlohmann::json` tree with the same recursion and depth limit as
// `skip`.
nlohmann::json Reader::generic(od::value v) {
    switch (take(v.type())) {
        case od::json_type::array: {
            enter(v);
            nlohmann::json out = nlohmann::json::array();
            od::array arr = take(v.get_array());
            for (auto element : arr) out.push_back(generic(take(std::move(element))));
            leave();
            return out;
        }
        case od::json_type::object: {
            enter(v);
            nlohmann::json out = nlohmann::json::object();
            od::object obj = take(v.get_object());
            for (auto field_result : obj) {
                od::field field = take(std::move(field_result));
                std::string key(take(field.unescaped_key()));
                // A repeated key overwrites the earlier one, so only the last value for a key is
                // kept.
                out[key] = generic(field.value());
            }
            leave();
            return out;
        }
        case od::json_type::number: {
            od::number n = take(v.get_number());
            // The three simdjson number kinds are kept apart, so large unsigned values and
            // fractions are stored with their own types.
            switch (n.get_number_type()) {
                case od::number_type::signed_integer: return n.get_int64();
                case od::number_type::unsigned_integer: return n.get_uint64();
                case od::number_type::floating_point_number: return n.get_double();
            }
            // Reached only for a number type outside the three handled cases.
            return nullptr;
        }
        case od::json_type::string: return std::string(take(v.get_string()));
        case od::json_type::boolean: return take(v.get_bool());
        case od::json_type::null:
            if (!take(v.is_null())) fail_at(v, "malformed JSON: invalid literal");
            return nullptr;
    }
    return nullptr;
}

}  // namespace brindel::json
