// The page as a user meets it in a browser: settings that survive a reload
// and are saved when the page is hidden, hives passing between the page and
// the desktop, the storage quota, the clipboard, the manual in a new tab,
// touch and mouse alike, one running tab at a time, offline after the first
// visit, and no installability errors.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const d = require("./driver.js");

const env = d.UseBrowser(test);

const Fresh = (query, viewport) => d.FreshPage(env, query, viewport);
const Script = d.ScriptPrinted;
const Hide = d.HidePage;
const Stored = d.StoredHive;

async function Reload(page) {
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
}

test("settings survive a reload; hiding saves the editor text only as the draft, a real exit into the history", async () => {
  const { context, page } = await Fresh();
  try {
    await Script(page, "@key 28\ntype A:=10\nkey RETURN\ntype 7*7\n");
    assert.strictEqual(await Stored(page), null, "nothing is saved before the page is hidden");
    await Hide(page);
    const saved = await Stored(page);
    assert.ok(saved && saved.includes("VazuVevo2"), "hiding the page saved the settings");
    // A discarded page: the stored hive is all that is left of it.
    await page.evaluate(() => {
      window.vzImportHive(localStorage.getItem("vazuvevo2.registry"));
    });
    await page.waitForNavigation({ waitUntil: "load" }).catch(() => {});
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    assert.deepStrictEqual(await Script(page, "print display 1002\nkey UP\nprint text 1003\n"), [
      "display: 0 | D H",
      "text: A:=10",
    ]);
    // A real exit adds the unevaluated text to the history; the draft
    // 7*7 came back into the editor and joined it when Up was pressed.
    await Script(page, "menu Edit/Clear\ntype 6*6\nmenu File/Exit\n");
    await page.waitForFunction(() => !window.vzRunning());
    await Reload(page);
    assert.deepStrictEqual(await Script(page, "key UP\nprint text 1003\nkey UP\nprint text 1003\nkey UP\nprint text 1003\n"), [
      "text: 6*6",
      "text: 7*7",
      "text: A:=10",
    ]);
  } finally {
    await context.close();
  }
});

test("a hive exported from the page loads on the desktop, and the desktop's in the page", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vz-hive-"));
  const { context, page } = await Fresh();
  try {
    await Script(page, "@key 0\n@key 28\ntype B:=42\nkey RETURN\n");
    // The export link, as clicked: its download is the stored hive.
    const exported = await page.evaluate(async () => {
      const link = document.getElementById("export");
      link.addEventListener("click", (e) => e.preventDefault(), { once: true });
      link.click();
      return (await fetch(link.href)).text();
    });
    const file = path.join(dir, "registry.reg");
    fs.writeFileSync(file, exported);
    const env = { ...d.NativeEnv(dir, 1), VAZUVEVO2_REGISTRY: file };
    const desktop = spawnSync(d.kNative, [], { input: "print display 1002\ntype B+1\nkey RETURN\nprint display 1002\n", env });
    assert.strictEqual(desktop.status, 0, desktop.stderr.toString());
    assert.deepStrictEqual(desktop.stdout.toString().trim().split("\n"), ["display: 0 | R D", "display: 43 | R D"]);

    // The desktop's file, changed by the desktop run (history, B+1), into the page.
    const desktopHive = fs.readFileSync(file, "utf8");
    assert.ok(await page.evaluate((t) => window.vzImportHive(t), desktopHive));
    await page.waitForNavigation({ waitUntil: "load" }).catch(() => {});
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    assert.deepStrictEqual(await Script(page, "print display 1002\nkey UP\nprint text 1003\n"), [
      "display: 0 | R D",
      "text: B+1",
    ]);
    assert.strictEqual(await Stored(page), desktopHive, "the import replaced the stored hive, unsaved over");
    // Something that is no hive is refused and changes nothing.
    assert.strictEqual(await page.evaluate(() => window.vzImportHive("not a hive")), false);
    assert.strictEqual(await Stored(page), desktopHive);
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("a save over the storage quota keeps the old hive and shows a message box", async () => {
  const { context, page } = await Fresh();
  try {
    await Script(page, "type 1+1\nkey RETURN\n");
    await Hide(page);
    const before = await Stored(page);
    assert.ok(before);
    await d.FillStorage(page);
    await Script(page, "type " + "9".repeat(400) + "\nkey RETURN\n");
    await Hide(page);
    assert.strictEqual(await Stored(page), before, "the old hive is kept");
    const message = await page.evaluate(() => [
      document.getElementById("overlay").hidden,
      document.getElementById("overlay-text").textContent,
    ]);
    assert.strictEqual(message[0], false, "a message box shows");
    assert.match(message[1], /could not be saved/);
  } finally {
    await context.close();
  }
});

test("the clipboard is the browser's, with the permission granted", async () => {
  const context = await env.browser.createBrowserContext();
  try {
    await context.overridePermissions(env.server.url, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    const page = await d.OpenPage(context, env.server.url + "?script&nosw&scale=1");
    await page.bringToFront();
    await Script(page, "type 12+3\nkey RETURN\nmenu Edit/AnsCopy\n");
    await page.waitForFunction(async () => (await navigator.clipboard.readText()) === "15", { timeout: 5000 });
    await page.evaluate(() => navigator.clipboard.writeText("2*21"));
    assert.deepStrictEqual(await Script(page, "menu Edit/Clear\nmenu Edit/Paste\nprint text 1003\n"), ["text: 2*21"]);
  } finally {
    await context.close();
  }
});

// The page opens the HTML manual for both (it has a layout for a phone's
// screen); the desktop's Manual stays the text one.
test('"Manual" and "Web" open the shipped HTML manual in a new tab', async () => {
  const kItems = [
    ["Manual", "vazuvevo2.html"],
    ["Web", "vazuvevo2.html"],
  ];
  for (const [item, file] of kItems) {
    const { context, page } = await Fresh();
    try {
      // A tap first, as a user's would be: the browser opens tabs for a page
      // the user has just worked.
      const box = await (await page.$("#screen")).boundingBox();
      await page.mouse.click(box.x + 60, box.y + 5);
      const opened = context.waitForTarget((t) => t.url().endsWith(file), { timeout: 10000 });
      await Script(page, `menu Help/${item}\n`);
      const target = await opened;
      assert.ok(target.url().endsWith("device/Program%20Files/vazuvevo2/" + file), target.url());
      const tab = await target.page();
      const shipped = fs.readFileSync(path.join(d.kRoot, "res/device", file), "utf8");
      const shown = await tab.evaluate(() => document.documentElement.outerHTML.length > 0 && document.body.innerText);
      if (file.endsWith(".txt")) assert.strictEqual(shown.trim(), shipped.trim());
      else assert.ok(shown.trim().length > 0 && shipped.includes("<"), "the HTML manual shows");
    } finally {
      await context.close();
    }
  }
});

test("a touch tap and a mouse click on a key give the same result", async () => {
  const results = [];
  for (const how of ["touch", "mouse"]) {
    const context = await env.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({ width: 400, height: 700, hasTouch: how === "touch", deviceScaleFactor: 1 });
      await page.goto(env.server.url + "?script&nosw&scale=1", { waitUntil: "load" });
      await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
      const keyboard = d.ParseRect((await d.Run(page, "print rect 1004")).printed);
      const box = await (await page.$("#screen")).boundingBox();
      // Key 10 is "7", key 33 "=" (7 to a row, 32 x 20 cells from x = 8).
      for (const index of [10, 33]) {
        const [kx, ky] = d.KeyCentre(keyboard, index);
        const x = box.x + kx, y = box.y + ky;
        if (how === "touch") await page.touchscreen.tap(x, y);
        else await page.mouse.click(x, y);
      }
      const run = await d.RunScriptInPage(page, "print text 1003\nprint display 1002\nshot after\n");
      results.push(run);
    } finally {
      await context.close();
    }
  }
  assert.deepStrictEqual(results[0].printed, ["text: 7", "display: 7 | D D"]);
  assert.deepStrictEqual(results[1].printed, results[0].printed);
  assert.strictEqual(d.FirstDifference(results[0].shots.after, results[1].shots.after), null);
});

test("the calculator runs in one tab at a time; the second can take it over", async () => {
  const context = await env.browser.createBrowserContext();
  try {
    const first = await d.OpenPage(context, env.server.url + "?script&nosw&scale=1");
    await Script(first, "type 5*5\n");
    const second = await context.newPage();
    await second.goto(env.server.url + "?script&nosw&scale=1", { waitUntil: "load" });
    await second.waitForFunction(() => !document.getElementById("overlay").hidden, { timeout: 10000 });
    assert.strictEqual(
      await second.$eval("#overlay-text", (e) => e.textContent),
      "The calculator is open in another tab"
    );
    assert.strictEqual(await second.$eval("#overlay-button", (e) => e.textContent), "Use it here");
    assert.strictEqual(await second.evaluate(() => window.vzFrames), 0, "the second tab runs no calculator");
    await second.click("#overlay-button");
    await second.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    // The first tab stopped as at a real exit: its editor text is history.
    assert.deepStrictEqual(await Script(second, "key UP\nprint text 1003\n"), ["text: 5*5"]);
    assert.strictEqual(await first.evaluate(() => window.vzRunning()), false);
    assert.strictEqual(
      await first.$eval("#overlay-text", (e) => e.textContent),
      "The calculator is open in another tab"
    );
  } finally {
    await context.close();
  }
});

test("after the first visit the page works offline, and it is installable", async () => {
  // Not a private context: a browser installs nothing from one.
  const context = env.browser.defaultBrowserContext();
  const page = await d.OpenPage(context, env.server.url + "?scale=1");
  try {
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
    assert.deepStrictEqual(installabilityErrors, []);
    env.server.offline(true);
    await page.setOfflineMode(true);
    try {
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
      const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
      assert.ok(controlled, "the service worker serves the page");
      const shown = await page.evaluate(() => document.getElementById("overlay").hidden);
      assert.strictEqual(shown, true, "no message: the calculator runs");
    } finally {
      env.server.offline(false);
      await page.setOfflineMode(false);
    }
  } finally {
    await page.close();
  }
});

test("the scale is the largest from 1 to 8 whose device pixels fit the viewport less the links; ?scale=N forces it", async () => {
  const kViews = [
    // width, height, devicePixelRatio, query, expected scale
    [400, 700, 2, "", 3], // 800 / 240 = 3.3, 1352 / 320 = 4.2
    [240, 344, 1, "", 1], // just fits
    [200, 300, 1, "", 1], // too small: still 1
    [1920, 1080, 1, "", 3], // 1056 / 320 = 3.3
    [1440, 900, 1, "", 2], // 876 / 320 = 2.7: rounding would cut off the top
    [1920, 1080, 3, "", 8], // at most 8
    [400, 700, 2, "&scale=1", 1],
    [400, 700, 2, "&scale=7", 7],
  ];
  for (const [width, height, dpr, query, scale] of kViews) {
    const context = await env.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: dpr });
      await page.goto(env.server.url + "?script&nosw" + query, { waitUntil: "load" });
      await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
      const got = await page.evaluate(() => {
        const c = document.getElementById("screen");
        return [c.width, c.height, c.getBoundingClientRect().width];
      });
      assert.deepStrictEqual(got, [240 * scale, 320 * scale, (240 * scale) / dpr], `${width}x${height} at ${dpr}`);
    } finally {
      await context.close();
    }
  }
});

test("a damaged stored hive is kept aside, shown in a message box, and the calculator starts from the defaults", async () => {
  const context = await env.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(env.server.url + "index.html?nosw&script&scale=1", { waitUntil: "load" });
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    await page.evaluate(() => window.vzImportHive("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\n\"DRG\"=dword:00000000\n"));
    await page.waitForNavigation({ waitUntil: "load" }).catch(() => {});
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    assert.deepStrictEqual(await Script(page, "print display 1002\n"), ["display: 0 | R D"], "a good import loads");
    await page.evaluate(() => {
      localStorage.setItem("vazuvevo2.registry", "not a hive");
      // Reload without the page's own save on hide, as after a crashed tab.
      window.Module._WebHibernate = null;
    });
    await Reload(page);
    // The calculator says so in a message box, as the desktop does of its file.
    const [message, display, after] = await Script(page, "print message\nprint display 1002\nkey RETURN\nprint message\n");
    assert.match(message, /^message: the stored registry is damaged \(line \d+: .+\); kept it aside and started from the default registry$/);
    assert.deepStrictEqual([display, after], ["display: 0 | D D", "message: none"]);
    assert.strictEqual(await page.evaluate(() => localStorage.getItem("vazuvevo2.registry.bad")), "not a hive");
    assert.strictEqual(await Stored(page), null);
  } finally {
    await context.close();
  }
});
