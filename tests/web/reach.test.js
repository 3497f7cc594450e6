// The page as a keyboard user and a low-vision user meet it: the focus moves
// between the calculator's editor and keyboard and the links with Tab and Shift+Tab and never
// sticks, keys reach the calculator only while it has the focus, a focused
// link works with Enter, a box takes the focus and answers Escape, whatever
// has the focus shows an outline, and a zoom makes the calculator bigger.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const d = require("./driver.js");

const env = d.UseBrowser(test);

const Fresh = (query, viewport) => d.FreshPage(env, query, viewport);

// The focused element: its id, or "key" for a key button of the calculator's mirror.
const Focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    if (!e) return null;
    return e.closest("#mirror [role=group]") && e.tagName === "BUTTON" ? "key" : e.id;
  });
const EditorText = async (page) => (await d.Run(page, "print text 1003")).printed.trim();

test("Tab and Shift+Tab move the focus through the calculator and the links; keys follow the focus", async () => {
  const { context, page } = await Fresh();
  try {
    assert.strictEqual(await Focused(page), "editor", "the calculator's editor has the focus from the start");
    const outline = await page.evaluate(() => getComputedStyle(document.getElementById("editor")).outlineStyle);
    assert.notStrictEqual(outline, "none", "the focused editor shows an outline");
    await page.keyboard.type("12");
    assert.strictEqual(await EditorText(page), "text: 12");
    const steps = [
      ["Tab", "key"],
      ["Tab", "export"],
      ["Tab", "import"],
      ["Shift+Tab", "export"],
      ["Shift+Tab", "key"],
      ["Shift+Tab", "editor"],
    ];
    for (const [keys, want] of steps) {
      if (keys === "Shift+Tab") {
        await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        await page.keyboard.up("Shift");
      } else {
        await page.keyboard.press(keys);
      }
      assert.strictEqual(await Focused(page), want, `after ${keys}`);
      if (want === "export" || want === "import") {
        // Typed on a link, nothing reaches the calculator.
        await page.keyboard.type("3");
        await page.keyboard.press("Escape");
        assert.strictEqual(await EditorText(page), "text: 12", `keys on ${want} reached the calculator`);
      }
      const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.notStrictEqual(ring, "none", `the focused ${want} shows an outline`);
    }
    // Back in the calculator, keys reach it again; Enter evaluates.
    await page.keyboard.type("*2");
    await page.keyboard.press("Enter");
    assert.deepStrictEqual((await d.Run(page, "print display 1002")).printed.trim(), "display: 24 | D D");
  } finally {
    await context.close();
  }
});

test("Enter on a focused link works it; a box takes the focus, keeps the keys and closes with Escape", async () => {
  const { context, page } = await Fresh();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vz-reach-"));
  try {
    await page.keyboard.type("5");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    assert.strictEqual(await Focused(page), "import");
    const bad = path.join(dir, "bad.reg");
    fs.writeFileSync(bad, "no settings here\n");
    // The chooser is intercepted only once the browser has taken the
    // request to: a round trip to the page before the key makes sure.
    const choosing = page.waitForFileChooser({ timeout: 10000 });
    await page.evaluate(() => 0);
    await page.keyboard.press("Enter");
    const chooser = await choosing;
    await chooser.accept([bad]);
    await page.waitForFunction(() => !document.getElementById("overlay").hidden, { timeout: 10000 });
    const box = await page.evaluate(() => {
      const dialog = document.querySelector("#overlay [role=alertdialog]");
      return [document.activeElement.id, dialog && dialog.getAttribute("aria-modal"),
              document.getElementById("calculator").inert];
    });
    assert.deepStrictEqual(box, ["overlay-button", "true", true], "the box holds the focus, the page behind is inert");
    await page.keyboard.type("7");
    await page.keyboard.press("Tab");
    assert.strictEqual(await Focused(page), "overlay-button", "Tab stays in the box");
    await page.keyboard.press("Escape");
    const after = await page.evaluate(() => [document.getElementById("overlay").hidden, document.activeElement.id,
                                             document.getElementById("calculator").inert]);
    assert.deepStrictEqual(after, [true, "import", false], "Escape closed the box and the focus went back");
    assert.strictEqual(await EditorText(page), "text: 5", "keys typed while the box showed reached the calculator");
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A 200 % zoom as it looks to the page: the CSS viewport halves and the
// device pixel ratio doubles while the window keeps its outer size.
test("a zoom keeps the calculator's CSS size and draws it again with the zoom's pixels", async () => {
  const { context, page } = await Fresh("?script&nosw", { width: 520, height: 720, deviceScaleFactor: 1 });
  try {
    const before = await page.evaluate(() => {
      const c = document.getElementById("screen");
      return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height];
    });
    assert.deepStrictEqual(before, [480, 640, 480, 640], "scale 2 before the zoom");
    const session = await page.target().createCDPSession();
    await session.send("Emulation.setDeviceMetricsOverride", { width: 260, height: 360, deviceScaleFactor: 2,
                                                               mobile: false });
    await page.waitForFunction(() => document.getElementById("screen").width === 960, { timeout: 10000 });
    const after = await page.evaluate(() => {
      const c = document.getElementById("screen");
      return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height];
    });
    assert.deepStrictEqual(after, [960, 1280, 480, 640], "the same CSS size, twice the pixels");
    // The picture is the program's at scale 4, as a page started at that
    // scale draws it, not the old one enlarged.
    const shot = await d.RunScriptInPage(page, "shot zoomed\n");
    const fresh = await Fresh("?script&nosw&scale=4", { width: 1000, height: 1400, deviceScaleFactor: 1 });
    try {
      const reference = await d.RunScriptInPage(fresh.page, "shot zoomed\n");
      assert.strictEqual(d.FirstDifference(shot.shots.zoomed, reference.shots.zoomed), null);
    } finally {
      await fresh.context.close();
    }
  } finally {
    await context.close();
  }
});
