// What the page keeps and refuses as a user meets it: the editor text kept
// as a draft across a discarded page, imports refused whole (too large,
// damaged, about something else) with the settings left as they were and
// the memory they took given back, characters typed that the editor's code
// page lacks, a failed save at File > Exit, and a second tab.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const d = require("./driver.js");

const env = d.UseBrowser(test);

async function Fresh(query = "?script&nosw&scale=1") {
  const context = await env.browser.createBrowserContext();
  const page = await d.OpenPage(context, env.server.url + query);
  return { context, page };
}

async function Script(page, script) {
  return (await d.RunScriptInPage(page, script)).printed;
}

async function Hide(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { get: () => "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

function Stored(page) {
  return page.evaluate(() => localStorage.getItem("vazuvevo2.registry"));
}

// The stored hive's value of the calculator's key, as its text line, or null.
function StoredLine(hive, name) {
  const line = (hive || "").split(/\r?\n/).find((l) => l.startsWith(`"${name}"=`));
  return line === undefined ? null : line;
}

function Overlay(page) {
  return page.evaluate(() => {
    const o = document.getElementById("overlay");
    return o.hidden ? null : document.getElementById("overlay-text").textContent;
  });
}

async function CloseOverlay(page) {
  await page.evaluate(() => document.getElementById("overlay-button").click());
}

test("the editor text survives a discarded page as a draft, outside the history; a real exit adds it and removes the draft", async () => {
  const { context, page } = await Fresh();
  try {
    await Script(page, "type 5*5\nkey RETURN\ntype 12+\n");
    await Hide(page);
    assert.strictEqual(StoredLine(await Stored(page), "Draft"), '"Draft"="12+"');
    // A discarded tab: nothing more runs in it, the stored hive is all
    // that is left, and a new page starts from it.
    await page.evaluate(() => {
      window.Module._WebHibernate = null;
    });
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    assert.deepStrictEqual(await Script(page, "print text 1003\nprint sel 1003\n"), ["text: 12+", "sel: 3 3"]);
    // The history holds 5*5 only: Up from an empty editor gives it, and
    // one more Up stays there.
    assert.deepStrictEqual(await Script(page, "menu Edit/Clear\nkey UP\nprint text 1003\nkey UP\nprint text 1003\n"), [
      "text: 5*5",
      "text: 5*5",
    ]);
    await Script(page, "menu Edit/Clear\ntype 7-\nmenu File/Exit\n");
    await page.waitForFunction(() => !window.vzRunning());
    const hive = await Stored(page);
    assert.strictEqual(StoredLine(hive, "Draft"), null, "a real exit removes the draft");
    assert.match(StoredLine(hive, "History"), /^"History"=hex\(7\):/);
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    assert.deepStrictEqual(await Script(page, "print text 1003\nkey UP\nprint text 1003\n"), ["text: ", "text: 7-"]);
  } finally {
    await context.close();
  }
});
