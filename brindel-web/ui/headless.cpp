/*
 * Keeps a headless copy of the page that the runtime's edit batches are applied to, with queries
 * and simulated user actions over it for tests. Dom owns every node in a map keyed by node id,
 * with a fixed root container. Edits create nodes detached and Insert hangs them under a parent,
 * while Remove and SetHtml erase whole subtrees; an edit naming an unknown node throws, as do
 * several that misuse a node. Found holds only an app pointer and an id and looks the node up on
 * each call. TestApp routes the runtime's edits into its Dom, offers lookups by text, role, label,
 * class and attribute, and fires events, draining the loop after each while copying a browser's
 * default actions for disabled controls, form submission, internal links and Enter.
 */
#include "ui/headless.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace brindel::ui {

// ---- nodes ----------------------------------------------------------------------------------

const std::string* DomNode::attr(std::string_view n) const {
    // Returns the first attribute with this exact, case-sensitive name, or nullptr when absent. An
    // attribute present with an empty value still counts as set.
    for (const auto& a : attrs) {
        if (a.name == n) return &a.value;
    }
    return nullptr;
}

bool DomNode::has_class(std::string_view c) const {
    const std::string* v = attr("class");
    if (!v) return false;
    std::string_view s = *v;
    // Splits the class list on spaces only and compares whole tokens, so "ab  c" has the class c
    // but not a. Repeated spaces give empty tokens, which j > i skips.
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i && s.substr(i, j - i) == c) return true;
        i = j;
    }
    return false;
}

// ---- DOM ------------------------------------------------------------------------------------

namespace {
// Void elements are printed as an opening tag only, without children or a closing tag.
bool is_void(std::string_view tag) {
    static constexpr std::string_view v[] = {"area", "base", "br", "col", "embed", "hr", "img",
                                             "input", "link", "meta", "source", "track", "wbr"};
    return std::find(std::begin(v), std::end(v), tag) != std::end(v);
}

// These are the form controls that a label can name and that get_by_label returns.
bool is_field(std::string_view tag) { return tag == "input" || tag == "textarea" || tag == "select"; }

// Produces the plain text of a raw HTML string. Each tag becomes one space, so "a<br>b" reads "a
// b" once whitespace is collapsed, and a few entities are then decoded.
std::string strip_tags(std::string_view html) {
    std::string out;
    bool in_tag = false;
    for (char c : html) {
        if (c == '<') {
            in_tag = true;
            out += ' ';
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            out += c;
        }
    }
    // &amp; is decoded last, so "&amp;lt;" ends as the text "&lt;" rather than "<". p moves past
    // each replacement so a decoded character is not matched again.
    static const std::pair<std::string_view, std::string_view> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (auto [from, to] : entities) {
        std::size_t p = 0;
        while ((p = out.find(from, p)) != std::string::npos) {
            out.replace(p, from.size(), to);
            p += to.size();
        }
    }
    return out;
}

// Concatenates text in document order. An element with raw HTML contributes its stripped markup,
// and its children are not read.
void gather_text(const DomNode& n, std::string& out) {
    if (n.is_text) {
        out += n.text;
        return;
    }
    if (n.inner_html) {
        out += strip_tags(*n.inner_html);
        return;
    }
    for (const DomNode* c : n.children) gather_text(*c, out);
}

// Text and attribute values are escaped, an empty attribute value prints as a bare name such as
// hidden, and raw HTML is copied as is.
void print(const DomNode& n, std::string& out) {
    if (n.is_text) {
        out += escape_html(n.text);
        return;
    }
    out += '<';
    out += n.tag;
    for (const auto& a : n.attrs) {
        out += ' ';
        out += a.name;
        if (!a.value.empty()) {
            out += "=\"";
            out += escape_html(a.value);
            out += '"';
        }
    }
    out += '>';
    if (is_void(n.tag)) return;
    if (n.inner_html) {
        out += *n.inner_html;
    } else {
        for (const DomNode* c : n.children) print(*c, out);
    }
    out += "</";
    out += n.tag;
    out += '>';
}
}  // namespace

// The root container is a div with id app under root_id. It is stored in the map like any node so
// edits can insert into it, yet html() prints only its children.
Dom::Dom() {
    auto root = std::make_unique<DomNode>();
    root->id = root_id;
    root->tag = "div";
    root->attrs.push_back({"id", "app"});
    root_ = root.get();
    nodes_.emplace(root_id, std::move(root));
}

const DomNode* Dom::find(NodeId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}
DomNode* Dom::find(NodeId id) {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// Looks up the node an edit must act on. The message names the edit, so a batch referring to an id
// never created or already erased fails at that edit.
DomNode* Dom::need(NodeId id, const char* what) {
    DomNode* n = find(id);
    if (!n) throw std::logic_error(std::string(what) + ": unknown node " + std::to_string(id));
    return n;
}

// Counts nodes other than the root that have no parent, such as nodes created but never inserted.
// Remove and SetHtml erase what they take out, so those do not add to it.
std::size_t Dom::detached_count() const {
    return static_cast<std::size_t>(std::count_if(nodes_.begin(), nodes_.end(), [&](const auto& kv) {
        return kv.second.get() != root_ && kv.second->parent == nullptr;
    }));
}

void Dom::forget(DomNode* n) {
    // Erases n and its whole subtree from the map, first clearing a focus or highlight that points
    // at any of them. Erasing destroys the node, so its children are visited and cleared before it
    // goes.
    if (focused == n->id) focused.reset();
    if (highlight && highlight->id == n->id) highlight.reset();
    for (DomNode* c : n->children) forget(c);
    n->children.clear();
    nodes_.erase(n->id);
}

namespace {
void detach(DomNode* n) {
    // Unhooks n from its parent's child list; a node without a parent is left as it is.
    if (!n->parent) return;
    auto& sib = n->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    n->parent = nullptr;
}
}  // namespace

void Dom::apply(const std::vector<Edit>& edits) {
    // Edits run in batch order and each may rely on earlier ones, such as an insert on the creates
    // before it. A throw leaves the edits before it applied.
    for (const Edit& e : edits) {
        switch (e.op) {
        case Edit::Op::CreateElement:
        case Edit::Op::CreateText: {
            // An id may be created only while it is absent from the map. A new node stays
            // parentless until an Insert places it.
            if (find(e.id)) throw std::logic_error("create: id in use " + std::to_string(e.id));
            auto n = std::make_unique<DomNode>();
            n->id = e.id;
            n->is_text = e.op == Edit::Op::CreateText;
            if (n->is_text) {
                n->text = e.value;
            } else {
                n->tag = e.name;
                // An element edit's value carries its namespace, and only "svg" is recognised.
                n->svg = e.value == "svg";
            }
            nodes_.emplace(e.id, std::move(n));
            break;
        }
        case Edit::Op::SetAttr: {
            DomNode* n = need(e.id, "attr");
            if (n->is_text) throw std::logic_error("attr on a text node");
            // Overwrites every attribute of that name and appends one only when none exists. The
            // value attribute also sets the live value that input events write.
            bool set = false;
            for (auto& a : n->attrs) {
                if (a.name == e.name) {
                    a.value = e.value;
                    set = true;
                }
            }
            if (!set) n->attrs.push_back({e.name, e.value});
            if (e.name == "value") n->value = e.value;
            break;
        }
        case Edit::Op::RemoveAttr: {
            DomNode* n = need(e.id, "unattr");
            n->attrs.erase(std::remove_if(n->attrs.begin(), n->attrs.end(),
                                          [&](const Attr& a) { return a.name == e.name; }),
                           n->attrs.end());
            if (e.name == "value") n->value.clear();
            break;
        }
        case Edit::Op::SetText: {
            DomNode* n = need(e.id, "settext");
            if (!n->is_text) throw std::logic_error("settext on an element");
            n->text = e.value;
            break;
        }
        case Edit::Op::SetHtml: {
            // Replacing content with raw HTML erases all current children. An empty value removes
            // the raw HTML so later inserts can add children, as in the html 1 "" edit before
            // inserts when raw HTML gives way to child nodes.
            DomNode* n = need(e.id, "html");
            for (DomNode* c : n->children) {
                c->parent = nullptr;
                forget(c);
            }
            // The list is cleared after the loop because the loop walks it.
            n->children.clear();
            if (e.value.empty()) {
                n->inner_html.reset();
            } else {
                n->inner_html = e.value;
            }
            break;
        }
        case Edit::Op::Insert: {
            DomNode* parent = need(e.parent, "insert parent");
            DomNode* n = need(e.id, "insert");
            if (parent->is_text) throw std::logic_error("insert into a text node");
            // Walking up from the parent rejects putting a node inside itself or its descendants,
            // which would make a cycle.
            for (DomNode* p = parent; p; p = p->parent) {
                if (p == n) throw std::logic_error("insert of a node into its own subtree");
            }
            // Detaching first makes a move within the same parent work and keeps n out of the
            // sibling list the before lookup searches.
            detach(n);
            auto& sib = parent->children;
            auto pos = sib.end();
            // before 0 appends: "insert 2 in 1 before 0" puts node 2 last under node 1. A non-zero
            // before must already be a child of this parent.
            if (e.before) {
                pos = std::find_if(sib.begin(), sib.end(), [&](const DomNode* s) { return s->id == e.before; });
                if (pos == sib.end()) {
                    throw std::logic_error("insert before " + std::to_string(e.before) + ", not a child of " +
                                           std::to_string(e.parent));
                }
            }
            sib.insert(pos, n);
            n->parent = parent;
            break;
        }
        case Edit::Op::Remove: {
            DomNode* n = need(e.id, "remove");
            // The root container can't be removed; any other node is detached and then erased with
            // its subtree.
            if (n == root_) throw std::logic_error("remove of the root container");
            detach(n);
            forget(n);
            break;
        }
        case Edit::Op::Listen: {
            DomNode* n = need(e.id, "listen");
            // A node listens to each event name once, however many Listen edits arrive.
            if (std::find(n->listening.begin(), n->listening.end(), e.name) == n->listening.end()) {
                n->listening.push_back(e.name);
            }
            break;
        }
        case Edit::Op::Unlisten: {
            DomNode* n = need(e.id, "unlisten");
            n->listening.erase(std::remove(n->listening.begin(), n->listening.end(), e.name), n->listening.end());
            break;
        }
        case Edit::Op::Focus: {
            DomNode* n = need(e.id, "focus");
            if (n->is_text) throw std::logic_error("focus on a text node");
            // A detached node cannot take the focus in a page either.
            bool attached = false;
            // Walks up to see whether the root is an ancestor; focus on a node outside the tree is
            // dropped without error.
            for (DomNode* p = n; p; p = p->parent) attached = attached || p == root_;
            if (attached) focused = n->id;
            break;
        }
        case Edit::Op::ScrollTop:
            ++scrolls_to_top;
            break;
        case Edit::Op::Highlight: {
            // Id 0, or a range with first after last, clears the highlight, but a non-zero id must
            // still exist even then.
            if (e.id != 0) need(e.id, "highlight");
            if (e.id == 0 || e.first > e.last) {
                highlight.reset();
            } else {
                highlight = Highlight{e.id, e.first, e.last};
            }
            break;
        }
        case Edit::Op::Title:
            title = e.value;
            break;
        }
    }
}

std::string Dom::html() const {
    std::string out;
    // The root container itself is left out, so the string begins with its first child.
    for (const DomNode* c : root_->children) print(*c, out);
    return out;
}

std::string Dom::outer_html(const DomNode& n) {
    std::string out;
    print(n, out);
    return out;
}

std::string Dom::text_of(const DomNode& n) {
    std::string raw;
    gather_text(n, raw);
    // Whitespace is collapsed, so layout spaces and spaces from stripped tags compare as they read
    // on the page.
    return collapse_whitespace(raw);
}

// ---- Found ----------------------------------------------------------------------------------

const DomNode& Found::node() const {
    // The id is resolved on each call, so a Found can be kept across re-renders but throws once
    // its node has been erased.
    const DomNode* n = app_->dom.find(id_);
    if (!n) throw std::logic_error("the node " + std::to_string(id_) + " is no longer in the DOM");
    return *n;
}
std::string Found::text() const { return Dom::text_of(node()); }
std::string Found::html() const { return Dom::outer_html(node()); }
std::optional<std::string> Found::attr(std::string_view n) const {
    const std::string* v = node().attr(n);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}
bool Found::exists() const { return app_->dom.find(id_) != nullptr; }

// ---- TestApp --------------------------------------------------------------------------------

namespace {
// Visits elements below n in pre-order, skipping text nodes and n itself; queries pass the root
// container, so it never matches.
void walk(const DomNode& n, const std::function<void(const DomNode&)>& f) {
    for (const DomNode* c : n.children) {
        if (c->is_text) continue;
        f(*c);
        walk(*c, f);
    }
}

std::string implicit_role(const DomNode& n) {
    // An explicit role wins. Otherwise the tag, and for input the type, gives the role; an input
    // without type counts as text, and an a without href has none.
    if (const std::string* r = n.attr("role")) return *r;
    const std::string& t = n.tag;
    if (t == "a") return n.attr("href") ? "link" : "";
    if (t == "button") return "button";
    if (t == "input") {
        const std::string* ty = n.attr("type");
        std::string type = ty ? *ty : "text";
        if (type == "button" || type == "submit" || type == "reset") return "button";
        if (type == "checkbox") return "checkbox";
        if (type == "radio") return "radio";
        if (type == "number") return "spinbutton";
        if (type == "hidden") return "";
        return "textbox";
    }
    if (t == "textarea") return "textbox";
    if (t == "select") return "combobox";
    if (t.size() == 2 && t[0] == 'h' && t[1] >= '1' && t[1] <= '6') return "heading";
    if (t == "nav") return "navigation";
    if (t == "ul" || t == "ol") return "list";
    if (t == "li") return "listitem";
    if (t == "form") return "form";
    if (t == "img") return "img";
    if (t == "main") return "main";
    if (t == "dialog") return "dialog";
    if (t == "progress") return "progressbar";
    if (t == "table") return "table";
    if (t == "article") return "article";
    return "";
}

// Finds the first element in document order whose id attribute equals id; the !found test keeps
// later matches from replacing it.
const DomNode* by_id_attr(const DomNode& root, std::string_view id) {
    const DomNode* found = nullptr;
    walk(root, [&](const DomNode& n) {
        const std::string* v = n.attr("id");
        if (!found && v && *v == id) found = &n;
    });
    return found;
}

// Returns the first field in depth-first order anywhere below n.
const DomNode* field_in(const DomNode& n) {
    for (const DomNode* c : n.children) {
        if (c->is_text) continue;
        if (is_field(c->tag)) return c;
        if (const DomNode* f = field_in(*c)) return f;
    }
    return nullptr;
}

std::string accessible_name(const DomNode& root, const DomNode& n) {
    // Tries aria-label, then the element aria-labelledby names, taking its whole value as one id.
    // For fields it then tries a label for its id, an enclosing label and the placeholder. Then
    // comes an image's alt, then the text, with title used only when the text is empty.
    if (const std::string* l = n.attr("aria-label")) return *l;
    if (const std::string* ids = n.attr("aria-labelledby")) {
        if (const DomNode* t = by_id_attr(root, *ids)) return Dom::text_of(*t);
    }
    if (is_field(n.tag)) {
        if (const std::string* id = n.attr("id")) {
            std::string name;
            walk(root, [&](const DomNode& l) {
                const std::string* f = l.attr("for");
                if (name.empty() && l.tag == "label" && f && *f == *id) name = Dom::text_of(l);
            });
            if (!name.empty()) return name;
        }
        for (const DomNode* p = n.parent; p; p = p->parent) {
            if (p->tag == "label") return Dom::text_of(*p);
        }
        if (const std::string* ph = n.attr("placeholder")) return *ph;
    }
    if (n.tag == "img") {
        if (const std::string* a = n.attr("alt")) return *a;
    }
    std::string t = Dom::text_of(n);
    if (t.empty()) {
        if (const std::string* ti = n.attr("title")) return *ti;
    }
    return t;
}

const DomNode* enclosing(const DomNode* n, std::string_view tag) {
    // Returns the nearest element with that tag from n upward, n included.
    for (; n; n = n->parent) {
        if (!n->is_text && n->tag == tag) return n;
    }
    return nullptr;
}

bool is_submit_button(const DomNode& n) {
    // A button with no type counts as a submit button; an input counts only when its type is
    // submit.
    if (n.is_text) return false;
    const std::string* type = n.attr("type");
    if (n.tag == "button") return !type || *type == "submit";
    return n.tag == "input" && type && *type == "submit";
}

// Fields in which Enter submits: one-line inputs, not buttons, boxes or pickers.
bool blocks_implicit_submission(const DomNode& n) {
    if (n.is_text || n.tag != "input") return false;
    const std::string* type = n.attr("type");
    // An input with no type is a text field and counts.
    if (!type) return true;
    for (std::string_view t : {"text", "search", "url", "tel", "email", "password", "date", "month", "week", "time",
                               "datetime-local", "number"}) {
        if (*type == t) return true;
    }
    return false;
}

void collect(const DomNode& n, std::vector<const DomNode*>& submit_buttons, int& fields) {
    // Gathers submit buttons in document order and counts one-line fields across the whole subtree
    // under n, nested elements included.
    for (const DomNode* c : n.children) {
        if (is_submit_button(*c)) submit_buttons.push_back(c);
        if (blocks_implicit_submission(*c)) ++fields;
        collect(*c, submit_buttons, fields);
    }
}

// The form that Enter in `field` submits, as a browser decides it: through the form's first
// submit button unless it is disabled, or, without one, when the field is its only one-line field.
const DomNode* implicit_submission_form(const DomNode* field) {
    // A disabled field, or one outside a form, submits nothing. With two text inputs and no submit
    // button, fields is 2 and Enter submits nothing; with submit buttons, only whether the first
    // is disabled matters.
    if (!field || !blocks_implicit_submission(*field) || field->attr("disabled")) return nullptr;
    const DomNode* form = enclosing(field, "form");
    if (!form) return nullptr;
    std::vector<const DomNode*> submit_buttons;
    int fields = 0;
    collect(*form, submit_buttons, fields);
    if (!submit_buttons.empty()) return submit_buttons.front()->attr("disabled") ? nullptr : form;
    return fields == 1 ? form : nullptr;
}

}  // namespace

TestApp::TestApp(Node root, History* history)
    : runtime(loop,
              [this](const std::vector<Edit>& edits) {
                  // Each batch is applied to dom, kept as last_batch and added to edit_count,
                  // which a test compares to tell whether anything was sent.
                  dom.apply(edits);
                  last_batch = edits;
                  edit_count += edits.size();
              }),
      history_(history) {
    // The loop is drained after mount so the first render is in the DOM when the constructor
    // returns.
    runtime.mount(std::move(root));
    loop.run_until_idle();
}

TestApp::~TestApp() = default;

void TestApp::fail(const std::string& what) const {
    // Adds the whole printed DOM to the message to show what the query saw.
    throw std::runtime_error(what + "\nDOM:\n" + dom.html());
}

std::vector<Found> TestApp::all_by_text(std::string_view text) const {
    std::vector<const DomNode*> hits;
    // Matches elements whose whole collapsed text equals text.
    walk(dom.root(), [&](const DomNode& n) {
        if (Dom::text_of(n) == text) hits.push_back(&n);
    });
    // Only the innermost: drop a hit that has another hit inside it.
    std::vector<Found> out;
    // In <li><span>a</span></li> both li and span read "a"; li has the span inside it, so only the
    // span is kept.
    for (const DomNode* h : hits) {
        bool outer = std::any_of(hits.begin(), hits.end(), [&](const DomNode* o) {
            if (o == h) return false;
            for (const DomNode* p = o->parent; p; p = p->parent) {
                if (p == h) return true;
            }
            return false;
        });
        if (!outer) out.emplace_back(this, h->id);
    }
    return out;
}

Found TestApp::get_by_text(std::string_view text) const {
    auto all = all_by_text(text);
    // Exactly one match is required; otherwise the failure reports the count.
    if (all.size() != 1) fail("expected one element with the text \"" + std::string(text) + "\", found " +
                              std::to_string(all.size()));
    return all.front();
}

std::optional<Found> TestApp::query_by_text(std::string_view text) const {
    auto all = all_by_text(text);
    // No match gives an empty result, while more than one is a failure.
    if (all.size() > 1) fail("more than one element with the text \"" + std::string(text) + "\"");
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::vector<Found> TestApp::all_by_role(std::string_view role, std::string_view name) const {
    std::vector<Found> out;
    walk(dom.root(), [&](const DomNode& n) {
        // An empty name matches any element with the role, and the accessible name is computed
        // only when a name is asked for.
        if (implicit_role(n) != role) return;
        if (!name.empty() && accessible_name(dom.root(), n) != name) return;
        out.emplace_back(this, n.id);
    });
    return out;
}

Found TestApp::get_by_role(std::string_view role, std::string_view name) const {
    auto all = all_by_role(role, name);
    if (all.size() != 1) {
        fail("expected one element with the role " + std::string(role) +
             (name.empty() ? "" : " named \"" + std::string(name) + "\"") + ", found " + std::to_string(all.size()));
    }
    return all.front();
}

Found TestApp::get_by_label(std::string_view label) const {
    std::vector<NodeId> ids;
    walk(dom.root(), [&](const DomNode& n) {
        // A label matches by its text and names the field its for attribute points to, or else the
        // first field inside it. Any element also matches by its own aria-label.
        if (n.tag == "label" && Dom::text_of(n) == label) {
            const DomNode* field = nullptr;
            if (const std::string* f = n.attr("for")) field = by_id_attr(dom.root(), *f);
            if (!field) field = field_in(n);
            if (field) ids.push_back(field->id);
        }
        const std::string* aria = n.attr("aria-label");
        if (aria && *aria == label) ids.push_back(n.id);
    });
    // Sorting and dropping duplicates counts a field named both ways only once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() != 1) {
        fail("expected one field labelled \"" + std::string(label) + "\", found " + std::to_string(ids.size()));
    }
    return Found(this, ids.front());
}

std::vector<Found> TestApp::all_by_class(std::string_view c) const {
    std::vector<Found> out;
    walk(dom.root(), [&](const DomNode& n) {
        // Matches elements whose class list contains c as a whole token.
        if (n.has_class(c)) out.emplace_back(this, n.id);
    });
    return out;
}

Found TestApp::get_by_class(std::string_view c) const {
    auto all = all_by_class(c);
    if (all.size() != 1) {
        fail("expected one element with the class " + std::string(c) + ", found " + std::to_string(all.size()));
    }
    return all.front();
}

std::optional<Found> TestApp::query_by_attr(std::string_view name, std::string_view value) const {
    std::vector<Found> out;
    walk(dom.root(), [&](const DomNode& n) {
        const std::string* v = n.attr(name);
        if (v && *v == value) out.emplace_back(this, n.id);
    });
    // At most one element may carry name=value; zero gives an empty result.
    if (out.size() > 1) fail("more than one element with " + std::string(name) + "=" + std::string(value));
    if (out.empty()) return std::nullopt;
    return out.front();
}

std::optional<Found> TestApp::query_by_test_id(std::string_view id) const { return query_by_attr("data-testid", id); }

Found TestApp::get_by_test_id(std::string_view id) const {
    auto f = query_by_test_id(id);
    if (!f) fail("no element with the test id " + std::string(id));
    return *f;
}

void TestApp::fire(NodeId target, const Event& ev) {
    // Each event is followed by draining the loop, so the re-render it causes is in dom before the
    // caller looks.
    runtime.dispatch(target, ev);
    loop.run_until_idle();
}

void TestApp::click(const Found& f) {
    const DomNode& target = f.node();
    // A click on or inside a disabled button or input does nothing, and no handler runs.
    for (const DomNode* p = &target; p; p = p->parent) {
        if ((p->tag == "button" || p->tag == "input") && p->attr("disabled")) return;
    }
    // What the page would do after the click handlers: submit the form of a submit button,
    // follow an internal anchor that no handler took.
    std::optional<NodeId> form_to_submit;
    const DomNode* btn = enclosing(&target, "button");
    if ((btn && is_submit_button(*btn)) || is_submit_button(target)) {
        // The form is found before the click runs and is submitted only if the handlers left it in
        // the DOM.
        if (const DomNode* form = enclosing(&target, "form")) form_to_submit = form->id;
    }
    std::optional<std::string> follow;
    if (const DomNode* anchor = enclosing(&target, "a")) {
        bool handled = false;
        // The anchor counts as handled when any node from the target up to it listens for click.
        for (const DomNode* p = &target; p; p = p->parent) {
            if (std::find(p->listening.begin(), p->listening.end(), "click") != p->listening.end()) handled = true;
            if (p == anchor) break;
        }
        const std::string* h = anchor->attr("href");
        if (!handled && h && h->size() >= 1 && (*h)[0] == '/' && (h->size() < 2 || (*h)[1] != '/')) follow = *h;
    }

    fire(f.id(), Event{"click", ""});
    if (form_to_submit && dom.find(*form_to_submit)) fire(*form_to_submit, Event{"submit", ""});
    if (follow && history_) {
        // Navigation goes through the history; then the runtime is flushed and the loop drained
        // before returning.
        history_->push(*follow);
        runtime.flush();
        loop.run_until_idle();
    }
}

void TestApp::input(const Found& f, std::string value) {
    // Writes the value into the node first, as typing would. When the node is gone, f.node()
    // raises its missing-node error instead.
    dom.find(f.id()) ? void(dom.find(f.id())->value = value) : void(f.node());
    fire(f.id(), Event{"input", std::move(value)});
}

void TestApp::change(const Found& f, std::string value) {
    dom.find(f.id()) ? void(dom.find(f.id())->value = value) : void(f.node());
    fire(f.id(), Event{"change", std::move(value)});
}

void TestApp::submit(const Found& f) {
    // Submits the enclosing form directly, with no check for a submit button or disabled controls.
    const DomNode* form = enclosing(&f.node(), "form");
    if (!form) fail("submit: the element is not in a form");
    fire(form->id, Event{"submit", ""});
}

void TestApp::keydown(const Found& f, std::string key) {
    const DomNode& target = f.node();
    // Whether the key is Enter is read before key is moved into the event.
    const bool enter = key == "Enter";
    fire(f.id(), Event{"keydown", std::move(key)});
    // Then what the page does by default: Enter in a one-line field submits its form.
    if (!enter) return;
    // The field is looked up again after the handlers ran; if they removed it,
    // implicit_submission_form gets null and nothing is submitted.
    if (const DomNode* form = implicit_submission_form(dom.find(target.id))) fire(form->id, Event{"submit", ""});
}

void TestApp::focus(const Found& f) {
    // f.node() throws if the node is gone. Focus is set directly, without the attachment check
    // that the Focus edit makes.
    f.node();
    dom.focused = f.id();
    fire(f.id(), Event{"focus", ""});
}

std::optional<Found> TestApp::focused() const {
    if (!dom.focused || !dom.find(*dom.focused)) return std::nullopt;
    return Found(this, *dom.focused);
}

void TestApp::press(std::string key) {
    auto f = focused();
    // With nothing focused, the key goes to the root container.
    keydown(f ? *f : Found(this, root_id), std::move(key));
}

void TestApp::blur(const Found& f) {
    // Checks that the node exists and fires blur; dom.focused is left unchanged.
    f.node();
    fire(f.id(), Event{"blur", ""});
}

void TestApp::run_until_idle() { loop.run_until_idle(); }
void TestApp::advance(std::int64_t ms) { loop.advance(ms); }

}  // namespace brindel::ui
