// The calculator as the screen it runs on shows it: phones upright and on
// their side, a tablet, desktop windows at several pixel ratios. Each gets
// the largest whole scale whose device pixels fit the viewport less the
// row of links, the whole calculator in view, and on the screen (a
// screenshot at the device's pixel ratio, not the canvas's own pixels) the
// native headless host's picture at that scale. A rotation, a window
// resize and a notch's insets pick the scale again; a zoom before them
// stays in force; the visual viewport alone (a phone's keyboard, a pinch)
// changes nothing.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const d = require("./driver.js");
const { PNG } = require("pngjs");

// One browser for each device pixel ratio, its screen's own: a screenshot
// then has the ratio's device pixels (with the ratio only emulated it has
// CSS pixels).
const env = { server: null, browsers: new Map() };
test.before(async () => {
  env.server = await d.Serve();
});
test.after(async () => {
  for (const b of env.browsers.values()) await b.close();
  await env.server.close();
});
async function Browser(ratio) {
  if (!env.browsers.has(ratio)) env.browsers.set(ratio, await d.Launch([`--force-device-scale-factor=${ratio}`]));
  return env.browsers.get(ratio);
}

// width, height (CSS pixels), device pixel ratio, a phone's or tablet's
// (mobile, touch), the scale expected: the largest S with 240 S <= width x
// ratio and 320 S <= (height - 24) x ratio.
const kViews = {
  "phone 360x800 at 3": [360, 800, 3, true, 4], //       1080 / 240 = 4.5,  2328 / 320 = 7.3
  "phone 800x360 at 3": [800, 360, 3, true, 3], //       2400 / 240 = 10,   1008 / 320 = 3.2
  "phone 412x915 at 2.625": [412, 915, 2.625, true, 4], // 1081.5 / 240 = 4.5, 2338.9 / 320 = 7.3
  "phone 915x412 at 2.625": [915, 412, 2.625, true, 3], // 2401.9 / 240 = 10, 1018.5 / 320 = 3.2
  "tablet 820x1180 at 2": [820, 1180, 2, true, 6], //    1640 / 240 = 6.8,  2312 / 320 = 7.2
  "tablet 1180x820 at 2": [1180, 820, 2, true, 4], //    2360 / 240 = 9.8,  1592 / 320 = 4.98
  "desktop 1920x1080 at 1": [1920, 1080, 1, false, 3], // 1920 / 240 = 8,   1056 / 320 = 3.3
  "desktop 1536x864 at 1.25": [1536, 864, 1.25, false, 3], // 1920 / 240 = 8, 1050 / 320 = 3.3
  "desktop 1280x800 at 2": [1280, 800, 2, false, 4], //  2560 / 240 = 10.7, 1552 / 320 = 4.85
  "desktop 1440x900 at 1": [1440, 900, 1, false, 2], //  1440 / 240 = 6,    876 / 320 = 2.7
  "desktop 1600x900 at 1": [1600, 900, 1, false, 2], //  1600 / 240 = 6.7,  876 / 320 = 2.7
  "desktop 700x500 at 1": [700, 500, 1, false, 1], //    700 / 240 = 2.9,   476 / 320 = 1.5
  "desktop 2560x1440 at 2": [2560, 1440, 2, false, 8], // 5120 / 240 = 21,  2832 / 320 = 8.85
};

function Viewport([width, height, ratio, mobile]) {
  return { width, height, deviceScaleFactor: ratio, isMobile: mobile, hasTouch: mobile };
}

// What the screen shows of the canvas: a screenshot of the viewport at its
// device pixels, cut to the canvas's box, which must lie on whole device
// pixels and inside the viewport with the links below it.
async function ShownCalculator(page) {
  const box = await page.evaluate(() => {
    const c = document.getElementById("screen").getBoundingClientRect();
    const l = document.getElementById("links").getBoundingClientRect();
    const root = document.documentElement;
    return { left: c.left, top: c.top, right: c.right, bottom: c.bottom, links: l.bottom,
             width: root.clientWidth, height: root.clientHeight, ratio: window.devicePixelRatio,
             scrolls: root.scrollWidth > root.clientWidth || root.scrollHeight > root.clientHeight };
  });
  assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.width && box.links <= box.height && !box.scrolls,
            `the calculator and its links lie inside the viewport: ${JSON.stringify(box)}`);
  // Centred: the spaces either side differ by less than two device pixels
  // (one from the whole pixel taken, one from a viewport of a fractional
  // count of device pixels, as 412 CSS pixels at 2.625).
  assert.ok(Math.abs(box.left - (box.width - box.right)) < 2 / box.ratio, `centred across: ${JSON.stringify(box)}`);
  assert.ok(Math.abs(box.top - (box.height - box.links)) < 2 / box.ratio, `centred down: ${JSON.stringify(box)}`);
  const corner = [box.left * box.ratio, box.top * box.ratio];
  for (const c of corner) assert.ok(Math.abs(c - Math.round(c)) < 1e-3, `the corner ${corner} is on whole device pixels`);
  const session = await page.target().createCDPSession();
  const { data } = await session.send("Page.captureScreenshot", { format: "png" });
  await session.detach();
  const png = PNG.sync.read(Buffer.from(data, "base64"));
  assert.strictEqual(png.width, Math.ceil(box.width * box.ratio - 1e-6), "the screenshot has device pixels");
  const [x0, y0] = corner.map(Math.round);
  const width = Math.round((box.right - box.left) * box.ratio), height = Math.round((box.bottom - box.top) * box.ratio);
  const pixels = new Array(width * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = 4 * ((y0 + y) * png.width + x0 + x);
      pixels[y * width + x] = (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
    }
  return { width, height, pixels };
}

// The script both run before the picture: text in the editor and an answer.
const kScript = "type 12+3/7\nkey RETURN\ntype sin(\n";

async function AssertShows(page, scale, what) {
  assert.strictEqual(await page.evaluate(() => document.getElementById("screen").width), 240 * scale, `${what}: scale`);
  // The focus outline is the page's, drawn over the canvas: not the calculator's picture.
  await page.addStyleTag({ content: "#mirror :focus { outline: none !important; }" });
  await d.Run(page, "print focus");
  const shown = await ShownCalculator(page);
  // The screen shows the canvas's pixels as they are, one to a device pixel.
  assert.strictEqual(d.FirstDifference(shown, await d.CanvasPixels(page)), null, `${what}: the screen shows the canvas`);
  const native = d.RunScriptNative(kScript + "shot s\n", scale);
  assert.strictEqual(native.status, 0, native.stderr);
  // From scale 4 the page's FreeType (built for the wasm) and the system's
  // round a few antialiased text pixels the other way: 1 in a channel, in
  // about 1 pixel in 100,000 (at most 1 in 10,000 allowed). Anything drawn wrong, moved by a pixel or
  // enlarged differs by far more than that.
  const [most, count] = Differences(shown, native.shots.s);
  if (scale < 4) assert.deepStrictEqual([most, count], [0, 0], `${what}: the native picture at scale ${scale}`);
  else
    assert.ok(most <= 1 && count <= shown.pixels.length / 10000,
              `${what}: the native picture at scale ${scale}: ${count} pixels differ by up to ${most}`);
}

// The largest difference in a channel between two pictures of one size, and
// how many pixels differ.
function Differences(a, b) {
  assert.deepStrictEqual([a.width, a.height], [b.width, b.height], "the pictures' sizes");
  let most = 0, count = 0;
  for (let i = 0; i < a.pixels.length; i++) {
    if (a.pixels[i] === b.pixels[i]) continue;
    count++;
    for (const shift of [0, 8, 16])
      most = Math.max(most, Math.abs(((a.pixels[i] >> shift) & 255) - ((b.pixels[i] >> shift) & 255)));
  }
  return [most, count];
}

async function Open(view, query = "?script&nosw") {
  const context = await (await Browser(view[2])).createBrowserContext();
  const page = await d.OpenPage(context, env.server.url + query, { viewport: Viewport(view) });
  await d.RunScriptInPage(page, kScript);
  return { context, page };
}

// A new viewport, emulated or (window) the browser's window itself made
// that size inside its frame: the scale the page then shows.
async function Resize(page, view, scale, window = false) {
  if (window) {
    const session = await page.target().createCDPSession();
    const frame = await page.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
    const { windowId } = await session.send("Browser.getWindowForTarget");
    await session.send("Browser.setWindowBounds", { windowId, bounds: { width: view[0] + frame[0], height: view[1] + frame[1] } });
    await session.detach();
    await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, { timeout: 10000 }, view[0], view[1]);
  } else {
    await page.setViewport(Viewport(view));
  }
  // The resize event comes with the next frame; the program's new picture after it.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.waitForFunction((w) => document.getElementById("screen").width === w, { timeout: 10000 }, 240 * scale);
}

for (const [name, view] of Object.entries(kViews)) {
  test(`${name} shows the calculator at scale ${view[4]}, whole, on whole device pixels`, async () => {
    const { context, page } = await Open(view);
    try {
      await AssertShows(page, view[4], name);
    } finally {
      await context.close();
    }
  });
}

test("a rotation and a window resize pick the scale again for the new viewport", async () => {
  const kSteps = [
    ["phone 360x800 at 3", "phone 800x360 at 3", "phone 360x800 at 3"],
    ["tablet 820x1180 at 2", "tablet 1180x820 at 2"],
    ["desktop 700x500 at 1", "desktop 1920x1080 at 1", "desktop 1440x900 at 1"],
    ["window", "desktop 700x500 at 1", "desktop 1920x1080 at 1", "desktop 1440x900 at 1"],
  ];
  for (const steps of kSteps) {
    const window = steps[0] === "window";
    const [first, ...then] = window ? steps.slice(1) : steps;
    const { context, page } = await Open(kViews[first]);
    try {
      // The browser's own window, no emulated viewport: its outer size changes with it.
      if (window) await page.setViewport(null);
      for (const name of then) {
        await Resize(page, kViews[name], kViews[name][4], window);
        await AssertShows(page, kViews[name][4], `${first}, then ${name}`);
      }
    } finally {
      await context.close();
    }
  }
});

test("?scale=N forces any scale from 1 to 8 through resizes", async () => {
  for (const scale of [1, 5, 8]) {
    const { context, page } = await Open([2560, 2900, 1, false], `?script&nosw&scale=${scale}`);
    try {
      assert.strictEqual(await page.evaluate(() => document.getElementById("screen").width), 240 * scale);
      await Resize(page, [2700, 2800, 1, false], scale);
      await AssertShows(page, scale, `?scale=${scale}`);
    } finally {
      await context.close();
    }
  }
});

test("a notch's safe-area insets are left out of the space and picked again as they change", async () => {
  const { context, page } = await Open(kViews["phone 800x360 at 3"]);
  try {
    const session = await page.target().createCDPSession();
    const Box = async (scale) => {
      await page.waitForFunction((w) => document.getElementById("screen").width === w, { timeout: 10000 }, 240 * scale);
      return page.evaluate(() => {
        const c = document.getElementById("screen").getBoundingClientRect();
        return [c.left * 3, c.top * 3, c.width * 3].map((v) => Math.round(v * 1000) / 1000);
      });
    };
    // 770 x 316 CSS pixels left: 2310 x 948 device pixels fit scale 2 (948 / 320 = 2.96).
    await session.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 20, left: 30, right: 0, bottom: 0 } });
    assert.deepStrictEqual(await Box(2), [90 + (2310 - 480) / 2, 60 + (948 - 640) / 2, 480], "scale 2, centred in the space");
    await session.send("Emulation.setSafeAreaInsetsOverride", { insets: { top: 0, left: 0, right: 30, bottom: 0 } });
    assert.deepStrictEqual(await Box(3), [Math.floor((2310 - 720) / 2), (1008 - 960) / 2, 720], "scale 3 again");
  } finally {
    await context.close();
  }
});

// A 200 % zoom as it looks to the page: the CSS viewport halves and the
// device pixel ratio doubles while the window keeps its outer size.
test("a resize after a zoom takes the fitting scale times the zoom; the visual viewport alone changes nothing", async () => {
  const { context, page } = await Open([520, 720, 1, false]);
  try {
    assert.strictEqual(await page.evaluate(() => document.getElementById("screen").width), 480, "scale 2 at first");
    const session = await page.target().createCDPSession();
    await session.send("Emulation.setDeviceMetricsOverride", { width: 260, height: 360, deviceScaleFactor: 2, mobile: false });
    await page.waitForFunction(() => document.getElementById("screen").width === 960, { timeout: 10000 });
    // The window made larger: 1400 x 992 device pixels fit scale 3, and the zoom doubles it.
    await session.send("Emulation.setDeviceMetricsOverride", { width: 700, height: 520, deviceScaleFactor: 2, mobile: false });
    await page.waitForFunction(() => document.getElementById("screen").width !== 960, { timeout: 10000 });
    const Box = () => page.evaluate(() => {
      const c = document.getElementById("screen");
      return [c.width, c.getBoundingClientRect().width, c.getBoundingClientRect().left];
    });
    assert.deepStrictEqual(await Box(), [1440, 720, 0], "scale 3 x 2, as wide as the window");
    // The visual viewport changed alone, as a phone's keyboard or a pinch
    // changes it, and a resize event with the layout viewport as it was:
    // the scale and the place stay.
    await session.send("Emulation.setPageScaleFactor", { pageScaleFactor: 1.5 });
    const visual = await page.evaluate(() => {
      window.dispatchEvent(new Event("resize"));
      return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(visualViewport.scale))));
    });
    assert.strictEqual(visual, 1.5, "the visual viewport is smaller");
    await d.Run(page, "print focus");
    assert.deepStrictEqual(await Box(), [1440, 720, 0]);
  } finally {
    await context.close();
  }
});
