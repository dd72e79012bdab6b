// Runs bridge.js against a minimal in-memory document and checks what it does with edits and
// user events. Run with: node bridge_script_test.js path/to/bridge.js
"use strict";
const fs = require("fs");
const vm = require("vm");
const assert = require("assert");

class FakeNode {
  constructor(doc) {
    this.ownerDocument = doc;
    this.parentNode = null;
    this.childNodes = [];
    this.listeners = {};
  }
  get firstChild() { return this.childNodes[0] || null; }
  get nextSibling() {
    if (!this.parentNode) return null;
    const s = this.parentNode.childNodes;
    return s[s.indexOf(this) + 1] || null;
  }
  insertBefore(n, before) {
    if (n.parentNode) n.parentNode.removeChild(n);
    const i = before ? this.childNodes.indexOf(before) : this.childNodes.length;
    if (i < 0) throw new Error("insertBefore: not a child");
    this.childNodes.splice(i, 0, n);
    n.parentNode = this;
    return n;
  }
  removeChild(n) {
    const i = this.childNodes.indexOf(n);
    if (i < 0) throw new Error("removeChild: not a child");
    this.childNodes.splice(i, 1);
    n.parentNode = null;
    return n;
  }
  contains(n) {
    for (let p = n; p; p = p.parentNode) if (p === this) return true;
    return false;
  }
  addEventListener(type, fn) { (this.listeners[type] = this.listeners[type] || []).push(fn); }
}

class FakeText extends FakeNode {
  constructor(doc, text) { super(doc); this.nodeValue = text; this.nodeType = 3; }
  get outer() { return this.nodeValue; }
}

class FakeElement extends FakeNode {
  constructor(doc, tag, ns) {
    super(doc);
    this.nodeType = 1;
    this.tagName = tag.toUpperCase();
    this.namespaceURI = ns || "http://www.w3.org/1999/xhtml";
    this.attributes = new Map();
    this.value = "";
    this.rawHtml = null;
  }
  setAttribute(n, v) { this.attributes.set(n, String(v)); }
  getAttribute(n) { return this.attributes.has(n) ? this.attributes.get(n) : null; }
  removeAttribute(n) { this.attributes.delete(n); }
  hasAttribute(n) { return this.attributes.has(n); }
  focus() { this.ownerDocument.activeElement = this; }
  set innerHTML(html) { this.childNodes.forEach((c) => { c.parentNode = null; }); this.childNodes = []; this.rawHtml = html; }
  closest(selector) {
    assert.strictEqual(selector, "a[href]");
    for (let p = this; p && p.tagName; p = p.parentNode) if (p.tagName === "A" && p.getAttribute("href") !== null) return p;
    return null;
  }
  get outer() {
    const tag = this.tagName.toLowerCase();
    const attrs = [...this.attributes].map(([k, v]) => ` ${k}="${v}"`).join("");
    const inner = this.rawHtml !== null ? this.rawHtml : this.childNodes.map((c) => c.outer).join("");
    return `<${tag}${attrs}>${inner}</${tag}>`;
  }
}

function makePage(setup) {
  const sent = [];
  const doc = {
    readyState: "complete",
    location: {pathname: "/"},
    createElement: (t) => new FakeElement(doc, t),
    createElementNS: (ns, t) => new FakeElement(doc, t, ns),
    createTextNode: (t) => new FakeText(doc, t),
    getElementById: (id) => (id === "app" ? app : null),
    addEventListener: () => {},
  };
  const app = new FakeElement(doc, "div");
  doc.body = app;
  const win = {
    document: doc,
    webkit: {messageHandlers: {brindel: {postMessage: (t) => sent.push(JSON.parse(t))}}},
    listeners: {},
    addEventListener(type, fn) { (this.listeners[type] = this.listeners[type] || []).push(fn); },
    frames: [],
    requestAnimationFrame(fn) { this.frames.push(fn); },
    nextFrame() { const due = this.frames.splice(0); for (const fn of due) fn(); },
  };
  const hist = {
    calls: [],
    pushState: (s, t, p) => hist.calls.push(["push", p]),
    replaceState: (s, t, p) => hist.calls.push(["replace", p]),
    back: () => hist.calls.push(["back"]),
  };
  const context = {window: win, document: doc, history: hist, Map, Set, WeakMap, JSON, Object, Error, String, performance};
  win.window = win;
  if (setup) setup(win, doc);
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(process.argv[2], "utf8"), context);
  return {app, sent, win, hist, bridge: win.brindelBridge, doc};
}

function fire(page, target, type, extra) {
  let prevented = false;
  const ev = Object.assign({type, target, key: "", preventDefault: () => { prevented = true; }}, extra || {});
  for (const fn of page.app.listeners[type] || []) fn(ev);
  return prevented;
}

// Ready on start, then edits build the page.
{
  const page = makePage();
  assert.deepStrictEqual(page.sent, [{type: "ready"}]);
  page.bridge.receive(JSON.stringify({type: "edits", reset: true, edits: [
    ["el", 1, "div"], ["attr", 1, "class", "card"], ["attr", 1, "onclick", "steal()"], ["listen", 1, "click"],
    ["el", 2, "a"], ["attr", 2, "href", "/classe/cm1"], ["text", 3, "CM1"], ["insert", 2, 3, 0],
    ["insert", 1, 2, 0], ["el", 4, "svg", "svg"], ["html", 4, "<circle r=\"2\"/>"], ["insert", 1, 4, 2],
    ["el", 5, "input"], ["listen", 5, "input"], ["insert", 1, 5, 0], ["insert", 0, 1, 0],
  ]}));
  assert.strictEqual(page.app.outer,
    '<div><div class="card"><svg><circle r="2"/></svg><a href="/classe/cm1">CM1</a><input></input></div></div>');
  const card = page.app.childNodes[0];
  assert.strictEqual(card.childNodes[0].namespaceURI, "http://www.w3.org/2000/svg");

  // A click inside the anchor: the card listens, the anchor is internal and has no handler of
  // its own, so the page does not navigate and the router is asked to.
  const text = card.childNodes[1].childNodes[0];
  assert.strictEqual(fire(page, text, "click"), true);
  assert.deepStrictEqual(page.sent.slice(1), [
    {type: "navigate", path: "/classe/cm1"},
    {type: "event", id: 1, event: "click", value: ""},
  ]);

  // Typing sends the value; setting the same value back leaves the field alone.
  const field = card.childNodes[2];
  field.value = "Léa";
  fire(page, field, "input");
  assert.deepStrictEqual(page.sent[page.sent.length - 1], {type: "event", id: 5, event: "input", value: "Léa"});
  let writes = 0;
  Object.defineProperty(field, "value", {get: () => "Léa", set: () => { writes += 1; }});
  page.bridge.receive({type: "edits", reset: false, edits: [["attr", 5, "value", "Léa"]]});
  assert.strictEqual(writes, 0);
  page.bridge.receive({type: "edits", reset: false, edits: [["attr", 5, "value", ""]]});
  assert.strictEqual(writes, 1);

  // Removal forgets the subtree: events on its nodes are no longer reported.
  page.bridge.receive({type: "edits", reset: false, edits: [["remove", 1]]});
  const before = page.sent.length;
  fire(page, field, "input");
  assert.strictEqual(page.sent.length, before);
  assert.strictEqual(page.app.outer, "<div></div>");

  // Unknown ids in an edit are a loud error, not a silent divergence.
  assert.throws(() => page.bridge.receive({type: "edits", reset: false, edits: [["settext", 99, "x"]]}));
}

// Forms never submit themselves; the location follows the native history.
{
  const page = makePage();
  page.bridge.receive({type: "edits", reset: true, edits: [
    ["el", 1, "form"], ["listen", 1, "submit"], ["insert", 0, 1, 0],
  ]});
  assert.strictEqual(fire(page, page.app.childNodes[0], "submit"), true);
  assert.deepStrictEqual(page.sent[1], {type: "event", id: 1, event: "submit", value: ""});

  page.bridge.receive({type: "location", mode: "push", path: "/hall"});
  page.bridge.receive({type: "location", mode: "back", path: "/"});
  assert.deepStrictEqual(page.hist.calls, [["push", "/hall"], ["back"]]);
  // The popstate caused by our own back() is not reported; the user's next one is.
  page.doc.location.pathname = "/";
  page.win.listeners.popstate.forEach((fn) => fn({}));
  assert.strictEqual(page.sent.length, 2);
  page.doc.location.pathname = "/hall";
  page.win.listeners.popstate.forEach((fn) => fn({}));
  assert.deepStrictEqual(page.sent[2], {type: "popstate", path: "/hall"});
}


// The root element carries "dark" while the desktop prefers dark, and follows its changes.
{
  const query = {matches: true, listeners: [], addEventListener(type, fn) {
    assert.strictEqual(type, "change");
    this.listeners.push(fn);
  }};
  const classes = new Set();
  makePage((win, doc) => {
    win.matchMedia = (q) => { assert.strictEqual(q, "(prefers-color-scheme: dark)"); return query; };
    doc.documentElement = {classList: {toggle: (c, on) => { if (on) classes.add(c); else classes.delete(c); }}};
  });
  assert.deepStrictEqual([...classes], ["dark"]);
  query.matches = false;
  query.listeners.forEach((fn) => fn());
  assert.deepStrictEqual([...classes], []);
  query.matches = true;
  query.listeners.forEach((fn) => fn());
  assert.deepStrictEqual([...classes], ["dark"]);
}

// Page commands: focus (a heading is made focusable by script only; a button stays as it is),
// scroll, highlighted words, title. A command on a node gone meanwhile does nothing.
{
  let scrolled = 0;
  const page = makePage((win, doc) => {
    win.scrollTo = (x, y) => { assert.deepStrictEqual([x, y], [0, 0]); scrolled += 1; };
    // The CSS Highlight API, as far as the script uses it.
    win.CSS = {highlights: new Map()};
    win.Highlight = class { constructor(range) { this.range = range; } };
    win.NodeFilter = {SHOW_TEXT: 4};
    doc.querySelectorAll = () => [];
    doc.createRange = () => ({setStart(n, o) { this.start = [n.nodeValue, o]; }, setEnd(n, o) { this.end = [n.nodeValue, o]; }});
    doc.createTreeWalker = (root, what) => {
      assert.strictEqual(what, 4);
      const texts = [];
      const walk = (n) => n.childNodes.forEach((c) => { if (c.nodeType === 3) texts.push(c); else walk(c); });
      walk(root);
      let i = 0;
      return {nextNode: () => texts[i++] || null};
    };
  });
  // Words run across text nodes and elements: "quatre" is one word in two nodes.
  const edits = [["el", 1, "h1"], ["insert", 0, 1, 0], ["el", 2, "button"], ["insert", 0, 2, 0], ["el", 3, "p"],
    ["text", 10, "Trois  fois"], ["insert", 3, 10, 0], ["el", 11, "b"], ["text", 12, " qua"], ["insert", 11, 12, 0],
    ["insert", 3, 11, 0], ["text", 13, "tre\nfont douze"], ["insert", 3, 13, 0], ["insert", 0, 3, 0]];
  page.bridge.receive({type: "edits", reset: true, edits});
  const [h1, btn] = page.app.childNodes;
  page.bridge.receive({type: "edits", reset: false, edits: [["focus", 1], ["title", "La leçon — Marvelin Brindel"], ["scrolltop"]]});
  assert.strictEqual(page.doc.activeElement, h1);
  assert.strictEqual(h1.getAttribute("tabindex"), "-1");
  assert.strictEqual(page.doc.title, "La leçon — Marvelin Brindel");
  assert.strictEqual(scrolled, 1);
  page.bridge.receive({type: "edits", reset: false, edits: [["focus", 2], ["focus", 99]]});
  assert.strictEqual(page.doc.activeElement, btn);
  assert.strictEqual(btn.getAttribute("tabindex"), null);
  const lit = () => {
    const h = page.win.CSS.highlights.get("brindel-lu");
    return h ? [h.range.start, h.range.end] : null;
  };
  page.bridge.receive({type: "edits", reset: false, edits: [["highlight", 3, 1, 2]]});
  assert.deepStrictEqual(lit(), [["Trois  fois", 7], ["tre\nfont douze", 3]]);
  page.bridge.receive({type: "edits", reset: false, edits: [["highlight", 3, 4, 4]]});
  assert.deepStrictEqual(lit(), [["tre\nfont douze", 9], ["tre\nfont douze", 14]]);
  // Past the last word, an empty range or no element: no mark at all.
  for (const cmd of [["highlight", 3, 5, 6], ["highlight", 3, 2, 1], ["highlight", 0, 0, -1]]) {
    page.bridge.receive({type: "edits", reset: false, edits: [["highlight", 3, 0, 0]]});
    assert.ok(lit());
    page.bridge.receive({type: "edits", reset: false, edits: [cmd]});
    assert.strictEqual(lit(), null, JSON.stringify(cmd));
  }
}

// The first screen's paint is reported once, two frames after its edits.
{
  const page = makePage();
  page.bridge.receive({type: "edits", reset: false, edits: [["el", 1, "p"], ["insert", 0, 1, 0]]});
  page.bridge.receive({type: "edits", reset: true, edits: [["el", 1, "p"], ["insert", 0, 1, 0]]});
  page.win.nextFrame();
  assert.deepStrictEqual(page.sent, [{type: "ready"}]);
  page.win.nextFrame();
  assert.deepStrictEqual(page.sent, [{type: "ready"}, {type: "painted"}]);
  page.bridge.receive({type: "edits", reset: true, edits: []});
  page.win.nextFrame();
  page.win.nextFrame();
  assert.deepStrictEqual(page.sent, [{type: "ready"}, {type: "painted"}]);
}

// A page loaded with its first screen shows it before asking for it, and says so; a block it
// cannot read leaves it empty and asking.
for (const [block, shown, html] of [
  [JSON.stringify({type: "edits", reset: true, edits: [["el", 1, "p"], ["text", 2, "CM1"], ["insert", 1, 2, 0],
                                                        ["insert", 0, 1, 0]]}), true, "<div><p>CM1</p></div>"],
  ['{"type":"edits","reset":true,"edits":[["el",1', false, "<div></div>"],
]) {
  const carried = {textContent: block, removed: false};
  carried.parentNode = {removeChild: (n) => { carried.removed = n === carried; }};
  const page = makePage((win, doc) => {
    const byId = doc.getElementById;
    doc.getElementById = (id) => (id === "brindel-premier-ecran" ? carried : byId(id));
  });
  assert.strictEqual(page.app.outer, html);
  assert.deepStrictEqual(page.sent, [shown ? {type: "ready", shown: true} : {type: "ready"}]);
  assert.ok(carried.removed);
}

console.log("bridge script: ok");
