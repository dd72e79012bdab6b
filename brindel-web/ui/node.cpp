/*
 * Builds the description tree that components return. Small functions make Props: attributes,
 * listeners, a key, a ref or raw inner HTML. element folds a Props list into one ElementData,
 * merges repeated attributes and lifts the key onto the Node. attr is the only attribute maker
 * that checks the name; the named helpers build their Prop directly. collapse_whitespace and
 * escape_html prepare text.
 */
#include "ui/node.hpp"

#include <stdexcept>

namespace brindel::ui {

namespace {
Prop attr_prop(std::string name, std::string value) {
    Prop p;
    p.kind = Prop::Kind::Attr;
    p.name = std::move(name);
    p.value = std::move(value);
    return p;
}
Prop listener_prop(std::string event, Handler h) {
    Prop p;
    p.kind = Prop::Kind::Listener;
    p.name = std::move(event);
    p.handler = std::move(h);
    return p;
}
// The first two letters match in either case, so attr refuses "onclick", "OnLoad" and any other
// name that starts with those two letters.
bool starts_with_on(std::string_view n) {
    return n.size() >= 2 && (n[0] == 'o' || n[0] == 'O') && (n[1] == 'n' || n[1] == 'N');
}
}  // namespace

Prop attr(std::string name, std::string value) {
    if (name.empty()) throw std::invalid_argument("attribute without a name");
    // Inline handlers would bypass the event protocol and are blocked by the page's policy.
    if (starts_with_on(name)) throw std::invalid_argument("inline handler attribute refused: " + name);
    return attr_prop(std::move(name), std::move(value));
}
// For boolean attributes, on gives an attribute with an empty value and off gives a default Prop{}
// in place of the attribute.
Prop flag(std::string name, bool on) { return on ? attr(std::move(name), "") : Prop{}; }
Prop when(bool cond, Prop p) { return cond ? std::move(p) : Prop{}; }

Prop cls(std::string classes) { return attr_prop("class", std::move(classes)); }
Prop id(std::string value) { return attr_prop("id", std::move(value)); }
Prop href(std::string value) { return attr_prop("href", std::move(value)); }
Prop type(std::string value) { return attr_prop("type", std::move(value)); }
Prop value(std::string value) { return attr_prop("value", std::move(value)); }
Prop name(std::string value) { return attr_prop("name", std::move(value)); }
Prop placeholder(std::string value) { return attr_prop("placeholder", std::move(value)); }
Prop title(std::string value) { return attr_prop("title", std::move(value)); }
Prop role(std::string value) { return attr_prop("role", std::move(value)); }
// aria and data add a prefix to the name, so aria("label", "Nom") sets aria-label; like the
// helpers around them, they skip the checks in attr.
Prop aria(std::string what, std::string value) { return attr_prop("aria-" + what, std::move(value)); }
Prop data(std::string what, std::string value) { return attr_prop("data-" + what, std::move(value)); }
Prop test_id(std::string value) { return attr_prop("data-testid", std::move(value)); }
Prop style(std::string value) { return attr_prop("style", std::move(value)); }
Prop src(std::string value) { return attr_prop("src", std::move(value)); }
Prop alt(std::string value) { return attr_prop("alt", std::move(value)); }
Prop for_(std::string value) { return attr_prop("for", std::move(value)); }
Prop disabled(bool on) { return flag("disabled", on); }

Prop key(std::string k) {
    Prop p;
    p.kind = Prop::Kind::Key;
    p.value = std::move(k);
    return p;
}
// The Prop holds the ref's handle rather than the NodeRef itself; element moves it into
// ElementData::ref.
Prop ref(const NodeRef& r) {
    Prop p;
    p.kind = Prop::Kind::Ref;
    p.ref = r.handle();
    return p;
}
Prop inner_html(std::string html) {
    Prop p;
    p.kind = Prop::Kind::Html;
    p.value = std::move(html);
    return p;
}

Prop on(std::string event, Handler h) { return listener_prop(std::move(event), std::move(h)); }
// Each typed helper wraps a plain callback in a Handler: on_input, on_change and on_keydown pass
// it Event::value, and the others drop the event.
Prop on_click(std::function<void()> f) {
    return on("click", [f = std::move(f)](const Event&) { f(); });
}
Prop on_input(std::function<void(const std::string&)> f) {
    return on("input", [f = std::move(f)](const Event& e) { f(e.value); });
}
Prop on_change(std::function<void(const std::string&)> f) {
    return on("change", [f = std::move(f)](const Event& e) { f(e.value); });
}
Prop on_submit(std::function<void()> f) {
    return on("submit", [f = std::move(f)](const Event&) { f(); });
}
Prop on_keydown(std::function<void(const std::string&)> f) {
    return on("keydown", [f = std::move(f)](const Event& e) { f(e.value); });
}
Prop on_focus(std::function<void()> f) {
    return on("focus", [f = std::move(f)](const Event&) { f(); });
}
Prop on_blur(std::function<void()> f) {
    return on("blur", [f = std::move(f)](const Event&) { f(); });
}

Node text(std::string s) {
    Node n;
    n.data = TextData{std::move(s)};
    return n;
}
Node empty() { return Node{}; }
Node fragment(std::vector<Node> children) {
    Node n;
    n.data = FragmentData{std::move(children)};
    return n;
}
// This replaces any key the node already had, including one set by a key prop inside element.
Node keyed(std::string key, Node n) {
    n.key = std::move(key);
    return n;
}

Node element(std::string tag, Props props, std::vector<Node> children) {
    Node n;
    ElementData e;
    e.tag = std::move(tag);
    // Props apply in order, and attrs keeps each name at the position where it first appeared.
    e.attrs.reserve(props.size());
    for (const Prop& p : props) {
        switch (p.kind) {
        case Prop::Kind::None:
            break;
        case Prop::Kind::Attr: {
            bool replaced = false;
            for (auto& a : e.attrs) {
                if (a.name == p.name) {
                    // Two class props add up; any other attribute given twice: the last wins.
                    if (p.name == "class" && !a.value.empty() && !p.value.empty()) {
                        a.value += ' ';
                        a.value += p.value;
                    } else {
                        a.value = p.value;
                    }
                    replaced = true;
                    break;
                }
            }
            if (!replaced) e.attrs.push_back(Attr{std::move(p.name), std::move(p.value)});
            break;
        }
        case Prop::Kind::Listener:
            // Listeners are not merged: two on_click props keep two entries, in order.
            e.listeners.push_back(Listener{std::move(p.name), std::move(p.handler)});
            break;
        case Prop::Kind::Key:
            n.key = std::move(p.value);
            break;
        case Prop::Kind::Html:
            e.inner_html = std::move(p.value);
            break;
        case Prop::Kind::Ref:
            e.ref = std::move(p.ref);
            break;
        }
    }
    // Raw inner HTML and child nodes exclude each other. The check comes after the props loop, so
    // the order of the props does not matter.
    if (e.inner_html && !children.empty()) {
        throw std::invalid_argument("element <" + e.tag + "> has both raw HTML and children");
    }
    e.children = std::move(children);
    n.data = std::move(e);
    return n;
}

// Leading blanks are dropped, and one space is added only before a following non-blank, which
// trims the end too. Example: two spaces, a, space, newline, tab, b, two spaces gives "a b". Only
// space, newline, tab and carriage return count as blanks.
std::string collapse_whitespace(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = !out.empty();
        } else {
            if (space) out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

// Only &, <, > and the double quote become entities; every other character, the single quote
// included, is copied as it is.
std::string escape_html(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace brindel::ui
