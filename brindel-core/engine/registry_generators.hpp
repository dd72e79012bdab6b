#pragma once
// Generators of the primary drills, the clock lesson and the geography lessons.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/content.hpp"
#include "engine/question.hpp"

namespace brindel {

// "What is the area of this square / rectangle?" with its measured shape; a square uses `width` only.
Question area_question(std::int64_t width, std::int64_t height, bool square);

Question gen_fraction_disc(Rng& rng);
Question gen_fraction_on_line(Rng& rng);
Question gen_area(Rng& rng);
Question gen_perimeter(Rng& rng);
Question gen_quadrilateral(Rng& rng);
Question gen_triangle_kind(Rng& rng);
Question gen_symmetry_axes(Rng& rng);
Question gen_column_multiplication(Rng& rng);
Question gen_triangle_area(Rng& rng);
Question gen_solid(Rng& rng);
Question gen_angle_kind(Rng& rng);
Question gen_circle_perimeter(Rng& rng);
Question gen_clock(Rng& rng);

// Nothing when no country belongs to the continent (or the list is empty). A continent with
// fewer than three countries gives fewer distractors rather than failing.
std::optional<Question> gen_capital(Rng& rng, const std::vector<CapitalEntry>& capitals,
                                    std::optional<std::string_view> continent);
// Nothing when there is no river. A river without cities is asked by its name instead of by
// a city; pools with too few values give fewer distractors.
std::optional<Question> gen_river(Rng& rng, const std::vector<RiverEntry>& rivers);

// "{} h" for a whole hour, "{} h {:02}" otherwise.
std::string clock_time(std::int64_t hours, std::int64_t minutes);
// The text with its first character upper-cased (the rest unchanged).
std::string upper_first(std::string_view text);

}  // namespace brindel
