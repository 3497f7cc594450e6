// The browser driver of the page's tests: serves the built site on
// 127.0.0.1, starts the system's chromium headless through puppeteer-core
// (which downloads no browser), and speaks the headless host's script verbs
// to the page: each line goes to the page's vzRun, which runs it through the
// same HeadlessRunCommand as the native headless host when the program's
// queue is empty. "shot FILE" takes the canvas's pixels instead of writing a
// PNG from the program.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { execFileSync, spawn, spawnSync } = require("node:child_process");
const puppeteer = require("puppeteer-core");

const kRoot = path.resolve(__dirname, "../..");
const kSite = process.env.VZ_SITE || path.join(kRoot, "build-web/site");
const kNative = process.env.VZ_NATIVE || path.join(kRoot, "build-web/native/ui/vazuvevo2");

const kTypes = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".txt": "text/plain; charset=utf-8",
};

// A static file server of the site; offline() makes it refuse every request.
function Serve() {
  let refusing = false;
  const server = http.createServer((req, res) => {
    if (refusing) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, "http://x");
    let file = path.join(kSite, decodeURIComponent(url.pathname));
    if (!file.startsWith(kSite)) file = kSite;
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, "index.html");
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" });
      res.end(data);
    });
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        offline(on) {
          refusing = on;
        },
        close: () => new Promise((r) => server.close(r)),
      })
    )
  );
}

// The site as `./web.sh --serve` serves it (web/serve.py), on a free port.
async function ServeWebSh() {
  const port = await new Promise((resolve) => {
    const s = http.createServer().listen(0, "127.0.0.1", () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
  });
  const child = spawn("python3", [path.join(kRoot, "web/serve.py"), kSite, String(port)],
                      { stdio: ["ignore", "pipe", "ignore"] });
  await new Promise((resolve) => child.stdout.once("data", resolve));
  return { url: `http://127.0.0.1:${port}/`, close: () => child.kill() };
}

function ChromiumPath() {
  return process.env.VZ_CHROMIUM || execFileSync("which", ["chromium"]).toString().trim();
}

// extra: more switches, as --force-device-scale-factor=R for a screen whose
// screenshots have R device pixels to the CSS pixel.
async function Launch(extra = []) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "vz-chromium-"));
  const args = ["--disable-background-networking", "--disable-component-update", "--no-first-run",
                "--disable-default-apps", `--user-data-dir=${userDataDir}`, ...extra];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: ChromiumPath(), headless: "new", args,
                                            userDataDir });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return browser;
}

// Opens the page and waits until the program shows its first frame, and
// the page its links after it.
async function OpenPage(browser, url, options = {}) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  if (options.viewport) await page.setViewport(options.viewport);
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.vzFrames > 0 && !document.body.classList.contains("vz-starting"),
                             { timeout: 30000 });
  return page;
}

// A page of its own browser context, the program's first frame shown:
// {context, page}. viewport, when given, is set before the page loads.
async function FreshPage(env, query = "?script&nosw&scale=1", viewport) {
  const context = await env.browser.createBrowserContext();
  const page = await OpenPage(context, env.server.url + query, viewport ? { viewport } : {});
  return { context, page };
}

// The page as it is hidden: a tab switched away from, a phone's app switcher.
async function HidePage(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { get: () => "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

// The hive the page keeps in local storage, or null.
function StoredHive(page) {
  return page.evaluate(() => localStorage.getItem("vazuvevo2.registry"));
}

// Fills the origin's local storage to its last few bytes, so that the
// page's next save fails on the quota.
function FillStorage(page) {
  return page.evaluate(() => {
    let n = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1) {
      for (;;) {
        try {
          localStorage.setItem("fill" + n++, "x".repeat(size));
        } catch (e) {
          break;
        }
      }
    }
  });
}

// One script line in the page: {printed, error}.
function Run(page, line) {
  return page.evaluate((l) => window.vzRun(l), line);
}

// The canvas's pixels as 0xRRGGBB numbers, with its size.
async function CanvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const out = new Array(c.width * c.height);
    for (let i = 0; i < out.length; i++) out[i] = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    return { width: c.width, height: c.height, pixels: out };
  });
}

// The script cases' pseudo-lines, as the native test expands them: "@key N"
// a tap on key N's centre (cells of 32 x 20 pixels from x = 8 of the
// keyboard, rect 1004), "@down N", "@move N" and "@up N" the stylus there,
// "@kb VERB X Y" VERB at pixel (X, Y) of the keyboard, "@editor" a tap in
// the editor's first line at its right end (rect 1003), "@ok" the top bar's ok.
function KeyCentre(keyboard, index) {
  return [keyboard[0] + 8 + 32 * (index % 7) + 16, keyboard[1] + 20 * Math.floor(index / 7) + 10];
}

function ExpandLine(line, keyboard, editor) {
  if (line.startsWith("@key ")) {
    const [x, y] = KeyCentre(keyboard, parseInt(line.slice(5), 10));
    return `tap ${x} ${y}`;
  }
  const stylus = /^@(down|move|up) (\d+)$/.exec(line);
  if (stylus) {
    const [x, y] = KeyCentre(keyboard, parseInt(stylus[2], 10));
    return `${stylus[1]} ${x} ${y}`;
  }
  const at = /^@kb (\S+) (-?\d+) (-?\d+)$/.exec(line);
  if (at) return `${at[1]} ${keyboard[0] + parseInt(at[2], 10)} ${keyboard[1] + parseInt(at[3], 10)}`;
  if (line === "@editor") return `tap ${editor[2] - 20} ${editor[1] + 6}`;
  if (line === "@ok") return "tap 222 13";
  return line;
}

function ParseRect(printed) {
  const m = /rect: (-?\d+) (-?\d+) (-?\d+) (-?\d+)/.exec(printed);
  return m ? m.slice(1, 5).map(Number) : [0, 0, 0, 0];
}

// Runs a whole script in the page: the printed lines, and the canvas's
// pixels at each "shot NAME" by name.
async function RunScriptInPage(page, script) {
  const rectOf = async (id) => ParseRect((await Run(page, `print rect ${id}`)).printed);
  const keyboard = await rectOf(1004), editor = await rectOf(1003);
  const printed = [];
  const shots = {};
  for (const raw of script.split("\n")) {
    const trimmed = raw.replace(/\r$/, "").replace(/^[ \t]+/, "");
    if (!trimmed || trimmed.startsWith("#")) continue;
    const line = ExpandLine(trimmed, keyboard, editor);
    const reply = await Run(page, line);
    if (reply.error) throw new Error(`script line '${line}': ${reply.error}`);
    for (const l of reply.printed.split("\n")) if (l) printed.push(l);
    if (line.startsWith("shot ")) shots[line.slice(5).trim()] = await CanvasPixels(page);
  }
  return { printed, shots };
}

// The lines a whole script printed in the page.
async function ScriptPrinted(page, script) {
  return (await RunScriptInPage(page, script)).printed;
}

// The same script in the native headless host: printed lines and the PNG
// files of its shots, by name.
function RunScriptNative(script, scale) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vz-native-"));
  const rectOf = (id) => {
    const r = spawnSync(kNative, [], { input: `print rect ${id}\n`, env: NativeEnv(dir, scale) });
    return ParseRect(r.stdout.toString());
  };
  const keyboard = rectOf(1004), editor = rectOf(1003);
  const names = [];
  const lines = [];
  for (const raw of script.split("\n")) {
    let line = ExpandLine(raw.replace(/\r$/, "").replace(/^[ \t]+/, ""), keyboard, editor);
    if (line.startsWith("shot ")) {
      const name = line.slice(5).trim();
      names.push(name);
      line = `shot ${path.join(dir, name + ".png")}`;
    }
    lines.push(line);
  }
  const r = spawnSync(kNative, [], { input: lines.join("\n") + "\n", env: NativeEnv(dir, scale) });
  const { PNG } = require("pngjs");
  const shots = {};
  for (const name of names) {
    const png = PNG.sync.read(fs.readFileSync(path.join(dir, name + ".png")));
    const out = new Array(png.width * png.height);
    for (let i = 0; i < out.length; i++)
      out[i] = (png.data[4 * i] << 16) | (png.data[4 * i + 1] << 8) | png.data[4 * i + 2];
    shots[name] = { width: png.width, height: png.height, pixels: out };
  }
  fs.rmSync(dir, { recursive: true, force: true });
  const printed = r.stdout.toString().split("\n").filter((l) => l);
  return { printed, shots, status: r.status, stderr: r.stderr.toString() };
}

function NativeEnv(dir, scale) {
  return {
    ...process.env, VAZUVEVO2_HOST: "headless", VAZUVEVO2_SCRIPT: "", VAZUVEVO2_REGISTRY: path.join(dir, "registry.reg"),
    XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir, VAZUVEVO2_DEVICE_DIR: path.join(dir, "device"),
    VAZUVEVO2_SCALE: String(scale || 1),
  };
}

// The script-case files: "== NAME" starts a case, "-> LINE" is a printed
// line it expects, every other line is the script.
function ReadCases(file) {
  const cases = [];
  let current = null;
  for (const raw of fs.readFileSync(file, "utf8").split("\n")) {
    const line = raw.replace(/\r$/, "");
    if (line.startsWith("== ")) {
      current = { name: line.slice(3).trim(), script: "", printed: [] };
      cases.push(current);
    } else if (!current || line.startsWith("#") || line === "") {
      continue;
    } else if (line.startsWith("-> ")) {
      current.printed.push(line.slice(3));
    } else {
      current.script += line + "\n";
    }
  }
  return cases;
}

// The first pixel where two pictures differ, or null.
function FirstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} vs ${b.width}x${b.height}`;
  for (let i = 0; i < a.pixels.length; i++)
    if (a.pixels[i] !== b.pixels[i])
      return `pixel ${i % a.width},${Math.floor(i / a.width)}: ${a.pixels[i].toString(16)} vs ${b.pixels[i].toString(16)}`;
  return null;
}

// A test file's server and browser, up for all its tests: fields server and
// browser of the object returned.
function UseBrowser(test) {
  const env = { server: null, browser: null };
  test.before(async () => {
    env.server = await Serve();
    env.browser = await Launch();
  });
  test.after(async () => {
    await env.browser.close();
    await env.server.close();
  });
  return env;
}

module.exports = { UseBrowser, FreshPage, HidePage, StoredHive, FillStorage, ScriptPrinted, ExpandLine, KeyCentre, kRoot, kSite, kNative, Serve, ServeWebSh, Launch, OpenPage, Run, CanvasPixels, RunScriptInPage,
                   RunScriptNative, ReadCases, FirstDifference, NativeEnv, ParseRect };
