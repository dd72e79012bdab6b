#pragma once
// The JSON protocol between the runtime and the script in the page (bridge.js).
//
// Native → page (one JSON object per message):
//   {"type":"edits","reset":false,"edits":[["el",3,"div"],["insert",0,3,0],…]}
//       reset:true first empties the root container (sent after the page (re)loads).
//       Page commands are edits too, applied in order: ["focus",id], ["scrolltop"],
//       ["highlight",id,first,last], ["title","…"] (see Edit in runtime.hpp). A highlight marks
//       words first..last (white-separated, from 0) of the element's text without touching the
//       layout, replacing the previous one; id 0 or first > last removes it.
//   {"type":"location","mode":"push"|"replace"|"back","path":"/hall"}
//       mirrors the native history in the page's history (back: the page goes back itself).
// Page → native:
//   {"type":"ready","shown":true}                  the script has started; the page shows the
//                                                  screen it was loaded with (page_snapshot), or
//                                                  is empty without "shown"
//   {"type":"painted"}                             the first screen since the page loaded is shown
//   {"type":"event","id":12,"event":"click","value":""}
//   {"type":"navigate","path":"/hall"}             click on an internal anchor with no handler
//   {"type":"popstate","path":"/classe/cm1"}       the browser's back or forward action

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/router.hpp"
#include "ui/runtime.hpp"

namespace brindel::ui {

class Bridge {
public:
    using Send = std::function<void(const std::string& json)>;
    explicit Bridge(Send send);

    // Connects the runtime (events, snapshots) and the history (may be null).
    void attach(Runtime& rt, History* history);

    // The runtime's edit sink. Edits made before the page is ready are not sent: the page gets
    // a full snapshot when it reports ready.
    void send_edits(const std::vector<Edit>& edits);
    EditSink sink() {
        return [this](const std::vector<Edit>& e) { send_edits(e); };
    }

    // Handles one message from the page. Returns an error text for a message that is not
    // understood (it is then ignored); nothing when it was handled.
    std::optional<std::string> receive(std::string_view json);

    bool page_ready() const { return ready_; }

    // The current screen as the page's first message (an "edits" reset), for the page to carry
    // and apply as it starts, escaped to sit in a script element. When nothing changes before
    // the page reports it shown, the screen is not sent again.
    std::string page_snapshot();

    // Called when the page reports its first screen on the display, and when the pupil acts on
    // the page (which cannot come before).
    void on_painted(std::function<void()> painted) { painted_ = std::move(painted); }

private:
    void location_changed(History::Change c, const std::string& path);
    Send send_;
    Runtime* rt_ = nullptr;
    History* history_ = nullptr;
    std::string snapshot_message() const;
    bool ready_ = false;
    bool handed_current_ = false;  // the last page_snapshot is still the screen
    std::function<void()> painted_;
    // The node last given the focus, given it again in the snapshot of a page that (re)loads.
    NodeId last_focus_ = 0;
};

}  // namespace brindel::ui
