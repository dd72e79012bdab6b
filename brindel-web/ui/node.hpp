#pragma once
// Virtual nodes and the builders screens are written with:
//
//   div({cls("card"), on_click([&] { ... })}, p({}, text("Bonjour")), "plain text child")
//
// A node is a plain value; rendering diffs it against the mounted tree.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brindel::ui {

struct Node;

// What a DOM event carries back. For input and change: the field's value (a checkbox sends
// "true"/"false"); for keydown: the key name ("Enter", "a", "Escape"); otherwise empty.
struct Event {
    std::string type;
    std::string value;
};
using Handler = std::function<void(const Event&)>;

struct Attr {
    std::string name;
    std::string value;
    bool operator==(const Attr&) const = default;
};

struct Listener {
    std::string event;
    Handler handler;
};

// Type-erased component call: the function and its stored arguments.
struct ComponentBody {
    virtual ~ComponentBody() = default;
    virtual Node render() const = 0;
    // True when both call the same function with equal arguments; arguments that cannot be
    // compared (callbacks) make it false, so such components re-render with their parent.
    virtual bool same_as(const ComponentBody& other) const = 0;
};

struct ElementData {
    std::string tag;
    std::shared_ptr<std::uint32_t> ref;  // receives the DOM node's id while mounted
    std::vector<Attr> attrs;
    std::vector<Listener> listeners;
    std::optional<std::string> inner_html;  // raw HTML; excludes children
    std::vector<Node> children;
};
struct TextData {
    std::string text;
};
struct FragmentData {
    std::vector<Node> children;
};
struct ComponentData {
    void (*type)() = nullptr;  // identity of the component function
    std::shared_ptr<const ComponentBody> body;
};

struct Node {
    std::string key;  // identity among siblings; empty means "by position"
    std::variant<std::monostate, TextData, ElementData, FragmentData, ComponentData> data;

    bool is_empty() const { return data.index() == 0; }
    const ElementData* element() const { return std::get_if<ElementData>(&data); }
    ElementData* element() { return std::get_if<ElementData>(&data); }
};

// A handle on the page node an element is mounted as, for the page commands that name a node
// (focus, word highlighting). Copies share the handle; id() is 0 while nothing is mounted with it.
class NodeRef {
public:
    NodeRef() : id_(std::make_shared<std::uint32_t>(0)) {}
    std::uint32_t id() const { return *id_; }
    bool operator==(const NodeRef& o) const { return id_ == o.id_; }
    const std::shared_ptr<std::uint32_t>& handle() const { return id_; }

private:
    std::shared_ptr<std::uint32_t> id_;
};

// ---- properties of an element ---------------------------------------------------------------

struct Prop {
    enum class Kind : std::uint8_t { None, Attr, Listener, Key, Html, Ref };
    Kind kind = Kind::None;
    // Mutable so that an element can take them out of its (const) initializer list instead of
    // copying: a prop list is built for one element and used once.
    mutable std::string name;
    mutable std::string value;
    mutable Handler handler;
    mutable std::shared_ptr<std::uint32_t> ref;
};
using Props = std::initializer_list<Prop>;

// Any attribute. Names starting with "on" are refused: listeners go through on_*().
Prop attr(std::string name, std::string value);
// Present (empty value) when on, absent otherwise: disabled, checked, hidden, required…
Prop flag(std::string name, bool on);
// A property that does nothing; for conditional props: when(cond, cls("x")).
Prop when(bool cond, Prop p);

Prop cls(std::string classes);
Prop id(std::string value);
Prop href(std::string value);
Prop type(std::string value);
Prop value(std::string value);  // for inputs: the field's current value
Prop name(std::string value);
Prop placeholder(std::string value);
Prop title(std::string value);
Prop role(std::string value);
Prop aria(std::string what, std::string value);  // aria("label", "Fermer") → aria-label
Prop data(std::string what, std::string value);  // data("x", "1") → data-x
Prop test_id(std::string value);                 // data-testid, for tests
Prop style(std::string value);
Prop src(std::string value);
Prop alt(std::string value);
Prop for_(std::string value);  // <label for=…>
Prop disabled(bool on = true);

Prop key(std::string k);
// Binds a NodeRef to this element.
Prop ref(const NodeRef& r);
// Raw HTML inside the element (sheets, figures, icons). Never pass text from outside input
// that was not produced by a trusted renderer.
Prop inner_html(std::string html);

Prop on(std::string event, Handler h);
Prop on_click(std::function<void()> f);
Prop on_input(std::function<void(const std::string&)> f);    // value after each keystroke
Prop on_change(std::function<void(const std::string&)> f);   // committed value
Prop on_submit(std::function<void()> f);                     // default always prevented
Prop on_keydown(std::function<void(const std::string&)> f);  // key name
Prop on_focus(std::function<void()> f);
Prop on_blur(std::function<void()> f);

// ---- nodes ----------------------------------------------------------------------------------

Node text(std::string s);
Node empty();
Node fragment(std::vector<Node> children);
Node keyed(std::string key, Node n);
Node element(std::string tag, Props props, std::vector<Node> children);

namespace detail {
inline void append_child(std::vector<Node>& out, Node n) { out.push_back(std::move(n)); }
inline void append_child(std::vector<Node>& out, std::vector<Node> ns) {
    for (auto& n : ns) out.push_back(std::move(n));
}
inline void append_child(std::vector<Node>& out, std::optional<Node> n) {
    if (n) out.push_back(std::move(*n));
}
inline void append_child(std::vector<Node>& out, std::string s) { out.push_back(text(std::move(s))); }
inline void append_child(std::vector<Node>& out, std::string_view s) { out.push_back(text(std::string(s))); }
inline void append_child(std::vector<Node>& out, const char* s) { out.push_back(text(s)); }
}  // namespace detail

template <class... C>
Node el(std::string tag, Props props, C&&... children) {
    std::vector<Node> kids;
    kids.reserve(sizeof...(C));
    (detail::append_child(kids, std::forward<C>(children)), ...);
    return element(std::move(tag), props, std::move(kids));
}

template <class... C>
Node fragment(Node first, C&&... rest) {
    std::vector<Node> kids;
    kids.push_back(std::move(first));
    (detail::append_child(kids, std::forward<C>(rest)), ...);
    return fragment(std::move(kids));
}

#define BRINDEL_UI_TAG(fn, tag)                                    \
    template <class... C>                                          \
    Node fn(Props props, C&&... children) {                        \
        return el(tag, props, std::forward<C>(children)...);       \
    }
BRINDEL_UI_TAG(div, "div")
BRINDEL_UI_TAG(span, "span")
BRINDEL_UI_TAG(p, "p")
BRINDEL_UI_TAG(a, "a")
BRINDEL_UI_TAG(button, "button")
BRINDEL_UI_TAG(input, "input")
BRINDEL_UI_TAG(textarea, "textarea")
BRINDEL_UI_TAG(select, "select")
BRINDEL_UI_TAG(option, "option")
BRINDEL_UI_TAG(form, "form")
BRINDEL_UI_TAG(label, "label")
BRINDEL_UI_TAG(ul, "ul")
BRINDEL_UI_TAG(ol, "ol")
BRINDEL_UI_TAG(li, "li")
BRINDEL_UI_TAG(h1, "h1")
BRINDEL_UI_TAG(h2, "h2")
BRINDEL_UI_TAG(h3, "h3")
BRINDEL_UI_TAG(h4, "h4")
BRINDEL_UI_TAG(nav, "nav")
BRINDEL_UI_TAG(section, "section")
BRINDEL_UI_TAG(article, "article")
BRINDEL_UI_TAG(aside, "aside")
BRINDEL_UI_TAG(header, "header")
BRINDEL_UI_TAG(footer, "footer")
BRINDEL_UI_TAG(main_, "main")
BRINDEL_UI_TAG(strong, "strong")
BRINDEL_UI_TAG(em, "em")
BRINDEL_UI_TAG(small, "small")
BRINDEL_UI_TAG(img, "img")
BRINDEL_UI_TAG(table, "table")
BRINDEL_UI_TAG(thead, "thead")
BRINDEL_UI_TAG(tbody, "tbody")
BRINDEL_UI_TAG(tr, "tr")
BRINDEL_UI_TAG(th, "th")
BRINDEL_UI_TAG(td, "td")
BRINDEL_UI_TAG(figure, "figure")
BRINDEL_UI_TAG(figcaption, "figcaption")
BRINDEL_UI_TAG(dialog, "dialog")
BRINDEL_UI_TAG(progress, "progress")
#undef BRINDEL_UI_TAG

// ---- components -----------------------------------------------------------------------------

namespace detail {
// Arguments are stored by value; a string_view argument is stored as a string so that the
// component never reads a temporary that is gone by the time it renders again.
template <class P>
using stored_t = std::conditional_t<std::is_same_v<std::decay_t<P>, std::string_view>, std::string,
                                    std::decay_t<P>>;

template <class... P>
struct ComponentCall final : ComponentBody {
    Node (*fn)(P...);
    std::tuple<stored_t<P>...> args;

    template <class... A>
    explicit ComponentCall(Node (*f)(P...), A&&... a) : fn(f), args(std::forward<A>(a)...) {}

    Node render() const override {
        return std::apply([this](const auto&... a) { return fn(a...); }, args);
    }
    bool same_as(const ComponentBody& other) const override {
        auto* o = dynamic_cast<const ComponentCall*>(&other);
        if (!o || o->fn != fn) return false;
        if constexpr ((std::equality_comparable<stored_t<P>> && ...)) {
            return o->args == args;
        } else {
            return false;
        }
    }
};
}  // namespace detail

// A component: a function returning a node, called with its properties. Its hooks live as
// long as it stays at the same place (same function, same position or key) in the tree.
template <class... P, class... A>
Node component(Node (*fn)(P...), A&&... args) {
    static_assert(sizeof...(P) == sizeof...(A), "component: wrong number of properties");
    Node n;
    n.data = ComponentData{reinterpret_cast<void (*)()>(fn),
                           std::make_shared<detail::ComponentCall<P...>>(fn, std::forward<A>(args)...)};
    return n;
}

// Escaping for HTML text and attribute values (& < > ").
std::string escape_html(std::string_view s);

// Text as a page shows it: runs of white space as one space, none at either end.
std::string collapse_whitespace(std::string_view s);

}  // namespace brindel::ui
