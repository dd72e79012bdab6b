// A small application written the way screens are, driven like a user through the headless DOM.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <charconv>

#include "ui/headless.hpp"
#include "ui/runtime.hpp"

namespace brindel::ui {
namespace {

// ---- the demo -------------------------------------------------------------------------------

Node Counter() {
    // Render reads the count with get; the click handlers read it with peek at the time of the
    // click.
    auto n = use_signal(0);
    // Minus is disabled at 0, so clicking it cannot take the count below zero.
    return div({cls("flex gap-2")},
               button({aria("label", "Moins"), disabled(n.get() == 0), on_click([n] { n.set(n.peek() - 1); })}, "−"),
               span({test_id("count")}, text(fmt::format("{}", n.get()))),
               button({aria("label", "Plus"), on_click([n] { n.set(n.peek() + 1); })}, "+"));
}

struct Pupil {
    std::string first_name;
    int age;
};

Node SignUp(std::function<void(Pupil)> on_done) {
    auto first = use_signal(std::string());
    auto age = use_signal(std::string());
    auto error = use_signal(std::string());
    auto submit = [=] {
        std::string f = first.peek();
        int a = 0;
        // from_chars runs over the whole text. "neuf" sets an error code, and "9a" leaves ptr
        // before the end; both are refused below, as is 42.
        auto [ptr, ec] = std::from_chars(age.peek().data(), age.peek().data() + age.peek().size(), a);
        // The first name is checked first, so an empty name with a bad age shows only the name's
        // message.
        if (f.empty()) {
            error.set("Écris ton prénom.");
        } else if (ec != std::errc() || ptr != age.peek().data() + age.peek().size() || a < 5 || a > 18) {
            error.set("Ton âge doit être un nombre entre 5 et 18.");
        } else {
            error.set("");
            // The fields are emptied only on success, after the pupil is handed on.
            on_done(Pupil{f, a});
            first.set("");
            age.set("");
        }
    };
    return form({on_submit(submit)},
                label({for_("prenom")}, "Prénom"),
                input({id("prenom"), value(first.get()), on_input([first](const std::string& v) { first.set(v); })}),
                label({}, "Âge", input({type("number"), value(age.get()), on_input([age](const std::string& v) {
                                            age.set(v);
                                        })})),
                error.get().empty() ? empty() : p({role("alert")}, text(error.get())),
                button({type("submit")}, "Inscrire"));
}

Node PupilList(std::vector<Pupil> pupils, std::function<void(std::string)> remove) {
    std::vector<Node> rows;
    for (const auto& pu : pupils) {
        // Rows are keyed by first name, so removing one row leaves the other rows' nodes in place.
        rows.push_back(li({key(pu.first_name)}, text(fmt::format("{} ({} ans)", pu.first_name, pu.age)),
                          button({aria("label", "Retirer " + pu.first_name),
                                  on_click([remove, n = pu.first_name] { remove(n); })},
                                 "×")));
    }
    // With no pupils, a message replaces the list rather than an empty ul.
    if (rows.empty()) return p({cls("text-muted-foreground")}, "Personne pour l'instant.");
    return ul({}, std::move(rows));
}

// fetch keeps the promise so the test can settle it later; a second call would replace the one
// kept.
struct Host {
    std::optional<Promise<std::string>> pending;
    Future<std::string> fetch() {
        auto [p, f] = make_future<std::string>();
        pending = p;
        return std::move(f);
    }
};

Node Motd(Host* host) {
    // The state stays pending until the kept promise gets a value or an error.
    auto state = use_resource([host]() -> Task<std::string> { co_return co_await host->fetch(); });
    const auto& s = state.get();
    if (s.is_pending()) return p({}, "Chargement — le message…");
    if (s.is_failed()) return p({role("alert")}, text("Panne : " + s.error()));
    return p({test_id("motd")}, text(*s.value()));
}

Node Demo(Host* host) {
    auto pupils = use_signal(std::vector<Pupil>{});
    auto add = [pupils](Pupil p) { pupils.update([&](auto& v) { v.push_back(std::move(p)); }); };
    auto remove = [pupils](const std::string& name) {
        // Every pupil with that first name is removed.
        pupils.update([&](auto& v) { std::erase_if(v, [&](const Pupil& p) { return p.first_name == name; }); });
    };
    return main_({}, h1({}, "Démo"), component(Counter), component(SignUp, std::function<void(Pupil)>(add)),
                 component(PupilList, pupils.get(), std::function<void(std::string)>(remove)), component(Motd, host));
}

// ---- driving it -----------------------------------------------------------------------------

TEST(Demo, CounterStopsAtZero) {
    Host host;
    TestApp app(component(Demo, &host));
    Found minus = app.get_by_role("button", "Moins");
    EXPECT_TRUE(minus.attr("disabled"));
    // A click on the disabled button changes nothing, and the count stays 0.
    app.click(minus);
    EXPECT_EQ(app.get_by_test_id("count").text(), "0");
    app.click(app.get_by_role("button", "Plus"));
    app.click(app.get_by_role("button", "Plus"));
    // The count goes from 0 to 2 after two Plus, then to 1; Minus is enabled again.
    app.click(minus);
    EXPECT_EQ(app.get_by_test_id("count").text(), "1");
    EXPECT_FALSE(minus.attr("disabled"));
}

TEST(Demo, FormValidatesThenAddsToTheKeyedList) {
    Host host;
    TestApp app(component(Demo, &host));
    EXPECT_TRUE(app.query_by_text("Personne pour l'instant."));

    // Each step fills both fields and submits: an empty name, then a non-number, then 42 (outside
    // 5 to 18), then valid input, which leaves no alert.
    struct Step {
        std::string first, age, alert;
    } steps[] = {
        {"", "9", "Écris ton prénom."},
        {"Léa", "neuf", "Ton âge doit être un nombre entre 5 et 18."},
        {"Léa", "42", "Ton âge doit être un nombre entre 5 et 18."},
        {"Léa", "9", ""},
    };
    for (const auto& s : steps) {
        app.input(app.get_by_label("Prénom"), s.first);
        app.input(app.get_by_label("Âge"), s.age);
        app.click(app.get_by_role("button", "Inscrire"));
        auto alerts = app.all_by_role("alert");
        if (s.alert.empty()) {
            EXPECT_TRUE(alerts.empty());
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].text(), s.alert);
        }
    }
    // The row's text joins the label and the remove button's ×.
    EXPECT_EQ(app.get_by_role("listitem").text(), "Léa (9 ans)×");
    EXPECT_EQ(app.get_by_label("Prénom").value(), "");  // cleared after success

    app.input(app.get_by_label("Prénom"), "Zoé");
    app.input(app.get_by_label("Âge"), "11");
    // The form has two fields and a submit button, the case where Enter submits.
    app.keydown(app.get_by_label("Âge"), "Enter");  // submits, as in a browser
    // Found before Léa is removed; exists() afterwards shows the node was kept.
    Found zoe = app.get_by_role("listitem", "Zoé (11 ans)×");
    app.click(app.get_by_role("button", "Retirer Léa"));
    EXPECT_EQ(app.all_by_role("listitem").size(), 1u);
    EXPECT_TRUE(zoe.exists());  // the remaining row was kept, not rebuilt
}

TEST(Demo, AsyncLoadShowsPendingThenTheAnswerOrTheFailure) {
    for (bool fails : {false, true}) {
        Host host;
        TestApp app(component(Demo, &host));
        EXPECT_TRUE(app.query_by_text("Chargement — le message…"));
        ASSERT_TRUE(host.pending);
        if (fails) {
            host.pending->set_error("hors ligne");
        } else {
            host.pending->set_value("Bonjour !");
        }
        // Lets the coroutine resume after the promise is settled, so the result reaches the
        // screen.
        app.run_until_idle();
        if (fails) {
            EXPECT_EQ(app.get_by_role("alert").text(), "Panne : hors ligne");
        } else {
            EXPECT_EQ(app.get_by_test_id("motd").text(), "Bonjour !");
        }
    }
}

// Enter in a field submits its form only where a browser would.
Node EnterForm(int kind) {
    auto sent = use_signal(0);
    auto field = [](const char* t) { return input({aria("label", "champ"), type(t)}); };
    std::vector<Node> parts;
    switch (kind) {
        case 0: parts.push_back(field("text")); break;                        // one field, no button
        case 1: parts.push_back(field("text")); parts.push_back(input({type("number")})); break;  // two, no button
        case 2: parts.push_back(field("text")); parts.push_back(input({type("number")}));
                parts.push_back(button({type("submit")}, "Envoyer")); break;  // two, with a button
        case 3: parts.push_back(field("text")); parts.push_back(button({disabled()}, "Envoyer")); break;
        case 4: parts.push_back(field("checkbox")); parts.push_back(button({}, "Envoyer")); break;
        case 5: parts.push_back(textarea({aria("label", "champ")})); parts.push_back(button({}, "Envoyer")); break;
    }
    return div({}, form({on_submit([sent] { sent.set(sent.peek() + 1); })}, std::move(parts)),
               span({test_id("sent")}, text(fmt::format("{}", sent.get()))));
}

TEST(Demo, EnterSubmitsAFormOnlyWhereABrowserWould) {
    // A lone field submits, and two fields need a submit button. A disabled button blocks
    // submission, and Enter on a checkbox or in a textarea gives 0.
    const std::pair<int, const char*> cases[] = {{0, "1"}, {1, "0"}, {2, "1"}, {3, "0"}, {4, "0"}, {5, "0"}};
    for (const auto& [kind, sent] : cases) {
        TestApp app(component(EnterForm, kind));
        app.keydown(app.get_by_label("champ"), "Enter");
        EXPECT_EQ(app.get_by_test_id("sent").text(), sent) << "form " << kind;
        // Another key never submits, so the count is unchanged.
        app.keydown(app.get_by_label("champ"), "a");
        EXPECT_EQ(app.get_by_test_id("sent").text(), sent) << "form " << kind;
    }
}

}  // namespace
}  // namespace brindel::ui
