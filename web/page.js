// The page around the calculator's WebAssembly (host_web.cpp is the program
// side). This script owns what only a browser has: the canvas and its scale,
// the queue of pointer, touch and key input the program's pump takes from,
// the mirror of the calculator's accessibility tree over the canvas
// (mirror.js owns it; the program sends the tree here), the browser's
// clipboard, new tabs for the manual, the hive in local
// storage with its export and import links, saving when the page is hidden,
// one running tab at a time (a Web Lock held while the program runs, a
// BroadcastChannel to ask the running tab to stop), and the service worker
// that keeps the site offline.
"use strict";

(function () {
  const kStoreKey = "vazuvevo2.registry";
  const kTextManual = "/device/Program Files/vazuvevo2/vazuvevo2.txt";
  const kScreenWidth = 240, kScreenHeight = 320;
  // The largest scale a zoom asks for; the program keeps to the largest it draws at.
  const kMaxPageScale = 8;
  const params = new URLSearchParams(location.search);

  // ---------------------------------------------------------------- scale

  // The largest whole scale, 1 to 8, at which the screen's device pixels
  // fit the device pixels of the space left for the calculator: the layout
  // viewport less the row of links and the safe-area insets (a notch in
  // landscape); "?scale=N" forces it.
  const kLinksHeight = 24;
  const forcedScale = parseInt(params.get("scale") || "", 10);
  const insetProbe = document.createElement("div");
  insetProbe.style.cssText =
    "position: fixed; visibility: hidden; pointer-events: none; padding: env(safe-area-inset-top, 0px) " +
    "env(safe-area-inset-right, 0px) env(safe-area-inset-bottom, 0px) env(safe-area-inset-left, 0px);";
  document.body.appendChild(insetProbe);
  // The space in CSS pixels {left, top, width, height}, and the ratio (dpr).
  function Space() {
    const s = getComputedStyle(insetProbe);
    const [top, right, bottom, left] = [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map(parseFloat);
    const root = document.documentElement;
    return {
      left, top, dpr: window.devicePixelRatio || 1,
      width: Math.max(0, root.clientWidth - left - right),
      height: Math.max(0, root.clientHeight - top - bottom - kLinksHeight),
    };
  }
  function FitScale() {
    if (forcedScale >= 1 && forcedScale <= kMaxPageScale) return forcedScale;
    const space = Space();
    let s = kMaxPageScale;
    while (s > 1 && (kScreenWidth * s > space.width * space.dpr + 1e-6 || kScreenHeight * s > space.height * space.dpr + 1e-6))
      s--;
    return s;
  }

  const canvas = document.getElementById("screen");
  const calculator = document.getElementById("calculator");
  const links = document.getElementById("links");
  let scale = FitScale();
  canvas.width = kScreenWidth * scale;
  canvas.height = kScreenHeight * scale;
  // The canvas's size in CSS pixels. A resize gives it one picture pixel per
  // device pixel; a zoom keeps it, so the calculator grows with the zoom as
  // the rest of the page does, and is drawn again at the whole scale nearest
  // below what the zoomed box holds.
  let cssWidth = 0, cssHeight = 0;
  function SizeCanvas() {
    const dpr = window.devicePixelRatio || 1;
    cssWidth = (kScreenWidth * scale) / dpr;
    cssHeight = (kScreenHeight * scale) / dpr;
    canvas.style.width = cssWidth + "px";
    canvas.style.height = cssHeight + "px";
    // The mirror's unit: one device unit in CSS pixels.
    calculator.style.setProperty("--vz-unit", cssWidth / kScreenWidth + "px");
  }
  // Centred in the space, its corner on a whole device pixel (a picture
  // pixel then covers whole device pixels), the links right below it. One
  // larger than the space keeps its top and left in reach: the page scrolls.
  function PlaceCalculator() {
    const space = Space();
    const dpr = space.dpr;
    const left = Math.round(space.left * dpr) + Math.max(0, Math.floor((space.width - cssWidth) * dpr / 2));
    const top = Math.round(space.top * dpr) + Math.max(0, Math.floor((space.height - cssHeight) * dpr / 2));
    calculator.style.left = left / dpr + "px";
    calculator.style.top = top / dpr + "px";
    links.style.left = space.left + "px";
    links.style.width = space.width + "px";
    links.style.top = top / dpr + cssHeight + "px";
  }
  SizeCanvas();
  PlaceCalculator();
  // A zoom changes devicePixelRatio while the browser's window keeps its
  // outer size: the resize event it fires is no resize. The zoom's factor
  // stays in force for the scale a later resize or rotation picks. A
  // visual viewport changed alone (a phone's own keyboard) changes neither
  // the layout viewport nor the ratio, and nothing is done.
  let lastRatio = window.devicePixelRatio || 1;
  let lastOuter = [window.outerWidth, window.outerHeight];
  // The space as a key that changes with the layout viewport, the insets or the ratio.
  const LayoutKey = () => JSON.stringify(Space());
  let lastLayout = LayoutKey();
  let zoomFactor = 1;
  function SetScale(wanted) {
    if (wanted === scale) return;
    scale = wanted;
    Module.vzScale = scale;
    Push([5, scale]);
  }
  function Resized() {
    const dpr = window.devicePixelRatio || 1;
    const outer = [window.outerWidth, window.outerHeight];
    const layout = LayoutKey();
    const zoomed = dpr !== lastRatio && outer[0] === lastOuter[0] && outer[1] === lastOuter[1];
    const moved = layout !== lastLayout;
    if (zoomed) zoomFactor *= dpr / lastRatio;
    lastRatio = dpr;
    lastOuter = outer;
    lastLayout = layout;
    if (zoomed) {
      SetScale(Math.max(1, Math.min(kMaxPageScale, Math.floor((cssWidth * dpr) / kScreenWidth + 1e-9))));
    } else if (moved) {
      SetScale(Math.max(1, Math.min(kMaxPageScale, Math.floor(FitScale() * zoomFactor + 1e-9))));
      SizeCanvas();
    }
    PlaceCalculator();
  }
  window.addEventListener("resize", Resized);
  // The insets change without a resize (a phone turned from one side to the other).
  new ResizeObserver(Resized).observe(insetProbe, { box: "border-box" });
  const context = canvas.getContext("2d", { alpha: false });
  context.imageSmoothingEnabled = false;
  // The canvas is a picture only (aria-hidden, out of the tab order): the
  // mirror over it holds the calculator's parts that readers and the
  // keyboard reach.
  const mirror = window.VzMirror(document.getElementById("mirror"), (item) => Push(item), CannotType);

  // ---------------------------------------------------------------- the queue

  // Items the program's pump takes, oldest first: [kind, a, b, c] or a
  // command {line, resolve}. Kinds as host_web.cpp's ItemKind.
  const queue = [];
  let wake = null;
  let running = false;
  let ended = false;

  function Push(item) {
    queue.push(item);
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  let currentText = "";
  let commandReply = null;

  const WM_KEYDOWN = 0x100, WM_KEYUP = 0x101, WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202;

  // ---------------------------------------------------------------- the screen

  let image = null;
  window.vzFirstFrameMs = 0;
  window.vzFrames = 0;

  // The program draws at the page's scale: its picture is the canvas's size.
  function Present(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      // A new scale: the canvas holds the new picture in the same CSS box.
      canvas.width = width;
      canvas.height = height;
      context.imageSmoothingEnabled = false;
    }
    if (!image || image.width !== width || image.height !== height) image = new ImageData(width, height);
    // The program's bytes are the canvas's already (RGBA).
    image.data.set(Module.HEAPU8.subarray(pixels, pixels + width * height * 4));
    context.putImageData(image, 0, 0);
    window.vzFrames++;
    window.vzPresentAt = performance.now();
    if (!window.vzFirstFrameMs) {
      window.vzFirstFrameMs = window.vzPresentAt;
      // Once the frame is on the screen.
      requestAnimationFrame(() => setTimeout(ShowPage));
      RegisterWorker();
    }
  }

  // The links and the page's heading, kept out of the layout until the
  // first frame (index.html), or until the page shows something else.
  function ShowPage() {
    document.body.classList.remove("vz-starting");
  }

  // ---------------------------------------------------------------- stylus

  function DevicePoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - r.left) / r.width) * kScreenWidth);
    const y = Math.floor(((e.clientY - r.top) / r.height) * kScreenHeight);
    return [Math.max(0, Math.min(kScreenWidth - 1, x)), Math.max(0, Math.min(kScreenHeight - 1, y))];
  }

  // The stylus is the newest pointer down, as on a phone's keyboard: a touch
  // that lands while another is down lifts that one first, at its last
  // point, and then presses, so keys (which act on press) act once each, in
  // the order they were touched. The lifted pointer keeps its capture, and
  // its later moves, lift or cancel are no stylus.
  let stylusId = null;
  let stylusPoint = [0, 0];
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "mouse" && e.button !== 0) return;
    e.preventDefault();
    if (stylusId !== null) Push([1, WM_LBUTTONUP, stylusPoint[0], stylusPoint[1]]);
    stylusId = e.pointerId;
    window.vzStylusDownAt = performance.now();
    canvas.setPointerCapture(e.pointerId);
    const [x, y] = (stylusPoint = DevicePoint(e));
    // The default action that would focus something is what was
    // prevented: the mirror gives the focus to the calculator's part.
    mirror.Tap(x, y);
    Push([1, WM_LBUTTONDOWN, x, y]);
  });
  canvas.addEventListener("pointermove", (e) => {
    if (e.pointerId !== stylusId) return;
    const [x, y] = (stylusPoint = DevicePoint(e));
    Push([1, WM_MOUSEMOVE, x, y]);
  });
  function StylusUp(e) {
    if (e.pointerId !== stylusId) return;
    stylusId = null;
    const [x, y] = DevicePoint(e);
    Push([1, WM_LBUTTONUP, x, y]);
  }
  canvas.addEventListener("pointerup", StylusUp);
  canvas.addEventListener("pointercancel", StylusUp);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // ---------------------------------------------------------------- keys

  const kCodes = {
    Enter: 0x0d, NumpadEnter: 0x0d, Backspace: 0x08, Tab: 0x09, Escape: 0x1b, Space: 0x20, Delete: 0x2e,
    Insert: 0x2d, ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Home: 0x24, End: 0x23,
    PageUp: 0x21, PageDown: 0x22, ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11,
    AltLeft: 0x12, AltRight: 0x12, Semicolon: 0xba, Equal: 0xbb, Comma: 0xbc, Minus: 0xbd, Period: 0xbe,
    Slash: 0xbf, Backquote: 0xc0, BracketLeft: 0xdb, Backslash: 0xdc, BracketRight: 0xdd, Quote: 0xde,
    NumpadAdd: 0x6b, NumpadSubtract: 0x6d, NumpadMultiply: 0x6a, NumpadDivide: 0x6f, NumpadDecimal: 0x6e,
  };
  const kControlCharacters = { 0x0d: 13, 0x08: 8, 0x09: 9, 0x1b: 27 };

  function VirtualKey(code) {
    let m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^Digit([0-9])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^Numpad([0-9])$/.exec(code);
    if (m) return 0x60 + parseInt(m[1], 10);
    // Of the function keys only those the calculator answers (the
    // keyboard's focus, the menus): the others stay the browser's.
    if (code === "F6") return 0x75;
    if (code === "F10") return 0x79;
    return kCodes[code] || 0;
  }

  const kVkPacket = 0xe7;
  // Keys reach the calculator only while one of its parts in the mirror
  // has the focus (the editor, a key, a menu, a box): elsewhere, on a link
  // or in the page's box, they do what the browser does with them. Tab and
  // Shift+Tab always move the focus, so it never sticks in the calculator;
  // the mirror answers some keys itself (OwnKey). A key-up goes only after
  // a key-down that went.
  const keysDown = new Set();
  function ForCalculator(e) {
    return running && mirror.HasFocus() && overlay.hidden;
  }
  window.addEventListener("keydown", (e) => {
    if (!ForCalculator(e) || e.metaKey || e.isComposing || e.key === "Tab") return;
    if (mirror.OwnKey(e)) return;
    const vk = VirtualKey(e.code);
    const key = e.key.length > 0 && [...e.key].length === 1 ? e.key : "";
    const typed = key ? mirror.Typeable(key) : "";
    if (key && !typed) {
      e.preventDefault();
      return;
    }
    // AltGr may come as Ctrl+Alt (Windows does so): a printable key other
    // than the letter or digit its code names is what AltGr typed ("{" on
    // a German 7), while Ctrl+Alt+F types nothing.
    const named = /^(?:Key|Digit)(.)$/.exec(e.code);
    const altGr = e.ctrlKey && e.altKey && key && !(named && named[1].toLowerCase() === key.toLowerCase());
    if (kControlCharacters[vk]) {
      Push([2, WM_KEYDOWN, vk, kControlCharacters[vk]]);
    } else if (altGr) {
      for (const u of typed.split("").map((c) => c.charCodeAt(0))) {
        Push([2, WM_KEYDOWN, kVkPacket, u]);
        Push([2, WM_KEYUP, kVkPacket, 0]);
      }
    } else if (e.ctrlKey && e.altKey && vk >= 0x30 && vk <= 0x5a) {
      // Ctrl+Alt with a letter or digit of its own: no character, no command.
      e.preventDefault();
      return;
    } else if (e.ctrlKey && vk >= 0x41 && vk <= 0x5a) {
      // TranslateMessage makes the control code from the letter.
      Push([2, WM_KEYDOWN, vk, vk + 32]);
    } else if (typed && !e.ctrlKey) {
      const units = typed.split("").map((c) => c.charCodeAt(0));
      if (vk && units.length === 1 && typed === key) {
        Push([2, WM_KEYDOWN, vk, units[0]]);
      } else {
        for (const u of units) {
          Push([2, WM_KEYDOWN, kVkPacket, u]);
          Push([2, WM_KEYUP, kVkPacket, 0]);
        }
      }
    } else if (vk) {
      Push([2, WM_KEYDOWN, vk, 0]);
    } else {
      return;
    }
    if (vk) keysDown.add(vk);
    e.preventDefault();
  });
  window.addEventListener("keyup", (e) => {
    const vk = VirtualKey(e.code);
    if (!running || !keysDown.delete(vk)) return;
    Push([2, WM_KEYUP, vk, 0]);
    e.preventDefault();
  });
  // Keys held when the focus leaves are let go, as a lifted finger would.
  function ReleaseKeys() {
    if (running) for (const vk of keysDown) Push([2, WM_KEYUP, vk, 0]);
    keysDown.clear();
  }
  calculator.addEventListener("focusout", (e) => {
    if (!calculator.contains(e.relatedTarget)) ReleaseKeys();
  });

  // ---------------------------------------------------------------- messages

  // A character the editor cannot hold is said in a short status line, not
  // in a box: typing goes on.
  const flash = document.getElementById("flash");
  let flashTimer = 0;
  function CannotType(characters) {
    flash.textContent = `“${characters}” cannot be typed here`;
    clearTimeout(flashTimer);
    flashTimer = setTimeout(() => (flash.textContent = ""), 2000);
  }

  const overlay = document.getElementById("overlay");
  const overlayText = document.getElementById("overlay-text");
  const overlayButton = document.getElementById("overlay-button");

  // A message box over the page; the button's action, then it goes away.
  // While it shows it holds the focus, and the page behind it takes neither
  // the focus nor the pointer (inert); Escape answers a box whose one button
  // is OK. The focus then goes back where it was.
  const behindBox = [calculator, document.getElementById("links")];
  let focusBeforeBox = null;
  // What waits for the box on show to be answered (AfterBox).
  let afterBox = null;
  function MessageBox(text, button, action) {
    overlayText.textContent = text;
    overlayButton.textContent = button;
    overlayButton.onclick = () => {
      overlay.hidden = true;
      for (const e of behindBox) e.inert = false;
      const back = focusBeforeBox && focusBeforeBox.isConnected ? focusBeforeBox : mirror.Editor();
      focusBeforeBox = null;
      if (back) back.focus({ preventScroll: true });
      if (action) action();
      const next = afterBox;
      afterBox = null;
      if (next && overlay.hidden) next();
    };
    if (overlay.hidden) {
      focusBeforeBox = document.activeElement;
      ReleaseKeys();
    }
    for (const e of behindBox) e.inert = true;
    overlay.hidden = false;
    overlayButton.focus();
  }
  // Runs now, or once the box on show has been answered.
  function AfterBox(f) {
    if (overlay.hidden) f();
    else afterBox = f;
  }
  overlay.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && overlayButton.textContent === "OK") {
      e.preventDefault();
      overlayButton.click();
    } else if (e.key === "Tab") {
      // The box's one button keeps the focus.
      e.preventDefault();
      overlayButton.focus();
    }
  });

  // ---------------------------------------------------------------- the hive

  let importing = false;

  // 0 saved, 1 over the quota (the old hive stays), 2 no storage.
  function StoreWrite(text) {
    if (importing) return 0;
    try {
      localStorage.setItem(kStoreKey, text);
      return 0;
    } catch (e) {
      const quota = e && (e.name === "QuotaExceededError" || e.code === 22);
      MessageBox(
        quota
          ? "The settings could not be saved: the browser's storage for this page is full. The settings saved before are kept."
          : "The settings could not be saved: this browser keeps no storage for the page.",
        "OK"
      );
      return quota ? 1 : 2;
    }
  }

  function SaveNow() {
    if (running && !importing && Module._WebHibernate) Module._WebHibernate();
  }

  document.getElementById("export").addEventListener("click", (e) => {
    SaveNow();
    let text = null;
    try {
      text = localStorage.getItem(kStoreKey);
    } catch (err) {}
    if (text === null) {
      e.preventDefault();
      MessageBox("There are no saved settings to export yet.", "OK");
      return;
    }
    const link = e.currentTarget;
    if (link.href && link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  });

  const importFile = document.getElementById("import-file");
  document.getElementById("import").addEventListener("click", (e) => {
    e.preventDefault();
    importFile.value = "";
    importFile.click();
  });
  // A file larger than the registry reads is refused by its size, unread.
  // One that is read goes straight into a buffer of the program's memory,
  // a piece at a time from the file's stream, so its bytes are held once:
  // the program judges them where they lie, and the buffer is freed either
  // way (a second import reuses the memory the first one grew).
  async function ImportFile(file) {
    const limit = Module._WebHiveReadLimit();
    if (file.size > limit) {
      MessageBox(`The file is larger than ${limit / (1 << 20)} MiB, the most the calculator reads: it was not imported.`, "OK");
      return false;
    }
    const size = file.size;
    const copy = Module._malloc(Math.max(1, size));
    if (!copy) {
      MessageBox("The file could not be imported: the page has no memory left for it.", "OK");
      return false;
    }
    try {
      const reader = file.stream().getReader();
      let length = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        // A file that grew since it was picked is read no further.
        const fits = Math.min(value.length, size - length);
        Module.HEAPU8.set(fits < value.length ? value.subarray(0, fits) : value, copy + length);
        length += fits;
        if (length === size) {
          reader.cancel().catch(() => {});
          break;
        }
      }
      return ImportHive(copy, length);
    } catch (e) {
      MessageBox("The file could not be imported: the browser could not read it.", "OK");
      return false;
    } finally {
      Module._free(copy);
    }
  }
  importFile.addEventListener("change", () => {
    const file = importFile.files[0];
    importFile.value = "";
    if (file && running) ImportFile(file);
  });

  // Replaces the stored hive and reloads the page without saving over it.
  // The program judges the file's size bytes where they lie in its memory
  // (WebHiveValid): a file it refuses leaves the settings as they were.
  function ImportHive(copy, size) {
    const verdict = Module.UTF8ToString(Module._WebHiveValid(copy, size));
    if (verdict) {
      MessageBox(verdict, "OK");
      return false;
    }
    const bytes = Module.HEAPU8.subarray(copy, copy + size);
    let text;
    if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) {
      text = new TextDecoder("utf-16le").decode(bytes.subarray(2));
    } else {
      text = new TextDecoder("utf-8").decode(bytes);
      if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
    }
    try {
      localStorage.setItem(kStoreKey, text);
    } catch (e) {
      MessageBox("The settings could not be imported: the browser's storage for this page is full.", "OK");
      return false;
    }
    importing = true;
    location.reload();
    return true;
  }
  // A text imported as a file is (a test's), at once.
  window.vzImportHive = (text) => {
    const bytes = new TextEncoder().encode(text);
    const copy = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, copy);
    try {
      return ImportHive(copy, bytes.length);
    } finally {
      Module._free(copy);
    }
  };
  // The import link's path for a file (a test's File): a promise of the outcome.
  window.vzImportFile = ImportFile;

  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") SaveNow();
  });
  window.addEventListener("pagehide", SaveNow);

  // ---------------------------------------------------------------- the module

  window.Module = {
    noInitialRun: true,
    vzScale: scale,
    vzScriptMode: params.has("script"),
    vzPresent: Present,
    vzTree: (json) => mirror.Update(json),
    vzWait(milliseconds) {
      if (queue.length) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = 0;
        wake = () => {
          if (timer) clearTimeout(timer);
          resolve();
        };
        if (milliseconds >= 0)
          timer = setTimeout(() => {
            wake = null;
            resolve();
          }, milliseconds);
      });
    },
    vzNextItem(data) {
      const item = queue.shift();
      if (!item) return 0;
      if (!Array.isArray(item)) {
        currentText = item.line;
        commandReply = item.resolve;
        return 3;
      }
      for (let i = 1; i < item.length; i++) Module.HEAP32[(data >> 2) + i - 1] = item[i];
      return item[0];
    },
    vzItemText: () => currentText,
    vzCopyString(text) {
      const size = Module.lengthBytesUTF8(text) + 1;
      const copy = Module._malloc(size);
      Module.stringToUTF8(text, copy, size);
      return copy;
    },
    vzCommandDone(printed, error) {
      const reply = commandReply;
      commandReply = null;
      if (reply) reply({ printed, error });
    },
    async vzClipboardRead() {
      try {
        return await navigator.clipboard.readText();
      } catch (e) {
        return null;
      }
    },
    vzClipboardWrite(text) {
      if (navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
    },
    // A device file ("/device/...") is the site's copy beside the page. The
    // text manual is read on the desktop; a phone's screen reads its HTML
    // page, which has a layout for narrow screens.
    vzOpen(target) {
      if (target === kTextManual) target = target.replace(/\.txt$/, ".html");
      let url = target;
      if (target.startsWith("/device/")) url = "device/" + target.slice(8).split("/").map(encodeURIComponent).join("/");
      else if (!/^(https?|mailto):/i.test(target)) return false;
      // With "noopener" the browser never hands the new tab back.
      window.open(url, "_blank", "noopener");
      return true;
    },
    vzStoreWrite: StoreWrite,
    vzProgramEnded(status) {
      running = false;
      ended = true;
      // Commands nobody will run now print nothing, as the lines after the
      // end of the native host's script.
      for (const item of queue.splice(0)) if (!Array.isArray(item)) item.resolve({ printed: "", error: "" });
      Module.vzCommandDone("", "");
      ShowPage();
      if (stopAsked) return ProgramStopped();
      // A box the end left open (a save that failed) is answered first.
      AfterBox(() => MessageBox("The calculator has ended.", "Start again", () => location.reload()));
      ProgramStopped();
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    locateFile: (path) => path,
    // The wasm's download and compilation began in index.html with the page.
    instantiateWasm(imports, done) {
      const compiled = window.vzWasm || WebAssembly.compileStreaming(fetch("vazuvevo2.wasm"));
      compiled
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
        .catch((e) => console.error("the program could not be loaded:", e));
      return {};
    },
  };

  // One headless-script command, run when the program next finds its queue
  // empty; resolves to {printed, error}. Once the program has ended it
  // prints nothing.
  window.vzRun = (line) =>
    new Promise((resolve) => (ended ? resolve({ printed: "", error: "" }) : Push({ line, resolve })));
  window.vzClose = () => Push([4]);
  window.vzRunning = () => running;

  // ---------------------------------------------------------------- one tab

  const channel = "BroadcastChannel" in window ? new BroadcastChannel("vazuvevo2") : null;
  let stopAsked = false;
  let ProgramStopped = () => {};

  if (channel)
    channel.onmessage = (e) => {
      if (e.data === "take" && running) {
        stopAsked = true;
        Push([4]);
      } else if (e.data === "picture" && running && image) {
        channel.postMessage({ picture: image });
      } else if (e.data && e.data.picture && !running && !window.vzFrames) {
        ShowDimmed(e.data.picture);
      }
    };

  // Behind the notice of another tab lies the calculator's last picture,
  // dimmed: this tab's own when it ran, else the running tab's, which it
  // sends when asked.
  function ShowDimmed(picture) {
    if (canvas.width !== picture.width || canvas.height !== picture.height) {
      canvas.width = picture.width;
      canvas.height = picture.height;
    }
    context.putImageData(picture, 0, 0);
    context.fillStyle = "rgba(0, 0, 0, 0.5)";
    context.fillRect(0, 0, canvas.width, canvas.height);
  }

  function OtherTab() {
    ShowPage();
    if (image && window.vzFrames) ShowDimmed(image);
    else if (channel) channel.postMessage("picture");
    MessageBox("The calculator is open in another tab", "Use it here", () => {
      if (channel) channel.postMessage("take");
      StartWithLock(false);
    });
  }

  // The module's script (index.html) loads and starts its runtime with the
  // page; its main runs only once this tab holds the lock, and once the
  // runtime is ready.
  let runtimeReady = false, startWanted = false, mainStarted = false;
  Module.onRuntimeInitialized = () => {
    runtimeReady = true;
    if (startWanted) StartMain();
  };
  function StartMain() {
    if (mainStarted) return;
    mainStarted = true;
    Module.callMain([]);
  }
  function LoadProgram() {
    running = true;
    // The calculator takes the keys from the start, as a desktop window does.
    mirror.FocusOnStart();
    startWanted = true;
    if (runtimeReady) StartMain();
  }

  // The lock is held while the program runs; its end lets another tab take
  // it. The first ask went out from index.html with the page's downloads.
  function StartWithLock(ifAvailable, asked) {
    (asked || window.vzLock(ifAvailable)).then((release) => {
      if (!release) {
        OtherTab();
        return;
      }
      ProgramStopped = () => {
        release();
        if (stopAsked) OtherTab();
      };
      if (mainStarted) location.reload();
      else LoadProgram();
    });
  }

  if (window.vzFirstLock) StartWithLock(true, window.vzFirstLock);
  else LoadProgram();

  // ---------------------------------------------------------------- offline

  // Once the calculator shows: the worker's install downloads the whole site
  // again, past the HTTP cache, which on a first visit over a slow network
  // would share the line with the program's own download.
  function RegisterWorker() {
    if ("serviceWorker" in navigator && location.protocol.startsWith("http") && !params.has("nosw"))
      navigator.serviceWorker.register("sw.js").catch(() => {});
  }
})();
