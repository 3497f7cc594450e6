// How the page arrives and is kept: an update reaches the browser through a
// server that lets old files look fresh, every modal path of the program
// works with Asyncify limited to the functions that can wait (a function
// left off would break the program the first time it waits there), and
// `./web.sh --serve` sends the headers a site needs.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const d = require("./driver.js");

const env = d.UseBrowser(test);

const Script = d.ScriptPrinted;

// A server of DIR as Python's http.server serves a folder: Last-Modified
// from the file's time, If-Modified-Since answered with 304, and no
// Cache-Control, so the browser may count a file as fresh for a tenth of
// its age.
function ServeLikePython(dir) {
  const server = http.createServer((req, res) => {
    let file = path.join(dir, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
    if (!fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    const modified = new Date(Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000);
    const since = req.headers["if-modified-since"];
    if (since && new Date(since) >= modified) {
      res.writeHead(304);
      res.end();
      return;
    }
    const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                         "Last-Modified": modified.toUTCString() });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) })));
}

function CopySite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vz-site-"));
  fs.cpSync(d.kSite, dir, { recursive: true, filter: (f) => !f.endsWith(".gz") });
  return dir;
}

test("an update runs on the second visit after it, from a server that sends old dates and no Cache-Control", async () => {
  const dir = CopySite();
  // A build of a year ago.
  const old = new Date(Date.now() - 365 * 86400e3);
  for (const f of fs.readdirSync(dir)) fs.utimesSync(path.join(dir, f), old, old);
  const server = await ServeLikePython(dir);
  const context = await env.browser.createBrowserContext();
  try {
    const page = await d.OpenPage(context, server.url + "?script&scale=1");
    // The first visit's worker holds the first build.
    const first = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return caches.keys();
    });
    assert.strictEqual(first.length, 1);
    assert.strictEqual(await page.evaluate(() => window.vzBuildMark), undefined);

    // The next build: a new page.js, and the worker's version that web.sh writes for it.
    fs.appendFileSync(path.join(dir, "page.js"), '\nwindow.vzBuildMark = "second";\n');
    const sw = path.join(dir, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(/const kVersion = "([^"]*)"/, 'const kVersion = "$1-second"'));

    // The second visit shows the cached build and finds the new worker,
    // which replaces the cache; the third runs the new code.
    await page.goto(server.url + "?script&scale=1", { waitUntil: "load" });
    await page.waitForFunction(
      async (name) => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0] === name + "-second";
      },
      { polling: 100, timeout: 30000 },
      first[0]
    );
    await page.goto(server.url + "?script&scale=1", { waitUntil: "load" });
    await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
    assert.strictEqual(await page.evaluate(() => window.vzBuildMark), "second", "the new page.js runs");
    const cached = await page.evaluate(async () => (await (await caches.match("./page.js")).text()).includes("vzBuildMark"));
    assert.ok(cached, "the new cache holds the new page.js");
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Each modal path of the page, then the calculator is used again: a wait in
// a function Asyncify left alone would lose the program's place.
const kModalPaths = [
  {
    name: "About, opened from the menu and closed with its ok",
    async run(page) {
      const [opened] = await Script(page, "menu Help/About\nprint title\n");
      assert.match(opened, /^title: About/);
      assert.deepStrictEqual(await Script(page, "@ok\nprint title\n"), ["title: DolmCalculator2"]);
    },
  },
  {
    name: "About from the keyboard (Ctrl+A), with the menus walked first",
    async run(page) {
      await Script(page, "key F10\nkey ESCAPE\nctrl A\n");
      assert.deepStrictEqual(await Script(page, "print title\nkey RETURN\nprint title\n"),
                             ["title: About dolm2", "title: DolmCalculator2"]);
    },
  },
  {
    name: "the message box of a damaged stored hive at start",
    async run(page) {
      await page.evaluate(() => {
        localStorage.setItem("vazuvevo2.registry", "not a hive");
        window.Module._WebHibernate = null;
      });
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.vzFrames > 0, { timeout: 30000 });
      const [message, after] = await Script(page, "print message\nkey RETURN\nprint message\n");
      assert.match(message, /^message: the stored registry is damaged/);
      assert.strictEqual(after, "message: none");
    },
  },
  {
    name: "an import refused, with the program waiting behind the page's box",
    async run(page) {
      assert.strictEqual(await page.evaluate(() => window.vzImportHive("not a settings file")), false);
      assert.strictEqual(await page.evaluate(() => document.getElementById("overlay").hidden), false);
      await page.click("#overlay-button");
    },
  },
  {
    name: "a paste, which waits for the browser's clipboard",
    async run(page, context, url) {
      await context.overridePermissions(new URL(url).origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
      await page.evaluate(() => navigator.clipboard.writeText("5-"));
      await Script(page, "menu Edit/Paste\n");
      assert.deepStrictEqual(await Script(page, "print text 1003\n"), ["text: 5-"]);
      await Script(page, "key BACK\nkey BACK\n");
    },
  },
];

test("every modal path works with Asyncify limited to the functions that wait", async (t) => {
  for (const path of kModalPaths) {
    await t.test(path.name, async () => {
      const context = await env.browser.createBrowserContext();
      try {
        const url = env.server.url + "?script&nosw&scale=1";
        const page = await d.OpenPage(context, url);
        const errors = [];
        page.on("pageerror", (e) => errors.push(e.message));
        await path.run(page, context, url);
        const [text, display] = await Script(page, "type 6*7\nprint text 1003\nkey RETURN\nprint display 1002\n");
        assert.strictEqual(text, "text: 6*7");
        assert.match(display, /^display: 42 /);
        assert.deepStrictEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// The save at Exit fails with the storage full: the failure is shown, and
// each box that shows is answered with OK (the program's own box waits in
// its modal loop after the message loop has ended) until the program ends.
test("a failed save at Exit is shown, and the program ends once its box is answered", async () => {
  const { context, page } = await d.FreshPage(env);
  try {
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.evaluate(() => {
      window.vzShown = [];
      const text = document.getElementById("overlay-text");
      // Each text set, though two may be set in one task.
      new MutationObserver((records) => {
        for (const r of records) for (const n of r.addedNodes) window.vzShown.push(n.textContent);
      }).observe(text, { childList: true });
    });
    await d.FillStorage(page);
    await Script(page, "type " + "9".repeat(400) + "\nkey RETURN\nmenu File/Exit\n");
    const messages = [];
    for (let i = 0; i < 4 && (await page.evaluate(() => window.vzRunning())); i++) {
      const [message] = await Script(page, "print message\n");
      if (message && message !== "message: none") {
        messages.push(message);
        await Script(page, "key RETURN\n");
      } else if (await page.evaluate(() => !document.getElementById("overlay").hidden)) {
        await page.click("#overlay-button");
      }
    }
    await page.waitForFunction(() => !window.vzRunning(), { timeout: 10000 });
    const shown = messages.concat(await page.evaluate(() => window.vzShown));
    assert.ok(shown.some((m) => /could not be saved|cannot save|not saved/i.test(m)), shown.join(" / "));
    assert.deepStrictEqual(errors, []);
  } finally {
    await context.close();
  }
});

function Get(url, headers) {
  return new Promise((resolve, reject) =>
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on("error", reject));
}

test("--serve: no-cache on the page, the worker and the manifest; the .gz copy when gzip is accepted", async () => {
  const server = await d.ServeWebSh();
  try {
    const cases = [
      // [path, file, no-cache]
      ["", "index.html", true],
      ["index.html", "index.html", true],
      ["sw.js", "sw.js", true],
      ["manifest.webmanifest", "manifest.webmanifest", true],
      ["page.js", "page.js", false],
      ["vazuvevo2.wasm", "vazuvevo2.wasm", false],
      ["device/Program%20Files/vazuvevo2/vazuvevo2.html", "device/Program Files/vazuvevo2/vazuvevo2.html", false],
    ];
    for (const [url, file, noCache] of cases) {
      const original = fs.readFileSync(path.join(d.kSite, file));
      assert.ok(fs.existsSync(path.join(d.kSite, file + ".gz")), file + ".gz is written");
      const plain = await Get(server.url + url, {});
      assert.strictEqual(plain.status, 200, url);
      assert.strictEqual(plain.headers["content-encoding"], undefined, url);
      assert.ok(plain.body.equals(original), url);
      const gz = await Get(server.url + url, { "Accept-Encoding": "gzip, deflate, br" });
      assert.strictEqual(gz.headers["content-encoding"], "gzip", url);
      assert.strictEqual(gz.headers["content-type"], plain.headers["content-type"], url);
      assert.ok(zlib.gunzipSync(gz.body).equals(original), url);
      const refused = await Get(server.url + url, { "Accept-Encoding": "gzip;q=0, identity" });
      assert.strictEqual(refused.headers["content-encoding"], undefined, url);
      for (const r of [plain, gz]) assert.strictEqual(r.headers["cache-control"], noCache ? "no-cache" : undefined, url);
    }
    assert.strictEqual((await Get(server.url + "vazuvevo2.wasm", {})).headers["content-type"], "application/wasm");
  } finally {
    server.close();
  }
});
