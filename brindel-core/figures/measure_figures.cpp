// Figures of measurement: a two-pan balance, a thermometer, a clock and the staircase of units.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/drawing.hpp"
#include "figures/figure_limits.hpp"

namespace brindel::drawing {

namespace {

// Hangs a pan below the point (x, y). A 26-unit string drops from the beam end. The trapezoid pan
// is 68 wide at its rim (y+26) and 48 wide at its bottom (y+44). For x=50, y=60 the path is M 16
// 86 L 84 86 L 74 104 L 26 104 Z.
void pan(SvgWriter& w, int x, int y, std::string_view text) {
    const std::string d = "M " + std::to_string(x - 34) + " " + std::to_string(y + 26) + " L " + std::to_string(x + 34) +
                          " " + std::to_string(y + 26) + " L " + std::to_string(x + 24) + " " + std::to_string(y + 44) +
                          " L " + std::to_string(x - 24) + " " + std::to_string(y + 44) + " Z";
    // Grouping keeps the string, the pan and its label together as one element of the figure.
    w.group();
    w.empty("line", {{"stroke", ink::current}, {"stroke-width", "1.5"}, {"x1", x}, {"x2", x}, {"y1", y}, {"y2", y + 26}});
    w.empty("path", {{"d", d}, {"fill", ink::gold}, {"fill-opacity", "0.25"}, {"stroke", ink::current},
                     {"stroke-width", "2"}});
    // The label's baseline at y+18 sits on the string, just above the pan's rim.
    w.text("text", {{"fill", ink::current}, {"font-size", "13"}, {"font-weight", "600"}, {"text-anchor", "middle"},
                    {"x", x}, {"y", y + 18}},
           text);
    w.end_group();
}

}  // namespace

std::string draw_balance(const Props& p) {
    const std::string left = p.string("left", "");
    const std::string right = p.string("right", "");
    const std::string tilt = p.string("tilt", "even");
    // SVG y grows downward, so t=12 puts the left end at 72 and the right end at 48, lowering the
    // left pan. Any tilt other than "left" or "right" gives a level beam.
    const int t = tilt == "left" ? 12 : tilt == "right" ? -12 : 0;

    SvgWriter w("Balance : " + left + " et " + right, "0 0 240 150", "240");
    // Both ends move by t in opposite directions, so the beam turns about its pivot at (120, 60).
    w.empty("line", {{"stroke", ink::current}, {"stroke-width", "3"}, {"x1", "50"}, {"x2", "190"}, {"y1", 60 + t},
                     {"y2", 60 - t}});
    // A lightly filled triangular stand runs from the pivot down to a base 28 wide at y 128. The
    // post and the foot at y 130 come next.
    w.empty("path", {{"d", "M 120 56 L 106 128 L 134 128 Z"}, {"fill", ink::current}, {"fill-opacity", "0.15"}});
    w.empty("line", {{"stroke", ink::current}, {"stroke-width", "3"}, {"x1", "120"}, {"x2", "120"}, {"y1", "56"},
                     {"y2", "128"}});
    w.empty("line", {{"stroke", ink::current}, {"stroke-width", "3"}, {"x1", "94"}, {"x2", "146"}, {"y1", "130"},
                     {"y2", "130"}});
    // Each pan hangs from the same y as its beam end, so the pans follow the tilt.
    pan(w, 50, 60 + t, left);
    pan(w, 190, 60 - t, right);
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

std::string draw_thermometer(const Props& p) {
    const double celsius = p.number("celsius", 0);
    const double min = p.number("min", -10);
    const double max = p.number("max", 40);
    const bool unknown = p.flag("unknown", false);

    // A zero range is replaced by 1, so Y never divides by zero.
    const double r = max - min == 0 ? 1 : max - min;
    // Maps a temperature to SVG y, with min at 168 (the tube's bottom) and max at 18. Values
    // outside the scale stick to the nearer end. With the default -10 to 40 and v=20: 168 -
    // 150*30/50 = 78.
    auto Y = [&](double v) {
        const double clamped = v < min ? min : v > max ? max : v;
        return 168 - 150 * (clamped - min) / r;
    };
    // Steps of 5 up to a range of 50: the default scale (-10 to 40) reads in fives, as the
    // temperatures asked about are multiples of 5.
    const double s = r <= 50 ? 5 : 10;
    // The count of marks from min in steps of s, min included. The default gives floor(50/5)+1 =
    // 11 marks, from -10 to 40. A reversed scale or NaN makes count fall below 1 (or fail the
    // test), and no mark is drawn.
    const double count = std::floor(r / s) + 1;
    // The count is converted with to_whole and capped by the graduation limit.
    const std::int64_t graduations =
        count >= 1 ? std::min<std::int64_t>(to_whole(count), limits::thermometer_graduations) : 0;

    // With the reading unknown, the title describes only the scale and the question mark, so the
    // accessible text does not give the temperature away.
    SvgWriter w(unknown ? "Thermomètre gradué de " + format_signed(min) + " à " + format_signed(max) + " °C, de " +
                              format_signed(s) + " en " + format_signed(s) +
                              " ; un point d'interrogation est à la hauteur du liquide"
                        : "Thermomètre indiquant " + num(celsius) + " degrés",
                "0 0 130 212", "130");
    for (std::int64_t i = 0; i < graduations; ++i) {
        const double g = min + static_cast<double>(i) * s;
        const double y = Y(g);
        w.group();
        // The zero mark is drawn twice as thick, as a reference line.
        w.empty("line", {{"stroke", ink::current}, {"stroke-width", g == 0 ? "2" : "1"}, {"x1", "42"}, {"x2", "54"},
                         {"y1", y}, {"y2", y}});
        w.text("text", {{"dominant-baseline", "central"}, {"fill", ink::current}, {"font-size", "12"},
                        {"text-anchor", "end"}, {"x", "38"}, {"y", y}},
               format_signed(g));
        w.end_group();
    }
    // The tube's outline spans y 10 to 170, with the liquid drawn inside it.
    w.empty("rect", {{"fill", "none"}, {"height", "160"}, {"rx", "9"}, {"stroke", ink::current}, {"stroke-width", "2"},
                     {"width", "18"}, {"x", "56"}, {"y", "10"}});
    const double yc = Y(celsius);
    // The liquid runs from yc down to 168 and is at least 2 high, so a reading at min still shows.
    // For 20 °C, yc=78 and the height is 90.
    w.empty("rect",
            {{"fill", ink::red}, {"height", std::max(168 - yc, 2.0)}, {"width", "10"}, {"x", "60"}, {"y", yc}});
    w.empty("circle", {{"cx", "65"}, {"cy", "180"}, {"fill", ink::red}, {"r", "15"}, {"stroke", ink::current},
                       {"stroke-width", "2"}});
    // In place of the written reading, a gold disc with a question mark stands level with the
    // liquid's top.
    if (unknown) {
        w.group();
        w.empty("circle", {{"cx", "98"}, {"cy", yc}, {"fill", ink::gold}, {"r", "10"}});
        question_mark(w, 98, yc, "14");
        w.end_group();
    } else {
        w.text("text", {{"dominant-baseline", "central"}, {"fill", ink::current}, {"font-size", "14"},
                        {"font-weight", "600"}, {"x", "82"}, {"y", yc}},
               format_signed(celsius) + " °C");
    }
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The angle is in degrees, clockwise from 12 o'clock. The 90 is subtracted because SVG's zero
// angle points right. An angle of 90 gives a=0, a hand pointing at 3 from the centre (88, 88).
void hand(SvgWriter& w, double angle, double len, std::string_view width, std::string_view colour) {
    const double a = radians(angle - 90);
    w.empty("line", {{"stroke", colour}, {"stroke-linecap", "round"}, {"stroke-width", width}, {"x1", "88"},
                     {"x2", 88 + len * std::cos(a)}, {"y1", "88"}, {"y2", 88 + len * std::sin(a)}});
}

}  // namespace

std::string draw_clock(const Props& p) {
    const double hours = p.number("hours", 0);
    const double minutes = p.number("minutes", 0);

    // Where the hands point, as a pupil sees them, not the time they tell.
    const double m = std::isfinite(minutes) ? std::clamp(minutes, 0.0, 59.99) : 0;
    // Floored, then reduced modulo 12. A negative input keeps a negative remainder, which
    // hour_mark folds back onto the dial. Non-finite hours count as 0.
    const auto whole_hours = static_cast<std::int64_t>(std::isfinite(hours) ? std::fmod(std::floor(hours), 12.0) : 0);
    // Turns any integer into a dial number from 1 to 12, with 0 read as 12. For -1: ((-1 % 12) +
    // 12) % 12 = 11.
    const auto hour_mark = [](std::int64_t h) {
        const std::int64_t on_dial = ((h % 12) + 12) % 12;
        return std::to_string(on_dial == 0 ? 12 : on_dial);
    };
    // The nearest five-minute mark, from 0 to 11. For m=57.6: floor(11.52+0.5) = 12, then 12 % 12
    // = 0, which is told as "12".
    const auto minute_mark = static_cast<std::int64_t>(std::floor(m / 5 + 0.5)) % 12;
    // Within 2.5 minutes of the hour, the hour hand is told as on a number. From 57.5 on it is the
    // next hour: 3 h 58 gives "sur le 4", while 3 h 20 gives "entre le 3 et le 4".
    const bool on_the_hour = m < 2.5 || m >= 57.5;
    SvgWriter w("Horloge à aiguilles : la petite aiguille " +
                    (on_the_hour ? "sur le " + hour_mark(m >= 57.5 ? whole_hours + 1 : whole_hours)
                                 : "entre le " + hour_mark(whole_hours) + " et le " + hour_mark(whole_hours + 1)) +
                    ", la grande aiguille sur le " + std::to_string(minute_mark == 0 ? 12 : minute_mark),
                "0 0 176 176", "176");
    w.empty("circle", {{"cx", "88"}, {"cy", "88"}, {"fill", "none"}, {"r", "80"}, {"stroke", ink::current},
                       {"stroke-width", "3"}});
    // There are sixty marks, 6° apart, all ending at radius 76. Every fifth mark starts at 66 and
    // is thicker; the others start at 72.
    for (int k = 0; k < 60; ++k) {
        const double a = radians(-90 + 6 * k);
        const bool hour = k % 5 == 0;
        const double ri = hour ? 66 : 72;
        w.empty("line", {{"stroke", ink::current}, {"stroke-opacity", hour ? "1" : "0.4"},
                         {"stroke-width", hour ? "2.5" : "1"}, {"x1", 88 + ri * std::cos(a)},
                         {"x2", 88 + 76 * std::cos(a)}, {"y1", 88 + ri * std::sin(a)}, {"y2", 88 + 76 * std::sin(a)}});
    }
    // Only four numbers are written, at radius 52. 12 % 12 puts the 12 at the top.
    for (int n : {12, 3, 6, 9}) {
        const double a = radians(-90 + 30 * (n % 12));
        w.text("text", {{"dominant-baseline", "central"}, {"fill", ink::current}, {"font-size", "18"},
                        {"font-weight", "600"}, {"text-anchor", "middle"}, {"x", 88 + 52 * std::cos(a)},
                        {"y", 88 + 52 * std::sin(a)}},
               std::to_string(n));
    }
    // The long teal hand turns 6° per minute.
    hand(w, minutes / 60 * 360, 62, "3", ink::teal);
    // The hour hand turns 30° per hour plus half a degree per minute. At 3 h 30: 90 + 15 = 105°,
    // halfway between 3 and 4.
    hand(w, std::fmod(hours, 12.0) / 12 * 360 + minutes / 60 * 30, 40, "5", ink::current);
    // The red hub is drawn last so it covers where the hands meet.
    w.empty("circle", {{"cx", "88"}, {"cy", "88"}, {"fill", ink::red}, {"r", "5"}});
    return std::move(w).finish();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Returns the position of the first matching unit. It gives nullopt when no unit was given or the
// unit is not in the list.
std::optional<std::size_t> index_of(const std::vector<std::string>& units, const std::optional<std::string>& unit) {
    if (!unit) return std::nullopt;
    auto it = std::find(units.begin(), units.end(), *unit);
    if (it == units.end()) return std::nullopt;
    return static_cast<std::size_t>(it - units.begin());
}

}  // namespace

std::string draw_unit_ladder(const Props& p) {
    const std::vector<std::string> units = p.strings("units");
    const auto f = index_of(units, p.optional_string("from"));
    const auto t = index_of(units, p.optional_string("to"));
    const std::size_t n = units.size();
    // Each step's share of the 396 usable width. The max with 1 keeps an empty list from dividing
    // by zero. With 6 units, P is 66.
    const double P = 396.0 / static_cast<double>(std::max<std::size_t>(n, 1));

    std::string label = "Escalier des unités : ";
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) label += ", ";
        label += units[i];
    }
    SvgWriter w(label, "0 0 420 124", "420");
    // Box i starts at 12 + P*i and is P-6 wide, leaving a gap of 6. An empty index never compares
    // equal, so a missing from or to marks no box.
    for (std::size_t i = 0; i < n; ++i) {
        const bool marked = i == f || i == t;
        const double x = 12 + P * static_cast<double>(i);
        w.group();
        w.empty("rect", {{"fill", marked ? "rgba(200,155,60,0.18)" : "rgba(29,58,87,0.06)"}, {"height", "34"},
                         {"rx", "8"}, {"stroke", marked ? ink::ochre : std::string_view("rgba(29,58,87,0.22)")},
                         {"stroke-width", marked ? "2" : "1"}, {"width", P - 6}, {"x", x}, {"y", "74"}});
        w.text("text", {{"fill", ink::current}, {"font-size", "15"}, {"font-weight", marked ? "700" : "500"},
                        {"text-anchor", "middle"}, {"x", x + (P - 6) / 2}, {"y", "97"}},
               units[i]);
        w.end_group();
    }
    // One "×10" goes under each gap between neighbours. Box i ends at 6 + P*(i+1) and box i+1
    // starts at 12 + P*(i+1), so 9 + P*(i+1) is the middle of the gap.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        w.text("text", {{"fill", ink::current}, {"font-size", "11"}, {"opacity", "0.65"}, {"text-anchor", "middle"},
                        {"x", 9 + P * static_cast<double>(i + 1)}, {"y", "126"}},
               "×10");
    }
    // The arrow and message appear only when both units are found and differ.
    if (f && t && *f != *t) {
        const std::size_t d = *f > *t ? *f - *t : *t - *f;
        // The power of ten is written digit by digit: a long ladder must not overflow it.
        std::string power(d + 1, '0');
        // The result is "1" followed by d zeros, so d=3 gives "1000".
        power[0] = '1';
        const std::string steps = std::to_string(d) + " marche" + (d >= 2 ? "s" : "");
        // Moving to a later unit is "on descend" with ×, and to an earlier one "on monte" with ÷.
        // From index 0 to 3: "on descend de 3 marches : ×1000".
        const std::string message =
            *f > *t ? "on monte de " + steps + " : ÷" + power : "on descend de " + steps + " : ×" + power;
        w.group();
        // The arrow joins the centres of the two boxes: 12 + P*i + (P-6)/2 = 9 + P*(i+0.5).
        w.empty("line", {{"stroke", ink::ochre}, {"stroke-linecap", "round"}, {"stroke-width", "2.5"},
                         {"x1", 9 + P * (static_cast<double>(*f) + 0.5)},
                         {"x2", 9 + P * (static_cast<double>(*t) + 0.5)}, {"y1", "54"}, {"y2", "54"}});
        w.text("text", {{"fill", ink::current}, {"font-size", "13"}, {"font-weight", "700"}, {"text-anchor", "middle"},
                        {"x", "210"}, {"y", "34"}},
               message);
        w.end_group();
    }
    return std::move(w).finish();
}

}  // namespace brindel::drawing
