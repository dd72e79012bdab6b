#pragma once
// The runtime: mounts a node tree, keeps component scopes and their hooks, re-renders the
// components whose signals changed, diffs, and hands compact DOM edits to a sink (the page
// bridge or the headless DOM). Single-threaded: everything runs on the UI loop.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/loop.hpp"
#include "ui/node.hpp"
#include "ui/signal.hpp"
#include "ui/task.hpp"

namespace brindel::ui {

using NodeId = std::uint32_t;
// The container the tree is mounted into (the page's application element).
inline constexpr NodeId root_id = 0;

// One DOM change. Ids name DOM nodes; they are never reused in a runtime's life.
struct Edit {
    enum class Op : std::uint8_t {
        CreateElement,  // id, name = tag, value = "svg" for SVG-namespace elements
        CreateText,     // id, value = text
        SetAttr,        // id, name, value
        RemoveAttr,     // id, name
        SetText,        // id, value
        SetHtml,        // id, value = raw inner HTML (replaces the children)
        Insert,         // parent, id, before (0: append); moves the node if already placed
        Remove,         // id: detaches the node; its subtree's ids are dead
        Listen,         // id, name = event type
        Unlisten,       // id, name = event type
        // Page commands, applied in order with the edits (they change no node):
        Focus,      // id: gives it the keyboard focus (a node that cannot take it is made focusable)
        ScrollTop,  // scrolls the page to its top
        Highlight,  // id, first, last: marks its words first..last (first > last or id 0: none)
        Title,      // value: the page's title (the window's follows)
    };
    Op op;
    NodeId id = 0;
    NodeId parent = 0;
    NodeId before = 0;
    std::string name;
    std::string value;
    std::int32_t first = 0;  // Highlight
    std::int32_t last = -1;

    bool operator==(const Edit&) const = default;
};

// Readable one-line form, for tests and logs: `el 3 div`, `text 4 "Bonjour"`,
// `attr 3 class "x"`, `unattr 3 class`, `settext 4 "x"`, `html 3 "<b>"`, `insert 3 in 0 before 5`,
// `remove 3`, `listen 3 click`, `unlisten 3 click`, `focus 3`, `scrolltop`, `highlight 3 2..5`,
// `title "Le hall"`.
std::string describe(const Edit& e);
// Wire form: a JSON array, e.g. ["el",3,"div"], ["insert",0,3,0], ["focus",3], ["scrolltop"],
// ["highlight",3,2,5], ["title","Le hall"].
nlohmann::json to_json(const Edit& e);
Edit edit_from_json(const nlohmann::json& j);  // throws std::invalid_argument

using EditSink = std::function<void(const std::vector<Edit>&)>;

// Thrown by use_context when no parent provides the type.
class MissingContext : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Runtime;
struct Mounted;

// A mounted component's state: hook slots, contexts, effects and tasks.
class Scope final : public detail::Observer {
public:
    Scope(Runtime& rt, Scope* parent, Mounted* node);
    ~Scope() override;

    void source_changed() override;

    Runtime& runtime() { return rt_; }
    Scope* parent() const { return parent_; }
    std::size_t depth() const { return depth_; }

    // Hook slots, by call order within a render.
    template <class T, class Make>
    T& slot(Make&& make);

    void* find_context(std::type_index t);
    void add_context(std::type_index t, std::shared_ptr<void> value);

    void spawn(Task<void> t);
    std::size_t live_tasks() const;

    // Internal: render bookkeeping.
    void begin_render() { next_slot_ = 0; }
    void end_render();
    struct Effect;
    void queue_effect(Effect* e);
    Effect* add_effect();

    Mounted* node;
    bool dirty = false;
    bool unmounting = false;

private:
    friend class Runtime;
    Runtime& rt_;
    Scope* parent_;
    std::size_t depth_;
    std::vector<std::unique_ptr<std::any>> slots_;
    std::size_t next_slot_ = 0;
    std::size_t slots_at_first_render_ = 0;
    bool rendered_once_ = false;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> contexts_;
    std::vector<Task<void>> tasks_;
    std::vector<std::unique_ptr<Effect>> effects_;
};

struct Scope::Effect final : detail::Observer {
    Effect(Scope& s) : scope(s) {}
    ~Effect() override;
    void source_changed() override;
    void run();
    Scope& scope;
    std::function<std::function<void()>()> body;  // returns the cleanup (may be empty)
    std::function<void()> cleanup;
    bool queued = false;
};

// ---- hooks (call them only while a component renders) --------------------------------------

Scope& current_scope();  // throws std::logic_error outside a component
Runtime& current_runtime();

template <class T>
Signal<T> use_signal(T initial) {
    return current_scope().slot<Signal<T>>([&] { return Signal<T>(std::move(initial)); });
}

template <class F>
auto use_memo(F fn) -> Memo<std::decay_t<decltype(fn())>> {
    using T = std::decay_t<decltype(fn())>;
    bool fresh = false;
    Scope& s = current_scope();
    auto& m = s.slot<Memo<T>>([&] {
        fresh = true;
        return Memo<T>(std::function<T()>(fn));
    });
    // Values captured from this render's properties stay valid: the function is refreshed.
    if (!fresh) m.refresh(std::function<T()>(std::move(fn)));
    return m;
}

namespace detail {
void register_effect(std::function<std::function<void()>()> body);
}

// A value derived from signals (and this render's properties), computed when read and cached
// until a signal it read changes or the component renders again.
// Runs after the render that is being built has been applied, and again (after the next
// render) whenever a signal it read has changed. If fn returns a function, that function runs
// before the next run and when the component is unmounted.
template <class F>
void use_effect(F fn) {
    if constexpr (std::is_void_v<decltype(fn())>) {
        detail::register_effect([fn = std::move(fn)]() mutable -> std::function<void()> {
            fn();
            return {};
        });
    } else {
        detail::register_effect([fn = std::move(fn)]() mutable -> std::function<void()> { return fn(); });
    }
}

// Makes a value available to every component below. The value given at the first render is
// kept for the scope's life; later calls return it unchanged.
template <class T>
T& provide_context(T value) {
    Scope& s = current_scope();
    auto& holder = s.slot<std::shared_ptr<T>>([&] { return std::make_shared<T>(std::move(value)); });
    if (!s.find_context(typeid(T)) || s.find_context(typeid(T)) != holder.get()) {
        s.add_context(typeid(T), holder);
    }
    return *holder;
}

// The nearest value of type T provided by this component or a parent; MissingContext if none.
template <class T>
T& use_context() {
    for (Scope* s = &current_scope(); s; s = s->parent()) {
        if (void* v = s->find_context(typeid(T))) return *static_cast<T*>(v);
    }
    throw MissingContext(std::string("no context provides ") + typeid(T).name());
}
template <class T>
T* try_use_context() {
    for (Scope* s = &current_scope(); s; s = s->parent()) {
        if (void* v = s->find_context(typeid(T))) return static_cast<T*>(v);
    }
    return nullptr;
}

// A NodeRef kept for the component's life.
inline NodeRef use_node_ref() {
    return current_scope().slot<NodeRef>([] { return NodeRef(); });
}

// Page commands from the component being rendered or run (effect, handler, task); they reach
// the page with the next batch of edits. A ref that is not mounted is ignored.
void focus_node(const NodeRef& r);
void scroll_page_to_top();
void highlight_words(const NodeRef& r, int first, int last);  // first > last: clears
void set_page_title(std::string title);

// Starts a task owned by the current component (render, effect, event handler or task of that
// component). The task runs until its first suspension at once; it is destroyed, wherever it
// waits, when the component is unmounted.
void spawn(Task<void> task);

// The state of an asynchronous load.
template <class T>
class LoadState {
public:
    static LoadState pending() { return LoadState(); }
    static LoadState ready(T v) {
        LoadState s;
        s.value_ = std::make_shared<const T>(std::move(v));
        return s;
    }
    static LoadState failed(std::string error) {
        LoadState s;
        s.error_ = std::move(error);
        s.failed_ = true;
        return s;
    }
    bool is_pending() const { return !value_ && !failed_; }
    bool is_ready() const { return static_cast<bool>(value_); }
    bool is_failed() const { return failed_; }
    const T* value() const { return value_.get(); }
    const std::string& error() const { return error_; }
    bool operator==(const LoadState& o) const {
        return value_ == o.value_ && failed_ == o.failed_ && error_ == o.error_;
    }

private:
    std::shared_ptr<const T> value_;
    std::string error_;
    bool failed_ = false;
};

namespace detail {
// The factory travels into the task's frame: a coroutine lambda reads its captures through
// the lambda object, which must outlive the work it started.
template <class T, class F>
Task<void> load_into(Signal<LoadState<T>> state, F make) {
    try {
        T v = co_await make();
        state.set(LoadState<T>::ready(std::move(v)));
    } catch (const std::exception& e) {
        state.set(LoadState<T>::failed(e.what()));
    }
}
}  // namespace detail

// Starts make() once, when the component is first rendered; the returned signal is pending
// until the task returns (ready) or throws (failed, with the exception's message). `make` may
// be a coroutine lambda with captures: it is kept alive while its task runs.
template <class F>
auto use_resource(F make) -> Signal<LoadState<typename std::invoke_result_t<F&>::value_type>> {
    using T = typename std::invoke_result_t<F&>::value_type;
    bool fresh = false;
    auto state = current_scope().slot<Signal<LoadState<T>>>([&] {
        fresh = true;
        return Signal<LoadState<T>>(LoadState<T>::pending());
    });
    if (fresh) spawn(detail::load_into<T, F>(state, std::move(make)));
    return state;
}

// ---- the runtime ----------------------------------------------------------------------------

class Runtime {
public:
    Runtime(Loop& loop, EditSink sink);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Renders the tree into the root container (replacing what was mounted) and emits edits.
    void mount(Node root);
    // Unmounts everything: scopes drop state, run effect cleanups, destroy tasks.
    void unmount();

    // Delivers an event to node `id` or, failing a listener there, its nearest ancestor that
    // has one; then renders what the handler changed. Unknown ids are ignored (the page may
    // report an event for a node removed a moment ago). Returns whether a handler ran.
    bool dispatch(NodeId id, const Event& ev);

    // Re-renders dirty components (parents first), emits the edits, runs due effects; repeats
    // while that makes more work. Called by dispatch and by a posted callback after writes
    // from tasks or timers.
    void flush();

    // Edits that rebuild the whole current DOM into an empty root container (for a page that
    // was reloaded).
    std::vector<Edit> snapshot() const;

    Loop& loop() { return loop_; }

    // ---- page commands (see Edit), sent with the next batch ----
    void focus(NodeId id);  // unknown ids are ignored
    void scroll_to_top();
    // Marks words first..last (white-separated, from 0) of an element's text without moving the
    // layout; one mark at a time, so a new one replaces the last. first > last clears it, and
    // so does a clear with no element.
    void highlight(NodeId id, int first, int last);
    void clear_highlight();
    // The first mounted element whose attribute `name` is `value` (0: none), for marks that
    // name a page block rather than hold a ref to it.
    NodeId element_with(std::string_view name, std::string_view value) const;
    void set_title(std::string title);
    const std::string& title() const { return title_; }
    // Focuses the page's first h1 as soon as one is shown (at once, or after later renders)
    // and titles the page title_of(its text). A user's click, key or input before that cancels
    // it, so focus never jumps away from where the user went.
    void focus_heading(std::function<std::string(const std::string& heading)> title_of);
    bool heading_pending() const { return static_cast<bool>(heading_title_); }

    // Internal.
    void mark_dirty(Scope& s);
    void queue_effect(Scope::Effect& e);
    void schedule_flush();

private:
    friend class Scope;
    friend struct Differ;
    friend struct RuntimeAccess;
    Loop& loop_;
    EditSink sink_;
    std::unique_ptr<Mounted> root_;
    std::vector<Edit> edits_;
    std::vector<Scope*> dirty_;
    std::vector<Scope::Effect*> effects_;
    std::unordered_map<NodeId, Mounted*> by_id_;
    NodeId next_id_ = 1;
    bool flush_posted_ = false;
    bool flushing_ = false;
    std::string title_;
    std::function<std::string(const std::string&)> heading_title_;
    void resolve_heading();
    std::shared_ptr<bool> alive_;
};

// ---- templates ------------------------------------------------------------------------------

template <class T, class Make>
T& Scope::slot(Make&& make) {
    if (next_slot_ < slots_.size()) {
        T* v = std::any_cast<T>(slots_[next_slot_].get());
        if (!v) throw std::logic_error("hooks called in a different order than at the first render");
        ++next_slot_;
        return *v;
    }
    if (rendered_once_) throw std::logic_error("a hook was added after the first render");
    slots_.push_back(std::make_unique<std::any>(std::forward<Make>(make)()));
    ++next_slot_;
    return *std::any_cast<T>(slots_.back().get());
}

}  // namespace brindel::ui
