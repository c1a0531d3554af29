// The browser build in the system's Chromium: the page loads and draws, a mouse drag and a
// touch drag each drop a group where they let go, a tap turns the group, and a reload
// resumes the same board under the welcome-back popup. Built first by tools/web.sh into build/web/.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test, before, after } = require("node:test");
const { chromium } = require("playwright-core");
const { serve } = require("../../tools/web_serve.js");

const ROOT = path.resolve(__dirname, "../..");
const SITE = process.env.AMBREL_WEB_SITE || path.join(ROOT, "build/web");
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const SHOTS = process.env.AMBREL_WEB_SHOTS || "";  // a folder: screenshots are written there
// Generous: a fresh two-core machine runs other tests beside this one.
const SLOW = 60000;

let server, browser, base;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "index.html")), `no page in ${SITE}: run bash tools/web.sh first`);
  server = await serve(SITE, 0, "127.0.0.1");
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox", "--mute-audio"] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The first game teaches the drag and the tap with its own tips; these tests play as a
// player who has seen them (a store holding only the finished tutorial, set once).
async function skipTutorial(context) {
  await context.addInitScript(() => {
    if (sessionStorage.getItem("ambrel-test-seeded")) return;
    sessionStorage.setItem("ambrel-test-seeded", "1");
    localStorage.setItem("ambrel.settings", '{"TipStatus":3}');
  });
}

async function openPage(context, query) {
  await skipTutorial(context);
  const page = await context.newPage();
  page.setDefaultTimeout(SLOW);
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  await page.goto(base + (query || "?seed=7&mute=1&ads=instant"));
  await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
  return { page, problems };
}

const board = (page) => page.evaluate(() => ambrelTest.boardText());
const pointOf = (page, name) => page.evaluate((n) => ambrelTest.objectPoint(n), name);

// From the home screen into a game, as a player would: collect the day's bonus if it is
// offered, then press PLAY. Popups grow in, so a press may land early; it is tried again.
async function startGame(page) {
  const deadline = Date.now() + SLOW;
  while (Date.now() < deadline) {
    if ((await page.evaluate(() => ambrelTest.gameState())) === 1) return;
    const button = (await pointOf(page, "CollectButton")) || (await pointOf(page, "PlayButton"));
    if (button) await page.mouse.click(button.x, button.y);
    await page.waitForTimeout(500);
  }
  assert.fail("the game did not start from the home screen");
}

// Cells that differ between two board texts, as [column, row].
function changedCells(a, b) {
  const ra = a.split(";"), rb = b.split(";");
  const out = [];
  for (let r = 0; r < ra.length; ++r) {
    const ca = ra[r].split(","), cb = rb[r].split(",");
    for (let c = 0; c < ca.length; ++c) if (ca[c] !== cb[c]) out.push([c, r]);
  }
  return out;
}

// Waits for the group to be back on the pad, ready for the next move.
async function groupReady(page) {
  await page.waitForFunction(() => ambrelTest.groupPoint() !== null);
  // The new group grows in from nothing; let it settle.
  await page.waitForTimeout(600);
  return page.evaluate(() => ambrelTest.groupPoint());
}

async function boardChangedFrom(page, before) {
  await page.waitForFunction((b) => ambrelTest.boardText() !== b, before);
  // The flight and any chain take a moment; the board is read once it holds still.
  let last = await board(page);
  for (;;) {
    await page.waitForTimeout(700);
    const now = await board(page);
    if (now === last) return now;
    last = now;
  }
}

function assertDroppedNear(before, after, column) {
  const cells = changedCells(before, after);
  assert.ok(cells.length > 0, "the board did not change");
  for (const [c] of cells)
    assert.ok(Math.abs(c - column) <= 2, `a tile landed in column ${c}, far from column ${column}: ${after}`);
}

async function mouseDrag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const steps = 12;
  for (let i = 1; i <= steps; ++i) {
    await page.mouse.move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(100);
  await page.mouse.up();
}

async function touchDrag(page, from, to) {
  const cdp = await page.context().newCDPSession(page);
  const at = (p) => [{ x: p.x, y: p.y, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(from) });
  const steps = 12;
  for (let i = 1; i <= steps; ++i) {
    const p = { x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(p) });
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(100);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

test("a phone plays by mouse, touch and tap, and a reload resumes the board", { timeout: 4 * SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true });
  const { page, problems } = await openPage(context);
  const empty = await board(page);
  assert.match(empty, /^0(,0){6}(;0(,0){6}){15}$/, "a fresh page starts with an empty board");
  const [bw, bh] = await page.evaluate(() => ambrelTest.backing());
  assert.ok(bh > bw * 16 / 9 - 2, `the canvas fills the phone's height (${bw}x${bh})`);

  await startGame(page);
  // Every frame of the three drops below is drawn whole a second time: the frames drawn
  // in parts, as the page shows them, must be the same pixels.
  await page.evaluate(() => ambrelTest.checkFrames(1e6));
  // Mouse: press on the group, drag it over column 1, let go.
  let from = await groupReady(page);
  await mouseDrag(page, from, await page.evaluate(() => ambrelTest.columnPoint(1)));
  const afterMouse = await boardChangedFrom(page, empty);
  assertDroppedNear(empty, afterMouse, 1);

  // Touch: the same over column 5.
  from = await groupReady(page);
  await touchDrag(page, from, await page.evaluate(() => ambrelTest.columnPoint(5)));
  const afterTouch = await boardChangedFrom(page, afterMouse);
  assertDroppedNear(afterMouse, afterTouch, 5);

  // A tap turns the group by 60 degrees; then it drops over column 3.
  from = await groupReady(page);
  const angle = await page.evaluate(() => ambrelTest.groupAngle());
  await page.touchscreen.tap(from.x, from.y);
  await page.waitForFunction((a) => Math.abs(ambrelTest.groupAngle() - a) > 1, angle);
  const turned = await page.evaluate(() => ambrelTest.groupAngle());
  const step = ((turned - angle) % 360 + 360) % 360;
  assert.ok(Math.abs(step - 60) < 1 || Math.abs(step - 300) < 1, `a tap turned the group by ${step} degrees`);
  await page.waitForTimeout(400);
  await mouseDrag(page, from, await page.evaluate(() => ambrelTest.columnPoint(3)));
  const afterTurn = await boardChangedFrom(page, afterTouch);
  assertDroppedNear(afterTouch, afterTurn, 3);
  const checks = await page.evaluate(() => { const c = ambrelTest.frameChecks(); ambrelTest.checkFrames(0); return c; });
  assert.ok(checks.checked > 20, `frames compared with whole ones: ${checks.checked}`);
  assert.equal(checks.differing, 0, `of ${checks.checked} frames drawn in parts, ${checks.differing} differ from whole ones`);
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, "web-390x844.png") });

  // Leaving the page saves the game: a reload shows the same board under the
  // welcome-back popup, and Resume plays on.
  await page.reload();
  await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
  await page.waitForFunction(() => ambrelTest.objectPoint("ResumeButton") !== null);
  assert.equal(await board(page), afterTurn, "the game resumes with the same board");
  assert.equal(await page.evaluate(() => ambrelTest.gameState()), 2, "paused under the popup");
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, "web-390x844-resumed.png") });
  const deadline = Date.now() + SLOW;
  while ((await page.evaluate(() => ambrelTest.gameState())) !== 1) {
    assert.ok(Date.now() < deadline, "Resume plays on");
    const resume = await pointOf(page, "ResumeButton");
    if (resume) await page.mouse.click(resume.x, resume.y);
    await page.waitForTimeout(500);
  }
  assert.equal(await board(page), afterTurn);
  assert.deepEqual(problems, [], "no errors in the console");
  await context.close();
});

test("a desktop window shows the portrait page, drawn with its keys", { timeout: 2 * SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const { page, problems } = await openPage(context);
  const [bw, bh] = await page.evaluate(() => ambrelTest.backing());
  assert.equal(bh, 800);
  assert.ok(Math.abs(bw - 450) <= 1, `a 9:16 canvas at full height (${bw}x${bh})`);
  const empty = await board(page);
  await startGame(page);
  await groupReady(page);
  // Keys: Right twice, then Enter launches the group.
  await page.keyboard.press("ArrowRight");
  await page.waitForTimeout(300);
  await page.keyboard.press("ArrowRight");
  await page.waitForTimeout(300);
  await page.keyboard.press("Enter");
  const after = await boardChangedFrom(page, empty);
  assert.notEqual(after, empty);
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, "web-1280x800.png") });
  assert.deepEqual(problems, [], "no errors in the console");
  // The publishing stand-in's own events are kept with the game's.
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("ambrel.analytics") || "[]"));
  assert.ok(kept.some((l) => l.includes('"target":4,"name":"gameStarted"')), `no gameStarted among ${kept.length} lines`);

  // A second tab of the same browser would play the same saved game over this one.
  const second = await context.newPage();
  second.setDefaultTimeout(SLOW);
  await second.goto(base + "?seed=7&mute=1&ads=instant");
  await second.waitForFunction(() => /already open/.test(document.getElementById("message").textContent));
  assert.equal(await second.evaluate(() => window.ambrelFirstFrameMs), undefined, "the second tab does not start");
  // Once the first is closed, the second plays.
  await page.close();
  await second.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
  await context.close();
});

test("a store that cannot be read starts fresh and is kept aside", { timeout: 2 * SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(() => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("ambrel.settings", '{"Coin":12,"HexGridString":"1,2');
    }
  });
  const page = await context.newPage();
  page.setDefaultTimeout(SLOW);
  const messages = [];
  page.on("console", (m) => messages.push(m.text()));
  await page.goto(base + "?seed=7&mute=1&ads=instant");
  await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
  assert.match(await board(page), /^0(,0){6}(;0(,0){6}){15}$/);
  const kept = await page.evaluate(() =>
    Object.keys(localStorage).filter((k) => k.startsWith("ambrel.settings.broken-")).map((k) => localStorage.getItem(k)));
  assert.deepEqual(kept, ['{"Coin":12,"HexGridString":"1,2']);
  assert.ok(messages.some((m) => /could not be read/.test(m)), "the console says why");
  // The fresh store is a good one from the first write on.
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("ambrel.settings")));
  assert.equal(typeof stored, "object");
  await context.close();
});

test("a browser without WebAssembly is told so", { timeout: SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  await context.addInitScript(() => { delete window.WebAssembly; });
  const page = await context.newPage();
  page.setDefaultTimeout(SLOW);
  await page.goto(base);
  const message = await page.evaluate(() => document.getElementById("message").textContent);
  assert.match(message, /needs a browser with WebAssembly/);
  assert.equal(await page.evaluate(() => document.querySelector('script[src="ambrel.js"]')), null);
  await context.close();
});

test("the page installs as an app and plays offline after one visit", { timeout: 4 * SLOW }, async () => {
  // A persistent profile, as a phone's browser has: installability is judged there.
  const profile = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "ambrel-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, args: ["--no-sandbox", "--mute-audio"],
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
  try {
    const { page, problems } = await openPage(context);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, [], "Chromium finds the page installable");
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, [], "the manifest parses cleanly");

    // A move, stored as the page goes; then no network at all.
    const empty = await board(page);
    await startGame(page);
    const from = await groupReady(page);
    await mouseDrag(page, from, await page.evaluate(() => ambrelTest.columnPoint(2)));
    const played = await boardChangedFrom(page, empty);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
    await page.waitForFunction(() => ambrelTest.objectPoint("ResumeButton") !== null);
    assert.equal(await board(page), played, "offline, the reload resumes the stored board");
    // Every icon came from the offline copy: the pause button is drawn, not blank. The
    // hidden popups' icons load behind the first frames, and a load the page gives up under
    // a busy machine is tried again: each ends loaded, which an icon missing from the copy
    // never does.
    await page.waitForFunction(() => Object.values(Module.ambrelIcons).every((e) => e.state === 1), null,
                               { timeout: SLOW }).catch(async () => {
      const left = await page.evaluate(() => Object.entries(Module.ambrelIcons).filter(([, e]) => e.state !== 1)
        .map(([n, e]) => `${n} (state ${e.state}, ${e.failures} failed loads)`));
      assert.fail(`icons not loaded offline: ${left.join(", ")}`);
    });
    assert.deepEqual(problems, [], "no errors in the console");
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

test("a new version waits for the player: the note restarts into it", { timeout: 3 * SLOW }, async () => {
  // A copy of the site, changed under the open page as a deploy would change it.
  const site = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "ambrel-site-"));
  fs.cpSync(SITE, site, { recursive: true });
  const own = await serve(site, 0, "127.0.0.1");
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  try {
    await skipTutorial(context);
    const page = await context.newPage();
    page.setDefaultTimeout(SLOW);
    const url = `http://127.0.0.1:${own.address().port}/?seed=7&mute=1&ads=instant`;
    await page.goto(url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    assert.equal(await page.isVisible("#update"), false, "the first visit's copy is no update");
    const sw = path.join(site, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(/const VERSION = "[^"]*"/, 'const VERSION = "next"'));
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForSelector("#update:not([hidden])");
    assert.match(await page.textContent("#update"), /^Update ready — tap to restart$/);
    assert.ok(await page.evaluate(() => ambrelTest.frames() > 0), "the game runs on meanwhile");
    await Promise.all([page.waitForEvent("load"), page.click("#update")]);
    await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
    const keys = await page.evaluate(() => caches.keys());
    assert.deepEqual(keys, ["ambrel-next"], "the restart runs the new version, the old copy is gone");
  } finally {
    await context.close();
    own.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
});

test("the server answers an unchanged file with 304 and compresses with brotli", { timeout: SLOW }, async () => {
  const get = (file, headers) => new Promise((resolve, reject) => {
    require("node:http").get(base + file, { headers }, (res) => {
      let n = 0;
      res.on("data", (d) => { n += d.length; });
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, bytes: n }));
    }).on("error", reject);
  });
  const cases = [
    // file, encoding asked, encoding given, type
    ["ambrel.wasm", "gzip, deflate, br", "br", "application/wasm"],
    ["ambrel.js", "gzip", "gzip", "text/javascript; charset=utf-8"],
    ["manifest.webmanifest", "", undefined, "application/manifest+json"],
    ["assets/app/ambrel-192.png", "br", undefined, "image/png"],
  ];
  for (const [file, accept, encoding, type] of cases) {
    const first = await get(file, { "Accept-Encoding": accept });
    assert.equal(first.status, 200, file);
    assert.equal(first.headers["content-type"], type, file);
    assert.equal(first.headers["content-encoding"], encoding, file);
    assert.ok(first.headers.etag && first.headers["last-modified"], `${file} carries validators`);
    const again = await get(file, { "Accept-Encoding": accept, "If-None-Match": first.headers.etag });
    assert.equal(again.status, 304, `${file} unchanged`);
    assert.equal(again.bytes, 0);
    // A tag of another body is not this one (its first character changed, whatever it was).
    const stale = '"' + (first.headers.etag[1] === "x" ? "y" : "x") + first.headers.etag.slice(2);
    const other = await get(file, { "Accept-Encoding": accept, "If-None-Match": stale });
    assert.equal(other.status, 200, `${file} with a stale tag`);
  }
});

test("an icon whose load fails is tried again and drawn", { timeout: 2 * SLOW }, async () => {
  // Served straight from the network, so the dropped load is the page's own.
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, serviceWorkers: "block" });
  let dropped = 0;
  await context.route("**/assets/icons/settings.svg", (route) => {
    if (dropped++ === 0) return route.abort("internetdisconnected");
    return route.continue();
  });
  await skipTutorial(context);
  const page = await context.newPage();
  page.setDefaultTimeout(SLOW);
  await page.goto(base + "?seed=7&mute=1&ads=instant");
  await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
  await page.waitForFunction(() => Module.ambrelIcons && Module.ambrelIcons.settings &&
                                   Module.ambrelIcons.settings.failures === 1);
  const drawn = await page.evaluate(() => ambrelTest.drawnFrames());
  await page.waitForFunction(() => Module.ambrelIcons.settings.state === 1);
  // The home screen holds still; the icon's arrival alone draws it.
  await page.waitForFunction((n) => ambrelTest.drawnFrames() > n, drawn);
  assert.equal(dropped, 2, "one failed load, one retry");
  await context.close();
});

test("touch: a cancelled drag goes back to the pad, a fast flick is still grabbed", { timeout: 3 * SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true });
  const { page, problems } = await openPage(context);
  const empty = await board(page);
  await startGame(page);
  const cdp = await context.newCDPSession(page);
  const touch = (type, p) => cdp.send("Input.dispatchTouchEvent",
                                      { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });

  // Dragged over column 4, then the system takes the touch (a gesture, the palm).
  let from = await groupReady(page);
  const over = await page.evaluate(() => ambrelTest.columnPoint(4));
  await touch("touchStart", from);
  for (let i = 1; i <= 10; ++i) {
    await touch("touchMove", { x: from.x + (over.x - from.x) * i / 10, y: from.y + (over.y - from.y) * i / 10 });
    await page.waitForTimeout(16);
  }
  await touch("touchCancel");
  await page.waitForTimeout(1200);
  assert.equal(await board(page), empty, "a cancelled drag lands nothing");
  const back = await page.evaluate(() => ambrelTest.groupPoint());
  assert.ok(back && Math.hypot(back.x - from.x, back.y - from.y) < 2, "the group is back on the pad");

  // A flick: the first move is 60 px away before the press's frame is drawn.
  from = await groupReady(page);
  const to = await page.evaluate(() => ambrelTest.columnPoint(2));
  await touch("touchStart", from);
  await touch("touchMove", { x: from.x, y: from.y - 60 });
  for (let i = 1; i <= 6; ++i) {
    await touch("touchMove", { x: from.x + (to.x - from.x) * i / 6, y: from.y - 60 + (to.y - from.y + 60) * i / 6 });
    await page.waitForTimeout(16);
  }
  await touch("touchEnd");
  assertDroppedNear(empty, await boardChangedFrom(page, empty), 2);
  await cdp.detach();
  assert.deepEqual(problems, [], "no errors in the console");
  await context.close();
});

test("a phone on its side is asked to turn upright; a desktop's wide window is not", { timeout: 2 * SLOW }, async () => {
  const cases = [
    // viewport, touch, asked
    [{ width: 844, height: 390 }, true, true],
    [{ width: 390, height: 844 }, true, false],
    [{ width: 1280, height: 800 }, false, false],
  ];
  for (const [viewport, touch, asked] of cases) {
    const context = await browser.newContext({ viewport, hasTouch: touch, isMobile: touch });
    const { page } = await openPage(context);
    assert.equal(await page.isVisible("#upright"), asked, `${viewport.width}x${viewport.height}`);
    if (asked) {
      assert.match(await page.textContent("#upright"), /Turn your phone upright/);
      if (SHOTS) await page.screenshot({ path: path.join(SHOTS, "web-844x390-upright.png") });
    }
    await context.close();
  }
});

// A group let go is the player's move at once: leaving the page while it flies (or while
// its chain runs) brings back the board it lands on, its chain run, never the board before.
test("a reload while a launched group flies keeps the move", { timeout: 3 * SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
  const { page, problems } = await openPage(context);
  await startGame(page);
  const from = await groupReady(page);
  const empty = await board(page);
  await mouseDrag(page, from, await page.evaluate(() => ambrelTest.columnPoint(3)));
  // Stored as it is let go, with the mark that its chain is still to run: leave then.
  const stored = JSON.parse(await page.waitForFunction(() => {
    const s = localStorage.getItem("ambrel.settings");
    return s && JSON.parse(s).ChainPending !== undefined && s;
  }).then((h) => h.jsonValue()));
  assert.notEqual(stored.HexGridString, empty, "the launch is stored with its tiles where they land");
  assert.equal(stored.HexGroupString, "", "and no group on offer yet");
  await page.reload();
  await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
  await page.waitForFunction(() => ambrelTest.objectPoint("ResumeButton") !== null);
  assert.equal(await page.evaluate(() => ambrelTest.gameState()), 2, "paused under the popup");
  const resumed = await boardChangedFrom(page, empty);
  assertDroppedNear(empty, resumed, 3);
  await page.waitForFunction(() => ambrelTest.groupPoint() !== null);
  // Its chain's rest is stored as any other, and ends the mark.
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("ambrel.settings")).ChainPending === undefined);
  assert.deepEqual(problems, [], "no errors in the console");
  await context.close();
});

// A game in play, stored as the game stores one: an empty board and a waiting line of
// three 9s, which merge into a bomb as they land, and the bomb blows. The sound switch's
// own key silences it.
async function seedGame(context, { soundOff }) {
  await context.addInitScript((muted) => {
    if (!sessionStorage.getItem("ambrel-test-seeded")) {
      sessionStorage.setItem("ambrel-test-seeded", "1");
      const empty = Array(16).fill("0,0,0,0,0,0,0").join(";");
      localStorage.setItem("ambrel.settings", JSON.stringify({
        TipStatus: 3, GameState: 1, GameCount: 1, HexGridString: empty, HexGroupString: "9,9,9", coin: 50,
        SoundMute: muted ? 1 : 0 }));
    }
    window.ambrelBuzzes = [];
    navigator.vibrate = (pattern) => { window.ambrelBuzzes.push(pattern); return true; };
  }, soundOff);
}

// Past the welcome-back popup of a resumed game, into play.
async function resumePlay(page) {
  const deadline = Date.now() + SLOW;
  while ((await page.evaluate(() => ambrelTest.gameState())) !== 1) {
    assert.ok(Date.now() < deadline, "the stored game plays on");
    const resume = await pointOf(page, "ResumeButton");
    if (resume) await page.mouse.click(resume.x, resume.y);
    await page.waitForTimeout(500);
  }
}

test("a merge and a bomb buzz the phone, and neither does with the sound off", { timeout: 4 * SLOW }, async () => {
  for (const soundOff of [false, true]) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true });
    await seedGame(context, { soundOff });
    const page = await context.newPage();
    page.setDefaultTimeout(SLOW);
    await page.goto(base + "?seed=7&ads=instant");
    await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined);
    await resumePlay(page);
    const from = await groupReady(page);
    await touchDrag(page, from, await page.evaluate(() => ambrelTest.columnPoint(3)));
    const bombed = await boardChangedFrom(page, await board(page));
    assert.doesNotMatch(bombed, /(^|[,;])(9|10)([,;]|$)/, `the 9s merged into a bomb that blew: ${bombed}`);
    const buzzes = await page.evaluate(() => window.ambrelBuzzes);
    if (soundOff) {
      assert.deepEqual(buzzes, [], "with the sound off nothing buzzes");
    } else {
      assert.ok(buzzes.some((b) => b === 15), `a merge buzzes short: ${JSON.stringify(buzzes)}`);
      assert.ok(buzzes.some((b) => Array.isArray(b) && b.length === 3), `a bomb buzzes long: ${JSON.stringify(buzzes)}`);
    }
    await context.close();
  }
});

// Phone pages from 9:16 to 9:21 with adverts on: the waiting group and the power-up row lie
// clear of the banner and on the page; and a popup growing in over the game, its card and
// dim shown by the screen, gives the same pixels drawn in parts as drawn whole.
test("every phone page keeps the group and the power-ups clear of the advert banner", { timeout: 6 * SLOW }, async () => {
  const controls = ["HammerButton", "ReplaceButton", "HintButton", "UndoButton", "SurpriseBoxButton"];
  for (const [w, h] of [[360, 640], [360, 800], [390, 844], [412, 915]]) {
    const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 2, hasTouch: true });
    const { page, problems } = await openPage(context, "?seed=7&mute=1&ads=instant");
    await startGame(page);
    await groupReady(page);
    await page.waitForFunction(() => ambrelTest.bannerBox() !== null);
    const banner = await page.evaluate(() => ambrelTest.bannerBox());
    const group = await page.evaluate(() => ambrelTest.groupBox());
    const at = `${w}x${h}`;
    assert.ok(banner.top > h * 0.8, `${at}: the banner keeps to the bottom edge (top ${banner.top})`);
    assert.ok(group.bottom <= banner.top + 0.5, `${at}: the group (bottom ${group.bottom}) is clear of the banner (top ${banner.top})`);
    assert.ok(group.left >= 0 && group.right <= w, `${at}: the group is on the page`);
    let shown = 0;
    for (const name of controls) {
      const b = await page.evaluate((n) => ambrelTest.objectBox(n), name);
      if (!b) continue;
      ++shown;
      assert.ok(b.bottom <= banner.top + 0.5, `${at}: ${name} (bottom ${b.bottom}) is clear of the banner (top ${banner.top})`);
      assert.ok(b.left >= -0.5 && b.right <= w + 0.5 && b.top >= -0.5, `${at}: ${name} is on the page`);
    }
    assert.ok(shown >= 3, `${at}: the power-up row is shown (${shown} of its buttons)`);

    await page.evaluate(() => ambrelTest.checkFrames(1e6));
    const pause = await pointOf(page, "PauseButton");
    await page.mouse.click(pause.x, pause.y);
    await page.waitForFunction(() => ambrelTest.objectPoint("ResumeButton") !== null);
    await page.waitForTimeout(600);
    const checks = await page.evaluate(() => { const c = ambrelTest.frameChecks(); ambrelTest.checkFrames(0); return c; });
    assert.ok(checks.checked >= 3, `${at}: frames of the popup compared with whole ones: ${checks.checked}`);
    assert.equal(checks.differing, 0, `${at}: of ${checks.checked} popup frames drawn in parts, ${checks.differing} differ`);
    assert.deepEqual(problems, [], `${at}: no errors in the console`);
    await context.close();
  }
});

// The largest difference of a channel between two screenshots of one size.
async function largestDifference(page, a, b) {
  return page.evaluate(async ([x, y]) => {
    const pixels = async (png) => {
      const bitmap = await createImageBitmap(await (await fetch("data:image/png;base64," + png)).blob());
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    };
    const p = await pixels(x), q = await pixels(y);
    if (p.length !== q.length) return 255;
    let most = 0;
    for (let i = 0; i < p.length; i += 4)
      for (let c = 0; c < 3; ++c) most = Math.max(most, Math.abs(p[i + c] - q[i + c]));
    return most;
  }, [a.toString("base64"), b.toString("base64")]);
}

// A card kept from an earlier opening (and kept true between openings) shows what changed
// since: the settings' sound switch flipped, the card reopened, its frames are those of a
// whole redraw.
test("a kept card shows what changed since it was made", { timeout: 3 * SLOW }, async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
  const { page, problems } = await openPage(context);
  const collect = await pointOf(page, "CollectButton");
  if (collect) await page.mouse.click(collect.x, collect.y);
  await page.waitForTimeout(3000);  // the hidden popups' cards are made by now
  await page.evaluate(() => ambrelTest.checkFrames(1e6));
  const press = async (name) => {
    await page.waitForFunction((n) => ambrelTest.objectPoint(n) !== null, name);
    await page.waitForTimeout(600);  // the popup has grown in
    const at = await pointOf(page, name);
    await page.mouse.click(at.x, at.y);
  };
  await press("SettingsButton");
  await press("SoundToggle");
  await press("CloseButton");
  await page.waitForTimeout(1500);
  await press("SettingsButton");
  await page.waitForFunction(() => ambrelTest.objectPoint("SoundToggle") !== null);
  await page.waitForTimeout(600);
  const checks = await page.evaluate(() => { const c = ambrelTest.frameChecks(); ambrelTest.checkFrames(0); return c; });
  assert.ok(checks.checked >= 6, `frames compared with whole ones: ${checks.checked}`);
  assert.equal(checks.differing, 0, `of ${checks.checked} frames, ${checks.differing} differ from whole ones`);
  assert.deepEqual(problems, [], "no errors in the console");
  await context.close();
});

test("a popup whose card was made ahead shows it as a whole redraw does", { timeout: 4 * SLOW }, async () => {
  // With WebGL the card comes from a texture of its own, made between frames before the
  // first opening and covering only the card's box; putImageData shows the frame drawn whole.
  const shots = {};
  for (const present of ["", "&present=2d"]) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
    const { page, problems } = await openPage(context, "?seed=7&mute=1&ads=instant" + present);
    await startGame(page);
    await page.waitForTimeout(3000);  // the hidden popups' cards are made by now
    const pause = await pointOf(page, "PauseButton");
    await page.mouse.click(pause.x, pause.y);
    await page.waitForFunction(() => ambrelTest.objectPoint("ResumeButton") !== null);
    await page.waitForTimeout(1500);
    shots[present] = await page.screenshot();
    assert.deepEqual(problems, [], "no errors in the console");
    await context.close();
  }
  const page = await browser.newPage();
  const most = await largestDifference(page, shots[""], shots["&present=2d"]);
  await page.close();
  // The shader's blending rounds its own way: a step at most.
  assert.ok(most <= 2, `the open popup differs by up to ${most} in a channel`);
});
