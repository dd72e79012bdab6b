#pragma once
// Readers of the content documents. Each returns "" on success or the reader's message.

#include <string>
#include <string_view>

#include "engine/content.hpp"

namespace brindel {

std::string read_lesson_index(std::string_view text, LessonIndex& out);
std::string read_coded_registry(std::string_view text, CodedRegistry& out);
std::string read_conjugations(std::string_view text, ConjugationTable& out);
std::string read_geo(std::string_view text, Geo& out);
std::string read_programme(std::string_view text, Programme& out);
std::string read_string_table(std::string_view text, StringMap<std::string>& out);
std::string read_fiches(std::string_view text, FicheTable& out);
std::string read_bank(std::string_view text, Bank& out);

}  // namespace brindel
