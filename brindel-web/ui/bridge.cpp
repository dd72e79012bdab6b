/*
 * Carries the page protocol. Runtime edits and history changes leave as JSON text through the send
 * callback, and page messages are parsed into runtime events or history moves. Nothing goes out
 * until the page reports ready. That report brings the current path and, unless the page still
 * shows the screen it was handed, a full snapshot. page_snapshot sets handed_current_, and any
 * edit clears it. last_focus_ lets a snapshot give the focus back.
 */
#include "ui/bridge.hpp"

#include <nlohmann/json.hpp>

namespace brindel::ui {

Bridge::Bridge(Send send) : send_(std::move(send)) {}

// The history's callback captures this, so it must not fire after the Bridge is gone.
void Bridge::attach(Runtime& rt, History* history) {
    rt_ = &rt;
    history_ = history;
    if (history_) {
        history_->on_change([this](History::Change c, const std::string& path) { location_changed(c, path); });
    }
}

void Bridge::send_edits(const std::vector<Edit>& edits) {
    for (const auto& e : edits) {
        // Recorded even before the page is ready, so the snapshot sent on ready can give the focus
        // back.
        if (e.op == Edit::Op::Focus) last_focus_ = e.id;
    }
    // Any change makes a handed-out snapshot stale, even a change made before ready.
    if (!edits.empty()) handed_current_ = false;
    if (!ready_ || edits.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : edits) list.push_back(to_json(e));
    send_(nlohmann::json{{"type", "edits"}, {"reset", false}, {"edits", std::move(list)}}.dump());
}

void Bridge::location_changed(History::Change c, const std::string& path) {
    if (!ready_) return;
    const char* mode = c == History::Change::Push ? "push" : c == History::Change::Replace ? "replace" : "back";
    send_(nlohmann::json{{"type", "location"}, {"mode", mode}, {"path", path}}.dump());
}

std::string Bridge::snapshot_message() const {
    nlohmann::json list = nlohmann::json::array();
    if (rt_) {
        bool focus_mounted = false;
        for (const auto& e : rt_->snapshot()) {
            // The focus is replayed only when its node is among the created elements; a node gone
            // since is skipped.
            focus_mounted = focus_mounted || (e.op == Edit::Op::CreateElement && e.id == last_focus_);
            list.push_back(to_json(e));
        }
        // The first screen is rendered before the page is there: its focus is given now.
        if (focus_mounted) list.push_back(to_json(Edit{Edit::Op::Focus, last_focus_, 0, 0, {}, {}}));
    }
    return nlohmann::json{{"type", "edits"}, {"reset", true}, {"edits", std::move(list)}}.dump();
}

std::string Bridge::page_snapshot() {
    handed_current_ = true;
    std::string json = snapshot_message();
    // Inside a script element: no "<" may close it (JSON has "<" only inside strings).
    std::string out;
    // Each '<' grows by five characters; the extra sixteenth spares reallocations for a few of
    // them.
    out.reserve(json.size() + json.size() / 16);
    for (char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Bridge::receive(std::string_view text) {
    // With exceptions off, bad JSON gives a discarded value instead of throwing.
    auto msg = nlohmann::json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object()) return "bridge message is not a JSON object";
    auto type_it = msg.find("type");
    if (type_it == msg.end() || !type_it->is_string()) return "bridge message without a type";
    const std::string type = *type_it;
    auto text_field = [&](const char* k) -> std::optional<std::string> {
        auto it = msg.find(k);
        if (it == msg.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };

    if (type == "ready") {
        ready_ = true;
        if (history_) {
            send_(nlohmann::json{{"type", "location"}, {"mode", "replace"}, {"path", history_->peek_path()}}.dump());
        }
        // A page that shows the screen it was handed, unchanged since, needs nothing more.
        auto shown = msg.find("shown");
        // Example: page_snapshot, then no edit, then ready with shown true sends nothing more. A
        // click in between clears handed_current_, so the snapshot goes out.
        const bool has_it = shown != msg.end() && shown->is_boolean() && shown->get<bool>() && handed_current_;
        // Cleared so that a later reload, which was handed no screen, gets the snapshot.
        handed_current_ = false;
        if (!has_it) send_(snapshot_message());
        return std::nullopt;
    }
    // A pupil acting on the page has seen its first screen, whether or not its report came first.
    if (painted_ && (type == "painted" || type == "event" || type == "navigate" || type == "popstate")) painted_();
    if (type == "painted") return std::nullopt;
    if (type == "event") {
        auto id = msg.find("id");
        auto ev = text_field("event");
        // A negative or missing id fails this check.
        if (id == msg.end() || !id->is_number_unsigned() || !ev) return "event message needs an id and an event";
        if (!rt_) return "no runtime attached";
        rt_->dispatch(id->get<NodeId>(), Event{*ev, text_field("value").value_or("")});
        return std::nullopt;
    }
    if (type == "navigate" || type == "popstate") {
        auto path = text_field("path");
        // Only paths of this page: "//host/x" would name another origin.
        if (!path || path->empty() || path->front() != '/' || path->starts_with("//")) {
            return type + " message needs a path of this page";
        }
        if (!history_) return "no history attached";
        if (type == "navigate") {
            // Push notifies the history's listener, which sends a push location message.
            // page_moved_to sends none, because the page has already moved.
            history_->push(*path);
        } else {
            history_->page_moved_to(*path);
        }
        if (rt_) rt_->flush();
        return std::nullopt;
    }
    return "unknown bridge message type: " + type;
}

}  // namespace brindel::ui
