#pragma once
// An in-memory DOM that applies the runtime's edits, and a test harness around it that reads
// like a user: find things by text, role, label, class or test id; click, type, submit; let
// the loop run and the virtual clock move.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/loop.hpp"
#include "ui/router.hpp"
#include "ui/runtime.hpp"

namespace brindel::ui {

struct DomNode {
    NodeId id = 0;
    bool is_text = false;
    bool svg = false;
    std::string tag;                      // elements
    std::string text;                     // text nodes
    std::vector<Attr> attrs;              // in the order first set
    std::optional<std::string> inner_html;
    std::string value;                    // an input's current value (property)
    std::vector<std::string> listening;   // event types
    std::vector<DomNode*> children;
    DomNode* parent = nullptr;

    const std::string* attr(std::string_view name) const;
    bool has_class(std::string_view c) const;
};

class Dom {
public:
    Dom();
    // Applies edits in order; an edit that names an unknown node, inserts a node into its own
    // subtree or uses a dead id throws std::logic_error (the runtime sent something wrong).
    void apply(const std::vector<Edit>& edits);

    const DomNode& root() const { return *root_; }
    const DomNode* find(NodeId id) const;
    DomNode* find(NodeId id);
    // Nodes created but not attached anywhere (should be none after a complete batch).
    std::size_t detached_count() const;

    // Inner HTML of the root container, or outer HTML of a node. Text is escaped; raw inner
    // HTML is printed as it was set.
    std::string html() const;
    static std::string outer_html(const DomNode& n);
    // Text content with runs of white space collapsed and the ends trimmed; raw inner HTML
    // contributes its text without tags.
    static std::string text_of(const DomNode& n);

    // What the page commands did: the node holding the keyboard focus (none: the page body; a
    // removed node loses it), the title, the scrolls to the top and the highlighted words.
    std::optional<NodeId> focused;
    std::string title;
    int scrolls_to_top = 0;
    struct Highlight {
        NodeId id;
        int first, last;
    };
    std::optional<Highlight> highlight;

private:
    DomNode* need(NodeId id, const char* what);
    void forget(DomNode* n);
    std::unordered_map<NodeId, std::unique_ptr<DomNode>> nodes_;
    DomNode* root_;
};

class TestApp;

// A node found in a TestApp's DOM, looked up again at each use (it may be gone after a
// re-render; using a gone node throws).
class Found {
public:
    Found(const TestApp* app, NodeId id) : app_(app), id_(id) {}
    NodeId id() const { return id_; }
    const DomNode& node() const;
    std::string text() const;
    std::string html() const;
    std::string tag() const { return node().tag; }
    std::optional<std::string> attr(std::string_view name) const;
    bool has_class(std::string_view c) const { return node().has_class(c); }
    std::string value() const { return node().value; }
    bool exists() const;

private:
    const TestApp* app_;
    NodeId id_;
};

class TestApp {
public:
    // Mounts the tree and runs the loop until idle. With a history, clicks on internal anchors
    // that have no handler navigate it, as the page script does.
    explicit TestApp(Node root, History* history = nullptr);
    ~TestApp();

    // ---- queries: get_* want exactly one match and throw with the DOM printed otherwise ----
    // Elements whose own text (text_of) equals `text`, innermost ones only.
    std::vector<Found> all_by_text(std::string_view text) const;
    Found get_by_text(std::string_view text) const;
    std::optional<Found> query_by_text(std::string_view text) const;
    // Explicit role attribute or the implicit one (button, link, textbox, checkbox, heading,
    // navigation, list, listitem, form, img, main…); with a name, the accessible name
    // (aria-label, associated label, else the text) must equal it.
    std::vector<Found> all_by_role(std::string_view role, std::string_view name = {}) const;
    Found get_by_role(std::string_view role, std::string_view name = {}) const;
    // Form fields by their label: <label for=id>, a field inside the label, or aria-label.
    Found get_by_label(std::string_view label) const;
    std::vector<Found> all_by_class(std::string_view cls) const;
    Found get_by_class(std::string_view cls) const;
    Found get_by_test_id(std::string_view id) const;
    std::optional<Found> query_by_test_id(std::string_view id) const;
    // The element whose attribute `name` is `value` (data-lu, …); more than one throws.
    std::optional<Found> query_by_attr(std::string_view name, std::string_view value) const;

    // ---- events, each followed by running the loop until idle ----------------------------
    // Clicking a disabled button does nothing; clicking a submit button inside a form also
    // submits the form; clicking an internal anchor with no handler navigates the history.
    void click(const Found& f);
    void input(const Found& f, std::string value);  // sets the value, then fires input
    void change(const Found& f, std::string value);
    void submit(const Found& f);                    // a form, or an element inside one
    // "Enter" in a one-line field then submits its form, as a browser does.
    void keydown(const Found& f, std::string key);
    void focus(const Found& f);  // the user moves the focus there
    void blur(const Found& f);

    void run_until_idle();
    void advance(std::int64_t ms);

    std::string html() const { return dom.html(); }

    // The element holding the keyboard focus, if any.
    std::optional<Found> focused() const;
    // A key pressed by the user: keydown on the focused element (or the root container).
    void press(std::string key);

    VirtualLoop loop;
    Dom dom;
    std::vector<Edit> last_batch;  // the edits of the most recent batch
    std::size_t edit_count = 0;    // all edits applied so far
    Runtime runtime;

private:
    friend class Found;
    void fire(NodeId target, const Event& ev);
    [[noreturn]] void fail(const std::string& what) const;
    History* history_;
};

}  // namespace brindel::ui
