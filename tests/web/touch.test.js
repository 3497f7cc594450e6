// Several fingers on the page's keyboard, as on a phone's: a touch that lands
// while another is down lifts that one first, then presses, so each touch
// acts once, in order. Each case's touches (raw CDP touch events with
// several points) must leave the same text and the same pictures as the
// same keys tapped one after the other with one finger.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const d = require("./driver.js");

const env = d.UseBrowser(test);

// Keys by index (7 to a row): 2ndF 0, the left arrow 3, "7" 10 ("sin(" in
// the second layer), "4" 17, "1" 24, "2" 25, "3" 26, "0" 31.
const k2ndF = 0, kLeft = 3, k7 = 10, k4 = 17, k1 = 24, k2 = 25, k3 = 26, k0 = 31;

async function Fresh() {
  const context = await env.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 400, height: 700, hasTouch: true, deviceScaleFactor: 1 });
  await page.goto(env.server.url + "?script&nosw&scale=1", { waitUntil: "load" });
  await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
  return { context, page };
}

// Runs touch steps on the page's canvas through CDP, each touch point by
// its id: ["down", ID, KEY] lands on a key, ["move", ID, KEY] slides there,
// ["up", ID] lifts, ["cancel"] cancels every touch (as a browser gesture
// would), ["script", LINES] runs script lines, ["shot", NAME] keeps the
// picture. Returns the pictures by name.
async function Touch(page, steps) {
  const keyboard = d.ParseRect((await d.Run(page, "print rect 1004")).printed);
  const box = await (await page.$("#screen")).boundingBox();
  const at = (index) => {
    const [x, y] = d.KeyCentre(keyboard, index);
    return { x: box.x + x, y: box.y + y };
  };
  const cdp = await page.createCDPSession();
  const down = new Map();
  const points = () => [...down].map(([id, p]) => ({ ...p, id }));
  // Observed in chromium: touchStart and touchMove take every point down,
  // and a point that is no longer listed is not lifted; touchEnd lifts the
  // points it lists.
  const send = (type, touchPoints) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints });
  const shots = {};
  for (const [verb, a, b] of steps) {
    if (verb === "down") {
      down.set(a, at(b));
      await send("touchStart", points());
    } else if (verb === "move") {
      down.set(a, at(b));
      await send("touchMove", points());
    } else if (verb === "up") {
      const lifted = { ...down.get(a), id: a };
      down.delete(a);
      await send("touchEnd", [lifted]);
    } else if (verb === "cancel") {
      down.clear();
      await send("touchCancel", []);
    } else if (verb === "script") {
      await d.RunScriptInPage(page, a);
    } else if (verb === "shot") {
      await d.Run(page, "print focus");   // waits until the program took every touch
      shots[a] = await d.CanvasPixels(page);
    }
  }
  await cdp.detach();
  return shots;
}

// Each case: the touches, and the same keys tapped one after the other
// (script lines: "@key N" a tap, "@down N" and "@up N" its halves), with
// shots of the same names, and the text both must leave.
const kCases = [
  {
    name: "two thumbs type 1, 2, 3 and 4, each landing before the one before lifts",
    touches: [["down", 0, k1], ["down", 1, k2], ["up", 0], ["down", 0, k3], ["shot", "three held"], ["up", 1],
              ["down", 1, k4], ["up", 0], ["up", 1], ["shot", "after"]],
    taps: "@key 24\n@key 25\n@down 26\nshot three held\n@up 26\n@key 17\nshot after\n",
    text: "1234",
  },
  {
    name: "2ndF overlapped by 7 latches as its tap does: 7 types sin( and the layer goes back",
    touches: [["down", 0, k2ndF], ["down", 1, k7], ["shot", "held"], ["up", 0], ["shot", "2ndF lifted"],
              ["up", 1], ["shot", "after"]],
    taps: "@key 0\n@down 10\nshot held\nshot 2ndF lifted\n@up 10\nshot after\n",
    text: "sin(",
  },
  {
    name: "a held left arrow overlapped by 0 is released, and 0 goes in before the caret's character",
    touches: [["script", "type 12\n"], ["down", 0, kLeft], ["shot", "arrow held"], ["down", 1, k0],
              ["shot", "0 held"], ["up", 0], ["up", 1], ["shot", "after"]],
    taps: "type 12\n@down 3\nshot arrow held\n@up 3\n@down 31\nshot 0 held\n@up 31\nshot after\n",
    text: "102",
  },
  {
    name: "a lifted touch's slides, lift and cancel are no stylus",
    touches: [["down", 0, k1], ["down", 1, k2], ["move", 0, k3], ["move", 0, k4], ["shot", "2 held"], ["up", 0],
              ["shot", "2 still held"], ["cancel"], ["shot", "after"], ["down", 0, k3], ["up", 0]],
    taps: "@key 24\n@down 25\nshot 2 held\nshot 2 still held\n@up 25\nshot after\n@key 26\n",
    text: "123",
  },
];

for (const c of kCases) {
  test(c.name, async () => {
    const touched = await Fresh(), tapped = await Fresh();
    try {
      const shots = await Touch(touched.page, c.touches);
      const run = await d.RunScriptInPage(tapped.page, c.taps);
      const text = (page) => d.Run(page, "print text 1003").then((r) => r.printed.trim());
      assert.strictEqual(await text(touched.page), `text: ${c.text}`, c.name);
      assert.strictEqual(await text(tapped.page), `text: ${c.text}`, `${c.name}: tapped`);
      assert.deepStrictEqual(Object.keys(shots).sort(), Object.keys(run.shots).sort(), c.name);
      for (const name of Object.keys(run.shots))
        assert.strictEqual(d.FirstDifference(shots[name], run.shots[name]), null, `${c.name}: shot "${name}"`);
    } finally {
      await touched.context.close();
      await tapped.context.close();
    }
  });
}
