// The calculator's DOM mirror: the layer's accessibility tree, which the
// program sends after each change (host_web.cpp's PublishTree has the
// format), as real elements laid transparently over the canvas, so that a
// screen reader, the browser's own keyboard handling and a phone's
// keyboard meet the buttons, the editor, the answer, the menus and the
// boxes the canvas shows. The mirror is drawn by nothing: its elements have
// no colour of their own, and only what has the focus shows an outline.
//
// The pointer never meets the mirror (pointer-events: none): a tap goes
// through to the canvas and reaches the program as the stylus. A click
// on a mirror element is therefore one the browser makes from the keyboard
// (Enter or Space on a button) or that a reader asks for: it runs the
// node's action, which the layer carries out as the tap or command would.
//
// Focus: the editor (a textarea) and the keyboard (one focus stop, the
// key buttons under a roving tabindex) are the calculator's focus targets;
// the canvas is out of the tab order. The page leads while the focus moves
// between them (Tab, the arrows, Escape back to the editor, a reader): the
// mirror then brings the layer's focus to the same place with the keys the
// layer knows (F6 into the keyboard, the arrows, Escape). The layer leads
// when it moves its focus itself (F6, a menu, a box that opens): the DOM
// focus follows. A box or menu that opens takes the focus.
"use strict";

window.VzMirror = function (root, push, refused) {
  const kScreenWidth = 240;
  const STATE_FOCUSED = 1, STATE_PRESSED = 4, STATE_DISABLED = 8, STATE_SHOWING = 16;
  const ACTION_PRESS = 0, ACTION_OPEN = 1, ACTION_CLOSE = 2;
  const WM_KEYDOWN = 0x100, WM_KEYUP = 0x101;
  const VK_ESCAPE = 0x1b, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F6 = 0x75;
  const VK_BACK = 0x08, VK_DELETE = 0x2e, VK_RETURN = 0x0d, VK_PACKET = 0xe7;

  // Node: [parent, role, name, description, text, caret, selStart, selEnd,
  // states, x, y, width, height, live, actions, window, part].
  const Node = (a) => ({
    parent: a[0], role: a[1], name: a[2], description: a[3], text: a[4], caret: a[5], selStart: a[6],
    selEnd: a[7], states: a[8], x: a[9], y: a[10], width: a[11], height: a[12], live: a[13], actions: a[14],
    window: a[15], part: a[16], key: a[15] + ":" + a[16],
  });

  let nodes = [];
  // Element records by node key: {role, outer (positioned), focus (the
  // element that stands for the node), inner (where children go), node}.
  let records = new Map();
  let editor = null;     // the editor's record
  let rovingKey = null;  // the key button that is the keyboard's tab stop
  let idCount = 0;

  // ---------------------------------------------------------------- elements

  function Make(tag, attributes) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
    return e;
  }

  function Create(node) {
    const r = { role: node.role, node };
    switch (node.role) {
    case "frame":
      r.outer = r.focus = r.inner = Make("section");
      break;
    case "dialog":
      r.outer = r.focus = r.inner = Make("div", { role: "dialog", tabindex: "-1" });
      break;
    case "alert":
      r.outer = r.focus = r.inner = Make("div", { role: "alertdialog", tabindex: "-1" });
      break;
    case "label":
      r.outer = r.focus = r.inner = Make("span", { id: "vz-label-" + ++idCount });
      break;
    case "icon":
      r.outer = r.focus = r.inner = Make("div");
      break;
    case "text":
      r.outer = r.focus = r.inner = Make("textarea", { spellcheck: "false", autocomplete: "off",
                                                        autocapitalize: "off", autocorrect: "off" });
      r.outer.addEventListener("beforeinput", (e) => BeforeInput(r, e));
      r.outer.addEventListener("input", (e) => Input(r, e));
      r.outer.addEventListener("compositionend", (e) => Input(r, e));
      break;
    case "push button":
    case "toggle button":
      r.outer = r.focus = r.inner = Make("button", { type: "button", tabindex: "-1" });
      r.outer.addEventListener("click", () => Act(r, ACTION_PRESS));
      break;
    case "menu bar":
      r.outer = r.focus = r.inner = Make("div", { role: "menubar" });
      break;
    case "menu":
      // A menubar holds menu items: the menu's own item opens its popup, a
      // menu of the items beside it.
      r.focus = Make("div", { role: "menuitem", "aria-haspopup": "menu", tabindex: "-1" });
      r.inner = Make("div", { role: "menu", tabindex: "-1", id: "vz-menu-" + ++idCount });
      r.focus.setAttribute("aria-controls", r.inner.id);
      r.outer = Make("div", { role: "none", class: "vz-static" });
      r.outer.append(r.focus, r.inner);
      r.focus.addEventListener("click", () =>
        Act(r, r.node.actions & (1 << ACTION_OPEN) ? ACTION_OPEN : ACTION_CLOSE));
      break;
    case "menu item":
      r.outer = r.focus = r.inner = Make("div", { role: "menuitem", tabindex: "-1" });
      r.outer.addEventListener("click", () => Act(r, ACTION_PRESS));
      break;
    case "status bar":
      r.outer = r.focus = r.inner = Make("output");
      break;
    default:
      r.outer = r.focus = r.inner = Make("div");
      break;
    }
    r.focus.vzRecord = r;
    return r;
  }

  function Act(r, action) {
    if (r.node.actions & (1 << action)) push([6, r.node.window, r.node.part, action]);
  }

  // Device units on the screen, as CSS lengths from an origin: they follow
  // the canvas's CSS size (--vz-unit, set by the page), so any scale and
  // any zoom.
  function Place(e, node, origin) {
    const at = `${node.x - origin.x},${node.y - origin.y},${node.width},${node.height}`;
    if (e.vzAt === at) return;
    e.vzAt = at;
    e.style.left = `calc(var(--vz-unit) * ${node.x - origin.x})`;
    e.style.top = `calc(var(--vz-unit) * ${node.y - origin.y})`;
    e.style.width = `calc(var(--vz-unit) * ${node.width})`;
    e.style.height = `calc(var(--vz-unit) * ${node.height})`;
  }

  function SetAttribute(e, name, value) {
    if (value === null) {
      if (e.hasAttribute(name)) e.removeAttribute(name);
    } else if (e.getAttribute(name) !== value) {
      e.setAttribute(name, value);
    }
  }

  function SetText(e, text) {
    if (e.textContent !== text) e.textContent = text;
  }

  // saying: the update brings announcements, which set the live region.
  function Fill(r, node, saying) {
    r.node = node;
    const showing = (node.states & STATE_SHOWING) !== 0;
    const disabled = (node.states & STATE_DISABLED) !== 0;
    if (r.outer.hidden === showing) r.outer.hidden = !showing;
    const label = node.name || null;
    switch (node.role) {
    case "frame":
    case "dialog":
      SetAttribute(r.outer, "aria-label", label);
      r.outer.inert = disabled;
      break;
    case "alert":
      SetAttribute(r.outer, "aria-label", label);
      break;
    case "panel":
      SetAttribute(r.outer, "role", label ? "group" : null);
      SetAttribute(r.outer, "aria-label", label);
      break;
    case "label":
      SetText(r.outer, node.name);
      break;
    case "icon":
      SetAttribute(r.outer, "role", label ? "img" : null);
      SetAttribute(r.outer, "aria-label", label);
      SetAttribute(r.outer, "aria-hidden", label ? null : "true");
      break;
    case "text":
      SetAttribute(r.outer, "aria-label", label || "expression");
      SetEditor(r, node);
      break;
    case "push button":
    case "toggle button":
      SetAttribute(r.outer, "aria-label", node.name);
      SetAttribute(r.outer, "aria-pressed",
                   node.role === "toggle button" ? String((node.states & STATE_PRESSED) !== 0) : null);
      SetAttribute(r.outer, "aria-disabled", disabled ? "true" : null);
      break;
    case "menu bar":
      SetAttribute(r.outer, "aria-label", label);
      break;
    case "menu": {
      SetText(r.focus, node.name);
      SetAttribute(r.inner, "aria-label", label);
      const open = (node.actions & (1 << ACTION_CLOSE)) !== 0;
      SetAttribute(r.focus, "aria-expanded", String(open));
      SetAttribute(r.focus, "aria-disabled", disabled ? "true" : null);
      if (r.inner.hidden === open) r.inner.hidden = !open;
      break;
    }
    case "menu item":
      SetText(r.outer, node.name);
      SetAttribute(r.outer, "aria-disabled", disabled ? "true" : null);
      break;
    case "status bar":
      SetAttribute(r.outer, "aria-label", label);
      SetAttribute(r.outer, "aria-live", ["off", "polite", "assertive"][node.live] || "off");
      if (!r.announcing && !(saying && node.live)) SetText(r.outer, Spoken(node));
      break;
    default:
      break;
    }
  }

  // What the answer says: its text, then its description (the modes), as
  // the layer's announcement puts it.
  function Spoken(node) {
    const text = node.text !== null ? node.text : node.name;
    return node.description ? text + ", " + node.description : text;
  }

  // An announcement the live region already shows is said again: emptied,
  // then filled once the reader has seen it empty.
  function Announce(text) {
    for (const r of records.values()) {
      if (r.role !== "status bar" || !r.node.live) continue;
      if (r.outer.textContent !== text) {
        r.outer.textContent = text;
        continue;
      }
      r.announcing = true;
      r.outer.textContent = "";
      setTimeout(() => {
        r.announcing = false;
        r.outer.textContent = Spoken(r.node);
      }, 150);
    }
  }

  // ---------------------------------------------------------------- the tree

  function IsKey(r) {
    return r && (r.role === "push button" || r.role === "toggle button") && r.parentRecord &&
      r.parentRecord.node.name === "keyboard";
  }

  function Update(json) {
    const data = JSON.parse(json);
    const before = new Set(records.keys());
    const hadFocus = root.contains(document.activeElement);
    nodes = data.tree.map(Node);
    const next = new Map();
    const origins = [];
    const placed = [];
    editor = null;
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i];
      let r = records.get(node.key);
      if (!r || r.role !== node.role) r = Create(node);
      next.set(node.key, r);
      const parent = node.parent >= 0 ? next.get(nodes[node.parent].key) : null;
      r.parentRecord = parent;
      // Children are placed from the nearest positioned element's corner.
      const origin = parent ? origins[node.parent] : { x: 0, y: 0 };
      if (node.role === "menu") {
        Place(r.focus, node, origin);
        origins[i] = origin;
      } else {
        Place(r.outer, node, origin);
        origins[i] = node;
      }
      Fill(r, node, data.announce.length > 0);
      placed.push([r, parent ? parent.inner : root]);
      if (node.role === "text" && !editor) editor = r;
    }
    // Into place in tree order; elements of nodes gone are dropped.
    const lastChild = new Map();
    for (const [r, container] of placed) {
      const after = lastChild.get(container) || null;
      const wanted = after ? after.nextSibling : container.firstChild;
      if (r.outer !== wanted) container.insertBefore(r.outer, wanted);
      lastChild.set(container, r.outer);
    }
    for (const [key, r] of records) if (!next.has(key)) r.outer.remove();
    records = next;
    // A box is described by its text: the label that says what the
    // description does.
    for (const r of records.values()) {
      if (r.role !== "alert") continue;
      const said = [...records.values()].find((c) => c.parentRecord === r && c.role === "label" &&
                                              c.node.name === r.node.description);
      SetAttribute(r.outer, "aria-describedby", said ? said.outer.id : null);
    }
    if (editor) editor.outer.id = "editor";
    UpdateRoving();
    for (const text of data.announce) Announce(text);
    FollowLayer(before, hadFocus);
  }


  // ---------------------------------------------------------------- the editor

  // The layer's text has "\r\n" line breaks, a textarea's value "\n".
  const DomText = (text) => text.replace(/\r\n/g, "\n");
  function DomOffset(text, offset) {
    let out = offset;
    for (let i = 0; i < offset && i < text.length; i++) if (text[i] === "\r" && text[i + 1] === "\n") out--;
    return out;
  }
  function LayerOffset(text, offset) {
    let dom = 0, i = 0;
    for (; i < text.length && dom < offset; i++) if (!(text[i] === "\r" && text[i + 1] === "\n")) dom++;
    return i;
  }

  function SetEditor(r, node) {
    const e = r.outer;
    const text = node.text || "";
    const value = DomText(text);
    if (e.value !== value) e.value = value;
    e.readOnly = (node.states & STATE_DISABLED) !== 0;
    const start = DomOffset(text, node.selStart), end = DomOffset(text, node.selEnd);
    const backward = start !== end && node.caret === node.selStart;
    if (e.selectionStart !== start || e.selectionEnd !== end ||
        (start !== end && (e.selectionDirection === "backward") !== backward))
      e.setSelectionRange(start, end, backward ? "backward" : "forward");
  }

  // A selection made in the field (by a reader, a phone's handles) goes to
  // the layer; one the mirror set itself is the layer's already.
  document.addEventListener("selectionchange", () => {
    if (!editor || document.activeElement !== editor.outer) return;
    const e = editor.outer, node = editor.node, text = node.text || "";
    const start = LayerOffset(text, e.selectionStart), end = LayerOffset(text, e.selectionEnd);
    if (start === node.selStart && end === node.selEnd) return;
    const backward = e.selectionDirection === "backward";
    push([7, node.window, backward ? end : start, backward ? start : end]);
  });

  function Key(vk, character) {
    push([2, WM_KEYDOWN, vk, character || 0]);
    push([2, WM_KEYUP, vk, 0]);
  }

  // The editor's code page (437): ASCII and these 128 characters. Three
  // operators a phone's keyboard offers are typed as the calculator's own
  // keys insert them; any other character is left out, and refused() is told
  // of it (the page says it cannot be typed here).
  const kCodePageHigh =
    "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5" +
    "\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192" +
    "\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb" +
    "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510" +
    "\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567" +
    "\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580" +
    "\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229" +
    "\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0";
  const kTypedAs = { "\u00d7": "*", "\u00f7": "/", "\u2212": "-" };
  // The text as the editor takes it; the characters left out go to refused().
  function Typeable(text) {
    let out = "";
    const left = [];
    for (const c of text) {
      if (kTypedAs[c]) out += kTypedAs[c];
      else if (c.codePointAt(0) < 0x80 || kCodePageHigh.includes(c)) out += c;
      else left.push(c);
    }
    if (left.length && refused) refused(left.join(""));
    return out;
  }

  function TypeText(typed) {
    const text = Typeable(typed);
    for (const unit of text.split("")) {
      if (unit === "\n") Key(VK_RETURN, 13);
      else Key(VK_PACKET, unit.charCodeAt(0));
    }
  }

  // A phone's keyboard types through input events rather than keys: what
  // it would do to the field is done to the calculator's editor instead.
  function BeforeInput(r, e) {
    let handled = true;
    switch (e.inputType) {
    case "insertText":
    case "insertReplacementText":
      TypeText(e.data || (e.dataTransfer && e.dataTransfer.getData("text/plain")) || "");
      break;
    case "insertLineBreak":
    case "insertParagraph": Key(VK_RETURN, 13); break;
    case "deleteContentBackward": Key(VK_BACK, 8); break;
    case "deleteContentForward": Key(VK_DELETE, 0); break;
    default: handled = false; break;
    }
    if (handled && e.cancelable) e.preventDefault();
    else if (handled) r.typedAhead = true;
  }

  // A change the field made itself (a composition, an input event that
  // could not be cancelled): the difference from the layer's text is made
  // in the editor as a selection replaced by what was typed.
  function Input(r, e) {
    if (e.isComposing) return;
    if (r.typedAhead) {
      r.typedAhead = false;
      r.outer.value = DomText(r.node.text || "");
      return;
    }
    const old = DomText(r.node.text || ""), now = r.outer.value;
    if (old === now) return;
    let p = 0;
    while (p < old.length && p < now.length && old[p] === now[p]) p++;
    let s = 0;
    while (s < old.length - p && s < now.length - p && old[old.length - 1 - s] === now[now.length - 1 - s]) s++;
    const text = r.node.text || "";
    push([7, r.node.window, LayerOffset(text, p), LayerOffset(text, old.length - s)]);
    const inserted = now.slice(p, now.length - s);
    if (inserted) TypeText(inserted);
    else Key(VK_BACK, 8);
    r.outer.value = old;
  }

  // ---------------------------------------------------------------- focus

  let moving = false;    // the mirror itself is moving the DOM focus
  let pageLeads = false; // the DOM focus moved last; the layer's is to follow
  let syncSent = false;  // keys that bring the layer's focus are on their way

  function FocusElement(e) {
    if (!e || document.activeElement === e) return;
    moving = true;
    e.focus({ preventScroll: true });
    moving = false;
  }

  const Keys = () => [...records.values()].filter(IsKey);
  const LayerFocus = () => [...records.values()].find((r) => r.node.states & STATE_FOCUSED) || null;

  // One key button is the keyboard's tab stop: the layer's focused key,
  // else the one last focused, else the first.
  function UpdateRoving() {
    const keys = Keys();
    const focused = keys.find((r) => r.node.states & STATE_FOCUSED);
    if (focused) rovingKey = focused;
    else if (!rovingKey || !keys.includes(rovingKey)) rovingKey = keys[0] || null;
    for (const r of keys) SetAttribute(r.outer, "tabindex", r === rovingKey ? "0" : "-1");
    if (editor) SetAttribute(editor.outer, "tabindex", "0");
    for (const r of records.values())
      if (r.role === "push button" && !IsKey(r)) SetAttribute(r.outer, "tabindex", "0");
  }

  // Where the layer's focus is in grid terms: column and row of a key.
  function Cell(r, keys) {
    const w = r.node.width, h = r.node.height, x0 = Math.min(...keys.map((k) => k.node.x));
    const y0 = Math.min(...keys.map((k) => k.node.y));
    return [Math.round((r.node.x - x0) / w), Math.round((r.node.y - y0) / h)];
  }

  // Brings the layer's focus to the DOM's, with the keys the layer knows.
  function SyncLayer() {
    if (syncSent) return;
    const target = document.activeElement && document.activeElement.vzRecord;
    const layer = LayerFocus();
    if (!target || !layer) return;
    if (target === layer) {
      pageLeads = false;
      return;
    }
    if (IsKey(target) && layer === editor) {
      Key(VK_F6, 0);
    } else if (IsKey(target) && IsKey(layer)) {
      const keys = Keys();
      const [tc, tr] = Cell(target, keys), [lc, lr] = Cell(layer, keys);
      for (let i = lc; i < tc; i++) Key(VK_RIGHT, 0);
      for (let i = tc; i < lc; i++) Key(VK_LEFT, 0);
      for (let i = lr; i < tr; i++) Key(VK_DOWN, 0);
      for (let i = tr; i < lr; i++) Key(VK_UP, 0);
    } else if (target === editor && IsKey(layer)) {
      Key(VK_ESCAPE, 27);
    } else {
      // The layer's focus is in a box or a menu: the page follows it.
      pageLeads = false;
      return;
    }
    syncSent = true;
  }

  // A box or a menu that opens takes the focus; otherwise the DOM focus
  // follows the layer's while it is the mirror's, unless the page moved it
  // last, in which case the layer is brought there.
  function FollowLayer(before, hadFocus) {
    syncSent = false;
    const layer = LayerFocus();
    const openMenu = [...records.values()].find((r) => r.role === "menu" && !r.inner.hidden);
    const opened = [...records.entries()].find(([key, r]) =>
      !before.has(key) && (r.role === "dialog" || r.role === "alert") && !r.outer.hidden);
    const active = document.activeElement;
    const mine = root.contains(active) || ((!active || active === document.body) && hadFocus);
    if (!mine && !opened && !startFocus) return;
    startFocus = false;
    const boxOrMenu = (r) => {
      for (let p = r; p; p = p.parentRecord)
        if (p.role === "dialog" || p.role === "alert" || p.role === "menu" || p.role === "menu bar") return true;
      return false;
    };
    if (layer && boxOrMenu(layer)) {
      pageLeads = false;
      FocusElement(layer.focus);
      return;
    }
    if (!layer && openMenu) {
      pageLeads = false;
      if (!openMenu.inner.contains(active)) FocusElement(openMenu.inner);
      return;
    }
    if (pageLeads && active && active.vzRecord && (active.vzRecord === editor || IsKey(active.vzRecord))) {
      SyncLayer();
      return;
    }
    if (layer && (layer === editor || IsKey(layer))) FocusElement(layer.focus);
    else if (!root.contains(document.activeElement) && editor) FocusElement(editor.outer);
  }

  // The focus going on to the page's links or box takes the layer's focus
  // out of the keyboard too, so no key shows its focus rectangle beside
  // the outline of what has the focus now; the key stays the keyboard's
  // tab stop, and the layer's focus comes back to it with the DOM's.
  root.addEventListener("focusout", (e) => {
    if (!e.relatedTarget || root.contains(e.relatedTarget)) return;
    const layer = LayerFocus();
    if (IsKey(layer) && !syncSent) {
      Key(VK_ESCAPE, 27);
      syncSent = true;
    }
  });

  root.addEventListener("focusin", (e) => {
    if (moving) return;
    const r = e.target.vzRecord;
    if (r && (r === editor || IsKey(r))) {
      pageLeads = true;
      SyncLayer();
    }
  });

  let startFocus = false;

  // ---------------------------------------------------------------- keys

  function Neighbour(r, dx, dy) {
    const keys = Keys();
    const [c, w] = Cell(r, keys);
    return keys.find((k) => {
      const [kc, kr] = Cell(k, keys);
      return kc === c + dx && kr === w + dy;
    });
  }

  // Keys the page answers itself rather than the calculator: in the
  // keyboard, the arrows move between the key buttons and Escape goes back
  // to the editor; Enter and Space on a button are the browser's, which
  // clicks it. Keys a phone's keyboard sends as input events are left to
  // them. True when the key is not the calculator's.
  function OwnKey(e) {
    const r = document.activeElement && document.activeElement.vzRecord;
    if (e.key === "Unidentified" || e.keyCode === 229) return true;
    if (!r) return false;
    if (IsKey(r) && !e.altKey && !e.ctrlKey) {
      const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      if (moves[e.key]) {
        e.preventDefault();
        const next = Neighbour(r, ...moves[e.key]);
        if (next) {
          rovingKey = next;
          UpdateRoving();
          next.outer.focus({ preventScroll: true });
        }
        return true;
      }
      if (e.key === "Escape") {
        e.preventDefault();
        if (editor) editor.outer.focus({ preventScroll: true });
        return true;
      }
    }
    if (r.focus.tagName === "BUTTON" && (e.key === "Enter" || e.key === " ")) return true;
    return false;
  }

  // ---------------------------------------------------------------- taps

  function Inside(node, x, y) {
    return node && x >= node.x && x < node.x + node.width && y >= node.y && y < node.y + node.height;
  }

  // A tap on the calculator at device point (x, y): the editor's text asks
  // for the phone's keyboard, the on-screen keyboard asks it away; the DOM
  // focus goes to the editor unless a calculator target has it already.
  function Tap(x, y) {
    if (!editor) return;
    const e = editor.outer;
    const keyboard = [...records.values()].find((r) => r.role === "panel" && r.node.name === "keyboard");
    let mode = null;
    if (Inside(editor.node, x, y)) mode = "text";
    else if (keyboard && Inside(keyboard.node, x, y)) mode = "none";
    if (mode && e.inputMode !== mode) {
      e.inputMode = mode;
      // A focused field takes a new input mode when it is focused again.
      if (document.activeElement === e && mode === "text") {
        moving = true;
        e.blur();
        e.focus({ preventScroll: true });
        moving = false;
      }
    }
    const active = document.activeElement && document.activeElement.vzRecord;
    if (mode === "text" && active !== editor) e.focus({ preventScroll: true });
    else if (!active) e.focus({ preventScroll: true });
  }

  return {
    Update,
    OwnKey,
    Typeable,
    Tap,
    // Keys reach the calculator while one of the mirror's elements has the focus.
    HasFocus: () => !!(document.activeElement && document.activeElement.vzRecord && root.contains(document.activeElement)),
    // The focus goes to the editor as soon as there is one (the program's start).
    FocusOnStart() {
      if (editor) FocusElement(editor.outer);
      else startFocus = true;
    },
    Editor: () => (editor ? editor.outer : null),
  };
};
