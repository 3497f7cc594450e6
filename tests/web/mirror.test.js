// The page as a screen reader and a keyboard user meet it through the DOM
// mirror of the calculator's accessibility tree, read the way a reader
// reads it: Chromium's accessibility tree through CDP
// (Accessibility.getFullAXTree), compared with the layer's own tree as the
// headless script prints it ("print a11y", run in the page). The buttons
// lie over their pictures at every scale, the keys pressed by their
// buttons put the answer into the live region, axe-core finds nothing
// serious, and the focus moves as a keyboard user expects.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const path = require("node:path");
const d = require("./driver.js");

const env = d.UseBrowser(test);

const Fresh = (query, viewport) => d.FreshPage(env, query, viewport);

// The layer's tree, as "print a11y" prints it: role, name, states, bounds.
async function LayerTree(page) {
  const { printed } = await d.Run(page, "print a11y");
  const nodes = [];
  for (const line of printed.split("\n")) {
    const m = /^( *)(.+?) "((?:[^"\\]|\\.)*)".* states=(\S+) bounds=(-?\d+),(-?\d+),(\d+),(\d+)/.exec(line);
    if (!m) continue;
    nodes.push({ depth: m[1].length / 2, role: m[2], name: m[3].replace(/\\(.)/g, "$1"), states: m[4].split(","),
                 bounds: m.slice(5, 9).map(Number) });
  }
  return nodes;
}

// Chromium's accessibility tree: the nodes that are not ignored, each with
// its role, name, properties and border box in CSS pixels; and the canvas's box.
async function BrowserTree(page) {
  const session = await page.target().createCDPSession();
  try {
    await session.send("DOM.getDocument", { depth: -1 });
    const { nodes } = await session.send("Accessibility.getFullAXTree");
    const out = [];
    for (const n of nodes) {
      if (n.ignored || !n.role) continue;
      const node = { role: n.role.value, name: n.name ? n.name.value : "", properties: {}, box: null };
      for (const p of n.properties || []) node.properties[p.name] = p.value.value;
      if (n.backendDOMNodeId && (node.role === "button" || node.role === "toggleButton")) {
        const { model } = await session.send("DOM.getBoxModel", { backendNodeId: n.backendDOMNodeId });
        const q = model.border;
        node.box = [q[0], q[1], q[2] - q[0], q[5] - q[1]];
      }
      out.push(node);
    }
    const { root } = await session.send("DOM.getDocument", { depth: 0 });
    const { nodeId } = await session.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#screen" });
    const { model } = await session.send("DOM.getBoxModel", { nodeId });
    const q = model.border;
    return { nodes: out, canvas: [q[0], q[1], q[2] - q[0], q[5] - q[1]] };
  } finally {
    await session.detach();
  }
}

// Every button of the layer's tree is one button of the browser's, with the
// same name, over the same cell: device bounds x the canvas's CSS size / 240.
async function AssertButtonsMatch(page, when) {
  const layer = (await LayerTree(page)).filter((n) => /button$/.test(n.role) && n.states.includes("showing"));
  const browser = await BrowserTree(page);
  const buttons = browser.nodes.filter((n) => n.box);
  assert.ok(layer.length >= 42, `${when}: the layer's tree has its keys`);
  assert.deepStrictEqual(buttons.map((b) => b.name).sort(), layer.map((n) => n.name).sort(),
                         `${when}: the browser's buttons are the layer's`);
  const [cx, cy, cw] = browser.canvas;
  const unit = cw / 240;
  for (const n of layer) {
    const b = buttons.find((x) => x.name === n.name);
    const want = [cx + n.bounds[0] * unit, cy + n.bounds[1] * unit, n.bounds[2] * unit, n.bounds[3] * unit];
    for (let i = 0; i < 4; i++)
      assert.ok(Math.abs(b.box[i] - want[i]) < 0.05, `${when}: "${n.name}" at ${b.box} where the tree has ${want}`);
    if (n.role === "toggle button")
      assert.strictEqual(b.properties.pressed, n.states.includes("pressed") ? "true" : "false",
                         `${when}: "${n.name}" pressed`);
  }
  return buttons.length;
}

test("every button's accessible name and box match the layer's tree, after 2ndF, a rotation and a zoom", async () => {
  for (const [query, viewport] of [["?script&nosw&scale=1", null],
                                    ["?script&nosw", { width: 520, height: 720, deviceScaleFactor: 1 }]]) {
    const { context, page } = await Fresh(query, viewport);
    try {
      await AssertButtonsMatch(page, `${query}: first screen`);
      const first = (await LayerTree(page)).filter((n) => n.role === "push button").map((n) => n.name);
      // 2ndF pressed by its button, as a reader clicks it: the other layer's names.
      await page.evaluate(() => document.querySelector('#mirror button[aria-label="second function"]').click());
      await d.Run(page, "print focus");
      await AssertButtonsMatch(page, `${query}: after 2ndF`);
      const second = (await LayerTree(page)).filter((n) => n.role === "push button").map((n) => n.name);
      assert.ok(second.includes("square root") && !first.includes("square root"), "2ndF changed the names");
      if (viewport) {
        // Turned on its side: the scale is picked again (1), the buttons lie over the new picture.
        await page.setViewport({ ...viewport, width: viewport.height, height: viewport.width });
        await page.waitForFunction(() => document.getElementById("screen").width === 240, { timeout: 10000 });
        await d.Run(page, "print focus");
        await AssertButtonsMatch(page, `${query}: on its side`);
        await page.setViewport(viewport);
        await page.waitForFunction(() => document.getElementById("screen").width === 480, { timeout: 10000 });
        // A 200 % zoom: the CSS viewport halves, the device pixel ratio doubles.
        const session = await page.target().createCDPSession();
        await session.send("Emulation.setDeviceMetricsOverride", { width: 260, height: 360, deviceScaleFactor: 2,
                                                                   mobile: false });
        await page.waitForFunction(() => document.getElementById("screen").width === 960, { timeout: 10000 });
        await d.Run(page, "print focus");
        await AssertButtonsMatch(page, `${query}: zoomed`);
      }
    } finally {
      await context.close();
    }
  }
});

// The answer's live region: the element Chromium marks polite, its text.
// Beside it the page has one polite status line of its own (#flash: what
// cannot be typed).
async function LiveRegion(page) {
  const browser = await BrowserTree(page);
  const live = browser.nodes.filter((n) => n.properties.live === "polite");
  assert.strictEqual(live.length, 2, "the answer's polite live region and the page's status line");
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll("#mirror [aria-live=polite]").length), 1);
  return page.evaluate(() => document.querySelector("#mirror [aria-live=polite]").textContent);
}

const Button = (page, name) => page.$(`#mirror button[aria-label="${name}"]`);

test("7, multiply, 6 and evaluate pressed by their buttons put 42 into the live region", async () => {
  const ways = {
    "a mouse click": async (page, name) => (await Button(page, name)).click(),
    "a tap": async (page, name) => (await Button(page, name)).tap(),
    "Enter on the focused button": async (page, name) => {
      await (await Button(page, name)).focus();
      await page.keyboard.press("Enter");
    },
    "Space on the focused button": async (page, name) => {
      await (await Button(page, name)).focus();
      await page.keyboard.press("Space");
    },
    "a reader's click": (page, name) =>
      page.evaluate((n) => document.querySelector(`#mirror button[aria-label="${n}"]`).click(), name),
  };
  for (const [way, press] of Object.entries(ways)) {
    const { context, page } = await Fresh("?script&nosw&scale=2", { width: 520, height: 720, deviceScaleFactor: 1,
                                                                    hasTouch: way === "a tap" });
    try {
      assert.strictEqual(await LiveRegion(page), "0, degrees, decimal", `${way}: the first answer`);
      for (const name of ["7", "multiply", "6", "evaluate"]) await press(page, name);
      await d.Run(page, "print focus");
      assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text: 7*6", way);
      assert.strictEqual(await LiveRegion(page), "42, degrees, decimal", way);
    } finally {
      await context.close();
    }
  }
});

test("each new answer is said once, a repeated one again; the editor mirrors text and selection", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=1");
  try {
    await page.evaluate(() => {
      window.said = [];
      const live = document.querySelector("#mirror [aria-live=polite]");
      new MutationObserver(() => window.said.push(live.textContent)).observe(live, { childList: true,
                                                                                     characterData: true,
                                                                                     subtree: true });
    });
    const Said = async () => {
      await d.Run(page, "print focus");
      await new Promise((r) => setTimeout(r, 400));
      return page.evaluate(() => window.said.splice(0).filter((t, i, a) => i === 0 || t !== a[i - 1]));
    };
    await page.keyboard.type("7*6");
    assert.deepStrictEqual(await Said(), [], "typing says nothing");
    await page.keyboard.press("Enter");
    assert.deepStrictEqual(await Said(), ["42, degrees, decimal"], "a new answer");
    await page.keyboard.press("Enter");
    assert.deepStrictEqual(await Said(), ["", "42, degrees, decimal"], "the same answer again");
    // The layer's text and selection in the field, and back, on a new expression.
    await d.Run(page, 'act press "clear"');
    await page.keyboard.type("7*6");
    await page.keyboard.down("Shift");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.up("Shift");
    const field = await page.evaluate(() => {
      const e = document.getElementById("editor");
      return [e.value, e.selectionStart, e.selectionEnd];
    });
    const sel = (await d.Run(page, "print sel 1003")).printed.trim();
    assert.deepStrictEqual([field[0], `sel: ${field[1]} ${field[2]}`], ["7*6", sel], "the field is the editor");
    await page.evaluate(() => document.getElementById("editor").setSelectionRange(1, 2));
    await new Promise((r) => setTimeout(r, 100));
    assert.strictEqual((await d.Run(page, "print sel 1003")).printed.trim(), "sel: 1 2", "a selection in the field");
    // A phone's keyboard: input events, not keys.
    await page.evaluate(() => {
      const e = document.getElementById("editor");
      e.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", data: "+", cancelable: true,
                                                      bubbles: true }));
      e.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", data: "5", cancelable: true,
                                                      bubbles: true }));
      e.dispatchEvent(new InputEvent("beforeinput", { inputType: "deleteContentBackward", cancelable: true,
                                                      bubbles: true }));
      e.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", data: "8", cancelable: true,
                                                      bubbles: true }));
    });
    await d.Run(page, "print focus");
    assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text: 7+86");
    assert.strictEqual(await page.evaluate(() => document.getElementById("editor").value), "7+86");
    // What a composition leaves in the field (an input event past cancelling)
    // is made in the editor: a character added, one taken away.
    for (const [value, want] of [["7+869", "7+869"], ["7+69", "7+69"], ["17+69", "17+69"]]) {
      await page.evaluate((v) => {
        const e = document.getElementById("editor");
        e.value = v;
        e.dispatchEvent(new InputEvent("input", { inputType: "insertCompositionText", bubbles: true }));
      }, value);
      await d.Run(page, "print focus");
      assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text: " + want, value);
      assert.strictEqual(await page.evaluate(() => document.getElementById("editor").value), want, value);
    }
  } finally {
    await context.close();
  }
});

test("a tap on the keyboard keeps the phone's keyboard closed, a tap on the editor opens it", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=1", { width: 400, height: 500, hasTouch: true });
  try {
    const Mode = () => page.evaluate(() => [document.activeElement.id, document.getElementById("editor").inputMode]);
    await (await Button(page, "7")).tap();
    assert.deepStrictEqual(await Mode(), ["editor", "none"]);
    const box = await (await page.$("#editor")).boundingBox();
    await page.touchscreen.tap(box.x + 20, box.y + 5);
    assert.deepStrictEqual(await Mode(), ["editor", "text"]);
    await (await Button(page, "8")).tap();
    assert.deepStrictEqual(await Mode(), ["editor", "none"]);
    await d.Run(page, "print focus");
    assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text: 78");
  } finally {
    await context.close();
  }
});

test("axe-core finds no serious or critical violation, with a menu, About or a message box open", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=1");
  try {
    const states = [["the first screen", null], ["2ndF", "act press \"second function\""],
                    ["the File menu open", "tap 20 307"], ["About open", "key ESCAPE\nmenu Help/About"],
                    ["a message box", "key ESCAPE\nmenu Help/Manual"]];
    // A manual the browser will not open: the calculator says so in its box.
    await page.evaluate(() => (window.Module.vzOpen = () => false));
    for (const [when, script] of states) {
      if (script) for (const line of script.split("\n")) await d.Run(page, line);
      const box = (await d.Run(page, "print message")).printed.trim() !== "message: none";
      assert.strictEqual(box, when === "a message box", `${when}: a box shows`);
      await page.addScriptTag({ path: path.join(__dirname, "node_modules/axe-core/axe.min.js") });
      const violations = await page.evaluate(async () => {
        const result = await window.axe.run(document, { resultTypes: ["violations"] });
        return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
          .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
      });
      assert.deepStrictEqual(violations, [], when);
    }
  } finally {
    await context.close();
  }
});

// What has the focus: in the DOM (the element's name) and in the layer.
async function Focus(page) {
  await d.Run(page, "print focus");
  const dom = await page.evaluate(() => {
    const e = document.activeElement;
    if (e.id) return e.id;
    return `${e.getAttribute("role") || e.tagName.toLowerCase()} ${e.getAttribute("aria-label") || e.textContent}`;
  });
  const layer = (await LayerTree(page)).filter((n) => n.states.includes("focused"));
  return [dom, layer.map((n) => `${n.role} ${n.name}`).join(";")];
}

async function Press(page, keys) {
  for (const key of keys.split(" ")) {
    const [mod, k] = key.includes("+") ? key.split("+") : [null, key];
    if (mod) await page.keyboard.down(mod);
    await page.keyboard.press(k);
    if (mod) await page.keyboard.up(mod);
  }
}

test("Tab, Shift+Tab, the arrows, Enter and Escape move the focus in step with the layer's; a box takes it", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=1");
  try {
    // [keys, the DOM's focus, the layer's focus]
    const steps = [
      ["", "editor", 'text '],
      ["Tab", "button second function", "toggle button second function"],
      ["ArrowRight ArrowRight ArrowRight ArrowDown", "button 7", "push button 7"],
      ["Enter Space", "button 7", "push button 7"],
      ["ArrowDown ArrowDown ArrowDown ArrowDown ArrowDown ArrowDown", "button C", "push button C"],
      // Leaving the calculator takes the layer's focus out of the keyboard.
      ["Tab", "export", "text "],
      ["Shift+Tab", "button C", "push button C"],
      ["Escape", "editor", "text "],
      ["Tab", "button C", "push button C"],
      ["Shift+Tab", "editor", "text "],
      // The layer moves its focus itself: F6 into the keyboard, and back.
      ["F6", "button C", "push button C"],
      ["F6", "editor", "text "],
      // A menu opened from the keyboard takes the focus, then About does.
      ["F10", "menuitem Exit", "menu item Exit"],
      ["ArrowRight ArrowRight ArrowDown", "menuitem About", "menu item About"],
      ["Enter", "dialog About dolm2", "dialog About dolm2"],
      ["7", "dialog About dolm2", "dialog About dolm2"],
      ["Tab", "button ok", "dialog About dolm2"],
      ["Enter", "editor", "text "],
      ["Alt+h", "menuitem Web", "menu item Web"],
      ["ArrowDown Enter", "dialog About dolm2", "dialog About dolm2"],
      ["Escape", "editor", "text "],
    ];
    for (const [keys, dom, layer] of steps) {
      if (keys) await Press(page, keys);
      assert.deepStrictEqual(await Focus(page), [dom, layer], `after "${keys}"`);
      const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.notStrictEqual(ring, "none", `the focused ${dom} shows an outline`);
    }
    assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text: 77",
                       "Enter and Space pressed 7; nothing reached the editor behind About");
  } finally {
    await context.close();
  }
});

// The mirror is drawn by nothing: the page looks the same with it and
// without it, a selection in the editor and a focused key included, once
// the focus outline is left out.
test("the mirror adds nothing to the page's picture but the focus outline", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=2", { width: 520, height: 720, deviceScaleFactor: 1 });
  try {
    await page.addStyleTag({ content: "#mirror :focus { outline: none !important; }" });
    const Same = async (when) => {
      await d.Run(page, "print focus");
      const shown = await page.screenshot({ encoding: "binary" });
      await page.evaluate(() => (document.getElementById("mirror").style.visibility = "hidden"));
      const bare = await page.screenshot({ encoding: "binary" });
      await page.evaluate(() => (document.getElementById("mirror").style.visibility = ""));
      assert.ok(Buffer.compare(shown, bare) === 0, `${when}: the mirror shows`);
    };
    await page.keyboard.type("12+34");
    await page.keyboard.down("Shift");
    await page.keyboard.press("Home");
    await page.keyboard.up("Shift");
    await Same("a selection in the editor");
    await page.keyboard.press("Tab");
    await Same("a focused key");
    await d.Run(page, "menu Help/About");
    await Same("About");
    // A high-contrast theme paints the page's controls in its own colours.
    const session = await page.target().createCDPSession();
    await session.send("Emulation.setEmulatedMedia", { features: [{ name: "forced-colors", value: "active" }] });
    await Same("forced colours");
    await d.Run(page, "key ESCAPE");
    await Same("forced colours, the editor focused");
  } finally {
    await context.close();
  }
});

// The calculator's own message box (a manual the browser would not open):
// an alertdialog named and described by its text, holding the focus until
// its OK closes it.
test("the calculator's message box is an alertdialog that takes the focus", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=1");
  try {
    await page.evaluate(() => (window.Module.vzOpen = () => false));
    await page.keyboard.press("Tab");
    await d.Run(page, "menu Help/Manual");
    const [dom, layer] = await Focus(page);
    const message = (await d.Run(page, "print message")).printed.trim();
    assert.match(message, /^message: cannot open /);
    const box = await page.evaluate(() => {
      const e = document.activeElement;
      const dialog = e.closest("[role=alertdialog]");
      return dialog && [dialog.getAttribute("aria-label"),
                        document.getElementById(dialog.getAttribute("aria-describedby")).textContent];
    });
    assert.ok(box, `the focus (${dom}) is in an alertdialog`);
    // The script escapes a backslash as two.
    assert.strictEqual("message: " + box[1].replace(/\\/g, "\\\\"), message, "described by its text");
    const browser = await BrowserTree(page);
    const alert = browser.nodes.find((n) => n.role === "alertdialog");
    assert.ok(alert && alert.name === box[0], "the reader meets the alertdialog by its name");
    assert.match(layer, /OK|DolmCalculator2/, "the layer's focus is in the box");
    await page.keyboard.type("9");
    await page.keyboard.press("Enter");
    assert.deepStrictEqual(await Focus(page), ["button second function", "toggle button second function"],
                           "the focus went back where it was");
    assert.strictEqual((await d.Run(page, "print message")).printed.trim(), "message: none");
    assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text:", "nothing reached the editor");
  } finally {
    await context.close();
  }
});

// The menus as a reader meets them: a menubar of items that open menus, run
// by a reader's clicks (the tree's open and press actions).
test("the menus are a menubar whose items open menus of items a reader can run", async () => {
  const { context, page } = await Fresh("?script&nosw&scale=1");
  try {
    await page.keyboard.type("12");
    const Roles = async (role) => (await BrowserTree(page)).nodes.filter((n) => n.role === role).map((n) => n.name);
    assert.deepStrictEqual(await Roles("menubar"), [""]);
    assert.deepStrictEqual(await Roles("menuitem"), ["File", "Edit", "Help"], "closed menus show only their names");
    assert.deepStrictEqual(await Roles("menu"), []);
    await page.evaluate(() =>
      [...document.querySelectorAll("#mirror [role=menuitem]")].find((e) => e.textContent === "Edit").click());
    await d.Run(page, "print focus");
    assert.deepStrictEqual(await Roles("menu"), ["Edit"]);
    assert.deepStrictEqual((await Roles("menuitem")).sort(),
                           ["AnsCopy", "Clear", "Copy", "Cut", "Edit", "File", "Help", "Paste"]);
    const open = await page.evaluate(() => {
      const edit = [...document.querySelectorAll("#mirror [role=menuitem]")].find((e) => e.textContent === "Edit");
      return [edit.getAttribute("aria-expanded"), document.activeElement.getAttribute("role")];
    });
    assert.deepStrictEqual(open, ["true", "menu"], "the open menu has the focus");
    await page.evaluate(() =>
      [...document.querySelectorAll("#mirror [role=menuitem]")].find((e) => e.textContent === "Clear").click());
    await d.Run(page, "print focus");
    assert.strictEqual((await d.Run(page, "print text 1003")).printed.trim(), "text:", "Clear ran");
    assert.deepStrictEqual(await Roles("menu"), [], "the menu closed");
    assert.deepStrictEqual(await Focus(page), ["editor", "text "]);
  } finally {
    await context.close();
  }
});
