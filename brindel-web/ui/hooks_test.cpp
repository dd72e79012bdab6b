// Hooks: who re-renders after a write, contexts through parents, effects, unmounting.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ui/headless.hpp"
#include "ui/runtime.hpp"

namespace brindel::ui {
namespace {

// Shared state of one test, handed to components as a pointer property.
struct World {
    // left and right are each read by one child view only, and the counters count calls of each
    // component function, so a test can tell exactly which components re-rendered.
    Signal<int> left{0};
    Signal<int> right{0};
    Signal<bool> show{true};
    int parent_renders = 0;
    int left_renders = 0;
    int right_renders = 0;
    std::vector<std::string> log;
};

Node LeftView(World* w) {
    ++w->left_renders;
    return span({test_id("left")}, text(fmt::format("{}", w->left.get())));
}
Node RightView(World* w) {
    ++w->right_renders;
    return span({test_id("right")}, text(fmt::format("{}", w->right.get())));
}
// Pair reads no signal itself, so writes made by its button re-render the children that read them
// and never Pair.
Node Pair(World* w) {
    ++w->parent_renders;
    return div({}, component(LeftView, w), component(RightView, w),
               button({on_click([w] {
                   // Two writes in one handler: the test expects a single re-render of LeftView
                   // after the event, showing the final 2.
                   w->left.set(w->left.peek() + 1);
                   w->left.set(w->left.peek() + 1);
                   w->right.set(w->right.peek());  // equal value: nobody hears it
               })},
                      "both"));
}

TEST(Signals, AWriteRerendersOnlyItsReadersOncePerEvent) {
    World w;
    TestApp app(component(Pair, &w));
    ASSERT_EQ(w.parent_renders, 1);
    // This counts single edits, so edit_count + 1 below means the click produced exactly one edit
    // in all.
    std::size_t batches_before = app.edit_count;

    app.click(app.get_by_role("button", "both"));
    EXPECT_EQ(app.get_by_test_id("left").text(), "2");
    EXPECT_EQ(w.left_renders, 2);  // two writes, one render
    EXPECT_EQ(w.right_renders, 1);
    EXPECT_EQ(w.parent_renders, 1);
    ASSERT_EQ(app.last_batch.size(), 1u);
    // That one edit is a settext: the left span's text goes from 0 to 2 and the span itself is
    // kept.
    EXPECT_EQ(describe(app.last_batch[0]).rfind("settext", 0), 0u);
    EXPECT_EQ(app.edit_count, batches_before + 1);

    w.right.set(5);  // a write from outside any event: rendered by the loop
    // The write has only scheduled the render; RightView runs once the loop is run.
    EXPECT_EQ(w.right_renders, 1);
    app.run_until_idle();
    EXPECT_EQ(w.right_renders, 2);
    EXPECT_EQ(w.left_renders, 2);
    EXPECT_EQ(app.get_by_test_id("right").text(), "5");
}

// peek reads without subscribing, so the later write to left neither re-renders this component nor
// changes its output from 0.
Node Untracked(World* w) {
    ++w->left_renders;
    return span({}, text(fmt::format("{}", w->left.peek())));
}

TEST(Signals, PeekDoesNotSubscribe) {
    World w;
    TestApp app(component(Untracked, &w));
    w.left.set(3);
    app.run_until_idle();
    EXPECT_EQ(w.left_renders, 1);
    EXPECT_EQ(app.html(), "<span>0</span>");
}

// ---- contexts -------------------------------------------------------------------------------

struct Theme {
    std::string name;
};
struct Lang {
    std::string code;
};

Node Leaf() {
    // use_context throws MissingContext when no ancestor provides a Theme, while try_use_context
    // gives null, shown here as "none".
    auto& t = use_context<Theme>();
    auto* l = try_use_context<Lang>();
    return span({}, text(t.name + "/" + (l ? l->code : "none")));
}
Node Middle() {
    // This shadows Outer's Theme for Middle's subtree only; Lang still comes from Outer, so the
    // Leaf below renders "inner/fr".
    provide_context(Theme{"inner"});
    return div({}, component(Leaf));
}
Node Outer() {
    provide_context(Theme{"outer"});
    provide_context(Lang{"fr"});
    return div({}, component(Leaf), component(Middle));
}
Node Orphan() { return component(Leaf); }

TEST(Contexts, ResolveThroughParentsNearestFirst) {
    TestApp app(component(Outer));
    EXPECT_EQ(app.html(), "<div><span>outer/fr</span><div><span>inner/fr</span></div></div>");
}

TEST(Contexts, MissingContextFailsLoudly) {
    // The first render happens inside the TestApp constructor, so the error surfaces there.
    EXPECT_THROW(TestApp app(component(Orphan)), MissingContext);
}

Node Scoreboard(World* w) {
    auto& shared = provide_context(Signal<int>(7));  // the first render's value is kept
    return div({}, text(fmt::format("{}/{}", shared.get(), w->left.get())));
}

TEST(Contexts, ProvidedValueSurvivesRerenders) {
    World w;
    TestApp app(component(Scoreboard, &w));
    // This re-renders Scoreboard: the provided signal still reads 7 while left now shows 1.
    w.left.set(1);
    app.run_until_idle();
    EXPECT_EQ(app.html(), "<div>7/1</div>");
}

// ---- effects --------------------------------------------------------------------------------

struct EffectWorld {
    Signal<int> watched{0};
    Signal<int> other{0};
    Signal<bool> show{true};
    std::vector<std::string> log;
    TestApp* app = nullptr;
};

Node Watcher(EffectWorld* w) {
    // Reading other in the render subscribes the component; only the effect's own reads (watched)
    // decide when the effect runs again.
    int shown = w->other.get();
    use_effect([w] {
        int v = w->watched.get();
        // Runs after the render has reached the page.
        w->log.push_back(fmt::format("run {} dom={}", v, w->app ? w->app->html() : "?"));
        // The cleanup captures the value of its run, so the log shows which run it undoes; it runs
        // before the next run and on unmount.
        return std::function<void()>([w, v] { w->log.push_back(fmt::format("cleanup {}", v)); });
    });
    return p({}, text(fmt::format("{}", shown)));
}
// Hiding Watcher unmounts it, and that runs the last cleanup.
Node MaybeWatcher(EffectWorld* w) { return w->show.get() ? component(Watcher, w) : empty(); }

TEST(Effects, RunAfterRenderAndAgainOnlyWhenWhatTheyReadChanged) {
    EffectWorld w;
    // The app pointer is set after construction; the first run sees "?" and later runs the DOM.
    TestApp app(component(MaybeWatcher, &w));
    w.app = &app;
    ASSERT_EQ(w.log, (std::vector<std::string>{"run 0 dom=?"}));

    w.other.set(4);  // re-renders the component, effect untouched
    app.run_until_idle();
    EXPECT_EQ(w.log.size(), 1u);

    // Traced order: cleanup 0 comes before run 1, and run 1 already sees <p>4</p> from the earlier
    // write to other.
    w.watched.set(1);
    app.run_until_idle();
    EXPECT_EQ(w.log, (std::vector<std::string>{"run 0 dom=?", "cleanup 0", "run 1 dom=<p>4</p>"}));

    w.show.set(false);
    app.run_until_idle();
    EXPECT_EQ(w.log.back(), "cleanup 1");
    w.watched.set(2);  // unmounted: nothing runs
    app.run_until_idle();
    EXPECT_EQ(w.log.back(), "cleanup 1");
}

Node Redirecting(EffectWorld* w) {
    use_effect([w] {
        // The effect writes what it reads: 0 becomes 1, 2 then 3, where the condition stops it,
        // and all of this happens before the constructor returns.
        if (w->watched.get() < 3) w->watched.set(w->watched.peek() + 1);
    });
    return p({}, text(fmt::format("{}", w->watched.get())));
}

TEST(Effects, WritesFromEffectsSettleWithinOneFlush) {
    EffectWorld w;
    TestApp app(component(Redirecting, &w));
    EXPECT_EQ(app.html(), "<p>3</p>");
}

Node Runaway(EffectWorld* w) {
    // The effect reads and writes watched on every run, so it never settles; the test expects
    // std::logic_error from the constructor.
    use_effect([w] { w->watched.set(w->watched.get() + 1); });
    return empty();
}

TEST(Effects, AnEffectThatFeedsItselfIsReported) {
    EffectWorld w;
    EXPECT_THROW(TestApp app(component(Runaway, &w)), std::logic_error);
}

// ---- memo -----------------------------------------------------------------------------------

struct MemoWorld {
    Signal<int> a{2};
    Signal<int> noise{0};
    int computed = 0;
};

Node Doubler(MemoWorld* w) {
    // The memo's dependencies are only what its function reads, here a: 2 gives 4, and after a
    // becomes 5 it gives 10.
    auto twice = use_memo([w] {
        ++w->computed;
        return w->a.get() * 2;
    });
    // This subscribes the component, not the memo, to noise.
    w->noise.get();
    return p({}, text(fmt::format("{}", twice.get())));
}

TEST(Memo, RecomputesWhenItsSignalChangesNotOnUnrelatedOnes) {
    MemoWorld w;
    TestApp app(component(Doubler, &w));
    EXPECT_EQ(app.html(), "<p>4</p>");
    w.a.set(5);
    app.run_until_idle();
    EXPECT_EQ(app.html(), "<p>10</p>");

    // A Memo outside any component. Its function does not touch computed, so that count stays the
    // same. get() alone picks up a's change from 5 to 6 and gives 7, with no loop run.
    Memo<int> standalone([&w] { return w.a.get() + 1; });
    int before = w.computed;
    EXPECT_EQ(standalone.get(), 6);
    EXPECT_EQ(standalone.get(), 6);
    w.a.set(6);
    EXPECT_EQ(standalone.get(), 7);
    EXPECT_EQ(w.computed, before);
}

// ---- hook order -----------------------------------------------------------------------------

Node Fickle(World* w) {
    // Hooks are matched by call order. The first render calls two, the re-render with left 1 calls
    // only one, and the runtime rejects that with std::logic_error.
    if (w->left.get() == 0) use_signal(1);
    use_signal(std::string("x"));
    return empty();
}

TEST(Hooks, ChangingTheHookOrderIsAProgrammingError) {
    World w;
    TestApp app(component(Fickle, &w));
    w.left.set(1);
    EXPECT_THROW(app.run_until_idle(), std::logic_error);
}

// A hook called outside any render throws.
TEST(Hooks, HooksOutsideAComponentThrow) { EXPECT_THROW(use_signal(1), std::logic_error); }

// ---- component identity ---------------------------------------------------------------------

Node Counter(std::string_view label) {
    // The count lives with this component instance, so it follows the instance's key, not its
    // position.
    auto n = use_signal(0);
    return button({on_click([n] { n.set(n.peek() + 1); })}, text(fmt::format("{} {}", label, n.get())));
}

struct ListWorld {
    Signal<std::vector<std::string>> names{std::vector<std::string>{"a", "b", "c"}};
};

Node Counters(ListWorld* w) {
    std::vector<Node> rows;
    // Rows are keyed by name: a reorder moves each instance with its state, and a name dropped
    // then added back gets a fresh instance.
    for (const auto& n : w->names.get()) rows.push_back(keyed(n, component(Counter, n)));
    return div({}, std::move(rows));
}

TEST(Identity, KeyedComponentsKeepTheirStateWhenMovedAndLoseItWhenRemoved) {
    ListWorld w;
    TestApp app(component(Counters, &w));
    // Two clicks take b to 2. After the reorder c, b, a, b still shows 2, while dropping b and
    // adding it back resets it to 0.
    app.click(app.get_by_text("b 0"));
    app.click(app.get_by_text("b 1"));
    w.names.set({"c", "b", "a"});
    app.run_until_idle();
    EXPECT_EQ(app.html(), "<div><button>c 0</button><button>b 2</button><button>a 0</button></div>");
    w.names.set({"c", "a"});
    app.run_until_idle();
    w.names.set({"c", "b", "a"});
    app.run_until_idle();
    EXPECT_EQ(app.html(), "<div><button>c 0</button><button>b 0</button><button>a 0</button></div>");
}

Node Field(World* w) {
    // get subscribes Field to left, so a write re-renders it; the input has no value prop, so the
    // re-render gives it no edit.
    w->left.get();
    return div({}, input({type("text"), aria("label", "Nom")}), text(fmt::format("{}", w->left.peek())));
}

TEST(Identity, UnchangedInputIsNotTouchedByARerender) {
    World w;
    TestApp app(component(Field, &w));
    Found field = app.get_by_label("Nom");
    app.input(field, "Léa");
    w.left.set(9);
    app.run_until_idle();
    EXPECT_TRUE(field.exists());
    EXPECT_EQ(field.value(), "Léa");
    for (const auto& e : app.last_batch) EXPECT_NE(e.id, field.id()) << describe(e);
}

Node Controlled(World* w) {
    // A controlled field: its value prop follows the typed signal, so setting that to "" on submit
    // sends an edit that empties the field.
    auto typed = use_signal(std::string());
    return form({on_submit([typed, w] {
                    w->log.push_back(typed.peek());
                    typed.set("");
                })},
                input({aria("label", "Message"), value(typed.get()), on_input([typed](const std::string& v) {
                           typed.set(v);
                       })}),
                button({type("submit")}, "Envoyer"));
}

TEST(Identity, ClearingAControlledFieldAfterTypingEmptiesIt) {
    World w;
    TestApp app(component(Controlled, &w));
    app.input(app.get_by_label("Message"), "bonjour");
    // A click on a submit button inside the form submits it: the handler logs "bonjour" and clears
    // the signal.
    app.click(app.get_by_role("button", "Envoyer"));
    EXPECT_EQ(w.log, std::vector<std::string>{"bonjour"});
    EXPECT_EQ(app.get_by_label("Message").value(), "");
}

// A field with a fixed value and no input handler: what the user typed stays through
// re-renders of its component.
Node Uncontrolled(World* w) {
    auto sent = use_signal(0);
    // value("") is the same on every render, so the re-render after submit sends no value edit.
    // The typed "abc" stays in the value property while the markup still shows an empty value
    // attribute.
    return form({on_submit([sent] { sent.set(sent.peek() + 1); })},
                input({aria("label", "Note"), value("")}), text(fmt::format("{}", sent.get())),
                button({}, "OK"));
    (void)w;
}

TEST(Identity, TypedTextOfAnUnboundFieldSurvivesRerenders) {
    World w;
    TestApp app(component(Uncontrolled, &w));
    Found note = app.get_by_label("Note");
    app.input(note, "abc");
    app.click(app.get_by_role("button", "OK"));
    EXPECT_EQ(app.html(), R"(<form><input aria-label="Note" value>1<button>OK</button></form>)");
    EXPECT_EQ(note.value(), "abc");
}

// Refs name the page node of an element for page commands: the focus, and the words read aloud.
struct RefWorld {
    Signal<int> question{1};
    Signal<bool> show{true};
    // A copy of the ref kept outside the component, so the test can check it after the element is
    // gone.
    NodeRef kept;
};

Node Quiz(RefWorld* w) {
    // The ref is made once for the component; the button's key changes with each question, so the
    // ref ends up on a new element each time.
    auto first = use_node_ref();
    w->kept = first;
    const int q = w->question.get();
    // A new question takes the focus to its first choice, which is a new element each time.
    use_effect([w, first] {
        (void)w->question.get();
        // This runs after the new element is mounted, so the focus lands on it; the effect reads
        // question, so it runs again for each new one.
        focus_node(first);
    });
    if (!w->show.get()) return p({}, "fini");
    // Keyed by q, so each question replaces the first button with a new element. A click on the
    // paragraph highlights words 1 to 3 of the element that first names, not of the paragraph
    // itself.
    return div({}, keyed(std::to_string(q), button({ref(first)}, fmt::format("choix {}a", q))),
               button({}, fmt::format("choix {}b", q)),
               p({test_id("lu"), on_click([first] { highlight_words(first, 1, 3); })}, "mots"));
}

TEST(Refs, FollowTheMountedNodeAndCarryFocusAndHighlightCommands) {
    RefWorld w;
    TestApp app(component(Quiz, &w));
    ASSERT_TRUE(app.focused());
    EXPECT_EQ(app.focused()->text(), "choix 1a");

    w.question.set(2);
    app.run_until_idle();
    EXPECT_EQ(app.focused()->text(), "choix 2a");

    app.click(app.get_by_test_id("lu"));
    ASSERT_TRUE(app.dom.highlight);
    EXPECT_EQ(app.dom.highlight->id, app.get_by_text("choix 2a").id());
    EXPECT_EQ(app.dom.highlight->last, 3);

    // Once its element is gone a ref is empty, and commands through it do nothing.
    w.show.set(false);
    app.run_until_idle();
    // An empty ref reports id 0, and the focus and highlight held on the removed button are both
    // gone.
    EXPECT_EQ(w.kept.id(), 0u);
    EXPECT_FALSE(app.focused());
    EXPECT_FALSE(app.dom.highlight);
}

TEST(PageCommands, TitleIsSentOnceAndReplayedForAReloadedPage) {
    World w;
    TestApp app(component(Uncontrolled, &w));
    // The second call with the same title sends nothing, so only one Title edit appears.
    app.runtime.set_title("Le hall");
    app.runtime.set_title("Le hall");
    app.run_until_idle();
    EXPECT_EQ(app.dom.title, "Le hall");
    EXPECT_EQ(std::count_if(app.last_batch.begin(), app.last_batch.end(),
                            [](const Edit& e) { return e.op == Edit::Op::Title; }),
              1);
    // A fresh Dom fed the runtime's snapshot gets the title too, as a reloaded page would.
    Dom reloaded;
    reloaded.apply(app.runtime.snapshot());
    EXPECT_EQ(reloaded.title, "Le hall");
}

}  // namespace
}  // namespace brindel::ui
