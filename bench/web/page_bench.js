// The page's speed in headless chromium beside the native headless host:
// navigation to the first complete frame against the native program's start
// to its first picture, and a stylus tap on a key to the page's next frame.
// Prints medians of several runs and the ratios. Run from tests/web/ (for
// puppeteer-core) after tests/web/run.sh (the site and the native program
// in build-web/native; VZ_NATIVE names another):
//   node ../../bench/web/page_bench.js [RUNS]
"use strict";

const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const d = require(path.join(process.cwd(), "driver.js"));

const runs = parseInt(process.argv[2] || "15", 10);
const Median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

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
  const n = Median(native), f = Median(first), t = Median(tap);
  console.log(`native headless start to exit (median of ${runs}): ${n.toFixed(1)} ms`);
  console.log(`page navigation to first complete frame (median of ${runs}): ${f.toFixed(1)} ms  (ratio ${(f / n).toFixed(2)})`);
  console.log(`page stylus down on a key to its frame (median of ${tap.length}): ${t.toFixed(2)} ms`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
