// Reconciliation: a table of before/after trees, checked by the edit list the runtime sends
// and by the DOM those edits produce.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "ui/headless.hpp"
#include "ui/node.hpp"
#include "ui/runtime.hpp"

namespace brindel::ui {
namespace {

// Drives each reconciliation case through a mounted app. A Stage holds the before and after
// builders and a boolean signal, and StageView renders one or the other, so flipping the signal
// makes the runtime diff the two trees. The table test mounts the before tree, flips the signal
// and drains the loop. It then checks the batch of edits, its size, the printed DOM, that no node
// is left parentless, and that a snapshot rebuilds the same page. The other tests cover
// first-mount edit order, the SVG namespace, node identity across a keyed reorder, the JSON wire
// form of edits and the node builders' checks.
struct Stage {
    std::function<Node()> before;
    std::function<Node()> after;
    Signal<bool> flipped{false};
};

// StageView reads flipped on every render, so after() replaces before() once the signal is set.
// The Stage is passed by pointer and must outlive the app.
Node StageView(const Stage* st) { return st->flipped.get() ? st->after() : st->before(); }

Node Alpha() { return span({cls("alpha")}, "A"); }
Node Beta() { return span({cls("beta")}, "B"); }

// Each li carries its own string as both key and text, so a keyed case can tell from node ids
// whether an item was moved or rebuilt.
Node items(std::vector<std::string> keys) {
    std::vector<Node> lis;
    for (auto& k : keys) lis.push_back(li({key(k)}, text(k)));
    return ul({}, std::move(lis));
}

// The edits list is compared exactly when it is non-empty or when max_edits is 0. A row with empty
// edits and a non-zero bound checks only the count, as the reversal row does.
struct DiffCase {
    const char* name;
    std::function<Node()> before;
    std::function<Node()> after;
    std::vector<std::string> edits;  // exact list; empty when only the size bound is checked
    std::size_t max_edits;           // upper bound on the number of edits
    // Holds the printed children of the root container; the container itself is not part of the
    // string.
    std::string html_after;
};

std::vector<DiffCase> cases() {
    // Ids in the expected edits follow creation order, depth first. In items({"a","b","c","d"})
    // the ul is 1, the li of a, b, c, d are 2, 4, 6, 8 and their texts 3, 5, 7, 9. Moving d to the
    // front is therefore one insert of 8 into 1 before 2. New nodes take the next free id, and
    // before 0 means append.
    return {
        {"same tree sends nothing", [] { return div({cls("x")}, p({}, "a")); },
         [] { return div({cls("x")}, p({}, "a")); }, {}, 0, R"(<div class="x"><p>a</p></div>)"},
        {"text change", [] { return p({}, "a"); }, [] { return p({}, "b"); }, {R"(settext 2 "b")"}, 1, "<p>b</p>"},
        {"text is escaped", [] { return p({}, "a"); }, [] { return p({}, "<b>&"); }, {R"(settext 2 "<b>&")"}, 1,
         "<p>&lt;b&gt;&amp;</p>"},
        {"attributes changed, added, removed", [] { return div({cls("x"), title("t")}); },
         [] { return div({cls("y"), id("i")}); }, {R"(attr 1 class "y")", R"(attr 1 id "i")", "unattr 1 title"}, 3,
         R"(<div class="y" id="i"></div>)"},
        {"listener added and removed", [] { return button({on_click([] {})}, "go"); },
         [] { return button({on_focus([] {})}, "go"); }, {"listen 1 focus", "unlisten 1 click"}, 2,
         "<button>go</button>"},
        {"keyed move of the last item to the front", [] { return items({"a", "b", "c", "d"}); },
         [] { return items({"d", "a", "b", "c"}); }, {"insert 8 in 1 before 2"}, 1,
         "<ul><li>d</li><li>a</li><li>b</li><li>c</li></ul>"},
        {"keyed move of the first item to the end", [] { return items({"a", "b", "c", "d"}); },
         [] { return items({"b", "c", "d", "a"}); }, {"insert 2 in 1 before 0"}, 1,
         "<ul><li>b</li><li>c</li><li>d</li><li>a</li></ul>"},
        {"keyed reversal", [] { return items({"a", "b", "c"}); }, [] { return items({"c", "b", "a"}); }, {}, 2,
         "<ul><li>c</li><li>b</li><li>a</li></ul>"},
        {"keyed insertion in the middle", [] { return items({"a", "c"}); }, [] { return items({"a", "b", "c"}); },
         {"el 6 li", R"(text 7 "b")", "insert 7 in 6 before 0", "insert 6 in 1 before 4"}, 4,
         "<ul><li>a</li><li>b</li><li>c</li></ul>"},
        {"keyed removal in the middle", [] { return items({"a", "b", "c"}); }, [] { return items({"a", "c"}); },
         {"remove 4"}, 1, "<ul><li>a</li><li>c</li></ul>"},
        {"keyed removal and insertion with a move", [] { return items({"a", "b", "c", "d"}); },
         [] { return items({"d", "x", "a"}); }, {}, 7, "<ul><li>d</li><li>x</li><li>a</li></ul>"},
        {"positional children appended", [] { return div({}, p({}, "1")); },
         [] { return div({}, p({}, "1"), p({}, "2")); }, {"el 4 p", R"(text 5 "2")", "insert 5 in 4 before 0", "insert 4 in 1 before 0"},
         4, "<div><p>1</p><p>2</p></div>"},
        {"positional children removed from the end", [] { return div({}, p({}, "1"), p({}, "2")); },
         [] { return div({}, p({}, "1")); }, {"remove 4"}, 1, "<div><p>1</p></div>"},
        {"placeholder filled in the middle", [] { return div({}, p({}, "x"), empty(), p({}, "z")); },
         [] { return div({}, p({}, "x"), p({}, "y"), p({}, "z")); },
         {"el 6 p", R"(text 7 "y")", "insert 7 in 6 before 0", "insert 6 in 1 before 4"}, 4,
         "<div><p>x</p><p>y</p><p>z</p></div>"},
        {"element emptied into a placeholder", [] { return div({}, p({}, "x"), p({}, "y"), p({}, "z")); },
         [] { return div({}, p({}, "x"), empty(), p({}, "z")); }, {"remove 4"}, 1, "<div><p>x</p><p>z</p></div>"},
        {"raw HTML changed", [] { return div({inner_html("<b>x</b>")}); },
         [] { return div({inner_html("<i>y</i>")}); }, {R"(html 1 "<i>y</i>")"}, 1, "<div><i>y</i></div>"},
        {"raw HTML replaced by children", [] { return div({inner_html("<b>x</b>")}); },
         [] { return div({}, p({}, "y")); }, {R"(html 1 "")", "el 2 p", R"(text 3 "y")", "insert 3 in 2 before 0", "insert 2 in 1 before 0"},
         5, "<div><p>y</p></div>"},
        {"children replaced by raw HTML", [] { return div({}, p({}, "y")); },
         [] { return div({inner_html("<svg></svg>")}); }, {R"(html 1 "<svg></svg>")"}, 1, "<div><svg></svg></div>"},
        {"component replaced by another", [] { return div({}, component(Alpha), p({}, "end")); },
         [] { return div({}, component(Beta), p({}, "end")); },
         {"remove 2", "el 6 span", R"(attr 6 class "beta")", R"(text 7 "B")", "insert 7 in 6 before 0",
          "insert 6 in 1 before 4"},
         6, R"(<div><span class="beta">B</span><p>end</p></div>)"},
        {"element tag changed", [] { return div({}, p({}, "t"), p({}, "end")); },
         [] { return div({}, h2({}, "t"), p({}, "end")); },
         {"remove 2", "el 6 h2", R"(text 7 "t")", "insert 7 in 6 before 0", "insert 6 in 1 before 4"}, 5,
         "<div><h2>t</h2><p>end</p></div>"},
        {"same key on a different tag is a new node", [] { return div({}, p({key("k")}, "t")); },
         [] { return div({}, span({key("k")}, "t")); }, {}, 5, "<div><span>t</span></div>"},
        {"fragment grows in the middle of its parent",
         [] { return div({}, fragment(p({}, "a"), p({}, "b")), p({}, "end")); },
         [] { return div({}, fragment(p({}, "a"), p({}, "b"), p({}, "c")), p({}, "end")); },
         {"el 8 p", R"(text 9 "c")", "insert 9 in 8 before 0", "insert 8 in 1 before 6"}, 4,
         "<div><p>a</p><p>b</p><p>c</p><p>end</p></div>"},
        {"component inside a keyed list follows its key",
         [] { return ul({}, li({key("1")}, component(Alpha)), li({key("2")}, component(Beta))); },
         [] { return ul({}, li({key("2")}, component(Beta)), li({key("1")}, component(Alpha))); }, {}, 1,
         R"(<ul><li><span class="beta">B</span></li><li><span class="alpha">A</span></li></ul>)"},
    };
}

// Lets gtest print a failing row by its name instead of dumping the struct.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class DiffTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTable, EditsAndResultingDom) {
    const DiffCase& c = GetParam();
    Stage st{c.before, c.after};
    TestApp app(component(StageView, static_cast<const Stage*>(&st)));
    // The count so far includes the first mount; comparing against it tells whether the flip sent
    // any batch at all.
    std::size_t before_count = app.edit_count;
    st.flipped.set(true);
    app.run_until_idle();
    std::vector<std::string> got;
    // last_batch still holds the mount batch when the flip sent nothing, so it is read only if the
    // count moved. Otherwise got stays empty, as the unchanged-tree row expects.
    if (app.edit_count != before_count) {
        for (const auto& e : app.last_batch) got.push_back(describe(e));
    }
    // Exact comparison happens only where the row pins the list; max_edits 0 pins it to empty.
    if (!c.edits.empty() || c.max_edits == 0) {
        EXPECT_EQ(got, c.edits);
    }
    EXPECT_LE(got.size(), c.max_edits);
    EXPECT_EQ(app.html(), c.html_after);
    // Every node a removal dropped must be erased rather than left parentless in the map, and
    // every created node must have been inserted.
    EXPECT_EQ(app.dom.detached_count(), 0u);

    // A snapshot of the patched tree rebuilds the same page from nothing.
    Dom fresh;
    fresh.apply(app.runtime.snapshot());
    EXPECT_EQ(fresh.html(), app.html());
}

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_': "text change" becomes text_change.
INSTANTIATE_TEST_SUITE_P(Cases, DiffTable, ::testing::ValuesIn(cases()), [](const auto& param_info) {
    std::string n = param_info.param.name;
    for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
});

// On first mount each subtree is built and filled while detached, and its children are inserted
// before it is. Only the final edit hangs the top div on the root container 0. Attributes come
// before listeners, and raw HTML is set with one html edit instead of child nodes.
TEST(Mount, FirstRenderBuildsDetachedSubtreesThenAttaches) {
    Node tree = div({cls("card"), on_click([] {})}, h1({}, "Titre"), p({inner_html("<em>x</em>")}));
    std::vector<std::string> got;
    VirtualLoop loop;
    Runtime rt(loop, [&](const std::vector<Edit>& es) {
        for (auto& e : es) got.push_back(describe(e));
    });
    rt.mount(std::move(tree));
    std::vector<std::string> want = {
        "el 1 div",     R"(attr 1 class "card")",   "listen 1 click",          "el 2 h1",
        R"(text 3 "Titre")", "insert 3 in 2 before 0", "insert 2 in 1 before 0", "el 4 p",
        R"(html 4 "<em>x</em>")", "insert 4 in 1 before 0", "insert 1 in 0 before 0"};
    EXPECT_EQ(got, want);
}

TEST(Mount, SvgElementsAreCreatedInTheSvgNamespace) {
    std::vector<Edit> got;
    VirtualLoop loop;
    Runtime rt(loop, [&](const std::vector<Edit>& es) { got.insert(got.end(), es.begin(), es.end()); });
    // The namespace shows as a trailing word in the description. circle is created in the svg
    // namespace too, though it is built with plain el.
    rt.mount(div({}, el("svg", {attr("viewBox", "0 0 10 10")}, el("circle", {attr("r", "4")}))));
    // got[2] is the svg's viewBox attribute, so circle's creation is the fourth edit.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(describe(got[0]), "el 1 div");
    EXPECT_EQ(describe(got[1]), "el 2 svg svg");
    EXPECT_EQ(describe(got[3]), "el 3 circle svg");
}

TEST(Mount, KeyedReorderKeepsEachDomNode) {
    Stage st{[] { return items({"a", "b", "c"}); }, [] { return items({"c", "a", "b"}); }};
    TestApp app(component(StageView, static_cast<const Stage*>(&st)));
    NodeId a = app.get_by_text("a").id();
    NodeId c = app.get_by_text("c").id();
    st.flipped.set(true);
    app.run_until_idle();
    // After a keyed reorder the text lookups find the same node ids, so the existing li elements
    // were moved, not rebuilt.
    EXPECT_EQ(app.get_by_text("a").id(), a);
    EXPECT_EQ(app.get_by_text("c").id(), c);
}

TEST(Edits, WireFormRoundTrips) {
    // There is one edit of each op, with strings holding non-ASCII characters, quotes and markup,
    // so the round trip covers escaping.
    std::vector<Edit> all = {
        {Edit::Op::CreateElement, 3, 0, 0, "div", ""}, {Edit::Op::CreateElement, 4, 0, 0, "svg", "svg"},
        {Edit::Op::CreateText, 5, 0, 0, "", "é\"<"},   {Edit::Op::SetAttr, 3, 0, 0, "class", "x y"},
        {Edit::Op::RemoveAttr, 3, 0, 0, "title", ""},  {Edit::Op::SetText, 5, 0, 0, "", "z"},
        {Edit::Op::SetHtml, 3, 0, 0, "", "<b>"},       {Edit::Op::Insert, 3, 0, 7, "", ""},
        {Edit::Op::Remove, 3, 0, 0, "", ""},           {Edit::Op::Listen, 3, 0, 0, "click", ""},
        {Edit::Op::Unlisten, 3, 0, 0, "input", ""},    {Edit::Op::Focus, 3, 0, 0, "", ""},
        {Edit::Op::ScrollTop, 0, 0, 0, "", ""},        {Edit::Op::Highlight, 3, 0, 0, "", "", 2, 5},
        {Edit::Op::Title, 0, 0, 0, "", "La leçon — «x»"},
    };
    for (const auto& e : all) EXPECT_EQ(edit_from_json(to_json(e)), e) << describe(e);
    // The wire form is a JSON array. An insert lists parent, id and before in that order, here
    // parent 0, id 3, before 7; a highlight lists id, first and last.
    EXPECT_EQ(to_json(all[7]).dump(), R"(["insert",0,3,7])");
    EXPECT_EQ(to_json(all[13]).dump(), R"(["highlight",3,2,5])");
    // An unknown op, an array too short for its op and an object instead of an array are each
    // refused with invalid_argument.
    EXPECT_THROW(edit_from_json(nlohmann::json::parse(R"(["bogus",1])")), std::invalid_argument);
    EXPECT_THROW(edit_from_json(nlohmann::json::parse(R"(["attr",1])")), std::invalid_argument);
    EXPECT_THROW(edit_from_json(nlohmann::json::parse(R"({"op":"el"})")), std::invalid_argument);
}

TEST(Builders, RefuseInlineHandlersAndMixedContent) {
    // Attribute names starting with on, in any letter case, are refused; raw HTML next to child
    // content is refused as well.
    EXPECT_THROW(attr("onclick", "x()"), std::invalid_argument);
    EXPECT_THROW(attr("OnLoad", "x()"), std::invalid_argument);
    EXPECT_THROW(div({inner_html("<b>")}, "text"), std::invalid_argument);
}

TEST(Builders, ClassPropsAddUpAndConditionalPropsDropOut) {
    // cls props join into one class attribute in their order, here "a c". when(false, ...) and
    // flag(..., false) add nothing, so only class and title remain.
    Node n = div({cls("a"), when(false, cls("b")), cls("c"), when(true, title("t")), flag("hidden", false)});
    const auto& e = *n.element();
    ASSERT_EQ(e.attrs.size(), 2u);
    EXPECT_EQ(e.attrs[0], (Attr{"class", "a c"}));
    EXPECT_EQ(e.attrs[1], (Attr{"title", "t"}));
}

}  // namespace
}  // namespace brindel::ui
