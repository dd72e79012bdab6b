#pragma once
// Readers of the content documents. Each returns "" on success or the reader's message; one
// reader may serve many documents in turn.

#include <string>
#include <string_view>

#include "engine/content.hpp"

namespace brindel {

namespace json {
class Reader;
}

std::string read_lesson_index(json::Reader& reader, std::string_view text, LessonIndex& out);
std::string read_coded_registry(json::Reader& reader, std::string_view text, CodedRegistry& out);
std::string read_conjugations(json::Reader& reader, std::string_view text, ConjugationTable& out);
std::string read_geo(json::Reader& reader, std::string_view text, Geo& out);
std::string read_programme(json::Reader& reader, std::string_view text, Programme& out);
std::string read_string_table(json::Reader& reader, std::string_view text, StringMap<std::string>& out);
std::string read_fiches(json::Reader& reader, std::string_view text, FicheTable& out);
std::string read_bank(json::Reader& reader, std::string_view text, Bank& out);

}  // namespace brindel
