/*
 * Declares the question generators, grouped by level and subject, all with one signature so that
 * each can be stored as a Generator and called on a caller's Rng. Each call advances that state by
 * some number of draws, and the tests pin that number for several generators, so adding or
 * removing a draw changes what the same seed produces. Topics taught at two levels keep separate
 * functions suffixed _6e and _5e, and the tests expect scales and means to give different series
 * at the two levels.
 */
#pragma once
// The secondary-school generators bound to lessons by the generator table. Each one takes the
// random state and always gives a question.

#include "engine/question.hpp"
#include "engine/random.hpp"

namespace brindel::college {

// Sixième mathematics.
Question big_number_digit(Rng& rng);
Question decimal_digit(Rng& rng);
Question compare_decimals(Rng& rng);
Question order_decimals(Rng& rng);
Question bracket_decimal(Rng& rng);
Question round_decimal(Rng& rng);
Question graduated_line(Rng& rng);
Question add_decimals(Rng& rng);
Question subtract_decimals(Rng& rng);
Question multiply_decimals(Rng& rng);
Question multiply_by_power_of_ten(Rng& rng);
Question divide_by_power_of_ten(Rng& rng);
Question euclidean_division(Rng& rng);
Question decimal_division(Rng& rng);
Question operation_priority(Rng& rng);
Question order_of_magnitude(Rng& rng);
Question read_fraction(Rng& rng);
Question fraction_as_decimal(Rng& rng);
Question equal_fractions(Rng& rng);
Question simplify_fraction(Rng& rng);
// Answers "<", ">" or "=". The tests expect a fraction-disc figure of the left fraction only when
// both denominators match, and ">" whenever they differ.
Question compare_fractions_6e(Rng& rng);
Question fraction_of_quantity_6e(Rng& rng);
Question add_fractions_6e(Rng& rng);
Question multiples_and_divisors(Rng& rng);
Question divisibility_rules(Rng& rng);
Question even_and_odd(Rng& rng);
Question proportionality_coefficient(Rng& rng);
Question unit_price(Rng& rng);
Question percentage_6e(Rng& rng);
Question scales_6e(Rng& rng);
// The tests expect the 6e/maths speeds lesson and the 6e/sciences speed lesson to give identical
// series for the same seed.
Question speeds_6e(Rng& rng);
Question mean_6e(Rng& rng);
Question convert_lengths(Rng& rng);
Question convert_masses(Rng& rng);
Question convert_capacities(Rng& rng);
Question polygon_perimeter(Rng& rng);
Question circle_perimeter_6e(Rng& rng);
Question rectangle_area(Rng& rng);
Question triangle_area(Rng& rng);
Question convert_areas(Rng& rng);
Question cuboid_volume(Rng& rng);
Question convert_volumes_6e(Rng& rng);
Question convert_durations(Rng& rng);
Question compute_duration(Rng& rng);
Question recognise_angle(Rng& rng);

// Cinquième mathematics ("L'aire du triangle" shares triangle_area).
Question discover_signed_numbers(Rng& rng);
Question compare_signed(Rng& rng);
Question add_signed(Rng& rng);
Question subtract_signed(Rng& rng);
Question chain_signed(Rng& rng);
Question coordinates(Rng& rng);
Question compare_fractions_5e(Rng& rng);
Question add_fractions_5e(Rng& rng);
Question subtract_fractions(Rng& rng);
Question multiply_fractions(Rng& rng);
Question fraction_of_quantity_5e(Rng& rng);
Question evaluate_expression(Rng& rng);
Question reduce_expression(Rng& rng);
Question expand_product(Rng& rng);
Question test_equality(Rng& rng);
Question prime_numbers(Rng& rng);
Question powers_of_ten(Rng& rng);
// Prices one count of objects and asks the price of a different count. The answer times the given
// count must equal the price times the asked count.
Question cross_product(Rng& rng);
Question apply_percentage(Rng& rng);
Question percentage_5e(Rng& rng);
Question percentage_change(Rng& rng);
Question scales_5e(Rng& rng);
Question speed_distance_time(Rng& rng);
Question frequencies(Rng& rng);
Question mean_5e(Rng& rng);
Question range_of_values(Rng& rng);
// Its answer is an angle in degrees that must be whole. Over the tested draws it is only 90, 120
// or 180.
Question pie_chart(Rng& rng);
Question parallelogram_area(Rng& rng);
Question disc_area(Rng& rng);
Question circle_perimeter_5e(Rng& rng);
Question prism_volume(Rng& rng);
Question cylinder_volume(Rng& rng);
Question convert_volumes_5e(Rng& rng);
Question triangle_angle_sum(Rng& rng);
Question triangle_inequality(Rng& rng);
Question vertical_angles(Rng& rng);

// Sixième English.
Question irregular_preterite(Rng& rng);
// Sits with irregular_preterite among the Sixième English generators, and both offer three
// choices.
Question present_simple(Rng& rng);

// Upper levels.
Question remarkable_identities(Rng& rng);
Question affine_function(Rng& rng);
Question concentration(Rng& rng);
Question solar_radiation(Rng& rng);
Question efficiency(Rng& rng);
Question carbon_footprint(Rng& rng);
Question energy_orders(Rng& rng);

}  // namespace brindel::college
