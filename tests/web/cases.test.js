// The script-case files of tests/ui/cases/ in the page: for every case, the
// page prints what the case expects and what the native headless host
// prints, and every shot of the canvas equals the native host's picture,
// pixel for pixel, at ?scale=1 and ?scale=2. Each case runs in a fresh
// browser context (empty storage), as each native run has its own registry.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const path = require("node:path");
const d = require("./driver.js");

const kCaseFiles = ["editor.cases", "shell.cases", "pictures.cases", "keys.cases", "keyboard_pictures.cases",
                    "display_pictures.cases"];

const env = d.UseBrowser(test);

for (const scale of [1, 2]) {
  for (const file of kCaseFiles) {
    const cases = d.ReadCases(path.join(d.kRoot, "tests/ui/cases", file));
    test(`${file} at scale ${scale}`, async (t) => {
      assert.ok(cases.length > 0, "no cases in " + file);
      for (const c of cases) {
        await t.test(c.name, async () => {
          const native = d.RunScriptNative(c.script, scale);
          assert.strictEqual(native.status, 0, native.stderr);
          assert.deepStrictEqual(native.printed.filter((l) => !l.startsWith("rect: ")), c.printed, "native");
          const context = await env.browser.createBrowserContext();
          try {
            const page = await d.OpenPage(context, `${env.server.url}?script&nosw&scale=${scale}`);
            const run = await d.RunScriptInPage(page, c.script);
            assert.deepStrictEqual(run.printed, native.printed, "the page prints what the native host prints");
            for (const name of Object.keys(native.shots)) {
              const pagePicture = run.shots[name];
              assert.ok(pagePicture, "no shot " + name);
              // Both draw at the scale's physical resolution: the same size, the same pixels.
              assert.strictEqual(d.FirstDifference(pagePicture, native.shots[name]), null, `shot ${name}`);
            }
          } finally {
            await context.close();
          }
        });
      }
    });
  }
}
