#pragma once
// The one answer check of the practice session and the knowledge test.

#include <string_view>

namespace brindel {

// The text with Unicode white space removed at both ends.
std::string_view trim_unicode(std::string_view text);

// Whether an answer (typed or clicked) is right: after trimming, exactly the expected text; or,
// when the expected text is a number, the same number written in another usual French form
// (group spaces or none, "," or "." before the decimals, "-" or "−" as the minus sign).
// The question's prompt, when given, tells which unit or written form the question asks.
bool answer_is_right(std::string_view answer, std::string_view expected, std::string_view prompt = {});

}  // namespace brindel
