// Applies the native runtime's DOM edits to the page and sends user events back.
// Plain script, strict mode, no eval, no inline handlers: it runs under a strict
// Content-Security-Policy. Raw HTML is set only by an "html" edit.
(function () {
  "use strict";

  var SVG_NS = "http://www.w3.org/2000/svg";
  var EVENTS = ["click", "input", "change", "submit", "keydown", "focusin", "focusout"];
  var nodes = new Map();      // id -> DOM node
  var ids = new WeakMap();    // DOM node -> id
  var listening = new Map();  // id -> Set of event types
  var ignorePops = 0;         // popstate events caused by our own history.back()

  function root() {
    return document.getElementById("app") || document.body;
  }

  function send(message) {
    var text = JSON.stringify(message);
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.brindel) {
      handlers.brindel.postMessage(text);
    } else if (typeof window.brindelSend === "function") {
      window.brindelSend(text);
    }
  }

  function forget(node) {
    var id = ids.get(node);
    if (id !== undefined) {
      nodes.delete(id);
      listening.delete(id);
    }
    for (var c = node.firstChild; c; c = c.nextSibling) forget(c);
  }

  function clearRoot() {
    var r = root();
    while (r.firstChild) {
      forget(r.firstChild);
      r.removeChild(r.firstChild);
    }
    nodes.clear();
    listening.clear();
    nodes.set(0, r);
    ids.set(r, 0);
  }

  function need(id) {
    var n = nodes.get(id);
    if (!n) throw new Error("unknown node " + id);
    return n;
  }

  function isField(el) {
    return el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT";
  }

  function setAttr(el, name, value) {
    if (/^on/i.test(name)) return;  // never an inline handler
    if (isField(el) && name === "value") {
      if (el.value !== value) el.value = value;  // keeps the caret when nothing changes
    } else if (isField(el) && (name === "checked" || name === "selected")) {
      el[name] = true;
    }
    el.setAttribute(name, value);
  }

  function removeAttr(el, name) {
    if (isField(el) && name === "value") el.value = "";
    if (isField(el) && (name === "checked" || name === "selected")) el[name] = false;
    el.removeAttribute(name);
  }

  var FOCUSABLE = /^(A|BUTTON|INPUT|SELECT|TEXTAREA|SUMMARY)$/;

  // A heading or a panel that takes the focus by command becomes focusable by script only.
  function focusNode(el) {
    if (!el || el.nodeType !== 1) return;
    if (!FOCUSABLE.test(el.tagName) && !el.hasAttribute("tabindex")) el.setAttribute("tabindex", "-1");
    el.focus();
  }

  function apply(e) {
    var op = e[0];
    var n;
    switch (op) {
      case "el":
        n = e[3] === "svg" ? document.createElementNS(SVG_NS, e[2]) : document.createElement(e[2]);
        nodes.set(e[1], n);
        ids.set(n, e[1]);
        break;
      case "text":
        n = document.createTextNode(e[2]);
        nodes.set(e[1], n);
        ids.set(n, e[1]);
        break;
      case "attr":
        setAttr(need(e[1]), e[2], e[3]);
        break;
      case "unattr":
        removeAttr(need(e[1]), e[2]);
        break;
      case "settext":
        need(e[1]).nodeValue = e[2];
        break;
      case "html":
        n = need(e[1]);
        for (var c = n.firstChild; c; c = c.nextSibling) forget(c);
        n.innerHTML = e[2];
        break;
      case "insert":
        need(e[1]).insertBefore(need(e[2]), e[3] ? need(e[3]) : null);
        break;
      case "remove":
        n = need(e[1]);
        forget(n);
        if (n.parentNode) n.parentNode.removeChild(n);
        break;
      case "listen":
        if (!listening.has(e[1])) listening.set(e[1], new Set());
        listening.get(e[1]).add(e[2]);
        break;
      case "unlisten":
        if (listening.has(e[1])) listening.get(e[1]).delete(e[2]);
        break;
      case "focus":
        focusNode(nodes.get(e[1]));
        break;
      case "scrolltop":
        window.scrollTo(0, 0);
        break;
      case "highlight":
        highlight(nodes.get(e[1]), e[2], e[3]);
        break;
      case "title":
        document.title = e[1];
        break;
      default:
        throw new Error("unknown edit " + op);
    }
  }

  function location(message) {
    if (message.mode === "push") {
      history.pushState(null, "", message.path);
    } else if (message.mode === "replace") {
      history.replaceState(null, "", message.path);
    } else if (message.mode === "back") {
      ignorePops += 1;
      history.back();
    }
  }

  // Words being read: a highlight over a range of an element's text, which never moves the
  // layout. Words are counted as the native side counts them: runs of non-white characters of
  // the element's text. One at a time: a new mark replaces the last; no element clears it.
  var READING = "brindel-lu";
  function highlight(el, first, last) {
    var highlights = window.CSS && window.CSS.highlights;
    var old = document.querySelectorAll(".brindel-lu-bloc");
    for (var i = 0; i < old.length; i++) old[i].classList.remove("brindel-lu-bloc");
    if (highlights) highlights.delete(READING);
    if (!el || el.nodeType !== 1 || first > last) return;
    if (!highlights || typeof window.Highlight !== "function") {
      el.classList.add("brindel-lu-bloc");
      return;
    }
    var walker = document.createTreeWalker(el, window.NodeFilter.SHOW_TEXT, null);
    var word = -1, inWord = false, start = null, end = null;
    for (var t = walker.nextNode(); t && word <= last; t = walker.nextNode()) {
      var s = t.nodeValue;
      for (var c = 0; c < s.length && word <= last; c++) {
        var white = /\s/.test(s.charAt(c));
        if (!white && !inWord) {
          word += 1;
          if (word === first) start = {node: t, offset: c};
        }
        if (!white && word >= first && word <= last) end = {node: t, offset: c + 1};
        inWord = !white;
      }
    }
    if (!start || !end) return;
    var range = document.createRange();
    range.setStart(start.node, start.offset);
    range.setEnd(end.node, end.offset);
    highlights.set(READING, new window.Highlight(range));
  }

  // ---- modal dialogs (aria-modal="true"): the keyboard stays inside while one is open, and
  // the focus goes back where it was (or to the page's heading) when it closes.
  var TABBABLE = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), ' +
      'textarea:not([disabled]), summary, [tabindex]:not([tabindex="-1"])';
  var modalOpen = false;
  var focusBeforeModal = null;  // the last element focused outside any dialog
  var focusOutside = null;

  function openModal() {
    var r = root();
    return r.querySelector ? r.querySelector('[aria-modal="true"]') : null;
  }

  function tabbables(m) {
    var all = m.querySelectorAll(TABBABLE);
    var out = [];
    for (var i = 0; i < all.length; i++) {
      if (all[i].getClientRects === undefined || all[i].getClientRects().length > 0) out.push(all[i]);
    }
    return out;
  }

  function onFocusIn(ev) {
    var m = openModal();
    if (!m) {
      focusOutside = ev.target;
      return;
    }
    if (m.contains(ev.target)) return;
    var list = tabbables(m);
    if (list.length) list[0].focus();
  }

  function onTab(ev) {
    if (ev.key !== "Tab") return;
    var m = openModal();
    if (!m) return;
    var list = tabbables(m);
    if (!list.length) {
      ev.preventDefault();
      return;
    }
    var first = list[0], last = list[list.length - 1], active = document.activeElement;
    var leaving = !m.contains(active) || (ev.shiftKey ? active === first : active === last);
    if (leaving) {
      ev.preventDefault();
      (ev.shiftKey ? last : first).focus();
    }
  }

  function afterEdits() {
    var m = openModal();
    if (m && !modalOpen) {
      modalOpen = true;
      focusBeforeModal = focusOutside;
    } else if (!m && modalOpen) {
      modalOpen = false;
      var back = focusBeforeModal;
      focusBeforeModal = null;
      if (back && back.isConnected) {
        back.focus();
      } else {
        var h1 = root().querySelector ? root().querySelector("h1") : null;
        if (h1) focusNode(h1);
      }
    }
  }

  var paintReported = false;
  // Tells the native side once the first screen is on the display (two frames after its edits),
  // so that the work it does not need waits until then.
  function reportPainted() {
    var frame = window.requestAnimationFrame;
    if (typeof frame !== "function") return;
    frame.call(window, function () {
      frame.call(window, function () { send({type: "painted"}); });
    });
  }

  function receive(message) {
    if (typeof message === "string") message = JSON.parse(message);
    if (message.type === "edits") {
      // The first screen's edits are timed, for the start-up measurement's timeline.
      var first = message.reset && !performance.getEntriesByName("first-screen-edits").length;
      var started = performance.now();
      if (message.reset) clearRoot();
      for (var i = 0; i < message.edits.length; i++) apply(message.edits[i]);
      afterEdits();
      if (first) performance.measure("first-screen-edits", {start: started, end: performance.now()});
      if (message.reset && !paintReported) {
        paintReported = true;
        reportPainted();
      }
    } else if (message.type === "location") {
      location(message);
    }
  }

  // The nearest node, from the event's target up, that the runtime listens on for `type`.
  function listener(target, type) {
    for (var n = target; n; n = n.parentNode) {
      var id = ids.get(n);
      if (id !== undefined && listening.has(id) && listening.get(id).has(type)) return {node: n, id: id};
      if (n === root()) break;
    }
    return null;
  }

  function valueOf(el) {
    if (el.type === "checkbox" || el.type === "radio") return el.checked ? "true" : "false";
    return el.value !== undefined ? String(el.value) : "";
  }

  function onEvent(ev) {
    var type = ev.type === "focusin" ? "focus" : ev.type === "focusout" ? "blur" : ev.type;
    var target = ev.target && ev.target.nodeType === 3 ? ev.target.parentNode : ev.target;
    var found = listener(target, type);
    if (type === "submit") ev.preventDefault();
    if (type === "click") {
      // The page never follows an internal link itself: the native router does, either
      // through a handler at or inside the anchor, or by a navigate message.
      var a = target.closest ? target.closest("a[href]") : null;
      var href = a ? a.getAttribute("href") : null;
      if (href && href.charAt(0) === "/" && href.charAt(1) !== "/") {
        ev.preventDefault();
        if (!found || !a.contains(found.node)) send({type: "navigate", path: href});
      }
    }
    if (!found) return;
    var value = "";
    if (type === "input" || type === "change") value = valueOf(target);
    if (type === "keydown") value = ev.key;
    send({type: "event", id: found.id, event: type, value: value});
  }

  // The page follows the desktop's light or dark preference, at start and whenever it changes.
  function followColourScheme() {
    if (typeof window.matchMedia !== "function" || !document.documentElement) return;
    var dark = window.matchMedia("(prefers-color-scheme: dark)");
    var apply = function () { document.documentElement.classList.toggle("dark", dark.matches); };
    apply();
    if (typeof dark.addEventListener === "function") dark.addEventListener("change", apply);
    else if (typeof dark.addListener === "function") dark.addListener(apply);
  }

  function start() {
    followColourScheme();
    clearRoot();
    var r = root();
    for (var i = 0; i < EVENTS.length; i++) r.addEventListener(EVENTS[i], onEvent, false);
    if (typeof document.addEventListener === "function") {
      document.addEventListener("keydown", onTab, true);
      document.addEventListener("focusin", onFocusIn, true);
    }
    window.addEventListener("popstate", function () {
      if (ignorePops > 0) {
        ignorePops -= 1;
        return;
      }
      send({type: "popstate", path: document.location.pathname});
    });
    // The screen the page was loaded with is shown at once, without waiting for the native side.
    var carried = typeof document.getElementById === "function" ? document.getElementById("brindel-premier-ecran") : null;
    var shown = false;
    if (carried) {
      try {
        receive(carried.textContent);
        shown = true;
      } catch (e) {
        clearRoot();
      }
      if (carried.parentNode) carried.parentNode.removeChild(carried);
    }
    send(shown ? {type: "ready", shown: true} : {type: "ready"});
  }

  window.brindelBridge = Object.freeze({receive: receive});
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", start);
  } else {
    start();
  }
})();
