// The page's speed in headless chromium, each beside its floor:
// - on localhost, navigation to the first complete frame against the native
//   headless program's start to its first picture (target at most 6x): a
//   first visit (a fresh browser context each time: empty caches, no
//   service worker), and a repeat visit (one context that has visited
//   before, each visit in a new tab, served as `./web.sh --serve` serves
//   it: the service worker's cache, and the compiled wasm the browser keeps
//   with it);
// - under DevTools' Fast 3G profile with an empty cache, the first frame
//   against the time the same compressed files take to arrive over that
//   profile, fetched together by fetch() in the same browser (target at most
//   1.3x); the site is served by web/serve.py, as `./web.sh --serve` does,
//   .gz copies and all;
// - a stylus tap on a key to the page's next frame;
// - the site's size, each file gzipped with -9 and summed, beside 440,011
//   bytes, the site's size before the program's files were preloaded,
//   compressed and limited in Asyncify (target: no larger).
// Prints medians of several runs and the ratios. Run from tests/web/ (for
// puppeteer-core) after tests/web/run.sh (the site and the native program
// in build-web/native; VZ_NATIVE names another):
//   node ../../bench/web/page_bench.js [RUNS] [SLOW_RUNS]
"use strict";

const { spawnSync } = require("node:child_process");
const zlib = require("node:zlib");
const { PredefinedNetworkConditions } = require(require.resolve("puppeteer-core", { paths: [process.cwd()] }));
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const d = require(path.join(process.cwd(), "driver.js"));

const runs = parseInt(process.argv[2] || "15", 10);
const slowRuns = parseInt(process.argv[3] || "5", 10);
const Median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const kBefore = 440011;
// What the first frame needs: the page, its scripts, the module's script and wasm.
const kFirstFrameFiles = ["index.html", "mirror.js", "page.js", "vazuvevo2.js", "vazuvevo2.wasm"];

function SiteFiles(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const f = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...SiteFiles(f));
    else if (!e.name.endsWith(".gz")) out.push(f);
  }
  return out;
}

async function Throttled(context) {
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  await page.emulateNetworkConditions(PredefinedNetworkConditions["Fast 3G"]);
  return page;
}

(async () => {
  // The native start: a process that starts, draws and is told to close.
  const native = [];
  for (let i = 0; i < runs; i++) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vz-bench-"));
    const t0 = process.hrtime.bigint();
    spawnSync(d.kNative, [], { input: "print title\n", env: d.NativeEnv(dir, 1) });
    native.push(Number(process.hrtime.bigint() - t0) / 1e6);
    fs.rmSync(dir, { recursive: true, force: true });
  }

  const server = await d.Serve();
  const browser = await d.Launch();
  const first = [], tap = [];
  try {
    for (let i = 0; i < runs; i++) {
      const context = await browser.createBrowserContext();
      const page = await d.OpenPage(context, server.url + "?script&nosw&scale=1");
      first.push(await page.evaluate(() => window.vzFirstFrameMs));
      const keyboard = d.ParseRect((await d.Run(page, "print rect 1004")).printed);
      const box = await (await page.$("#screen")).boundingBox();
      for (const index of [10, 11, 12, 15, 16]) {
        const frames = await page.evaluate(() => window.vzFrames);
        const [kx, ky] = d.KeyCentre(keyboard, index);
        const x = box.x + kx, y = box.y + ky;
        await page.mouse.click(x, y);
        await page.waitForFunction((f) => window.vzFrames > f && window.vzPresentAt > window.vzStylusDownAt, {}, frames);
        tap.push(await page.evaluate(() => window.vzPresentAt - window.vzStylusDownAt));
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }

  // Repeat visits: one context, the service worker installed and the
  // browser given time to keep the compiled wasm, then the page again.
  const again = await d.ServeWebSh();
  const againBrowser = await d.Launch();
  const repeat = [];
  try {
    const context = await againBrowser.createBrowserContext();
    // A blank tab keeps the context open while no calculator tab is.
    await context.newPage();
    let page = await d.OpenPage(context, again.url + "?script&scale=1");
    await page.evaluate(() => navigator.serviceWorker.ready);
    await new Promise((r) => setTimeout(r, 3000));
    // Each visit in a new tab, the last one closed first (one tab runs the calculator).
    for (let i = 0; i < runs; i++) {
      await page.close();
      page = await d.OpenPage(context, again.url + "?script&scale=1");
      repeat.push(await page.evaluate(() => [window.vzFirstFrameMs, !!navigator.serviceWorker.controller]));
    }
    await context.close();
  } finally {
    await againBrowser.close();
    again.close();
  }
  if (!repeat.every(([, controlled]) => controlled)) console.log("note: a repeat visit was not served by the worker");

  // Fast 3G, empty cache: the page's first frame, and the same files by fetch().
  const slow = await d.ServeWebSh();
  const slowBrowser = await d.Launch();
  const slowFirst = [], arrival = [];
  let bytes = 0;
  try {
    for (let i = 0; i < slowRuns; i++) {
      let context = await slowBrowser.createBrowserContext();
      let page = await Throttled(context);
      let received = 0;
      page.on("response", async (r) => {
        const length = parseInt(r.headers()["content-length"] || "0", 10);
        if (kFirstFrameFiles.includes(new URL(r.url()).pathname.slice(1) || "index.html")) received += length;
      });
      await page.goto(slow.url + "?scale=1", { waitUntil: "load", timeout: 120000 });
      await page.waitForFunction(() => window.vzFrames > 0, { timeout: 120000 });
      slowFirst.push(await page.evaluate(() => window.vzFirstFrameMs));
      bytes = received;
      await context.close();

      // A page of the same origin that loads nothing, then the files at once.
      context = await slowBrowser.createBrowserContext();
      page = await Throttled(context);
      await page.goto(slow.url + "manifest.webmanifest", { waitUntil: "load", timeout: 120000 });
      arrival.push(await page.evaluate(async (files) => {
        const t0 = performance.now();
        await Promise.all(files.map((f) => fetch(f, { cache: "no-store" }).then((r) => r.arrayBuffer())));
        return performance.now() - t0;
      }, kFirstFrameFiles));
      await context.close();
    }
  } finally {
    await slowBrowser.close();
    slow.close();
  }

  let size = 0;
  for (const f of SiteFiles(d.kSite)) size += zlib.gzipSync(fs.readFileSync(f), { level: 9 }).length;

  const n = Median(native), f = Median(first), t = Median(tap);
  const sf = Median(slowFirst), sa = Median(arrival);
  console.log(`native headless start to exit (median of ${runs}): ${n.toFixed(1)} ms`);
  const r = Median(repeat.map(([ms]) => ms));
  console.log(`page navigation to first complete frame, first visit (median of ${runs}): ${f.toFixed(1)} ms  (ratio ${(f / n).toFixed(2)})`);
  console.log(`page navigation to first complete frame, repeat visit (median of ${runs}): ${r.toFixed(1)} ms  (ratio ${(r / n).toFixed(2)})`);
  console.log(`page stylus down on a key to its frame (median of ${tap.length}): ${t.toFixed(2)} ms`);
  console.log(`Fast 3G, empty cache: the first frame's files by fetch() (${bytes} bytes as sent, median of ${slowRuns}): ${sa.toFixed(0)} ms`);
  console.log(`Fast 3G, empty cache: navigation to first complete frame (median of ${slowRuns}): ${sf.toFixed(0)} ms  (ratio ${(sf / sa).toFixed(2)})`);
  console.log(`site, each file gzip -9, summed: ${size} bytes  (ratio ${(size / kBefore).toFixed(3)} to ${kBefore})`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
