#pragma once
// Lesson-sheet text: CommonMark with tables, strikethrough and task lists, written as HTML.

#include <string>
#include <string_view>

namespace brindel {

// The HTML of a sheet text. Raw HTML in the text is copied unchanged (the client's
// Content-Security-Policy keeps scripts from running); everything else is escaped. Never fails.
std::string markdown_to_html(std::string_view markdown);

}  // namespace brindel
