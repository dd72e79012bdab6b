#pragma once
// Caps that keep a drawing's size bounded whatever numbers its description holds.

#include <cstdint>

namespace brindel::limits {

// Ticks of a number line; also ends a zero or backward step.
inline constexpr std::size_t number_line_ticks = 200;
// Sectors of a fraction disc: one per degree is already finer than the eye can tell.
inline constexpr std::int64_t fraction_sectors = 360;
// Tokens of one token figure, over all its rows or groups.
inline constexpr std::int64_t tokens = 1000;
// Bound on the crossed-out count, far beyond any token count, so token arithmetic cannot overflow.
inline constexpr std::int64_t crossed_bound = 1'000'000'000'000;
// Graduations of a thermometer, as for the ticks of a number line.
inline constexpr std::int64_t thermometer_graduations = 200;
// Columns, and rows, of a squared grid.
inline constexpr std::int64_t grid_side = 50;

}  // namespace brindel::limits
