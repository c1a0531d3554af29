// Figures of the browser build in headless Chromium, as a player loads it (sound on):
// page load to the first frame (muted, with sound, and again from the offline copy; the
// browser's cache cold, the server's compressed bodies made beforehand), bytes
// on the wire, the cost of a drawn frame while a group is dragged (median, 95th percentile,
// worst over the last 120 drawn frames, and frames a second), the worst frame as a popup
// opens (the day's bonus at the start, settings on the home screen, pause, the shop, and
// the surprise box of a stored game whose score has filled it; each opened twice, the
// first and the second time), the frames missed in 20 s of play, and the animation frames a still
// page asks for.
//
//   node bench/web/page_bench.js --table [runs]
//       the whole table: 390x844@3 and 360x800@2, each at 1x, 4x and 6x CPU throttling,
//       the median of `runs` (default 3) for each row
//   node bench/web/page_bench.js [WxH[@DPR]] [runs] [--throttle N] [--warm] [--why]
//       one row: WxH is the page's size in CSS pixels (default 390x844@3, a phone), DPR its
//       device pixel ratio; --throttle slows the CPU N times (Chromium's own emulation), as
//       a low-end phone; --warm loads a second time first, so that the measured load is
//       served by the service worker; --why prints the phases of each popup's worst frame
//
// Build first: bash tools/web.sh. The figures depend on what else runs: pin the run to idle
// cores (taskset -c 0-3 node bench/web/page_bench.js --table); the cores and the machine's
// load are printed with the table. AMBREL_WEB_QUERY="&present=2d" measures putImageData.
// GPU compositing is SwiftShader's, so the figures are the game's, not a read-back's.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "../../tests/web/node_modules/playwright-core"));
const { serve } = require("../../tools/web_serve.js");

const args = process.argv.slice(2);
const flag = (name) => { const i = args.indexOf(name); return i < 0 ? undefined : args.splice(i, 2)[1]; };
const has = (name) => { const i = args.indexOf(name); if (i >= 0) args.splice(i, 1); return i >= 0; };
if (has("--help") || has("-h")) {
  const text = fs.readFileSync(__filename, "utf8").split("\n");
  console.log(text.slice(0, text.findIndex((l) => !l.startsWith("//"))).map((l) => l.replace(/^\/\/ ?/, "")).join("\n"));
  process.exit(0);
}
const table = has("--table");
const why = has("--why");
const warmOnly = has("--warm");
const throttleArg = Number(flag("--throttle") || 1);
const site = process.env.AMBREL_WEB_SITE || path.resolve(__dirname, "../../build/web");
if (!fs.existsSync(path.join(site, "index.html"))) {
  console.error(`page_bench: no page in ${site}: build it first with bash tools/web.sh`);
  process.exit(2);
}
const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];

function parseSize(text) {
  const [size, dprText] = text.split("@");
  const [w, h] = size.split("x").map(Number);
  const dpr = Number(dprText || 1);
  if (!(w > 0 && h > 0 && dpr > 0)) {
    console.error(`page_bench: '${text}' is no page size; try 390x844@3`);
    process.exit(2);
  }
  return { w, h, dpr };
}

async function press(page, name) {
  for (let i = 0; i < 40; ++i) {
    const b = await page.evaluate((n) => ambrelTest.objectPoint(n), name);
    if (b) { await page.mouse.click(b.x, b.y); return true; }
    await page.waitForTimeout(250);
  }
  throw new Error(`no ${name} on the page`);
}

// The worst frame among those of the next `ms` after act, after a quiet spell that leaves
// the frame trace clear of earlier work: its cost and its phases.
async function worstFrameOf(page, act, ms = 1000) {
  await page.waitForTimeout(2200);
  await page.evaluate(() => ambrelTest.frameTrace());
  await act();
  await page.waitForTimeout(ms);
  const worst = (await page.evaluate(() => ambrelTest.frameTrace()))[0];
  return worst || { ms: 0, phases: {} };
}

const phases = (f) => Object.entries(f.phases).filter(([, v]) => v >= 1).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(", ");

// A fresh browser profile (a cold cache), the page loaded with the CPU throttled.
// settings: what the page's storage holds at the first load.
async function launch(server, { w, h, dpr }, throttle, query, warm, settings = '{"TipStatus":3}') {
  const base = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ambrel-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--mute-audio", "--autoplay-policy=no-user-gesture-required"],
    viewport: { width: w, height: h }, deviceScaleFactor: dpr, hasTouch: dpr > 1 });
  await context.addInitScript((stored) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("ambrel.settings", stored);
    }
    // Animation frames the page asks for, counted for the still page.
    const raf = window.requestAnimationFrame.bind(window);
    window.ambrelRafCalls = 0;
    window.requestAnimationFrame = (f) => { ++window.ambrelRafCalls; return raf(f); };
  }, settings);
  const page = context.pages()[0] || await context.newPage();
  const cdp = await context.newCDPSession(page);
  const url = base + "?seed=7&ads=instant&trace=frames" + query + (process.env.AMBREL_WEB_QUERY || "");
  if (warm) {
    await page.goto(url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
  }
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
  server.served = 0;
  if (warm) await page.reload(); else await page.goto(url);
  await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined, null, { timeout: 120000 });
  const first = await page.evaluate(() => window.ambrelFirstFrameMs);
  // Where the time before it went: the page's own marks, ms from navigation.
  const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType("mark")
    .filter((m) => m.name.startsWith("ambrel-")).map((m) => [m.name.slice(7), m.startTime])));
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { page, first, marks, close };
}

async function mutedFirstFrame(server, size, throttle) {
  const { first, close } = await launch(server, size, throttle, "&mute=1", false);
  await close();
  return first;
}

// One load with sound, played as a player does.
async function measure(server, size, throttle, warm) {
  const { w } = size;
  const { page, first, marks, close } = await launch(server, size, throttle, "", warm);
  // The first frame's task ends when the page can take the next one.
  const task = await page.evaluate(() => new Promise((r) => setTimeout(() => r(performance.now()), 0)));
  await page.waitForTimeout(1500);
  // The day's bonus opens with the first frame: its worst frame after that one.
  const bonusFrames = (await page.evaluate(() => ambrelTest.frameTrace())).filter((f) => f.frame > 0);
  const bonus = bonusFrames[0] || { ms: 0, phases: {} };
  const bytes = server.served;

  // A still home screen: nothing moves once the bonus is taken.
  // A warm load's day's bonus was offered to the load before it: none is left to take.
  if (!warm || (await page.evaluate(() => ambrelTest.objectPoint("CollectButton")))) await press(page, "CollectButton");
  await page.waitForTimeout(3000);
  const raf0 = await page.evaluate(() => window.ambrelRafCalls);
  await page.waitForTimeout(2000);
  const stillRaf = ((await page.evaluate(() => window.ambrelRafCalls)) - raf0) / 2;

  // Each popup twice: what its first opening makes is kept for the next.
  const popups = {};
  for (const round of [1, 2]) {
    popups[`settings${round}`] = await worstFrameOf(page, () => press(page, "SettingsButton"));
    await press(page, "CloseButton");
  }

  for (let i = 0; i < 40 && (await page.evaluate(() => ambrelTest.gameState())) !== 1; ++i) {
    await press(page, "PlayButton");
    await page.waitForTimeout(500);
  }
  await page.waitForTimeout(1000);
  for (const round of [1, 2]) {
    popups[`pause${round}`] = await worstFrameOf(page, () => press(page, "PauseButton"));
    await press(page, "ResumeButton");
    popups[`shop${round}`] = await worstFrameOf(page, () => press(page, "HudCoinButton"));
    await press(page, "CloseButton");
  }
  // What the kept popup cards hold in memory, and in their textures.
  const [cardBytes, cardTextureBytes] = await page.evaluate(() => (Module._ambrel_card_bytes
    ? [Module._ambrel_card_bytes(0), Module._ambrel_card_bytes(1)] : [NaN, NaN]));
  await page.waitForTimeout(1000);

  const from = await page.evaluate(() => ambrelTest.groupPoint());
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const framesBefore = await page.evaluate(() => ambrelTest.frames());
  const dragStart = Date.now();
  // Two seconds of dragging to and fro across the board: the figures cover the last 120.
  for (let i = 0; i < 160; ++i) {
    const t = i / 160;
    await page.mouse.move(from.x + Math.sin(t * 12) * w * 0.35, from.y - 60);
    await page.waitForTimeout(12);
  }
  const fps = ((await page.evaluate(() => ambrelTest.frames())) - framesBefore) / ((Date.now() - dragStart) / 1000);
  const f = await page.evaluate(() => ({
    max: ambrelTest.maxFrameMs(), backing: ambrelTest.backing(),
    p50: ambrelTest.frameShareMs("frame", 0.5), p95: ambrelTest.frameShareMs("frame", 0.95) }));
  await page.mouse.move(from.x, from.y);
  await page.mouse.up();

  // 20 s of play, a drop every two seconds; a missed frame is a gap of more than 1.5
  // frames between the page's animation frames.
  const missedSoon = page.evaluate(() => new Promise((resolve) => {
    let last = 0, n = 0;
    const end = performance.now() + 20000;
    const step = (t) => {
      if (last && t - last > 1.5 * 1000 / 60) n += Math.round((t - last) / (1000 / 60)) - 1;
      last = t;
      if (t < end) requestAnimationFrame(step); else resolve(n);
    };
    requestAnimationFrame(step);
  }));
  for (let drop = 0; drop < 9; ++drop) {
    const at = await page.evaluate(() => ambrelTest.groupPoint());
    const to = await page.evaluate((c) => ambrelTest.columnPoint(c), drop % 7);
    if (at && (await page.evaluate(() => ambrelTest.gameState())) === 1) {
      await page.mouse.move(at.x, at.y);
      await page.mouse.down();
      for (let i = 1; i <= 10; ++i) {
        await page.mouse.move(at.x + (to.x - at.x) * i / 10, at.y + (to.y - at.y) * i / 10);
        await page.waitForTimeout(16);
      }
      await page.mouse.up();
    }
    await page.waitForTimeout(1700);
  }
  const missed = await missedSoon;

  // The next visit: the offline copy serves it.
  let warmFirst = NaN;
  if (!warm) {
    await page.reload();
    await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined, null, { timeout: 120000 });
    warmFirst = await page.evaluate(() => window.ambrelFirstFrameMs);
  }
  await close();
  Object.assign(popups, await surpriseBox(server, size, throttle));
  const ms = (k) => popups[k].ms;
  return { first, marks, task, warmFirst, bytes, stillRaf, bonus: bonus.ms, pause1: ms("pause1"), pause2: ms("pause2"),
           shop1: ms("shop1"), shop2: ms("shop2"), settings1: ms("settings1"), settings2: ms("settings2"),
           box1: ms("box1"), box2: ms("box2"), cardBytes, cardTextureBytes, fps, missed, ...f, detail: { bonus, ...popups } };
}

// The surprise box opens only once the score has filled it: a stored game with score
// enough, resumed, opens it twice.
async function surpriseBox(server, size, throttle) {
  const empty = Array(16).fill("0,0,0,0,0,0,0").join(";");
  const stored = JSON.stringify({ TipStatus: 3, GameState: 1, GameCount: 1, HexGridString: empty,
                                  HexGroupString: "9,9,9", LastScore: 1000 });
  const { page, close } = await launch(server, size, throttle, "&mute=1", false, stored);
  for (let i = 0; i < 40 && (await page.evaluate(() => ambrelTest.gameState())) !== 1; ++i) {
    for (const name of ["ResumeButton", "CollectButton"]) {
      const b = await page.evaluate((n) => ambrelTest.objectPoint(n), name);
      if (b) await page.mouse.click(b.x, b.y);
    }
    await page.waitForTimeout(500);
  }
  await page.waitForTimeout(3000);
  const popups = {};
  for (const round of [1, 2]) {
    popups[`box${round}`] = await worstFrameOf(page, () => press(page, "SurpriseBoxButton"));
    await press(page, "CloseButton");
  }
  await close();
  return popups;
}

function withServer(server) {
  // Bodies sent for a load: what it costs on the wire (the offline copy's answers cost none).
  server.served = 0;
  server.prependListener("request", (req, res) => {
    const end = res.end.bind(res);
    res.end = (body, ...rest) => { if (body && typeof body !== "function") server.served += body.length; return end(body, ...rest); };
  });
  return server;
}

// The server makes each file's brotli body once, at its first request, and that takes
// seconds for the WebAssembly: asked for each file first, so that a load measures the
// browser's cold cache, not this server's first compression (a real host serves bodies
// made beforehand).
async function warmServer(server) {
  const base = `http://127.0.0.1:${server.address().port}/`;
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.relative(site, path.join(dir, e.name))]);
  for (const file of walk(site))
    await (await fetch(base + file.split(path.sep).map(encodeURIComponent).join("/"),
                       { headers: { "Accept-Encoding": "br" } })).arrayBuffer();
}

function conditions() {
  const status = fs.readFileSync("/proc/self/status", "utf8");
  const cores = (status.match(/Cpus_allowed_list:\s*(\S+)/) || [])[1] || "?";
  return `cores ${cores} of ${os.cpus().length}, load average ${os.loadavg().map((l) => l.toFixed(1)).join(" ")}`;
}

const n0 = (v) => (Number.isFinite(v) ? v.toFixed(0) : "-");
const n1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : "-");

async function row(server, size, throttle, runs, warm) {
  const rows = [];
  const muted = [];
  for (let run = 0; run < runs; ++run) {
    if (!warm) muted.push(await mutedFirstFrame(server, size, throttle));
    const r = await measure(server, size, throttle, warm);
    rows.push(r);
    console.error(`  run ${run + 1}/${runs} (${size.w}x${size.h}@${size.dpr}, ${throttle}x${warm ? ", warm" : ""}): ` +
                  `first frame ${n0(r.first)} ms (muted ${n0(muted[run])}, offline copy ${n0(r.warmFirst)}), ` +
                  `its task ends ${n0(r.task)} ms; ${r.bytes} B; dragging at ${r.backing.join("x")}: ` +
                  `${n1(r.p50)} / ${n1(r.p95)} / ${n1(r.max)} ms, ${n0(r.fps)} fps; popups: bonus ${n0(r.bonus)}, ` +
                  `pause ${n0(r.pause1)} then ${n0(r.pause2)}, shop ${n0(r.shop1)} then ${n0(r.shop2)}, ` +
                  `settings ${n0(r.settings1)} then ${n0(r.settings2)}, box ${n0(r.box1)} then ${n0(r.box2)} ms; ` +
                  `missed ${r.missed}; still page ${n1(r.stillRaf)} rAF/s; kept cards ${n1(r.cardBytes / 1048576)} MB ` +
                  `(textures ${n1(r.cardTextureBytes / 1048576)} MB)`);
    console.error(`    before the first frame: ${Object.entries(r.marks).map(([k, v]) => `${k} ${n0(v)}`).join(", ") || "no marks"}`);
    if (why)
      for (const [name, frame] of Object.entries(r.detail))
        console.error(`    ${name}: ${n1(frame.ms)} ms (${phases(frame) || "no phase over 1 ms"})`);
  }
  const m = (k) => median(rows.map((r) => r[k]));
  return { size, throttle, muted: muted.length ? median(muted) : NaN, first: m("first"), warmFirst: m("warmFirst"),
           task: m("task"), p50: m("p50"), p95: m("p95"), max: m("max"), fps: m("fps"), bonus: m("bonus"),
           pause1: m("pause1"), pause2: m("pause2"), shop1: m("shop1"), shop2: m("shop2"),
           settings1: m("settings1"), settings2: m("settings2"), box1: m("box1"), box2: m("box2"), missed: m("missed"),
           bytes: m("bytes"), stillRaf: m("stillRaf") };
}

function print(rows, runs) {
  console.log(`Median of ${runs} run(s) a row; ${conditions()}; ${new Date().toISOString()}`);
  console.log("first frame: ms from navigation, cold cache, muted / with sound / from the offline copy; " +
              "drag: a drawn frame's work, median / p95 / worst ms, and frames a second; popup: the worst " +
              "frame's work in the second after it opens, ms, first / second opening (the day's bonus opens " +
              "once, with the first frame); missed: frames missed in 20 s of play. Budget: 16.7 ms a frame.");
  console.log("| page | CPU | first frame | drag | fps | bonus | pause | shop | settings | box | missed |");
  console.log("|---|---|---|---|---|---|---|---|---|---|---|");
  for (const r of rows)
    console.log(`| ${r.size.w}x${r.size.h}@${r.size.dpr} | ${r.throttle}x | ${n0(r.muted)} / ${n0(r.first)} / ` +
                `${n0(r.warmFirst)} | ${n1(r.p50)} / ${n1(r.p95)} / ${n1(r.max)} | ${n0(r.fps)} | ${n0(r.bonus)} | ` +
                `${n0(r.pause1)} / ${n0(r.pause2)} | ${n0(r.shop1)} / ${n0(r.shop2)} | ` +
                `${n0(r.settings1)} / ${n0(r.settings2)} | ${n0(r.box1)} / ${n0(r.box2)} | ${n0(r.missed)} |`);
}

(async () => {
  const server = withServer(await serve(site, 0, "127.0.0.1"));
  await warmServer(server);
  const runs = Number(args[table ? 0 : 1] || 3);
  if (!(runs >= 1)) throw new Error("runs must be 1 or more");
  const rows = [];
  if (table) {
    for (const s of ["390x844@3", "360x800@2"])
      for (const t of [1, 4, 6]) rows.push(await row(server, parseSize(s), t, runs, false));
  } else {
    rows.push(await row(server, parseSize(args[0] || "390x844@3"), throttleArg, runs, warmOnly));
    const r = rows[0];
    console.log(`bytes on the wire ${n0(r.bytes)} B; the first frame's task ends ${n0(r.task)} ms; ` +
                `a still page asks ${n1(r.stillRaf)} frames a second`);
  }
  print(rows, runs);
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
