/*
 * Keeps a mounted tree that mirrors the Node descriptions components render, and turns every
 * change into a list of DOM edits for a sink. Differ builds that tree on mount and later patches
 * it in place, matching children by key or position, reusing what it can and reordering with few
 * moves. A signal change marks its scope dirty, and schedule_flush posts a single flush to the
 * loop. Flush re-renders dirty scopes shallowest first, focuses a pending heading, sends the edit
 * batch and then runs queued effects, repeating until nothing changes. Current makes the runtime
 * and component current during renders, handlers, effects and resumed coroutines, so that hooks
 * can find their scope.
 */
#include "ui/runtime.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace brindel::ui {

// ---- mounted tree ---------------------------------------------------------------------------

struct Mounted {
    // The kind decides which of the fields below are in use, and compatible() never patches a node
    // into one of a different kind.
    enum class Kind : std::uint8_t { Empty, Text, Element, Fragment, Component };
    Kind kind = Kind::Empty;
    std::string key;
    // Empty, Fragment and Component nodes own no DOM node of their own, so their id stays 0 and
    // first_dom looks into their children.
    NodeId id = 0;  // Text and Element
    Mounted* parent = nullptr;
    // Set by create and updated by each patch; dispatch makes this scope current while the
    // element's handlers run.
    Scope* owner = nullptr;  // the component whose render produced this node

    std::string tag;  // Element
    bool svg = false;
    std::vector<Attr> attrs;
    std::vector<Listener> listeners;
    // When set, the element's content in the page is this raw HTML, and the mounted children are
    // not kept in sync with it.
    std::optional<std::string> html;
    // A cell shared with the render code that holds this element's id; it is reset to 0 when the
    // element goes away, unless another element has taken the cell over.
    std::shared_ptr<std::uint32_t> ref;

    std::string text;  // Text

    // Element and Fragment: children; Component: exactly one, the rendered output.
    std::vector<std::unique_ptr<Mounted>> children;

    // The component's function, compared by compatible(): a different function at the same place
    // means a new scope, not a patch.
    void (*type)() = nullptr;  // Component
    std::shared_ptr<const ComponentBody> body;
    // Holds the component's hook slots, effects and tasks; destroying it runs the effect cleanups.
    std::unique_ptr<Scope> scope;
};

namespace {

// Set only through Current, and read by current_runtime, current_scope and current_resume_context.
thread_local Runtime* t_runtime = nullptr;
thread_local Scope* t_scope = nullptr;

// Makes a runtime and a component current for the duration of a call.
class Current {
public:
    // Saves the outer values and restores them in the destructor, so nested uses (a render inside
    // a flush inside a dispatch) leave the outer context as it was.
    Current(Runtime* rt, Scope* s) : rt_(t_runtime), s_(t_scope) {
        t_runtime = rt;
        t_scope = s;
    }
    ~Current() {
        t_runtime = rt_;
        t_scope = s_;
    }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    Runtime* rt_;
    Scope* s_;
};

// Maps the alternative index of Node::data; index 0, and any index not listed, counts as Empty.
Mounted::Kind kind_of(const Node& n) {
    switch (n.data.index()) {
    case 1: return Mounted::Kind::Text;
    case 2: return Mounted::Kind::Element;
    case 3: return Mounted::Kind::Fragment;
    case 4: return Mounted::Kind::Component;
    default: return Mounted::Kind::Empty;
    }
}

// Same kind and key, plus the same tag for elements or the same function for components. Anything
// else is replaced rather than patched, so its state is lost.
bool compatible(const Mounted& m, const Node& n) {
    if (m.kind != kind_of(n) || m.key != n.key) return false;
    if (auto* e = std::get_if<ElementData>(&n.data)) return e->tag == m.tag;
    if (auto* c = std::get_if<ComponentData>(&n.data)) return c->type == m.type;
    return true;
}

// Returns the first DOM node in document order, used as an insertion anchor. A subtree with no DOM
// node at all, such as a fragment of Empty nodes, gives 0.
NodeId first_dom(const Mounted& m) {
    switch (m.kind) {
    case Mounted::Kind::Text:
    case Mounted::Kind::Element:
        return m.id;
    case Mounted::Kind::Fragment:
    case Mounted::Kind::Component:
        for (const auto& c : m.children) {
            if (NodeId id = first_dom(*c)) return id;
        }
        return 0;
    default:
        return 0;
    }
}

// Fragments and components add all their children's top-level nodes, so a fragment of two texts
// gives two ids and an Empty node gives none.
void dom_roots(const Mounted& m, std::vector<NodeId>& out) {
    switch (m.kind) {
    case Mounted::Kind::Text:
    case Mounted::Kind::Element:
        out.push_back(m.id);
        break;
    case Mounted::Kind::Fragment:
    case Mounted::Kind::Component:
        for (const auto& c : m.children) dom_roots(*c, out);
        break;
    default:
        break;
    }
}

// Longest increasing subsequence of the values ≥ 0; marks the positions that are in it.
std::vector<bool> stable_positions(const std::vector<long>& old_index) {
    std::vector<bool> keep(old_index.size(), false);
    std::vector<std::size_t> tails;  // positions in old_index
    std::vector<long> prev(old_index.size(), -1);
    for (std::size_t i = 0; i < old_index.size(); ++i) {
        long v = old_index[i];
        if (v < 0) continue;
        // Tails hold positions whose old_index values are strictly increasing, since matched old
        // indices are distinct; the comparison looks at those values.
        auto it = std::lower_bound(tails.begin(), tails.end(), v,
                                   [&](std::size_t pos, long val) { return old_index[pos] < val; });
        if (it != tails.begin()) prev[i] = static_cast<long>(*(it - 1));
        if (it == tails.end()) {
            tails.push_back(i);
        } else {
            *it = i;
        }
    }
    if (!tails.empty()) {
        // Follows prev links back from the end of the longest run, so only that one run is marked.
        for (long i = static_cast<long>(tails.back()); i >= 0; i = prev[static_cast<std::size_t>(i)]) {
            keep[static_cast<std::size_t>(i)] = true;
        }
    }
    return keep;
}

}  // namespace

// ---- diff -----------------------------------------------------------------------------------

struct Differ {
    Runtime& rt;

    // Edits collect in the runtime's buffer, and flush hands them to the sink as one batch.
    void emit(Edit e) { rt.edits_.push_back(std::move(e)); }

    // Ids only grow and are never reused, so a stale id from the page misses by_id_ instead of
    // reaching another node.
    NodeId new_id(Mounted* m) {
        NodeId id = rt.next_id_++;
        m->id = id;
        rt.by_id_.emplace(id, m);
        return id;
    }

    // Dirty is cleared before the body runs, so a signal changed during or after this render marks
    // the scope again. end_render throws if fewer hooks ran than the first time.
    Node render_scope(Scope& s) {
        Current cur(&rt, &s);
        detail::Tracking track(&s);
        auto& body = *s.node->body;
        s.dirty = false;
        s.begin_render();
        Node out = body.render();
        s.end_render();
        return out;
    }

    // Before 0 appends at the end of the parent.
    void insert_roots(const Mounted& m, NodeId parent, NodeId before) {
        std::vector<NodeId> roots;
        dom_roots(m, roots);
        for (NodeId id : roots) emit({Edit::Op::Insert, id, parent, before, {}, {}});
    }

    // Builds the mounted node and the edits that create its DOM nodes, detached.
    std::unique_ptr<Mounted> create(Node&& n, Mounted* parent, Scope* owner, bool svg) {
        auto m = std::make_unique<Mounted>();
        m->kind = kind_of(n);
        m->key = std::move(n.key);
        m->parent = parent;
        m->owner = owner;
        switch (m->kind) {
        case Mounted::Kind::Empty:
            break;
        case Mounted::Kind::Text: {
            auto& t = std::get<TextData>(n.data);
            m->text = std::move(t.text);
            NodeId id = new_id(m.get());
            emit({Edit::Op::CreateText, id, 0, 0, {}, m->text});
            break;
        }
        case Mounted::Kind::Element: {
            auto& e = std::get<ElementData>(n.data);
            m->tag = std::move(e.tag);
            // The svg flag is inherited, so everything under an <svg> element is created in that
            // namespace.
            m->svg = svg || m->tag == "svg";
            NodeId id = new_id(m.get());
            emit({Edit::Op::CreateElement, id, 0, 0, m->tag, m->svg ? "svg" : ""});
            for (auto& a : e.attrs) emit({Edit::Op::SetAttr, id, 0, 0, a.name, a.value});
            m->attrs = std::move(e.attrs);
            m->listeners = std::move(e.listeners);
            if (e.ref) {
                m->ref = std::move(e.ref);
                *m->ref = id;
            }
            // Only one Listen per event name is sent, even when several listeners share it;
            // dispatch then calls all of them.
            std::vector<std::string> seen;
            for (auto& l : m->listeners) {
                if (std::find(seen.begin(), seen.end(), l.event) != seen.end()) continue;
                seen.push_back(l.event);
                emit({Edit::Op::Listen, id, 0, 0, l.event, {}});
            }
            if (e.inner_html) {
                m->html = std::move(e.inner_html);
                emit({Edit::Op::SetHtml, id, 0, 0, {}, *m->html});
            }
            m->children.reserve(e.children.size());
            for (auto& c : e.children) {
                // Each child is appended to the element in order, so the page keeps the
                // description's order.
                m->children.push_back(create(std::move(c), m.get(), owner, m->svg));
                insert_roots(*m->children.back(), id, 0);
            }
            break;
        }
        case Mounted::Kind::Fragment: {
            auto& f = std::get<FragmentData>(n.data);
            m->children.reserve(f.children.size());
            // A fragment has no DOM node of its own; its children's roots are inserted by whoever
            // inserts this node.
            for (auto& c : f.children) m->children.push_back(create(std::move(c), m.get(), owner, svg));
            break;
        }
        case Mounted::Kind::Component: {
            auto& c = std::get<ComponentData>(n.data);
            m->type = c.type;
            m->body = std::move(c.body);
            m->svg = svg;
            // The new scope's depth is one more than its owner's. The rendered output is owned by
            // this scope, so its handlers run with it current.
            m->scope = std::make_unique<Scope>(rt, owner, m.get());
            Node out = render_scope(*m->scope);
            m->children.push_back(create(std::move(out), m.get(), m->scope.get(), svg));
            break;
        }
        }
        return m;
    }

    // Drops a mounted subtree: ids, scopes (effects cleaned up, tasks destroyed).
    void forget(Mounted& m) {
        for (auto& c : m.children) forget(*c);
        if (m.ref && *m.ref == m.id) *m.ref = 0;
        if (m.id) rt.by_id_.erase(m.id);
        if (m.scope) {
            m.scope->unmounting = true;
            m.scope.reset();
        }
    }

    // Only the top-level DOM nodes get a Remove, and their descendants leave the page with them,
    // but every id in the subtree is dropped.
    void remove(std::unique_ptr<Mounted> m) {
        std::vector<NodeId> roots;
        dom_roots(*m, roots);
        for (NodeId id : roots) emit({Edit::Op::Remove, id, 0, 0, {}, {}});
        forget(*m);
    }

    // Brings a compatible mounted node up to date with n. `parent` is the DOM parent of the
    // node's range and `anchor` the DOM node right after it (0: end of parent).
    void patch(Mounted& m, Node&& n, Scope* owner, NodeId parent, NodeId anchor) {
        m.owner = owner;
        switch (m.kind) {
        case Mounted::Kind::Empty:
            break;
        case Mounted::Kind::Text: {
            auto& t = std::get<TextData>(n.data);
            if (t.text != m.text) {
                m.text = std::move(t.text);
                emit({Edit::Op::SetText, m.id, 0, 0, {}, m.text});
            }
            break;
        }
        case Mounted::Kind::Element:
            patch_element(m, std::get<ElementData>(n.data), owner);
            break;
        case Mounted::Kind::Fragment:
            diff_children(m, std::get<FragmentData>(n.data).children, owner, parent, anchor);
            break;
        case Mounted::Kind::Component: {
            auto& c = std::get<ComponentData>(n.data);
            Scope& s = *m.scope;
            // A clean scope with an equivalent body keeps its output. A dirty one re-renders even
            // when the body is the same, because its own signals changed.
            if (!s.dirty && m.body->same_as(*c.body)) break;
            m.body = std::move(c.body);
            rerender(m, parent, anchor);
            break;
        }
        }
    }

    void rerender(Mounted& m, NodeId parent, NodeId anchor) {
        Node out = render_scope(*m.scope);
        // A component always has one child, its output, which is patched in place or replaced at
        // the same position.
        patch_or_replace(m.children[0], std::move(out), m.scope.get(), parent, anchor, m.svg);
    }

    // Attributes are compared by name. Old {class=a, id=x} against new {class=b} sends SetAttr
    // class b and RemoveAttr id, and unchanged values send nothing.
    void patch_element(Mounted& m, ElementData& e, Scope* owner) {
        NodeId id = m.id;
        for (auto& a : e.attrs) {
            auto it = std::find_if(m.attrs.begin(), m.attrs.end(), [&](const Attr& o) { return o.name == a.name; });
            if (it == m.attrs.end() || it->value != a.value) emit({Edit::Op::SetAttr, id, 0, 0, a.name, a.value});
        }
        for (auto& o : m.attrs) {
            auto it = std::find_if(e.attrs.begin(), e.attrs.end(), [&](const Attr& a) { return a.name == o.name; });
            if (it == e.attrs.end()) emit({Edit::Op::RemoveAttr, id, 0, 0, o.name, {}});
        }
        m.attrs = std::move(e.attrs);

        auto has = [](const std::vector<Listener>& ls, const std::string& ev) {
            return std::any_of(ls.begin(), ls.end(), [&](const Listener& l) { return l.event == ev; });
        };
        std::vector<std::string> done;
        // Listen and Unlisten go by event name only; the handlers themselves are swapped wholesale
        // below, since dispatch reads them from this node.
        for (auto& l : e.listeners) {
            if (std::find(done.begin(), done.end(), l.event) != done.end()) continue;
            done.push_back(l.event);
            if (!has(m.listeners, l.event)) emit({Edit::Op::Listen, id, 0, 0, l.event, {}});
        }
        done.clear();
        for (auto& l : m.listeners) {
            if (std::find(done.begin(), done.end(), l.event) != done.end()) continue;
            done.push_back(l.event);
            if (!has(e.listeners, l.event)) emit({Edit::Op::Unlisten, id, 0, 0, l.event, {}});
        }
        m.listeners = std::move(e.listeners);

        // A new ref cell releases the old one, but only if that cell still holds this element's
        // id.
        if (e.ref != m.ref) {
            if (m.ref && *m.ref == id) *m.ref = 0;
            m.ref = std::move(e.ref);
        }
        if (m.ref) *m.ref = id;

        // Raw HTML wins over children: the mounted children are forgotten without Remove edits,
        // since SetHtml overwrites them in the page.
        if (e.inner_html) {
            if (!m.children.empty()) {
                // The raw HTML replaces the children in the page; only their ids must go.
                for (auto& c : m.children) forget(*c);
                m.children.clear();
                m.html.reset();
            }
            if (m.html != e.inner_html) {
                m.html = std::move(e.inner_html);
                emit({Edit::Op::SetHtml, id, 0, 0, {}, *m.html});
            }
            return;
        }
        // Going from raw HTML back to children first empties the element. m.children is empty at
        // this point, so diff_children creates every child.
        if (m.html) {
            m.html.reset();
            emit({Edit::Op::SetHtml, id, 0, 0, {}, {}});
        }
        diff_children(m, e.children, owner, id, 0);
    }

    // An incompatible node is replaced where it stands. The new roots go before the old node's
    // first DOM node, or before the anchor when it has none, and only then is the old node
    // removed.
    void patch_or_replace(std::unique_ptr<Mounted>& slot, Node&& n, Scope* owner, NodeId parent, NodeId anchor,
                          bool svg) {
        if (compatible(*slot, n)) {
            patch(*slot, std::move(n), owner, parent, anchor);
            return;
        }
        auto fresh = create(std::move(n), slot->parent, owner, svg);
        NodeId before = first_dom(*slot);
        insert_roots(*fresh, parent, before ? before : anchor);
        auto old = std::exchange(slot, std::move(fresh));
        remove(std::move(old));
    }

    // Keyed and positional reconciliation of a list of children.
    void diff_children(Mounted& owner_node, std::vector<Node>& neu, Scope* owner, NodeId parent, NodeId anchor) {
        auto& old = owner_node.children;
        // Fragments and components have no svg flag of their own, so the namespace comes from the
        // nearest element or component above.
        bool in_svg = owner_node.kind == Mounted::Kind::Element ? owner_node.svg : owner_node_svg(owner_node);

        // Fast path: same length, every pair compatible in order (the usual re-render).
        if (old.size() == neu.size()) {
            bool same = true;
            for (std::size_t i = 0; i < old.size() && same; ++i) same = compatible(*old[i], neu[i]);
            if (same) {
                for (std::size_t i = old.size(); i-- > 0;) {
                    NodeId after = anchor;
                    for (std::size_t j = i + 1; j < old.size(); ++j) {
                        if (NodeId f = first_dom(*old[j])) {
                            after = f;
                            break;
                        }
                    }
                    patch(*old[i], std::move(neu[i]), owner, parent, after);
                }
                return;
            }
        }

        // Match new children to old ones: by key, or by position among the unkeyed.
        std::unordered_map<std::string, std::size_t> old_by_key;
        std::vector<std::size_t> old_unkeyed;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (!old[i]->key.empty()) {
                old_by_key.emplace(old[i]->key, i);
            } else {
                old_unkeyed.push_back(i);
            }
        }
        std::vector<bool> taken(old.size(), false);
        std::vector<long> match(neu.size(), -1);
        std::size_t next_unkeyed = 0;
        for (std::size_t j = 0; j < neu.size(); ++j) {
            long found = -1;
            if (!neu[j].key.empty()) {
                auto it = old_by_key.find(neu[j].key);
                if (it != old_by_key.end()) found = static_cast<long>(it->second);
            } else if (next_unkeyed < old_unkeyed.size()) {
                found = static_cast<long>(old_unkeyed[next_unkeyed++]);
            }
            // A candidate that is taken or incompatible is not matched, so the new child is
            // created fresh and the old one is removed below.
            if (found >= 0 && !taken[static_cast<std::size_t>(found)] &&
                compatible(*old[static_cast<std::size_t>(found)], neu[j])) {
                taken[static_cast<std::size_t>(found)] = true;
                match[j] = found;
            }
        }

        // Old children with no match leave first.
        std::vector<std::unique_ptr<Mounted>> kept(old.size());
        // Unmatched old children are removed before anything is created, so their Remove edits
        // come first in the batch.
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (taken[i]) {
                kept[i] = std::move(old[i]);
            } else {
                remove(std::move(old[i]));
            }
        }

        // New children are created (detached) in document order, so ids follow the page.
        std::vector<std::unique_ptr<Mounted>> result(neu.size());
        for (std::size_t j = 0; j < neu.size(); ++j) {
            if (match[j] < 0) result[j] = create(std::move(neu[j]), &owner_node, owner, in_svg);
        }

        // From the end: patch kept ones, then place whatever is new or out of order before the
        // first DOM node of what follows.
        std::vector<bool> stay = stable_positions(match);
        NodeId next_anchor = anchor;
        for (std::size_t j = neu.size(); j-- > 0;) {
            if (match[j] >= 0) {
                result[j] = std::move(kept[static_cast<std::size_t>(match[j])]);
                patch(*result[j], std::move(neu[j]), owner, parent, next_anchor);
                if (!stay[j]) insert_roots(*result[j], parent, next_anchor);
            } else {
                insert_roots(*result[j], parent, next_anchor);
            }
            // A child with no DOM node leaves the anchor unchanged, so earlier siblings go before
            // the next real node.
            if (NodeId f = first_dom(*result[j])) next_anchor = f;
        }
        old = std::move(result);
    }

    static bool owner_node_svg(const Mounted& m) {
        for (const Mounted* p = &m; p; p = p->parent) {
            if (p->kind == Mounted::Kind::Element || p->kind == Mounted::Kind::Component) return p->svg;
        }
        return false;
    }

    // The DOM parent and the DOM node after m's range, found by walking up.
    static std::pair<NodeId, NodeId> place_of(const Mounted& m) {
        const Mounted* cur = &m;
        NodeId anchor = 0;
        bool anchored = false;
        while (cur->parent) {
            const Mounted* p = cur->parent;
            if (!anchored) {
                auto it = std::find_if(p->children.begin(), p->children.end(),
                                       [&](const auto& c) { return c.get() == cur; });
                for (++it; it != p->children.end(); ++it) {
                    if (NodeId f = first_dom(**it)) {
                        anchor = f;
                        anchored = true;
                        break;
                    }
                }
            }
            if (p->kind == Mounted::Kind::Element) return {p->id, anchored ? anchor : 0};
            cur = p;
        }
        return {root_id, anchored ? anchor : 0};
    }

    // Edits that recreate a mounted subtree's DOM nodes, reusing their ids.
    void replay(const Mounted& m, std::vector<Edit>& out) const {
        switch (m.kind) {
        case Mounted::Kind::Text:
            out.push_back({Edit::Op::CreateText, m.id, 0, 0, {}, m.text});
            break;
        case Mounted::Kind::Element: {
            out.push_back({Edit::Op::CreateElement, m.id, 0, 0, m.tag, m.svg ? "svg" : ""});
            for (auto& a : m.attrs) out.push_back({Edit::Op::SetAttr, m.id, 0, 0, a.name, a.value});
            std::vector<std::string> seen;
            for (auto& l : m.listeners) {
                if (std::find(seen.begin(), seen.end(), l.event) != seen.end()) continue;
                seen.push_back(l.event);
                out.push_back({Edit::Op::Listen, m.id, 0, 0, l.event, {}});
            }
            if (m.html) out.push_back({Edit::Op::SetHtml, m.id, 0, 0, {}, *m.html});
            for (auto& c : m.children) {
                replay(*c, out);
                std::vector<NodeId> roots;
                dom_roots(*c, roots);
                for (NodeId id : roots) out.push_back({Edit::Op::Insert, id, m.id, 0, {}, {}});
            }
            break;
        }
        case Mounted::Kind::Fragment:
        case Mounted::Kind::Component:
            for (auto& c : m.children) replay(*c, out);
            break;
        default:
            break;
        }
    }
};

// ---- edits ----------------------------------------------------------------------------------

namespace {
// JSON string encoding, so text in describe's output is quoted and escaped.
std::string quoted(const std::string& s) { return nlohmann::json(s).dump(); }
}  // namespace

// A one-line readable form of an edit; Insert reads node, parent, then the node it goes before (0:
// end).
std::string describe(const Edit& e) {
    std::string id = std::to_string(e.id);
    switch (e.op) {
    case Edit::Op::CreateElement: return "el " + id + " " + e.name + (e.value.empty() ? "" : " " + e.value);
    case Edit::Op::CreateText: return "text " + id + " " + quoted(e.value);
    case Edit::Op::SetAttr: return "attr " + id + " " + e.name + " " + quoted(e.value);
    case Edit::Op::RemoveAttr: return "unattr " + id + " " + e.name;
    case Edit::Op::SetText: return "settext " + id + " " + quoted(e.value);
    case Edit::Op::SetHtml: return "html " + id + " " + quoted(e.value);
    case Edit::Op::Insert:
        return "insert " + id + " in " + std::to_string(e.parent) + " before " + std::to_string(e.before);
    case Edit::Op::Remove: return "remove " + id;
    case Edit::Op::Listen: return "listen " + id + " " + e.name;
    case Edit::Op::Unlisten: return "unlisten " + id + " " + e.name;
    case Edit::Op::Focus: return "focus " + id;
    case Edit::Op::ScrollTop: return "scrolltop";
    case Edit::Op::Highlight:
        return "highlight " + id + " " + std::to_string(e.first) + ".." + std::to_string(e.last);
    case Edit::Op::Title: return "title " + quoted(e.value);
    }
    return "?";
}

// Insert puts the parent before the node here, unlike the Edit field order, and edit_from_json
// reads it back in the same order. An element without a namespace gets only three items.
nlohmann::json to_json(const Edit& e) {
    using nlohmann::json;
    switch (e.op) {
    case Edit::Op::CreateElement:
        return e.value.empty() ? json::array({"el", e.id, e.name}) : json::array({"el", e.id, e.name, e.value});
    case Edit::Op::CreateText: return json::array({"text", e.id, e.value});
    case Edit::Op::SetAttr: return json::array({"attr", e.id, e.name, e.value});
    case Edit::Op::RemoveAttr: return json::array({"unattr", e.id, e.name});
    case Edit::Op::SetText: return json::array({"settext", e.id, e.value});
    case Edit::Op::SetHtml: return json::array({"html", e.id, e.value});
    case Edit::Op::Insert: return json::array({"insert", e.parent, e.id, e.before});
    case Edit::Op::Remove: return json::array({"remove", e.id});
    case Edit::Op::Listen: return json::array({"listen", e.id, e.name});
    case Edit::Op::Unlisten: return json::array({"unlisten", e.id, e.name});
    case Edit::Op::Focus: return json::array({"focus", e.id});
    case Edit::Op::ScrollTop: return json::array({"scrolltop"});
    case Edit::Op::Highlight: return json::array({"highlight", e.id, e.first, e.last});
    case Edit::Op::Title: return json::array({"title", e.value});
    }
    return json();
}

// Missing items, wrong types and unknown ops all come out as std::invalid_argument, because json
// errors are rethrown with that type.
Edit edit_from_json(const nlohmann::json& j) {
    try {
        if (!j.is_array() || j.empty()) throw std::invalid_argument("edit is not a non-empty array");
        std::string op = j.at(0).get<std::string>();
        auto id = [&](std::size_t i) { return j.at(i).get<NodeId>(); };
        auto str = [&](std::size_t i) { return j.at(i).get<std::string>(); };
        if (op == "el") return {Edit::Op::CreateElement, id(1), 0, 0, str(2), j.size() > 3 ? str(3) : ""};
        if (op == "text") return {Edit::Op::CreateText, id(1), 0, 0, {}, str(2)};
        if (op == "attr") return {Edit::Op::SetAttr, id(1), 0, 0, str(2), str(3)};
        if (op == "unattr") return {Edit::Op::RemoveAttr, id(1), 0, 0, str(2), {}};
        if (op == "settext") return {Edit::Op::SetText, id(1), 0, 0, {}, str(2)};
        if (op == "html") return {Edit::Op::SetHtml, id(1), 0, 0, {}, str(2)};
        if (op == "insert") return {Edit::Op::Insert, id(2), id(1), id(3), {}, {}};
        if (op == "remove") return {Edit::Op::Remove, id(1), 0, 0, {}, {}};
        if (op == "listen") return {Edit::Op::Listen, id(1), 0, 0, str(2), {}};
        if (op == "unlisten") return {Edit::Op::Unlisten, id(1), 0, 0, str(2), {}};
        if (op == "focus") return {Edit::Op::Focus, id(1), 0, 0, {}, {}};
        if (op == "scrolltop") return {Edit::Op::ScrollTop, 0, 0, 0, {}, {}};
        if (op == "highlight") {
            return {Edit::Op::Highlight, id(1), 0, 0, {}, {}, j.at(2).get<std::int32_t>(), j.at(3).get<std::int32_t>()};
        }
        if (op == "title") return {Edit::Op::Title, 0, 0, 0, {}, str(1)};
        throw std::invalid_argument("unknown edit " + op);
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(std::string("malformed edit: ") + e.what());
    }
}

// ---- scope ----------------------------------------------------------------------------------

Scope::Scope(Runtime& rt, Scope* parent, Mounted* n)
    : node(n), rt_(rt), parent_(parent), depth_(parent ? parent->depth_ + 1 : 0) {}

// The scope takes itself out of the dirty list and the effect queue first, so flush never follows
// a pointer to it. Cleanups then run in reverse order of registration with this scope current.
Scope::~Scope() {
    unmounting = true;
    clear_sources();
    auto& d = rt_.dirty_;
    d.erase(std::remove(d.begin(), d.end(), this), d.end());
    auto& q = rt_.effects_;
    q.erase(std::remove_if(q.begin(), q.end(), [&](Effect* e) { return &e->scope == this; }), q.end());
    {
        Current cur(&rt_, this);
        for (auto it = effects_.rbegin(); it != effects_.rend(); ++it) {
            if ((*it)->cleanup) std::exchange((*it)->cleanup, {})();
        }
        // Destroying a frame destroys what it awaits; a late completion finds nobody.
        tasks_.clear();
    }
    effects_.clear();
    slots_.clear();
    contexts_.clear();
}

// Only the first change after a render reaches the runtime; later ones find dirty already set.
void Scope::source_changed() {
    if (dirty || unmounting) return;
    dirty = true;
    rt_.mark_dirty(*this);
}

// Checked only from the second render on, since the first render decides the number of hook slots.
void Scope::end_render() {
    if (rendered_once_ && next_slot_ != slots_.size()) {
        throw std::logic_error("a component called fewer hooks than at its first render");
    }
    rendered_once_ = true;
}

// A linear search over a few entries. add_context replaces the value for a type already present
// instead of adding a second one.
void* Scope::find_context(std::type_index t) {
    for (auto& [k, v] : contexts_) {
        if (k == t) return v.get();
    }
    return nullptr;
}

void Scope::add_context(std::type_index t, std::shared_ptr<void> value) {
    for (auto& [k, v] : contexts_) {
        if (k == t) {
            v = std::move(value);
            return;
        }
    }
    contexts_.emplace_back(t, std::move(value));
}

// Finished tasks are pruned before the new one is added, so the list does not grow with completed
// work. The task starts at once with this scope current.
void Scope::spawn(Task<void> t) {
    if (unmounting) return;  // an owner on its way out gets no new work
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const Task<void>& x) { return x.done(); }),
                 tasks_.end());
    tasks_.push_back(std::move(t));
    Current cur(&rt_, this);
    tasks_.back().start();
}

std::size_t Scope::live_tasks() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const Task<void>& x) { return x.valid() && !x.done(); }));
}

void Scope::queue_effect(Effect* e) { rt_.queue_effect(*e); }

Scope::Effect* Scope::add_effect() {
    effects_.push_back(std::make_unique<Effect>(*this));
    return effects_.back().get();
}

Scope::Effect::~Effect() = default;

// The queued flag keeps an effect in the queue at most once, however many of its sources change.
void Scope::Effect::source_changed() {
    if (queued || scope.unmounting) return;
    scope.runtime().queue_effect(*this);
}

// The previous cleanup runs before the body runs again, and Tracking records what this run reads
// as the effect's new sources.
void Scope::Effect::run() {
    Current cur(&scope.runtime(), &scope);
    if (cleanup) std::exchange(cleanup, {})();
    detail::Tracking track(this);
    cleanup = body();
}

// ---- hooks ----------------------------------------------------------------------------------

Scope& current_scope() {
    if (!t_scope) throw std::logic_error("a hook was used outside a component");
    return *t_scope;
}

Runtime& current_runtime() {
    if (!t_runtime) throw std::logic_error("no UI runtime is running on this thread");
    return *t_runtime;
}

void spawn(Task<void> task) { current_scope().spawn(std::move(task)); }

namespace detail {

// The slot keeps one Effect per call position across renders. The body is replaced on every render
// but queued only on the first, and later runs come from changes to what it read.
void register_effect(std::function<std::function<void()>()> body) {
    Scope& s = current_scope();
    bool fresh = false;
    Scope::Effect* e = s.slot<Scope::Effect*>([&] {
        fresh = true;
        return s.add_effect();
    });
    e->body = std::move(body);
    if (fresh) s.runtime().queue_effect(*e);
}

// Captures the loop, runtime and scope so that resume_in can make them current again when a
// coroutine resumes later from the loop.
ResumeContext current_resume_context() {
    Runtime& rt = current_runtime();
    return {&rt.loop(), &rt, t_scope};
}

void resume_in(const ResumeContext& cx, std::coroutine_handle<> h) {
    Current cur(cx.runtime, cx.scope);
    h.resume();
}

}  // namespace detail

// The timer resolves the future after ms on the loop's clock, and cancelling the future cancels
// the timer.
Future<void> sleep_ms(std::int64_t ms) {
    auto cx = detail::current_resume_context();
    auto [promise, future] = make_future<void>();
    TimerId id = cx.loop->schedule(ms, [p = promise] { p.set_value(); });
    promise.on_cancel([loop = cx.loop, id] { loop->cancel(id); });
    return future;
}

// ---- runtime --------------------------------------------------------------------------------

Runtime::Runtime(Loop& loop, EditSink sink)
    : loop_(loop), sink_(std::move(sink)), alive_(std::make_shared<bool>(true)) {
    // The root element uses root_id and is never created by an edit: the page must already have it
    // as the place where the top-level nodes go.
    root_ = std::make_unique<Mounted>();
    root_->kind = Mounted::Kind::Element;
    root_->id = root_id;
    by_id_.emplace(root_id, root_.get());
}

Runtime::~Runtime() {
    *alive_ = false;
    Differ d{*this};
    // Scopes and ids are dropped without Remove edits, since nothing will be sent after this.
    for (auto& c : root_->children) d.forget(*c);
    root_->children.clear();
}

// Any previous tree is removed, the new one is created and inserted at the root, and the
// synchronous flush sends those edits and runs the first effects.
void Runtime::mount(Node root) {
    Current cur(this, nullptr);
    Differ d{*this};
    for (auto& c : root_->children) d.remove(std::move(c));
    root_->children.clear();
    root_->children.push_back(d.create(std::move(root), root_.get(), nullptr, false));
    d.insert_roots(*root_->children.back(), root_id, 0);
    flush();
}

void Runtime::unmount() {
    Differ d{*this};
    for (auto& c : root_->children) d.remove(std::move(c));
    root_->children.clear();
    flush();
}

// Returns whether a handler ran. Afterwards flush runs synchronously, so the page gets the result
// of the event in the same turn.
bool Runtime::dispatch(NodeId id, const Event& ev) {
    // The user has moved on: a heading shown later must not take the focus from them.
    if (ev.type != "focus" && ev.type != "blur") heading_title_ = nullptr;
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return false;
    Mounted* target = it->second;
    // The page's field now holds the typed value: record it, so that rendering a different
    // value later (clearing the field, say) is seen as a change.
    // Only a field bound to a handler is controlled by its rendered value; an unbound one keeps
    // whatever the user typed.
    if ((ev.type == "input" || ev.type == "change") && target->kind == Mounted::Kind::Element &&
        std::any_of(target->listeners.begin(), target->listeners.end(),
                    [&](const Listener& l) { return l.event == ev.type; })) {
        for (auto& a : target->attrs) {
            if (a.name == "value") a.value = ev.value;
        }
    }
    bool ran = false;
    // Bubbles up from the target. The first element with listeners for this event runs all of
    // them, and then the walk stops.
    for (Mounted* m = target; m && !ran; m = m->parent) {
        if (m->kind != Mounted::Kind::Element) continue;
        std::vector<Handler> hs;
        for (auto& l : m->listeners) {
            if (l.event == ev.type) hs.push_back(l.handler);
        }
        if (hs.empty()) continue;
        Current cur(this, m->owner);
        for (auto& h : hs) h(ev);
        ran = true;
    }
    flush();
    return ran;
}

void Runtime::mark_dirty(Scope& s) {
    dirty_.push_back(&s);
    schedule_flush();
}

void Runtime::queue_effect(Scope::Effect& e) {
    if (e.queued) return;
    e.queued = true;
    effects_.push_back(&e);
    schedule_flush();
}

// Several changes in one turn share one posted flush. The weak_ptr lets a flush posted after the
// runtime's destruction find the flag gone and return.
void Runtime::schedule_flush() {
    if (flush_posted_ || flushing_) return;
    flush_posted_ = true;
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        auto a = alive.lock();
        if (!a || !*a) return;
        flush_posted_ = false;
        flush();
    });
}

// A flush is not re-entered; a nested call returns at once and the outer loop picks up the new
// work. Reset clears the flag even when an exception escapes.
void Runtime::flush() {
    if (flushing_) return;
    flushing_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{flushing_};
    Current cur(this, nullptr);
    Differ d{*this};
    for (int round = 0;; ++round) {
        // Effects that keep changing signals they also cause to re-render would loop forever;
        // after 101 rounds this is reported as an error.
        if (round > 100) throw std::logic_error("rendering does not settle: effects keep changing what they read");
        while (!dirty_.empty()) {
            // Shallowest first: re-rendering a parent re-renders its dirty children through patch
            // and clears their flag, so the check below skips them.
            auto it = std::min_element(dirty_.begin(), dirty_.end(),
                                       [](const Scope* a, const Scope* b) { return a->depth() < b->depth(); });
            Scope* s = *it;
            dirty_.erase(it);
            if (!s->dirty || s->unmounting) continue;
            auto [parent, anchor] = Differ::place_of(*s->node);
            d.rerender(*s->node, parent, anchor);
        }
        // Runs after the re-renders, so an h1 that has just appeared can take the focus in the
        // same batch.
        if (heading_title_) resolve_heading();
        if (!edits_.empty()) {
            std::vector<Edit> batch;
            batch.swap(edits_);
            if (sink_) sink_(batch);
        }
        // Edits go out before effects run; any changes the effects cause get another round and
        // another batch.
        if (effects_.empty()) {
            if (dirty_.empty()) break;
            continue;
        }
        std::vector<Scope::Effect*> due;
        due.swap(effects_);
        for (std::size_t i = 0; i < due.size(); ++i) {
            Scope::Effect* e = due[i];
            e->queued = false;
            // Each effect's queued flag is cleared before it runs, so an effect can queue itself
            // again for the next round.
            e->run();
            // An effect may unmount nothing here (no render runs in between), so the rest stay valid.
        }
    }
}

// The full set of edits that rebuilds the current page from nothing, with the existing ids and the
// current title.
std::vector<Edit> Runtime::snapshot() const {
    std::vector<Edit> out;
    Differ d{const_cast<Runtime&>(*this)};
    for (auto& c : root_->children) {
        d.replay(*c, out);
        std::vector<NodeId> roots;
        dom_roots(*c, roots);
        for (NodeId id : roots) out.push_back({Edit::Op::Insert, id, root_id, 0, {}, {}});
    }
    if (!title_.empty()) out.push_back({Edit::Op::Title, 0, 0, 0, {}, title_});
    return out;
}

void Runtime::focus(NodeId id) {
    // Root or unknown ids are ignored, so the edit never points at a node the page does not have.
    if (id == root_id || !by_id_.contains(id)) return;
    edits_.push_back({Edit::Op::Focus, id, 0, 0, {}, {}});
    schedule_flush();
}

void Runtime::scroll_to_top() {
    edits_.push_back({Edit::Op::ScrollTop, 0, 0, 0, {}, {}});
    schedule_flush();
}

void Runtime::highlight(NodeId id, int first, int last) {
    if (id == root_id || !by_id_.contains(id)) return;
    edits_.push_back({Edit::Op::Highlight, id, 0, 0, {}, {}, first, last});
    schedule_flush();
}

void Runtime::clear_highlight() {
    // Id 0 with the range 0..-1 clears every highlight.
    edits_.push_back({Edit::Op::Highlight, 0, 0, 0, {}, {}, 0, -1});
    schedule_flush();
}

namespace {
// Depth-first in document order, skipping the root, so the first matching element in the page
// wins.
const Mounted* element_with_attr(const Mounted& m, std::string_view name, std::string_view value) {
    if (m.kind == Mounted::Kind::Element && m.id != root_id) {
        for (const auto& a : m.attrs)
            if (a.name == name && a.value == value) return &m;
    }
    for (const auto& c : m.children) {
        if (const Mounted* f = element_with_attr(*c, name, value)) return f;
    }
    return nullptr;
}
}  // namespace

NodeId Runtime::element_with(std::string_view name, std::string_view value) const {
    if (!root_) return 0;
    const Mounted* m = element_with_attr(*root_, name, value);
    return m ? m->id : 0;
}

void Runtime::set_title(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    edits_.push_back({Edit::Op::Title, 0, 0, 0, {}, title_});
    schedule_flush();
}

// Without a callback, the title is the heading's text as it is. The request stays pending until an
// h1 exists, or until dispatch drops it on a user event.
void Runtime::focus_heading(std::function<std::string(const std::string&)> title_of) {
    heading_title_ = title_of ? std::move(title_of) : [](const std::string& h) { return h; };
    schedule_flush();
}

namespace {
const Mounted* first_element(const Mounted& m, std::string_view tag) {
    if (m.kind == Mounted::Kind::Element && m.tag == tag && m.id != root_id) return &m;
    for (const auto& c : m.children) {
        if (const Mounted* f = first_element(*c, tag)) return f;
    }
    return nullptr;
}

void gather_text(const Mounted& m, std::string& out) {
    if (m.kind == Mounted::Kind::Text) out += m.text;
    for (const auto& c : m.children) gather_text(*c, out);
}

}  // namespace

// With no h1 yet, the request stays pending for a later flush. The first h1 in document order is
// used, and its title is built from the text of all its descendants with whitespace collapsed.
void Runtime::resolve_heading() {
    const Mounted* h1 = first_element(*root_, "h1");
    if (!h1) return;
    auto title_of = std::exchange(heading_title_, nullptr);
    std::string heading;
    gather_text(*h1, heading);
    edits_.push_back({Edit::Op::Focus, h1->id, 0, 0, {}, {}});
    set_title(title_of(collapse_whitespace(heading)));
}

void focus_node(const NodeRef& r) { current_runtime().focus(r.id()); }
void scroll_page_to_top() { current_runtime().scroll_to_top(); }
void highlight_words(const NodeRef& r, int first, int last) { current_runtime().highlight(r.id(), first, last); }
void set_page_title(std::string title) { current_runtime().set_title(std::move(title)); }

}  // namespace brindel::ui
