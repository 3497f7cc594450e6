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

const Fresh = (query, viewport) => d.FreshPage(env, query, viewport);
const Script = d.ScriptPrinted;
const Hide = d.HidePage;
const Stored = d.StoredHive;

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

test("an import that is too large, damaged or about something else is refused, says why, and changes nothing", async () => {
  const kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
  const kFiles = [
    // name, the file (its text, zero bytes of a size, or its bytes), what the message says, whether it is read
    ["50 MB", { zeros: 50 * 1000 * 1000 }, /larger than 16 MiB/, false],
    ["HKLM only", { text: kHeader + '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil]\r\n"x"=dword:00000001\r\n' }, /holds HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil, not the calculator's settings/, true],
    [
      "ours and HKLM",
      { text: kHeader + '[HKEY_CURRENT_USER\\Software\\ZNT\\VazuVevo2]\r\n"DRG"=dword:00000000\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil]\r\n' },
      /holds HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil, not/,
      true,
    ],
    ["a key above ours", { text: kHeader + "[HKEY_CURRENT_USER\\Software]\r\n" }, /holds HKEY_CURRENT_USER\\Software, not/, true],
    ["damaged binary", { bytes: [0, 0, 7, 1, 0xff, 0x80, 0x13, 0, 0x42] }, /damaged/, true],
  ];
  const { context, page } = await Fresh();
  try {
    await Script(page, "type 3+4\nkey RETURN\n");
    await Hide(page);
    const before = await Stored(page);
    assert.ok(before);
    await page.evaluate(() => {
      window.vzSamePage = true;
      // Each way a file's bytes can be read counts.
      window.vzReads = 0;
      for (const way of ["arrayBuffer", "stream", "text", "bytes"]) {
        const read = Blob.prototype[way];
        if (!read) continue;
        Blob.prototype[way] = function () {
          window.vzReads++;
          return read.call(this);
        };
      }
    });
    for (const [name, make, message, read] of kFiles) {
      const reads = await page.evaluate(async (m) => {
        const before = window.vzReads;
        const content = m.text !== undefined ? m.text : m.zeros ? new Uint8Array(m.zeros) : new Uint8Array(m.bytes);
        const ok = await window.vzImportFile(new File([content], "settings.reg"));
        return [ok, window.vzReads - before];
      }, make);
      assert.deepStrictEqual(reads, [false, read ? 1 : 0], name);
      const shown = await Overlay(page);
      assert.match(shown || "", message, name);
      assert.doesNotMatch(shown, /empty/, name);
      await CloseOverlay(page);
      assert.strictEqual(await Stored(page), before, `${name}: the stored settings stay`);
      assert.ok(await page.evaluate(() => window.vzSamePage), `${name}: the page was not reloaded`);
      assert.deepStrictEqual(await Script(page, "print display 1002\n"), ["display: 7 | D D"], name);
    }
  } finally {
    await context.close();
  }
});

test("a refused import gives its memory back: a second one grows nothing", async () => {
  const { context, page } = await Fresh();
  try {
    const session = await page.createCDPSession();
    // The wasm memory and the script heap after a collection, in bytes.
    const Usage = async () => {
      await session.send("HeapProfiler.collectGarbage");
      const { usedSize } = await session.send("Runtime.getHeapUsage");
      return [await page.evaluate(() => window.Module.HEAP8.length), usedSize];
    };
    const kSize = 15 << 20;
    await page.evaluate(() => {
      window.vzBig = () => new File([new Uint8Array(50 * 1000 * 1000)], "big.reg");
      window.vzMalformed = (size) => {
        const bytes = new Uint8Array(size).fill(0x41);
        bytes.set(new TextEncoder().encode("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\r\n"));
        return new File([bytes], "malformed.reg");
      };
    });
    const start = await Usage();
    assert.strictEqual(await page.evaluate(() => window.vzImportFile(window.vzBig())), false);
    await CloseOverlay(page);
    const afterBig = await Usage();
    assert.strictEqual(afterBig[0], start[0], "the refused 50 MB file took no wasm memory");
    assert.ok(afterBig[1] - start[1] < 1 << 20, `script heap grew by ${afterBig[1] - start[1]}`);
    const rounds = [];
    for (let round = 0; round < 2; round++) {
      assert.strictEqual(await page.evaluate((n) => window.vzImportFile(window.vzMalformed(n)), kSize), false);
      assert.match((await Overlay(page)) || "", /damaged/);
      await CloseOverlay(page);
      rounds.push(await Usage());
    }
    const grown = rounds[0][0] - start[0];
    console.log(`wasm memory: ${start[0]} at start, +${grown} after the first 15 MiB import, +${rounds[1][0] - rounds[0][0]} after the second; script heap ${start[1]} -> ${rounds[0][1]} -> ${rounds[1][1]}`);
    // The file's bytes, once, and no more than the allocator's rounding to
    // the memory's 64 KiB pages.
    assert.ok(grown <= kSize + (64 << 10), `the first import grew the wasm memory by ${grown}, more than the file's ${kSize} bytes`);
    assert.strictEqual(rounds[1][0], rounds[0][0], "the second import grew the wasm memory");
    for (const [, heap] of rounds) assert.ok(heap - start[1] < 2 << 20, `the script heap kept ${heap - start[1]} bytes`);
  } finally {
    await context.close();
  }
});

test("characters typed into the page: the operators as the keys insert them, others outside the code page said, AltGr as Ctrl+Alt", async () => {
  // [what is typed, the editor's text after it, whether the page says it cannot be typed]
  const kTyped = [
    ["\u00d7", "*", false],
    ["\u00f7", "/", false],
    ["\u2212", "-", false],
    ["\u00e9", "\u00e9", false],
    ["\u03c0", "\u03c0", false],
    ["2\u2211", "2", true],
  ];
  // Keys as a Windows browser reports AltGr on a German layout: Ctrl and Alt
  // held, then the key with what AltGr made of it.
  const kChords = [
    [{ key: "{", code: "Digit7" }, "{"],
    [{ key: "~", code: "BracketRight" }, "~"],
    [{ key: "|", code: "IntlBackslash" }, "|"],
    [{ key: "f", code: "KeyF" }, ""],
    [{ key: "7", code: "Digit7" }, ""],
  ];
  const { context, page } = await Fresh();
  try {
    const Flash = () => page.evaluate(() => document.getElementById("flash").textContent);
    const Clear = () => page.evaluate(() => (document.getElementById("flash").textContent = ""));
    for (const [typed, text, said] of kTyped) {
      for (const how of ["key", "input"]) {
        await Script(page, "menu Edit/Clear\n");
        await Clear();
        if (how === "input") {
          // A phone's keyboard: input events, no keys.
          await page.keyboard.sendCharacter(typed);
        } else {
          await page.evaluate((t) => {
            for (const c of t)
              document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: c, bubbles: true, cancelable: true }));
          }, typed);
        }
        assert.deepStrictEqual(await Script(page, "print text 1003\n"), [`text: ${text}`], `${how} ${typed}`);
        const flash = await Flash();
        if (said) assert.match(flash, /\u2211.* cannot be typed here$/, `${how} ${typed}`);
        else assert.strictEqual(flash, "", `${how} ${typed}`);
      }
    }
    for (const [event, text] of kChords) {
      await Script(page, "menu Edit/Clear\n");
      await page.evaluate((e) => {
        const t = document.activeElement;
        const send = (type, init) =>
          t.dispatchEvent(new KeyboardEvent(type, { bubbles: true, cancelable: true, ctrlKey: true, ...init }));
        send("keydown", { key: "Control", code: "ControlLeft" });
        send("keydown", { key: "Alt", code: "AltRight", altKey: true });
        send("keydown", { ...e, altKey: true });
        send("keyup", { ...e, altKey: true });
        send("keyup", { key: "Alt", code: "AltRight" });
        send("keyup", { key: "Control", code: "ControlLeft", ctrlKey: false });
      }, event);
      assert.deepStrictEqual(await Script(page, "print text 1003\nprint focus\n"), [`text: ${text}`, "focus: 1003"], event.key);
    }
  } finally {
    await context.close();
  }
});

test("a save that fails at File > Exit is shown and answered before the page says the calculator has ended", async () => {
  const { context, page } = await Fresh();
  try {
    await Script(page, "type 1+1\nkey RETURN\n");
    await Hide(page);
    await d.FillStorage(page);
    await Script(page, "type " + "9".repeat(400) + "\nmenu File/Exit\n");
    await page.waitForFunction(() => !window.vzRunning());
    // The end has come and gone; the failure is what shows, until OK.
    await new Promise((r) => setTimeout(r, 300));
    assert.match((await Overlay(page)) || "", /^The settings could not be saved: the browser's storage for this page is full/);
    assert.strictEqual(await page.$eval("#overlay-button", (e) => e.textContent), "OK");
    await CloseOverlay(page);
    assert.strictEqual(await Overlay(page), "The calculator has ended.");
    assert.strictEqual(await page.$eval("#overlay-button", (e) => e.textContent), "Start again");
  } finally {
    await context.close();
  }
});

test("a second tab shows the calculator's last picture, dimmed, behind its notice", async () => {
  const { context, page: first } = await Fresh();
  try {
    await Script(first, "type 12+34\n");
    const shown = await d.CanvasPixels(first);
    const second = await context.newPage();
    await second.goto(env.server.url + "?script&nosw&scale=1", { waitUntil: "load" });
    await second.waitForFunction(() => !document.getElementById("overlay").hidden, { timeout: 10000 });
    assert.strictEqual(await second.$eval("#overlay-text", (e) => e.textContent), "The calculator is open in another tab");
    await second.waitForFunction(
      () => {
        const c = document.getElementById("screen");
        return c.getContext("2d").getImageData(0, 0, c.width, c.height).data.some((v, i) => i % 4 !== 3 && v > 0);
      },
      { timeout: 10000 }
    );
    const dimmed = await d.CanvasPixels(second);
    assert.deepStrictEqual([dimmed.width, dimmed.height], [shown.width, shown.height]);
    let off = 0;
    for (let i = 0; i < shown.pixels.length; i++) {
      for (const shift of [16, 8, 0]) {
        const want = ((shown.pixels[i] >> shift) & 255) / 2;
        if (Math.abs(((dimmed.pixels[i] >> shift) & 255) - want) > 1) off++;
      }
    }
    assert.strictEqual(off, 0, "the second tab's canvas is the first's at half the brightness");
    assert.strictEqual(await second.evaluate(() => window.vzFrames), 0, "the second tab runs no calculator");
  } finally {
    await context.close();
  }
});
