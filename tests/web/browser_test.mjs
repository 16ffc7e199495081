// The web build played in headless Chromium. A small static server in this
// process serves build/web on 127.0.0.1; every case loads the page afresh and
// reads the canvas and the page's lines after mouse strokes, keys, touches and
// a simulated gamepad, and plays it again with the network gone. Any console error, uncaught exception or request that
// leaves the served folder fails the case.
//
//   node --test tests/web/browser_test.mjs     (after scripts/web)
//   WEB_DIR=path  serves another build folder; CHROMIUM=path  another browser
//   SHOT=file.png  keeps a screenshot of the full box
//
// Figures (first frame, frames a second, sizes) are printed, never asserted:
// a slow machine must not fail the test.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(process.env.WEB_DIR || path.join(here, "../../build/web"));
const browserPath = process.env.CHROMIUM || "/usr/bin/chromium";

const W = 320, H = 240;

// Element colours as the game defines them (8-bit RGB), and as the canvas
// shows them after the 16-bit RGB565 picture is widened again.
const RGB = {
  nothing: [0, 0, 0],
  wall: [100, 100, 100],
  sand: [255, 230, 127],
  water: [0, 50, 255],
  oil: [130, 70, 0],
  salt: [255, 255, 255],
  fire: [247, 63, 63],
  eraser: [192, 192, 192], // the outline's colour when painting nothing
};
function shown([r, g, b]) {
  const widen = (v, bits) => (v << (8 - bits)) | (v >> (2 * bits - 8));
  return [widen(r >> 3, 5), widen(g >> 2, 6), widen(b >> 3, 5)];
}
const COLOUR = Object.fromEntries(Object.entries(RGB).map(([k, v]) => [k, shown(v)]));

// The four default emitters: middle column and element; each pours into the
// columns middle-2 .. middle+1 of row 1.
const EMITTERS = [[64, "sand"], [128, "water"], [192, "oil"], [256, "salt"]];

// ---- the server ------------------------------------------------------------

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json", ".png": "image/png" };
let server, base;
// Files served so far; and the network gone: every connection is dropped.
let served = 0, networkDown = false;

function serve() {
  server = http.createServer((req, res) => {
    if (networkDown) {
      req.socket.destroy();
      return;
    }
    const url = new URL(req.url, "http://127.0.0.1");
    const name = url.pathname === "/" ? "index.html" : url.pathname.slice(1);
    const file = path.join(webDir, name);
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    served++;
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => {
      base = `http://127.0.0.1:${server.address().port}/`;
      resolve();
    }));
}

// ---- the browser -----------------------------------------------------------

let browser;
const LAUNCH = {
  executablePath: browserPath,
  headless: true,
  // the machine's network is closed: no background fetches, no QUIC
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--disable-default-apps"],
};

before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, "index.html")), `no build in ${webDir}: run scripts/web`);
  await serve();
  browser = await chromium.launch(LAUNCH);
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server ? server.close(resolve) : resolve());
});

// A gamepad the test holds: the page's navigator.getGamepads is replaced
// before any of its scripts run.
function gamepadScript() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: "Test pad (STANDARD GAMEPAD)", index: 0, connected: true, mapping: "standard",
                timestamp: 0, axes: [0, 0, 0, 0], buttons };
  window.testPad = pad;
  Object.defineProperty(navigator, "getGamepads", { value: () => [pad], configurable: true });
}

// A display whose refreshes the test makes: the page's clock and its
// requestAnimationFrame are the test's, so rates are counted, not timed.
function displayScript() {
  let now = 0;
  let waiting = [];
  Object.defineProperty(performance, "now", { value: () => now, configurable: true });
  window.requestAnimationFrame = (callback) => waiting.push(callback);
  window.testDisplay = {
    pending: () => waiting.length,
    refresh(count, hz) {
      for (let i = 0; i < count; i++) {
        now += 1000 / hz;
        const due = waiting;
        waiting = [];
        for (const callback of due) callback(now);
      }
    },
  };
}

// A fresh page on the game; waits for its first frame unless told not to.
// `profile`: in a browser of its own with a profile on disk, as a person's
// browser is, rather than in a private context of the shared browser.
async function open(t, { query = "?seed=11", viewport = { width: 1280, height: 800 },
                         script = gamepadScript, firstFrame = true, profile = false } = {}) {
  let context;
  if (profile) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tumblegrit-browser-"));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    context = await chromium.launchPersistentContext(dir, { ...LAUNCH, viewport, hasTouch: true });
  } else {
    context = await browser.newContext({ viewport, hasTouch: true });
  }
  const page = await context.newPage();
  page.setDefaultTimeout(20000);
  const problems = [];
  page.on("console", (m) => { if (m.type() === "error") problems.push(`console error: ${m.text()}`); });
  page.on("pageerror", (e) => problems.push(`uncaught: ${e.message}`));
  // A request the browser itself cancels (net::ERR_ABORTED: the page was
  // closed, or its document replaced, before the icon came) is no fault of
  // the page's; any other failure is.
  page.on("requestfailed", (r) => {
    const why = r.failure()?.errorText ?? "";
    if (r.url().startsWith(base) && why !== "net::ERR_ABORTED")
      problems.push(`request failed: ${r.url()} (${why})`);
  });
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(base)) return route.continue();
    problems.push(`request outside the folder: ${url}`);
    return route.abort();
  });
  await page.addInitScript(script);
  t.after(async () => {
    await context.close();
    assert.deepEqual(problems, [], "the page reported problems");
  });
  await page.goto(base + query);
  if (firstFrame) await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  return page;
}

const frameCount = (page) => page.evaluate(() => window.tumblegrit.frames);

async function waitFrames(page, n) {
  const target = (await frameCount(page)) + n;
  await page.waitForFunction((f) => window.tumblegrit.frames >= f, target);
}

// The page position of a cell's middle.
async function cellPoint(page, x, y) {
  const r = await page.evaluate(() => {
    const b = document.getElementById("canvas").getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return { x: r.left + (x + 0.5) * r.width / W, y: r.top + (y + 0.5) * r.height / H };
}

async function pointAt(page, x, y) {
  const p = await cellPoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await waitFrames(page, 2);
}

// How many pixels of each named colour lie in the rectangle [x0,x1)x[y0,y1).
function countColours(page, [x0, y0, x1, y1], names) {
  const wanted = names.map((n) => COLOUR[n]);
  return page.evaluate(({ x0, y0, x1, y1, wanted }) => {
    const ctx = document.getElementById("canvas").getContext("2d");
    const d = ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    const counts = wanted.map(() => 0);
    for (let i = 0; i < d.length; i += 4)
      wanted.forEach(([r, g, b], k) => { if (d[i] === r && d[i + 1] === g && d[i + 2] === b) counts[k]++; });
    return counts;
  }, { x0, y0, x1, y1, wanted }).then((c) => Object.fromEntries(names.map((n, k) => [n, c[k]])));
}

// The colour name of every cell along a row, from x0 to x1 inclusive.
function rowColours(page, y, x0, x1) {
  return page.evaluate(({ y, x0, x1, table }) => {
    const d = document.getElementById("canvas").getContext("2d").getImageData(x0, y, x1 - x0 + 1, 1).data;
    const out = [];
    for (let i = 0; i < d.length; i += 4) {
      const hit = Object.entries(table).find(([, [r, g, b]]) => d[i] === r && d[i + 1] === g && d[i + 2] === b);
      out.push(hit ? hit[0] : `${d[i]},${d[i + 1]},${d[i + 2]}`);
    }
    return out;
  }, { y, x0, x1, table: COLOUR });
}

const cellColour = (page, x, y) => rowColours(page, y, x, x).then((r) => r[0]);

// A text fingerprint of the canvas's pixels in a rectangle.
function picture(page, [x0, y0, x1, y1]) {
  return page.evaluate(({ x0, y0, x1, y1 }) => {
    const d = document.getElementById("canvas").getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
    let h = 2166136261;
    for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 16777619) >>> 0;
    return h;
  }, { x0, y0, x1, y1 });
}

const stateLine = (page) => page.evaluate(() => document.getElementById("state").textContent);

async function stroke(page, [x0, y0], [x1, y1]) {
  const a = await cellPoint(page, x0, y0), b = await cellPoint(page, x1, y1);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
  await waitFrames(page, 2);
}

const setPad = (page, change) => page.evaluate(change);

// ---- the cases -------------------------------------------------------------

// Frames a second over two whole seconds of the page's counter, and the
// game's own figures from its last statistics line.
async function pace(page) {
  await page.waitForTimeout(2100);
  return page.evaluate(() => ({ pageFps: window.tumblegrit.pageFps, fps: window.tumblegrit.fps,
                                workMs: window.tumblegrit.workMs.toFixed(2),
                                particles: window.tumblegrit.particles }));
}

test("the page loads and plays; its figures", async (t) => {
  const page = await open(t);
  // from navigation to the first frame on the canvas: the browser's first
  // page, then the same page loaded again
  const firstFrame = () => page.evaluate(() => window.tumblegrit.firstFrameMs);
  const coldMs = await firstFrame();
  await page.reload();
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  const warmMs = await firstFrame();
  const opened = await pace(page);
  // the box filled with water, the costliest element to move: discs of the
  // largest radius on each half and in the corners
  await page.keyboard.press("w"); // wall -> sand
  await page.keyboard.press("w"); // sand -> water
  for (let i = 0; i < 6; i++) await page.keyboard.press("e"); // the radius up to its cap
  for (const [x, y] of [[80, 120], [240, 120], [0, 0], [160, 0], [319, 0], [0, 239], [160, 239], [319, 239]]) {
    await pointAt(page, x, y);
    await page.mouse.down();
    await waitFrames(page, 2);
    await page.mouse.up();
  }
  await waitFrames(page, 60);
  const full = await pace(page);
  if (process.env.SHOT) await page.screenshot({ path: process.env.SHOT });
  const files = fs.readdirSync(webDir).map((f) => `${f} ${fs.statSync(path.join(webDir, f)).size}`);
  const bytes = fs.readdirSync(webDir).reduce((s, f) => s + fs.statSync(path.join(webDir, f)).size, 0);
  const line = `navigation to first frame ${coldMs.toFixed(0)} ms (a page loaded again: ` +
    `${warmMs.toFixed(0)} ms); build/web ${bytes} bytes (${files.join(", ")}); ` +
    `start scene: page ${opened.pageFps} fps, game ${opened.fps} fps, work ${opened.workMs} ms a frame, ` +
    `${opened.particles} particles; full box: page ${full.pageFps} fps, game ${full.fps} fps, ` +
    `work ${full.workMs} ms a frame, ${full.particles} particles`;
  t.diagnostic(line);
  console.log(`web figures: ${line}`);
  // the water drains out of the open bottom while the figures are taken, by
  // as many frames as the machine ran meanwhile: well over half the box stays
  assert.ok(full.particles > 40000, `the box holds ${full.particles} particles`);
  assert.match(await page.evaluate(() => document.getElementById("status").textContent),
               /^\d+ fps · \d+ particles$/);
});

test("the emitters pour their elements below them, and nothing between", async (t) => {
  const page = await open(t);
  await waitFrames(page, 60);
  for (const [x, name] of EMITTERS) {
    const counts = await countColours(page, [x - 2, 2, x + 2, 120], [name]);
    assert.ok(counts[name] > 20, `${name} under column ${x}: ${counts[name]} pixels`);
  }
  const gap = await countColours(page, [80, 2, 110, 100], ["sand", "water", "oil", "salt"]);
  assert.deepEqual(gap, { sand: 0, water: 0, oil: 0, salt: 0 });
});

test("a mouse stroke paints wall cells along its path", async (t) => {
  const page = await open(t);
  await stroke(page, [80, 100], [110, 100]);
  await pointAt(page, 300, 200); // the outline away from the stroke
  assert.deepEqual(await rowColours(page, 100, 80, 110), Array(31).fill("wall"));
  // radius 2: two rows above and below, not three
  assert.deepEqual(await rowColours(page, 102, 82, 108), Array(27).fill("wall"));
  assert.deepEqual(await rowColours(page, 103, 82, 108), Array(27).fill("nothing"));
});

test("keys: element and radius in the state line and the outline; Return and keypad Enter do not stop the page",
     async (t) => {
  const page = await open(t);
  await pointAt(page, 160, 160);
  assert.equal(await stateLine(page), "wall, radius 2");
  // the outline: the disc's edge in the paint's colour, its inside untouched
  assert.equal(await cellColour(page, 162, 160), "wall");
  assert.equal(await cellColour(page, 161, 160), "nothing");
  await page.keyboard.press("e"); // radius 2 -> 4
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "wall, radius 4");
  assert.equal(await cellColour(page, 164, 160), "wall");
  assert.equal(await cellColour(page, 162, 160), "nothing");
  await page.keyboard.press("w"); // wall -> sand, which has an emitter
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "sand, radius 4 · sand emitter on, flow 0.30");
  assert.equal(await cellColour(page, 164, 160), "sand");
  await page.keyboard.press("Equal"); // the main keyboard's + (=)
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "sand, radius 4 · sand emitter on, flow 0.35");
  await page.keyboard.press("Minus");
  await page.keyboard.press("NumpadSubtract");
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "sand, radius 4 · sand emitter on, flow 0.25");
  await page.keyboard.press("s");
  await page.keyboard.press("q"); // radius 4 -> 2
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "sand, radius 2 · sand emitter off, flow 0.25");
  await page.keyboard.press("a");
  await page.keyboard.press("a"); // sand -> wall -> nothing: the eraser
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "nothing, radius 2");
  assert.equal(await cellColour(page, 162, 160), "eraser");
  // a held key is one press, as on the desktop: no cycling through elements
  await page.keyboard.down("w");
  await page.evaluate(() => {
    for (let i = 0; i < 5; i++)
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "w", code: "KeyW", keyCode: 87, repeat: true, bubbles: true }));
  });
  await page.keyboard.up("w");
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "wall, radius 2");
  // Return and keypad Enter, the desktop's quit, leave the game running
  await page.keyboard.press("Enter");
  await page.keyboard.press("NumpadEnter");
  await waitFrames(page, 5);
  assert.equal(await page.evaluate(() => window.tumblegrit.stopped), false);
});

test("the pen's outline shows only over the box: not before the pointer came, not over the toolbar",
     async (t) => {
  const page = await open(t);
  await pause(page); // nothing falls: only the outline could be wall-coloured
  await waitFrames(page, 3);
  assert.deepEqual(await countColours(page, [0, 0, W, H], ["wall"]), { wall: 0 },
                   "an outline before the pointer came");
  await pointAt(page, 160, 160);
  // radius 2: the disc's edge, eight cells
  assert.deepEqual(await countColours(page, [155, 155, 166, 166], ["wall"]), { wall: 8 });
  // across the box's edge to the toolbar beside it, beside the help
  const help = await page.locator("#helpbutton").boundingBox();
  await page.mouse.move(help.x + help.width / 2, help.y + help.height / 2, { steps: 25 });
  await waitFrames(page, 3);
  assert.deepEqual(await countColours(page, [0, 0, W, H], ["wall"]), { wall: 0 },
                   "an outline with the pointer over the toolbar");
  await pointAt(page, 40, 200);
  assert.deepEqual(await countColours(page, [35, 195, 46, 206], ["wall"]), { wall: 8 }, "back over the box");
});

// The canvas keeps the mouse while its button is down, so that a drag goes
// on past the box's edge as on the desktop.
test("a rectangle dragged past the box's edge has no wall along the edge, as its preview shows", async (t) => {
  const page = await open(t);
  await pause(page);
  await page.keyboard.press("r");
  const a = await cellPoint(page, 250, 120), b = await cellPoint(page, 345, 160);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 12 });
  await waitFrames(page, 3);
  const seen = [await rowColours(page, 120, 300, 319), await rowColours(page, 140, 310, 319)];
  await page.mouse.up();
  await pointAt(page, 100, 40);
  const drawn = [await rowColours(page, 120, 300, 319), await rowColours(page, 140, 310, 319)];
  for (const [what, [top, middle]] of [["the preview", seen], ["the rectangle", drawn]]) {
    assert.deepEqual(top, Array(20).fill("wall"), `${what}: its top wall reaches the edge`);
    assert.deepEqual(middle, Array(10).fill("nothing"), `${what}: no wall along the edge`);
  }
  assert.deepEqual(await rowColours(page, 140, 248, 253),
                   ["nothing", "nothing", "wall", "wall", "nothing", "nothing"], "its left wall");
});

test("keys: the eraser, and the pen moved by the keypad (Num Lock off and on) and the arrows", async (t) => {
  const page = await open(t);
  await stroke(page, [80, 100], [110, 100]);
  await page.keyboard.press("a"); // wall -> nothing: the eraser
  await stroke(page, [80, 100], [110, 100]);
  await pointAt(page, 300, 30);
  assert.deepEqual(await rowColours(page, 100, 80, 110), Array(31).fill("nothing"));
  await page.keyboard.press("w"); // back to wall
  // d holds the pen down while a key moves it three cells a frame
  const drag = async ([x, y], down, up) => {
    await pointAt(page, x, y);
    await page.keyboard.down("d");
    await down();
    await waitFrames(page, 8);
    await up();
    await page.keyboard.up("d");
    await pointAt(page, 300, 30);
  };
  const column = async (x, y0, y1) => {
    const cells = [];
    for (let y = y0; y <= y1; y++) cells.push(await cellColour(page, x, y));
    return cells;
  };
  // keypad 9 with Num Lock off, as a laptop's browser reports it: Page Up's
  // key code, told apart only by the key's place
  const numpad9 = (type) => page.evaluate((type) => document.dispatchEvent(new KeyboardEvent(type,
    { key: "PageUp", code: "Numpad9", keyCode: 33, location: 3, bubbles: true })), type);
  await drag([20, 200], () => numpad9("keydown"), () => numpad9("keyup"));
  const diagonal = [];
  for (let i = 0; i <= 20; i++) diagonal.push(await cellColour(page, 20 + i, 200 - i));
  assert.deepEqual(diagonal, Array(21).fill("wall"));
  // keypad 8 with Num Lock on
  await drag([100, 200], () => page.keyboard.down("Numpad8"), () => page.keyboard.up("Numpad8"));
  assert.deepEqual(await column(100, 185, 200), Array(16).fill("wall"));
  // the down arrow, which is not keypad 2
  await drag([60, 140], () => page.keyboard.down("ArrowDown"), () => page.keyboard.up("ArrowDown"));
  assert.deepEqual(await column(60, 140, 155), Array(16).fill("wall"));
});

test("pause stops the streams, n steps one frame, p goes on", async (t) => {
  const page = await open(t);
  await pointAt(page, 160, 220);
  await waitFrames(page, 30);
  const streams = [50, 0, 270, 160];
  await page.keyboard.press("p");
  await waitFrames(page, 2);
  assert.equal(await stateLine(page), "wall, radius 2 · paused");
  const still = await picture(page, streams);
  await waitFrames(page, 10);
  assert.equal(await picture(page, streams), still, "the streams moved while paused");
  // painting still works while paused
  await stroke(page, [150, 200], [170, 200]);
  assert.deepEqual(await rowColours(page, 200, 150, 170), Array(21).fill("wall"));
  await page.keyboard.press("n");
  await waitFrames(page, 2);
  const stepped = await picture(page, streams);
  assert.notEqual(stepped, still, "a step moved nothing");
  await waitFrames(page, 5);
  assert.equal(await picture(page, streams), stepped, "more than one frame ran");
  await page.keyboard.press("p");
  await waitFrames(page, 5);
  assert.equal(await stateLine(page), "wall, radius 2");
  assert.notEqual(await picture(page, streams), stepped, "the streams did not go on");
});

test("touch paints like the mouse, starting where the finger lands", async (t) => {
  const page = await open(t);
  const cdp = await page.context().newCDPSession(page);
  const a = await cellPoint(page, 200, 150), b = await cellPoint(page, 230, 150);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [a] });
  for (let i = 1; i <= 6; i++) {
    const p = { x: a.x + (b.x - a.x) * i / 6, y: a.y };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [p] });
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await waitFrames(page, 2);
  assert.deepEqual(await rowColours(page, 150, 200, 230), Array(31).fill("wall"));
  // no line from the pen's earlier place (the top left corner) to the finger
  const stray = await countColours(page, [0, 0, 195, 148], ["wall"]);
  assert.equal(stray.wall, 0);
});

test("a gamepad paints, moves the pen, changes the element, pauses and clears", async (t) => {
  const page = await open(t);
  await pointAt(page, 100, 180);
  await setPad(page, () => { testPad.buttons[0].pressed = true; }); // A: paint
  await waitFrames(page, 2);
  assert.equal(await cellColour(page, 100, 180), "wall");
  await setPad(page, () => { testPad.axes[0] = 1; }); // the left stick right
  await waitFrames(page, 8);
  await setPad(page, () => { testPad.axes[0] = 0; testPad.buttons[0].pressed = false; });
  await waitFrames(page, 2);
  await pointAt(page, 300, 30); // the outline away
  assert.deepEqual(await rowColours(page, 180, 100, 115), Array(16).fill("wall"));
  const press = async (button) => {
    await page.evaluate((b) => { testPad.buttons[b].pressed = true; }, button);
    await waitFrames(page, 2);
    await page.evaluate((b) => { testPad.buttons[b].pressed = false; }, button);
    await waitFrames(page, 2);
  };
  await press(1); // B: next element
  await press(5); // right shoulder: bigger pen
  await press(9); // Start: pause
  assert.equal(await stateLine(page), "sand, radius 4 · sand emitter on, flow 0.30 · paused");
  await press(10); // the left stick's press: on again
  await press(8); // Back: clear
  assert.equal(await stateLine(page), "sand, radius 4 · sand emitter on, flow 0.30");
  const left = await countColours(page, [0, 0, W, H], ["wall"]);
  assert.equal(left.wall, 0);
});

test("?seed replays a game: the same seed gives the same frames", async (t) => {
  const runs = await Promise.all(["?seed=5", "?seed=5", "?seed=6"].map(async (query) => {
    const page = await open(t, { query });
    await page.waitForFunction(() => window.tumblegrit.frames >= 300);
    return page.evaluate(() => window.tumblegrit.statistics.filter((s) => s.frame <= 300)
      .map(({ frame, particles, picture }) => ({ frame, particles, picture })));
  }));
  assert.equal(runs[0].length, 6);
  assert.deepEqual(runs[1], runs[0]);
  assert.notDeepEqual(runs[2].map((s) => s.picture), runs[0].map((s) => s.picture));
});

test("a bad ?seed is named on the page, and the game plays on", async (t) => {
  const page = await open(t, { query: "?seed=eleven" });
  assert.match(await page.evaluate(() => document.getElementById("note").textContent),
               /seed wants a whole number/);
  await waitFrames(page, 5);
});

test("paced by the browser: 60 frames a second on a 60, 120 or 144 Hz display", async (t) => {
  const page = await open(t, { script: displayScript, firstFrame: false });
  // polled by a timer: the page's requestAnimationFrame is the test's now
  await page.waitForFunction(() => window.testDisplay.pending() > 0, null, { polling: 50 });
  const frames = [];
  for (const hz of [60, 120, 144, 50]) {
    const before = await frameCount(page);
    await page.evaluate((hz) => window.testDisplay.refresh(2 * hz, hz), hz); // two seconds
    frames.push([hz, (await frameCount(page)) - before]);
  }
  t.diagnostic(`frames in two seconds by display rate: ${frames.map(([hz, n]) => `${hz} Hz ${n}`).join(", ")}`);
  for (const [hz, n] of frames) {
    const want = 2 * Math.min(hz, 60);
    assert.ok(Math.abs(n - want) <= 1, `${n} frames in two seconds at ${hz} Hz, not ${want}`);
  }
});

test("offline: after one visit the page reloads and plays with the network gone; it installs as an app",
     async (t) => {
  const page = await open(t, { profile: true }); // a private context cannot install apps
  // the service worker is active once it has cached the folder's files
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  const cached = await page.evaluate(async () =>
    (await (await caches.open("tumblegrit")).keys()).map((r) => new URL(r.url).pathname));
  const folder = fs.readdirSync(webDir);
  assert.deepEqual(cached.sort(), ["/", ...folder.filter((f) => f !== "service-worker.js").map((f) => "/" + f)].sort(),
                   "the worker's cache is not the folder's files");
  const bytes = folder.reduce((sum, f) => sum + fs.statSync(path.join(webDir, f)).size, 0);
  assert.ok(bytes < 1000000, `build/web holds ${bytes} bytes`);
  // what the browser reads before it offers to install the page as an app
  const cdp = await page.context().newCDPSession(page);
  const manifest = await cdp.send("Page.getAppManifest");
  assert.deepEqual(manifest.errors, [], "the manifest has errors");
  assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, [],
                   "the browser would not install the page");

  // the network gone, for the browser and at the server
  await page.context().setOffline(true);
  networkDown = true;
  t.after(() => { networkDown = false; });
  const servedBefore = served;
  await page.reload();
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  await stroke(page, [80, 100], [110, 100]);
  await pointAt(page, 300, 200); // the outline away from the stroke
  assert.deepEqual(await rowColours(page, 100, 80, 110), Array(31).fill("wall"));
  await waitFrames(page, 60);
  const counts = await countColours(page, [62, 2, 66, 120], ["sand"]);
  assert.ok(counts.sand > 20, `sand pours offline: ${counts.sand} pixels`);
  assert.equal(served, servedBefore, "the reload reached the server");
  t.diagnostic(`offline reload: ${cached.length} cached files, build/web ${bytes} bytes`);
});

// ---- a page made for fingers: the toolbar as buttons, the box as large as
// the viewport allows ------------------------------------------------------

const canvasBox = (page) => page.evaluate(() => {
  const b = document.getElementById("canvas").getBoundingClientRect();
  return { width: b.width, height: b.height };
});

const touch = (cdp, type, points) =>
  cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });

test("a phone held upright: tapping chooses fire and a finger paints it, + and pause by tapping",
     async (t) => {
  const page = await open(t, { viewport: { width: 390, height: 844 } });
  await page.tap("button[data-element=fire]");
  await waitFrames(page, 2);
  assert.equal(await page.getAttribute("button[data-element=fire]", "aria-pressed"), "true");
  assert.equal(await page.getAttribute("button[data-element=wall]", "aria-pressed"), "false");
  assert.match(await stateLine(page), /^fire, radius 2/);
  // a finger held on the box paints fire under it
  const cdp = await page.context().newCDPSession(page);
  const at = await cellPoint(page, 160, 150);
  await touch(cdp, "touchStart", [{ ...at, id: 1 }]);
  // fire may go out in the frame it is painted, so a few frames are looked at
  let under = "";
  for (let frame = 0; frame < 30 && under !== "fire"; frame++) {
    await waitFrames(page, 1);
    under = await cellColour(page, 160, 150);
  }
  assert.equal(under, "fire");
  await touch(cdp, "touchEnd", []);
  await page.tap("#larger");
  await waitFrames(page, 2);
  assert.match(await stateLine(page), /^fire, radius 4/);
  assert.equal(await page.textContent("#radius"), "radius 4");
  await page.tap("#pause");
  await waitFrames(page, 2);
  assert.match(await stateLine(page), / · paused$/);
  assert.equal(await page.textContent("#pause"), "resume");
  // the keys are folded away behind help
  assert.equal(await page.isVisible("#legend"), false);
  await page.tap("#helpbutton");
  assert.equal(await page.isVisible("#legend"), true);
  const box = await canvasBox(page);
  t.diagnostic(`390x844: the box is ${box.width.toFixed(0)}x${box.height.toFixed(0)}`);
  assert.ok(box.width >= 370, `the box is ${box.width} wide of 390`);
});

test("a second finger draws no line to the first", async (t) => {
  const page = await open(t, { viewport: { width: 390, height: 844 } });
  const cdp = await page.context().newCDPSession(page);
  const a0 = await cellPoint(page, 60, 60), a1 = await cellPoint(page, 80, 60);
  const b0 = await cellPoint(page, 250, 200), b1 = await cellPoint(page, 270, 200);
  await touch(cdp, "touchStart", [{ ...a0, id: 1 }]);
  await waitFrames(page, 2);
  await touch(cdp, "touchStart", [{ ...a0, id: 1 }, { ...b0, id: 2 }]);
  await waitFrames(page, 2);
  await touch(cdp, "touchMove", [{ ...a0, id: 1 }, { ...b1, id: 2 }]);
  await waitFrames(page, 2);
  // the second finger lifts (a point left out of the list is lifted)
  await touch(cdp, "touchMove", [{ ...a0, id: 1 }]);
  await waitFrames(page, 2);
  await touch(cdp, "touchMove", [{ ...a1, id: 1 }]);
  await waitFrames(page, 2);
  await touch(cdp, "touchEnd", []);
  await waitFrames(page, 2);
  await pointAt(page, 300, 20);
  assert.deepEqual(await rowColours(page, 60, 60, 80), Array(21).fill("wall"), "the first finger's stroke");
  const elsewhere = await countColours(page, [0, 70, 320, 240], ["wall"]);
  assert.equal(elsewhere.wall, 0, "wall away from the first finger's stroke");
});

test("a finger's flick and the element key in one frame, then a stroke elsewhere: no disc of the new element where the flick ended",
     async (t) => {
  const page = await open(t, { viewport: { width: 390, height: 844 }, script: displayScript, firstFrame: false });
  // polled by a timer: the page's requestAnimationFrame is the test's, so
  // the frames come exactly where the test puts them
  await page.waitForFunction(() => window.testDisplay.pending() > 0, null, { polling: 50 });
  const frames = (n) => page.evaluate((n) => window.testDisplay.refresh(n, 60), n);
  await frames(2);
  await page.keyboard.press("p"); // paused on an empty box: what is painted stays
  await page.keyboard.press("Space");
  await page.keyboard.press("5"); // salt
  await frames(2);
  const cdp = await page.context().newCDPSession(page);
  const a0 = await cellPoint(page, 45, 100), a1 = await cellPoint(page, 275, 100);
  const b0 = await cellPoint(page, 45, 180), b1 = await cellPoint(page, 275, 180);
  // one frame: the finger lands, sweeps and lifts, and 4 (oil) is pressed
  await touch(cdp, "touchStart", [{ ...a0, id: 1 }]);
  await touch(cdp, "touchMove", [{ ...a1, id: 1 }]);
  await touch(cdp, "touchEnd", []);
  await page.keyboard.press("4");
  await frames(1);
  // the next: a finger lands elsewhere; then it sweeps and lifts
  await touch(cdp, "touchStart", [{ ...b0, id: 1 }]);
  await frames(1);
  await touch(cdp, "touchMove", [{ ...b1, id: 1 }]);
  await touch(cdp, "touchEnd", []);
  await frames(2);
  assert.match(await stateLine(page), /^oil, radius 2.* · paused$/);
  assert.deepEqual(await rowColours(page, 100, 47, 273), Array(227).fill("salt"), "the flick's salt");
  assert.deepEqual(await rowColours(page, 180, 47, 273), Array(227).fill("oil"), "the stroke's oil");
  const above = await countColours(page, [0, 0, 320, 177], ["oil"]);
  const below = await countColours(page, [0, 184, 320, 240], ["oil"]);
  assert.equal(above.oil + below.oil, 0, "oil away from its stroke");
});

test("a phone on its side: the box takes at least 80 % of the height", async (t) => {
  const page = await open(t, { viewport: { width: 844, height: 390 } });
  const box = await canvasBox(page);
  t.diagnostic(`844x390: the box is ${box.width.toFixed(0)}x${box.height.toFixed(0)}`);
  assert.ok(box.height >= 0.8 * 390, `the box is ${box.height} high of 390`);
  // the toolbar beside it, within reach
  assert.equal(await page.isVisible("button[data-element=sand]"), true);
});

test("a desktop window of 1280x800: the box at 960x720 at least, the toolbar beside it",
     async (t) => {
  const page = await open(t, { viewport: { width: 1280, height: 800 } });
  const box = await canvasBox(page);
  assert.ok(box.width >= 960 && box.height >= 720, `the box is ${box.width}x${box.height}`);
  assert.equal(box.width / 320, Math.round(box.width / 320), "a whole scale");
  // every control the desktop's toolbar has, as a button
  for (const name of ["nothing", "wall", "sand", "water", "oil", "salt", "salt water", "steam",
                      "plant", "fire"])
    assert.equal(await page.isVisible(`button[data-element="${name}"]`), true, name);
  for (const name of ["sand", "water", "oil", "salt"])
    assert.equal(await page.isVisible(`button[data-emitter="${name}"]`), true, `${name} emitter`);
  for (const id of ["#smaller", "#larger", "#pause", "#step", "#clear", "#helpbutton", "#fullscreen",
                    "#undo", "#redo", "#save", "#open", "#share", "#newbox"])
    assert.equal(await page.isVisible(id), true, id);
  // an emitter switched off and its flow raised by clicks
  await page.click("button[data-emitter=water]");
  await page.click("button[aria-label='more oil']");
  await waitFrames(page, 2);
  assert.match(await page.textContent("button[data-emitter=water]"), /water off/);
  assert.match(await page.textContent("button[data-emitter=oil]"), /oil 0\.35/);
  // F1 unfolds the keys, and folds them again
  assert.equal(await page.isVisible("#legend"), false);
  await page.keyboard.press("F1");
  assert.equal(await page.isVisible("#legend"), true);
  await page.keyboard.press("F1");
  assert.equal(await page.isVisible("#legend"), false);
});

// ---- the box kept: saved as a picture, opened, undone, kept over a reload
// and shared as a link --------------------------------------------------------

// The element indices of the game's table, and the colours a picture gives
// them (the canvas's colours: the same widening).
const INDEX = { nothing: 0, wall: 1, sand: 2, water: 3, oil: 4, salt: 5, fire: 9 };
const PALETTE = [];
for (const [name, i] of Object.entries(INDEX)) PALETTE[i] = COLOUR[name];
const CELLS = W * H;

// A box as one digit a cell (its element), rows from the top, from `cell(x, y)`.
function layout(cell) {
  let digits = "";
  for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) digits += cell(x, y);
  return digits;
}
// The same box as the page reports it: 4 bits a cell, the even cell in the
// low half of each byte, in base64.
function packed(digits) {
  const out = Buffer.alloc(CELLS / 2);
  for (let i = 0; i < CELLS / 2; i++)
    out[i] = (digits.charCodeAt(2 * i) - 48) | ((digits.charCodeAt(2 * i + 1) - 48) << 4);
  return out.toString("base64");
}
function unpacked(base64) {
  const bytes = Buffer.from(base64, "base64");
  const cells = new Uint8Array(CELLS);
  bytes.forEach((b, i) => { cells[2 * i] = b & 15; cells[2 * i + 1] = b >> 4; });
  return cells;
}
const boxOf = (page) => page.evaluate(() => window.tumblegrit.box());
const wallCells = (base64) => unpacked(base64).reduce((list, e, i) => (e === 1 && list.push(i), list), []);

// A PNG picture of width x height made by the browser's own encoder; `digits`
// names each pixel's element (one a pixel, rows from the top).
async function pictureBytes(page, width, height, digits) {
  const base64 = await page.evaluate(async ({ width, height, digits, palette }) => {
    const sheet = document.createElement("canvas");
    sheet.width = width;
    sheet.height = height;
    const context = sheet.getContext("2d");
    const image = context.createImageData(width, height);
    for (let i = 0; i < width * height; i++)
      image.data.set([...palette[digits.charCodeAt(i) - 48], 255], 4 * i);
    context.putImageData(image, 0, 0);
    const blob = await new Promise((resolve) => sheet.toBlob(resolve, "image/png"));
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = "";
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  }, { width, height, digits, palette: PALETTE });
  return Buffer.from(base64, "base64");
}

// A PNG file's chunks: type, data, and whether its CRC-32 holds.
function pngChunks(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], "a PNG signature");
  const chunks = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    const crcOk = bytes.readUInt32BE(at + 8 + length) === zlib.crc32(bytes.subarray(at + 4, at + 8 + length));
    chunks.push({ type, data, crcOk });
    at += 12 + length;
  }
  return chunks;
}
function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(zlib.crc32(body), body.length + 4);
  return out;
}

// The page's one-line message after `action`.
async function noteAfter(page, action) {
  await page.evaluate(() => { document.getElementById("note").textContent = ""; });
  await action();
  await page.waitForFunction(() => document.getElementById("note").textContent !== "", null,
                             { polling: 50 });
  return page.evaluate(() => document.getElementById("note").textContent);
}

async function pause(page) {
  await page.keyboard.press("p");
  await waitFrames(page, 2);
  // paused, and perhaps what the last undo or redo said for a while after it
  assert.match(await stateLine(page), / · paused( · (un|re)done, \d+ more to (un|re)do)?$/);
}

// Open by the toolbar's button and the browser's file chooser.
async function pick(page, name, buffer) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#open")]);
  await chooser.setFiles({ name, mimeType: "image/png", buffer });
}

// A file dropped on the box, as a file manager drops one.
function drop(page, name, buffer) {
  return page.evaluate(({ name, base64 }) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], name, { type: "image/png" }));
    const target = document.getElementById("canvas");
    for (const type of ["dragenter", "dragover", "drop"])
      target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
  }, { name, base64: buffer.toString("base64") });
}

test("save downloads the box as a PNG picture: the page's scale, the desktop's text chunks, the cells as shown",
     async (t) => {
  const page = await open(t); // 1280x800: the box is shown at 3 pixels a cell
  await waitFrames(page, 40); // the four streams fall and mix
  await stroke(page, [60, 150], [250, 170]);
  await pointAt(page, 300, 220); // the pen's outline out of the way
  await pause(page);
  const box = await boxOf(page);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  assert.match(download.suggestedFilename(), /^box-\d{4}-\d\d-\d\d-\d{6}\.png$/);
  const bytes = fs.readFileSync(await download.path());
  const chunks = pngChunks(bytes);
  assert.deepEqual(chunks.filter((c) => !c.crcOk).map((c) => c.type), [], "chunks with a bad checksum");
  assert.equal(chunks[0].type, "IHDR");
  assert.deepEqual([chunks[0].data.readUInt32BE(0), chunks[0].data.readUInt32BE(4)], [960, 720]);
  const text = Object.fromEntries(chunks.filter((c) => c.type === "tEXt")
    .map((c) => c.data.toString("latin1").split("\0")));
  assert.match(text.Software, /^Tumblegrit \d+\.\d+\.\d+$/);
  assert.equal(text["Tumblegrit-Box"], "1");
  assert.equal(chunks.at(-1).type, "IEND");
  // decoded by the browser: every 3x3 block one colour, the colour the
  // canvas shows for its cell (away from the pen's outline)
  const faults = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const sheet = document.createElement("canvas");
    sheet.width = bitmap.width;
    sheet.height = bitmap.height;
    const context = sheet.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const picture = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const shown = document.getElementById("canvas").getContext("2d").getImageData(0, 0, 320, 240).data;
    const faults = [];
    for (let y = 0; y < 240; y++)
      for (let x = 0; x < 320; x++) {
        if (Math.abs(x - 300) <= 4 && Math.abs(y - 220) <= 4) continue;
        for (let k = 0; k < 9; k++) {
          const p = 4 * ((3 * y + Math.floor(k / 3)) * 960 + 3 * x + (k % 3));
          for (let c = 0; c < 4; c++)
            if (picture[p + c] !== (c === 3 ? 255 : shown[4 * (y * 320 + x) + c])) {
              faults.push(`${x},${y}`);
              k = 9;
              break;
            }
        }
      }
    return faults;
  }, bytes.toString("base64"));
  assert.deepEqual(faults.slice(0, 10), [], `${faults.length} cells differ from the canvas`);
  // and opened again it is the same box, cell for cell
  await page.click("#clear");
  await waitFrames(page, 2);
  assert.notEqual(await boxOf(page), box);
  assert.match(await noteAfter(page, () => pick(page, download.suggestedFilename(), bytes)), /^opened box-/);
  assert.equal(await boxOf(page), box);
  t.diagnostic(`saved at 960x720: ${bytes.length} bytes`);
});

test("open by the picker and by a drop into the expected cells; undo and redo by buttons and Ctrl keys",
     async (t) => {
  const page = await open(t);
  await pause(page);
  const before = await boxOf(page);
  assert.equal(await page.isDisabled("#redo"), true);
  // a 640x480 picture: one cell a 2x2 block
  const shapes = layout((x, y) => (x >= 20 && x < 100 && y >= 150 && y < 170) ? INDEX.wall
    : (x >= 200 && x < 240 && y >= 30 && y < 60) ? INDEX.sand
    : (y >= 220 && x < 160) ? INDEX.water : (y >= 220) ? INDEX.oil : (x === y) ? INDEX.fire : 0);
  const double = Array.from({ length: 480 }, (_, y) => Array.from({ length: 640 }, (_, x) =>
    shapes[(y >> 1) * W + (x >> 1)]).join("")).join("");
  const big = await pictureBytes(page, 640, 480, double);
  assert.equal(await noteAfter(page, () => pick(page, "level.png", big)), "opened level.png (640 x 480)");
  assert.equal(await boxOf(page), packed(shapes));
  await waitFrames(page, 2);
  assert.equal(await page.isDisabled("#undo"), false);
  // a 160x120 picture, scaled to fit: each pixel two cells wide and high
  const small = Array.from({ length: 120 }, (_, y) => Array.from({ length: 160 }, (_, x) =>
    (x + y) % 7 === 0 ? INDEX.salt : (y > 100 ? INDEX.sand : INDEX.nothing)).join("")).join("");
  const scaled = layout((x, y) => small[(y >> 1) * 160 + (x >> 1)]);
  const smallBytes = await pictureBytes(page, 160, 120, small);
  assert.equal(await noteAfter(page, () => drop(page, "small.png", smallBytes)), "opened small.png (160 x 120)");
  assert.equal(await boxOf(page), packed(scaled));
  // a stroke is one more change
  await stroke(page, [40, 40], [120, 60]);
  const stroked = await boxOf(page);
  assert.notEqual(stroked, packed(scaled));
  const steps = [["#undo", packed(scaled)], ["#undo", packed(shapes)], ["#undo", before],
                 ["#redo", packed(shapes)], ["Control+Z", before], ["Control+Y", packed(shapes)],
                 ["Control+Shift+Z", packed(scaled)], ["Control+Shift+KeyZ", stroked],
                 ["Control+Z", packed(scaled)]];
  for (const [how, want] of steps) {
    if (how.startsWith("#")) await page.click(how);
    else await page.keyboard.press(how);
    await waitFrames(page, 2);
    assert.equal(await boxOf(page), want, `after ${how}`);
  }
  // the last undo left one step to redo: the buttons say so
  assert.equal(await page.isDisabled("#redo"), false);
  assert.equal(await page.isDisabled("#undo"), false);
  // a photograph's size, 4000x3000 (48 MB of pixels, six times the game's
  // heap): wall on the left half, sand on the right, scaled to fit
  const photo = Buffer.from(await page.evaluate(async () => {
    const sheet = document.createElement("canvas");
    sheet.width = 4000;
    sheet.height = 3000;
    const context = sheet.getContext("2d");
    context.fillStyle = "rgb(99, 101, 99)"; // near wall's grey, not on the palette
    context.fillRect(0, 0, 2000, 3000);
    context.fillStyle = "rgb(250, 230, 120)"; // near sand
    context.fillRect(2000, 0, 2000, 3000);
    const blob = await new Promise((resolve) => sheet.toBlob(resolve, "image/png"));
    let text = "";
    for (const b of new Uint8Array(await blob.arrayBuffer())) text += String.fromCharCode(b);
    return btoa(text);
  }), "base64");
  assert.equal(await noteAfter(page, () => pick(page, "photo.png", photo)), "opened photo.png (4000 x 3000)");
  assert.equal(await boxOf(page), packed(layout((x) => x < 160 ? INDEX.wall : INDEX.sand)));
  await page.keyboard.press("Control+z");
  await waitFrames(page, 2);
  assert.equal(await boxOf(page), packed(scaled));
});

test("a broken or too large file is refused with one line; the box stays and the game goes on",
     async (t) => {
  const page = await open(t);
  await pause(page);
  const box = await boxOf(page);
  const good = await pictureBytes(page, 320, 240, layout((x, y) => (x * y) % 5 === 0 ? INDEX.wall : 0));
  const chunks = pngChunks(good);
  const idat = chunks.find((c) => c.type === "IDAT");
  const ihdr = (width, height) => {
    const data = Buffer.alloc(13);
    data.writeUInt32BE(width, 0);
    data.writeUInt32BE(height, 4);
    data.set([8, 6, 0, 0, 0], 8);
    return Buffer.concat([good.subarray(0, 8), pngChunk("IHDR", data), pngChunk("IEND", Buffer.alloc(0))]);
  };
  const badCrc = Buffer.from(good);
  badCrc[good.indexOf(idat.data) + 10] ^= 0x55; // a byte of the pixels changed
  const cases = [
    ["words.png", Buffer.from("these are words, not a picture\n"), "not a picture this browser can read"],
    ["empty.png", Buffer.alloc(0), "not a picture this browser can read"],
    ["cut.png", good.subarray(0, Math.floor(good.length / 2)), "the file is cut short"],
    ["header.png", good.subarray(0, 20), "the file is cut short"],
    ["changed.png", badCrc, "the IDAT chunk's checksum is wrong"],
    ["wide.png", ihdr(10000, 10), "the picture is 10000 x 10: more than 8192 a side"],
    ["many.png", ihdr(5000, 5000), "the picture is 5000 x 5000: more than 16777216 pixels"],
    ["broken.gif", Buffer.from("GIF89a\x40\x01\xf0\x00garbage", "latin1"), "not a picture this browser can read"],
  ];
  for (const [name, bytes, why] of cases) {
    const note = await noteAfter(page, () => pick(page, name, bytes));
    assert.equal(note, `${name}: ${why}`);
    assert.equal(await boxOf(page), box, `${name} changed the box`);
  }
  // one by a drop too
  assert.equal(await noteAfter(page, () => drop(page, "dropped.png", cases[2][1])),
               "dropped.png: the file is cut short");
  assert.equal(await page.isDisabled("#undo"), true, "a refused file is no change to undo");
  await page.keyboard.press("p");
  await waitFrames(page, 10);
  assert.notEqual(await boxOf(page), box, "the game stopped");
  assert.equal(await page.evaluate(() => window.tumblegrit.stopped), false);
});

test("the box is kept in the browser: a reload brings it back, new box starts as a first visit",
     async (t) => {
  const page = await open(t);
  assert.deepEqual(await page.evaluate(() => window.tumblegrit.startBox.from), "none", "a first visit");
  await stroke(page, [30, 100], [280, 130]);
  await stroke(page, [30, 200], [100, 160]);
  await pause(page);
  const box = await boxOf(page);
  await page.reload();
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  assert.deepEqual(await page.evaluate(() => window.tumblegrit.startBox), { from: "storage", box });
  // the walls in the game as it plays on (walls never move)
  await waitFrames(page, 10);
  assert.deepEqual(wallCells(await boxOf(page)), wallCells(box));
  // a kept box that cannot be read (another program wrote there) is named
  // and set aside; the game starts as ever
  for (const text of ["1:not base64!", "1:" + Buffer.alloc(100).toString("base64"), "2:future"]) {
    // written, and the page loaded again in the same task: the page's own
    // keeping (on a timer, and as the page goes) does not write over it
    await Promise.all([page.waitForEvent("load"), page.evaluate((text) => {
      localStorage.setItem("tumblegrit-box", text);
      Storage.prototype.setItem = () => {};
      location.reload();
    }, text)]);
    await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
    assert.equal(await page.evaluate(() => window.tumblegrit.startBox.from), "none", text);
    assert.equal(await page.textContent("#note"), "the box kept in this browser is damaged; a new box starts");
  }
  await Promise.all([page.waitForEvent("load"), page.click("#newbox")]);
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  assert.equal(await page.evaluate(() => window.tumblegrit.startBox.from), "none");
  assert.deepEqual(wallCells(await boxOf(page)), []);
});

// The bench scenes' boxes, set up and after their frames, from the browser
// build's own known-answer program (scripts/web --check builds it).
function sceneBoxes() {
  const program = path.resolve(here, "../../build/wasm/tumblegrit_known_answers.js");
  const out = execFileSync(process.execPath, [program, "--boxes"], { maxBuffer: 1 << 24 }).toString();
  return out.trim().split("\n").map((line) => {
    const [name, frame, digits] = line.split(" ");
    assert.equal(digits.length, CELLS);
    return { name, frame: Number(frame), digits };
  });
}

// The page on a link, with no frame run (the test's display never refreshes).
async function openStill(t, query) {
  const page = await open(t, { query, script: displayScript, firstFrame: false });
  // polled by a timer: the page's requestAnimationFrame is the test's
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.startBox, null, { polling: 50 });
  return page;
}

async function shareLink(page) {
  const note = await noteAfter(page, () => page.click("#share"));
  assert.match(note, /^a link to this box is copied \(\d+ characters\)$/);
  const link = await page.inputValue("#sharelink");
  // the clipboard took it: no text box to copy it from by hand
  assert.equal(await page.isVisible("#sharerow"), false);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  return link;
}

test("share copies a link that carries the box; a fresh browser opens it into the same box; the bench scenes' links",
     async (t) => {
  const page = await open(t);
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: base.slice(0, -1) });
  await stroke(page, [30, 100], [280, 130]);
  await page.keyboard.press("w"); // sand
  await stroke(page, [30, 60], [200, 60]);
  await pause(page);
  const box = await boxOf(page);
  const link = await shareLink(page);
  assert.ok(link.startsWith(base + "#box1="), link.slice(0, 60));
  // a fresh context: nothing kept there; the link's box wins, and the
  // fragment is dropped from the address, so a reload keeps later changes
  const there = await open(t, { query: link.slice(base.length) });
  assert.deepEqual(await there.evaluate(() => window.tumblegrit.startBox), { from: "link", box });
  assert.equal(there.url(), base);
  // kept from then on: a reload shows the box as it is by then
  await there.reload();
  await there.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  assert.equal(await there.evaluate(() => window.tumblegrit.startBox.from), "storage");
  // a link put into the address of a page already open: no new load, the
  // box opens as a change that undo takes back
  await pause(there);
  const own = await boxOf(there);
  assert.equal(await noteAfter(there, () => there.goto(link)), "opened the box of the link");
  assert.equal(await boxOf(there), box);
  assert.equal(there.url(), base);
  await there.keyboard.press("Control+z");
  await waitFrames(there, 2);
  assert.equal(await boxOf(there), own);
  // a link damaged on its way: named, and the game starts as ever
  const damaged = link.slice(0, -20) + "A".repeat(20);
  const hurt = await open(t, { query: damaged.slice(base.length) });
  assert.equal(await hurt.evaluate(() => window.tumblegrit.startBox.from), "none");
  assert.match(await hurt.evaluate(() => document.getElementById("note").textContent),
               /^this link's box is damaged/);

  // the four bench scenes: the page shares each (no frame run in between),
  // and the link opens into the scene's box in a fresh browser context
  const lengths = [];
  for (const scene of sceneBoxes()) {
    const made = packed(scene.digits);
    const carrier = base + "#box1=" + zlib.deflateSync(Buffer.from(made, "base64")).toString("base64url");
    const holder = await openStill(t, carrier.slice(base.length));
    await holder.context().grantPermissions(["clipboard-read", "clipboard-write"], { origin: base.slice(0, -1) });
    assert.deepEqual(await holder.evaluate(() => window.tumblegrit.startBox), { from: "link", box: made });
    const shared = await shareLink(holder);
    const opened = await openStill(t, shared.slice(base.length));
    assert.deepEqual(await opened.evaluate(() => window.tumblegrit.startBox), { from: "link", box: made },
                     `${scene.name} after ${scene.frame} frames`);
    lengths.push(`${scene.name} ${scene.frame ? `after ${scene.frame} frames` : "set up"} ` +
                 `${shared.length - base.length}`);
    for (const done of [holder, opened]) { // closed when the icon has come too
      await done.waitForLoadState("networkidle");
      await done.context().close();
    }
  }
  const line = `share links' fragments (#box1=..., characters; the whole link adds the page's address): ${lengths.join(", ")}`;
  t.diagnostic(line);
  console.log(`web figures: ${line}`);
});

test("share without the clipboard shows the link to copy by hand, and only then", async (t) => {
  const page = await open(t);
  // hidden until the clipboard refuses: not displayed, taking no room
  assert.equal(await page.isVisible("#sharerow"), false);
  assert.equal(await page.evaluate(() => document.getElementById("sharerow").getBoundingClientRect().height), 0);
  await page.evaluate(() => Object.defineProperty(navigator, "clipboard", {
    value: { writeText: () => Promise.reject(new Error("refused")) } }));
  const note = await noteAfter(page, () => page.click("#share"));
  assert.match(note, /^copy the link below \(\d+ characters\)$/);
  assert.equal(await page.isVisible("#sharelink"), true);
  assert.match(await page.inputValue("#sharelink"), /#box1=[A-Za-z0-9_-]+$/);
  assert.equal(await page.evaluate(() => document.activeElement.id), "sharelink");
});

// ---- replays ---------------------------------------------------------------

const replays = path.resolve(here, "../replays");
const desktop = path.resolve(here, "../../build/test/tumblegrit");

// The page's replay ends with the game's own report, read back as a line.
async function replayEnd(page) {
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.replay, null,
                             { timeout: 120000 });
  return page.evaluate(() => ({ ...window.tumblegrit.replay,
                                note: document.getElementById("note").textContent }));
}

// Watch a replay by the toolbar's button and the file chooser (or a drop);
// the page loads again to play it from the start of a game.
async function watch(page, name, buffer, how = "pick") {
  const loaded = page.waitForEvent("load");
  if (how === "drop") {
    await page.evaluate(({ name, base64 }) => {
      const data = new DataTransfer();
      data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      for (const type of ["dragenter", "dragover", "drop"])
        document.getElementById("canvas").dispatchEvent(
          new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }, { name, base64: buffer.toString("base64") });
  } else {
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#watch")]);
    await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer });
  }
  await loaded;
}

test("record a game from the kept box, stop downloads it; the desktop and the page replay it to a match, the kept box stays",
     async (t) => {
  const page = await open(t);
  await stroke(page, [30, 120], [200, 140]); // a box kept, which the recording starts from
  await Promise.all([page.waitForEvent("load"), page.click("#record")]);
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  assert.equal(await page.textContent("#note"), "recording: stop downloads the replay");
  assert.equal(await page.evaluate(() => window.tumblegrit.startBox.from), "storage");
  // strokes, keys, every button of the page's toolbar, undo and redo
  await stroke(page, [40, 60], [250, 90]);
  for (const key of ["2", "e", "e"]) await page.keyboard.press(key);
  await stroke(page, [100, 30], [120, 200]);
  await page.click("#larger");
  await page.click("#larger");
  await page.click("#smaller");
  await page.click('#elements button[data-element="water"]');
  await page.click('button[aria-label="more water"]');
  await page.click('button[aria-label="less sand"]');
  await stroke(page, [200, 40], [260, 50]);
  await page.click("#clear");
  await page.click("#undo");
  await page.click("#undo");
  await page.click("#pause");
  await page.click("#step");
  await page.keyboard.press("n");
  await page.click("#pause");
  await page.click("#redo");
  // a picture opened mid-game, undone and redone: the replay carries its box
  const level = await pictureBytes(page, 320, 240, layout((x, y) => (x + y) % 9 === 0 ? INDEX.wall : 0));
  assert.equal(await noteAfter(page, () => pick(page, "level.png", level)), "opened level.png (320 x 240)");
  await stroke(page, [20, 20], [60, 200]);
  await page.click("#undo");
  await page.click("#undo");
  await page.click("#redo");
  await page.click("#emitters button[data-emitter=\"oil\"]");
  await waitFrames(page, 20);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#record")]);
  assert.match(download.suggestedFilename(), /^replay-\d{4}-\d\d-\d\d-\d{6}\.tgr$/);
  const file = await download.path();
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(0, 8).toString("latin1"), "TGREPLAY");
  assert.match(await page.textContent("#note"), /^recorded replay-.*\.tgr \(\d+ frames, \d+ bytes\)$/);
  t.diagnostic(`recorded ${bytes.length} bytes`);
  await pause(page);
  const left = await boxOf(page); // the player's box, kept as the page goes
  let hash = null;
  if (fs.existsSync(desktop)) {
    // another program reads the file: the desktop's build plays it headless
    const out = execFileSync(desktop, ["--replay", file, "--headless"], { encoding: "utf8" });
    assert.match(out, /: match\n$/);
    hash = /final hash ([0-9a-f]+)/.exec(out)[1];
  } else {
    t.diagnostic(`no desktop build at ${desktop}: the file is checked in the page alone`);
  }
  // watched in the page: from the start of a game, to the recorded hash
  await watch(page, download.suggestedFilename(), bytes);
  const end = await replayEnd(page);
  assert.equal(end.match, true, end.line);
  if (hash) assert.equal(end.hash, hash);
  assert.equal(end.note, `replay ends: hash ${end.hash}, matches the recording`);
  // the replay's box was never kept over the player's: a reload brings it back
  await page.reload();
  await page.waitForFunction(() => window.tumblegrit && window.tumblegrit.frames > 0);
  assert.deepEqual(await page.evaluate(() => window.tumblegrit.startBox), { from: "storage", box: left });
  assert.equal(await page.evaluate(() => !!window.tumblegrit.replay), false);
});

test("the corpus's recorded games play in the page to their recorded hashes; p pauses, other input is ignored",
     async (t) => {
  // a display the test refreshes: a minute of play in a few seconds
  const page = await open(t, { script: displayScript, firstFrame: false });
  const run = async (until) => {
    for (let i = 0; i < 2000 && !(await page.evaluate(until)); i++)
      await page.evaluate(() => window.testDisplay.refresh(60, 60));
  };
  await run(() => window.tumblegrit && window.tumblegrit.frames > 0);
  const files = fs.readdirSync(replays).filter((name) => name.endsWith(".tgr")).sort();
  assert.ok(files.length > 0, "no recorded games");
  for (const [i, name] of files.entries()) {
    await watch(page, name, fs.readFileSync(path.join(replays, name)), i % 2 ? "drop" : "pick");
    await run(() => window.tumblegrit && window.tumblegrit.frames > 10);
    // paused by p, input ignored; n steps one frame
    await page.keyboard.press("p");
    await page.evaluate(() => window.testDisplay.refresh(2, 60));
    const box = await boxOf(page);
    const a = await cellPoint(page, 10, 10), b = await cellPoint(page, 300, 230);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.press("Space");
    await page.evaluate(() => window.testDisplay.refresh(5, 60));
    assert.equal(await boxOf(page), box, `${name}: a paused replay changed`);
    await page.keyboard.press("n");
    await page.evaluate(() => window.testDisplay.refresh(2, 60));
    await page.keyboard.press("p");
    await run(() => !!window.tumblegrit.replay);
    const end = await replayEnd(page);
    assert.equal(end.match, true, `${name}: ${end.line}`);
    assert.equal(end.note, `replay ends: hash ${end.hash}, matches the recording`);
    t.diagnostic(`${name}: ${end.frames} frames, hash ${end.hash}`);
  }
  // a game whose recorded end differs (its CRC-32 made right): the page
  // names the checkpoints between which the boxes parted
  const bytes = Buffer.from(fs.readFileSync(path.join(replays, files[0])));
  bytes[bytes.length - 20] ^= 1; // the final hash's low byte, before the trailer
  bytes.writeUInt32LE(zlib.crc32(bytes.subarray(0, bytes.length - 4)), bytes.length - 4);
  await watch(page, "changed.tgr", bytes);
  await run(() => window.tumblegrit && !!window.tumblegrit.replay);
  const end = await replayEnd(page);
  assert.equal(end.match, false, end.line);
  const last = Math.floor(end.total / 32) * 32;
  assert.equal(end.note, `replay ends: hash ${end.hash}, does not match (first difference ` +
                         `between frames ${last} and ${end.total})`);
});

test("a broken replay file is refused with the reader's one line; the game goes on as it was",
     async (t) => {
  const page = await open(t);
  await pause(page);
  await page.evaluate(() => { window.samePage = true; });
  const box = await boxOf(page);
  const good = fs.readFileSync(path.join(replays, fs.readdirSync(replays).find((n) => n.endsWith(".tgr"))));
  const changed = Buffer.from(good);
  changed[Math.floor(good.length / 2)] ^= 0x20;
  const version = Buffer.from(good);
  version[8] = 99;
  const cases = [
    ["notes.tgr", Buffer.from("these are notes\n"), /^notes\.tgr: not a replay \(it does not begin with TGREPLAY\)$/],
    ["cut.tgr", good.subarray(0, good.length - 10), /^cut\.tgr: truncated/],
    ["changed.tgr", changed, /^changed\.tgr: .*checksum/],
    ["future.tgr", version, /^future\.tgr: .*version/],
  ];
  for (const [name, bytes, why] of cases) {
    const note = await noteAfter(page, async () => {
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#watch")]);
      await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer: bytes });
    });
    assert.match(note, why);
    if (fs.existsSync(desktop)) {
      // the desktop's reader says the same of it, with status 2
      const file = path.join(os.tmpdir(), `tumblegrit-${process.pid}-${name}`);
      fs.writeFileSync(file, bytes);
      t.after(() => fs.rmSync(file, { force: true }));
      let status = 0, err = "";
      try {
        execFileSync(desktop, ["--replay", file, "--headless"], { stdio: "pipe" });
      } catch (error) {
        status = error.status;
        err = error.stderr.toString();
      }
      assert.equal(status, 2, name);
      assert.equal(err, `tumblegrit: ${file}: ${note.slice(name.length + 2)}\n`);
    }
    assert.equal(await page.evaluate(() => window.samePage), true, `${name} loaded the page again`);
    assert.equal(await boxOf(page), box, `${name} changed the box`);
  }
  // a dropped one too; a picture dropped still opens as the box
  assert.match(await noteAfter(page, () => drop(page, "dropped.tgr", cases[1][1])), /^dropped\.tgr: truncated/);
  assert.equal(await page.evaluate(() => window.samePage), true);
  await page.keyboard.press("p");
  await waitFrames(page, 10);
  assert.notEqual(await boxOf(page), box, "the game stopped");
});

// A finger's drag from one cell to another, in steps, through the browser's
// own touch events; `hold` runs before the finger lifts.
async function fingerDrag(page, from, to, hold = async () => {}) {
  const cdp = await page.context().newCDPSession(page);
  const a = await cellPoint(page, ...from), b = await cellPoint(page, ...to);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [a] });
  for (let i = 1; i <= 6; i++) {
    const p = { x: a.x + (b.x - a.x) * i / 6, y: a.y + (b.y - a.y) * i / 6 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [p] });
  }
  await waitFrames(page, 2);
  await hold();
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await waitFrames(page, 2);
  await cdp.detach();
}

test("the tools by finger and button: a rectangle, a selection copied and pasted by a tap, the stamp downloaded and dropped back as a stamp, the magnifier",
     async (t) => {
  const page = await open(t); // 1280x800: 3 pixels a cell
  await pause(page); // no stream falls into the cells looked at
  await page.click('#tools button[data-tool="2"]');
  await waitFrames(page, 2);
  assert.equal(await page.evaluate(() => window.tumblegrit.tool), 2);
  // while the finger is down only the preview shows: the very cells the
  // lift writes (at radius 2 the border's two rows, the edges of both its
  // sides), nothing inside; the cells come, one step of undo, when it lifts
  await fingerDrag(page, [100, 100], [140, 130], async () => {
    assert.deepEqual(await rowColours(page, 100, 104, 136), Array(33).fill("wall"), "the preview");
    assert.deepEqual(await rowColours(page, 101, 104, 136), Array(33).fill("wall"), "the preview");
    assert.deepEqual(await rowColours(page, 102, 98, 143),
                     ["nothing", "nothing", "wall", "wall", ...Array(37).fill("nothing"), "wall", "wall",
                      "nothing", "nothing", "nothing"], "the preview: two cells thick, as drawn");
    assert.equal(await page.isDisabled("#undo"), true, "nothing written before the finger lifts");
  });
  assert.equal(await page.isDisabled("#undo"), false);
  assert.deepEqual(await rowColours(page, 101, 104, 136), Array(33).fill("wall"));
  assert.deepEqual(await rowColours(page, 110, 98, 143),
                   ["nothing", "nothing", "wall", "wall", ...Array(37).fill("nothing"), "wall", "wall",
                    "nothing", "nothing", "nothing"]);
  // select around it, copy, paste: the stamp follows the pointer and a tap
  // places it centred there, as one step undo takes back
  assert.equal(await page.isDisabled("#copy"), true, "nothing to copy before a selection");
  await page.click('#tools button[data-tool="5"]');
  await fingerDrag(page, [95, 95], [145, 135]);
  assert.equal(await page.isDisabled("#copy"), false);
  await page.click("#copy");
  await page.click("#paste");
  await waitFrames(page, 2);
  assert.equal(await page.evaluate(() => window.tumblegrit.paste), true);
  await fingerDrag(page, [200, 60], [200, 60]);
  assert.equal(await page.evaluate(() => window.tumblegrit.paste), false);
  await pointAt(page, 300, 220);
  // the stamp is 51 x 41 cells, its top left at (175, 40): the rectangle at (180, 45)
  assert.deepEqual(await rowColours(page, 46, 178, 222),
                   ["nothing", "nothing", ...Array(41).fill("wall"), "nothing", "nothing"]);
  await page.click("#undo");
  await waitFrames(page, 2);
  assert.deepEqual(await rowColours(page, 46, 178, 222), Array(45).fill("nothing"), "undone");
  // the stamp downloads as a picture of its cells at the page's scale, with
  // the chunk that names its size
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#stampsave")]);
  assert.match(download.suggestedFilename(), /^stamp-\d{4}-\d\d-\d\d-\d{6}\.png$/);
  const bytes = fs.readFileSync(await download.path());
  const chunks = pngChunks(bytes);
  assert.deepEqual(chunks.filter((c) => !c.crcOk).map((c) => c.type), []);
  assert.deepEqual([chunks[0].data.readUInt32BE(0), chunks[0].data.readUInt32BE(4)], [153, 123]);
  const size = chunks.find((c) => c.type === "tgSt");
  assert.ok(size, "the stamp's chunk");
  assert.deepEqual([size.data.readUInt16BE(0), size.data.readUInt16BE(2)], [51, 41]);
  // dropped on the stamps' buttons it is the stamp again, cell for cell
  await page.click('#tools button[data-tool="0"]');
  await page.evaluate(({ name, base64 }) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], name, { type: "image/png" }));
    const target = document.getElementById("stampopen");
    for (const type of ["dragenter", "dragover", "drop"])
      target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
  }, { name: download.suggestedFilename(), base64: bytes.toString("base64") });
  await page.waitForFunction(() => window.tumblegrit.paste === true);
  await fingerDrag(page, [60, 180], [60, 180]);
  await pointAt(page, 300, 220);
  assert.deepEqual(await rowColours(page, 166, 38, 82),
                   ["nothing", "nothing", ...Array(41).fill("wall"), "nothing", "nothing"]);
  // the magnifier: the cells by the pointer, four times larger, in the
  // corner away from it
  const before = await picture(page, [0, 0, 110, 85]);
  await page.click("#zoom");
  await pointAt(page, 250, 180);
  assert.equal(await page.evaluate(() => window.tumblegrit.magnifier), true);
  assert.notEqual(await picture(page, [0, 0, 110, 85]), before);
  // Ctrl held while the pen drags: a rectangle, as on the desktop
  await page.click('#tools button[data-tool="0"]');
  await page.click("#zoom");
  await page.keyboard.down("Control");
  await stroke(page, [20, 200], [60, 230]);
  await page.keyboard.up("Control");
  await pointAt(page, 300, 100);
  assert.deepEqual(await rowColours(page, 201, 18, 62),
                   ["nothing", "nothing", ...Array(41).fill("wall"), "nothing", "nothing"]);
  assert.deepEqual(await rowColours(page, 215, 18, 26),
                   ["nothing", "nothing", "wall", "wall", "nothing", "nothing", "nothing",
                    "nothing", "nothing"]);
});
