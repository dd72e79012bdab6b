// Generators of the upper secondary levels (seconde, première, terminale).

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "engine/college_generators.hpp"
#include "engine/college_helpers.hpp"

namespace brindel::college {

namespace {

// Each mode pairs a phrase spliced into the carbon_footprint question with an emission rate in
// grams of CO₂ per kilometre; carbon_footprint draws one of the four entries with draw_index.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> travel_modes{
    {{"en voiture thermique", 200}, {"en avion", 250}, {"en autocar", 30}, {"en train", 5}}};

double as_double(std::int64_t n) { return static_cast<double>(n); }

}  // namespace

// Draws one of three identities; the blank is the missing coefficient or constant. For example, b
// = 3 in case 0 gives "(x + 3)² = x² + … x + 9" with answer 6. Both a and b are drawn on every
// call, though each case uses only one of them.
Question remarkable_identities(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 9);
    const std::int64_t b = int_in(rng, 1, 9);
    switch (int_in(rng, 0, 2)) {
        case 0: return typed_question(fmt::format("(x + {})² = x² + … x + {}", b, b * b), format_int(2 * b));
        case 1: return typed_question(fmt::format("(x − {})² = x² − … x + {}", b, b * b), format_int(2 * b));
        default: return typed_question(fmt::format("(x + {})(x − {}) = x² − …", a, a), format_int(a * a));
    }
}

Question affine_function(Rng& rng) {
    std::int64_t a = int_in(rng, -5, 5);
    // A zero slope is replaced by 2 so f is never constant.
    if (a == 0) a = 2;
    const std::int64_t b = int_in(rng, -9, 9);
    const std::int64_t c = int_in(rng, -6, 6);
    // The answer is b + a·c. For example, a = −2, b = 5, c = 3 gives −1.
    return typed_question(fmt::format("f(x) = {} — f({}) = ?", linear_text(a, b), c),
                          format_int(b + a * c));
}

// The amount is built as a·b so the concentration is always a whole number. For example, a = 4, b
// = 3 gives "12 mol dans 3 L" with answer 4.
Question concentration(Rng& rng) {
    const std::int64_t a = int_in(rng, 1, 9);
    const std::int64_t b = int_in(rng, 2, 5);
    return typed_question(fmt::format("Une solution contient {} mol dans {} L. Sa concentration, en mol/L ?", a * b, b),
                          format_int(a));
}

// The answer is irradiance times area. For example, 300 W/m² on 12 m² gives 3600.
Question solar_radiation(Rng& rng) {
    const std::int64_t p = pick(rng, {200, 250, 300, 400, 500});
    const std::int64_t s = int_in(rng, 2, 30);
    return typed_question(
        fmt::format("Un panneau de {} m² reçoit un rayonnement de {} W/m². Quelle puissance reçoit-il, en watts ?", s, p),
        format_int(p * s));
}

// The useful energy is derived from the drawn percentage as e·p/100, so the expected answer is p
// itself. For example, e = 400 and p = 15 show 60 J restituted, with answer 15.
Question efficiency(Rng& rng) {
    const std::int64_t e = pick(rng, {200, 400, 500, 800, 1000, 2000});
    const std::int64_t p = pick(rng, {10, 15, 20, 25, 40, 50});
    return typed_question(fmt::format("Une installation reçoit {} J et en restitue {} J sous forme utile. Quel est son "
                                      "rendement, en pourcentage ?",
                                      format_int(e), format_decimal_fr(as_double(e * p) / 100)),
                          format_int(p));
}

// The answer in kilograms is d·g/1000 computed as a double. For example, 500 km "en autocar" at 30
// g/km gives 15.
Question carbon_footprint(Rng& rng) {
    const auto& [mode, g] = travel_modes[draw_index(rng, travel_modes.size())];
    const std::int64_t d = pick(rng, {100, 200, 400, 500, 800, 1000});
    return typed_value(fmt::format("Un trajet de {} km {} émet environ {} g de CO₂ par kilomètre. Combien de "
                                   "kilogrammes de CO₂ au total ?",
                                   format_int(d), mode, g),
                       as_double(d * g) / 1000);
}

// The energy in kWh is W·h/1000. For example, 1500 W for 4 hours gives 6.
Question energy_orders(Rng& rng) {
    const std::int64_t w = pick(rng, {500, 1000, 1500, 2000, 2500});
    const std::int64_t h = int_in(rng, 2, 20);
    return typed_value(fmt::format("Un appareil de {} W fonctionne {} heures. Quelle énergie consomme-t-il, en kWh ?", format_int(w), h),
                       as_double(w * h) / 1000);
}

}  // namespace brindel::college
