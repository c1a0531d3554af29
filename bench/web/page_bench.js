// Figures of the browser build in headless Chromium, as a player loads it (sound on):
// page load to the first frame, bytes on the wire, the cost of a drawn frame while a group
// is dragged (median, 95th percentile, worst and mean over the last 120 drawn frames, and
// frames a second), the worst frame as a popup opens (the day's bonus at the start, pause,
// the shop), the frames missed in 20 s of play, and the animation frames a still page asks for.
//   node bench/web/page_bench.js [WxH[@DPR]] [runs] [--throttle N] [--warm]
//       WxH is the page's size in CSS pixels (default 390x844@3, a phone), DPR its device
//       pixel ratio; --throttle slows the CPU N times (Chromium's own emulation), as a
//       low-end phone; --warm measures the second load, served by the service worker.
// Build first: bash tools/web.sh. AMBREL_WEB_QUERY="&present=2d" measures putImageData.
// GPU compositing is SwiftShader's, so the figures are the game's, not a read-back's.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "../../tests/web/node_modules/playwright-core"));
const { serve } = require("../../tools/web_serve.js");

const args = process.argv.slice(2);
const flag = (name) => { const i = args.indexOf(name); return i < 0 ? undefined : args.splice(i, 2)[1]; };
const throttle = Number(flag("--throttle") || 1);
const warm = args.includes("--warm") && args.splice(args.indexOf("--warm"), 1);
const [size, dprText] = (args[0] || "390x844@3").split("@");
const [w, h] = size.split("x").map(Number);
const dpr = Number(dprText || 1);
const runs = Number(args[1] || 3);
const site = process.env.AMBREL_WEB_SITE || path.resolve(__dirname, "../../build/web");
const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];
const FRAME = 1000 / 60;

async function press(page, name) {
  for (let i = 0; i < 40; ++i) {
    const b = await page.evaluate((n) => ambrelTest.objectPoint(n), name);
    if (b) { await page.mouse.click(b.x, b.y); return true; }
    await page.waitForTimeout(250);
  }
  return false;
}

// The worst frame among those of the next `ms`, after a quiet second that leaves the
// kept window clear of earlier work.
async function worstFrameOf(page, act, ms = 1000) {
  await page.waitForTimeout(2200);
  await act();
  await page.waitForTimeout(ms);
  return page.evaluate(() => ambrelTest.maxFrameMs());
}

(async () => {
  const server = await serve(site, 0, "127.0.0.1");
  const base = `http://127.0.0.1:${server.address().port}/`;
  // Bodies sent for a load: what it costs on the wire (the offline copy's answers cost none).
  let served = 0;
  server.prependListener("request", (req, res) => {
    const end = res.end.bind(res);
    res.end = (body, ...rest) => { if (body && typeof body !== "function") served += body.length; return end(body, ...rest); };
  });
  const rows = [];
  for (let run = 0; run < runs; ++run) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ambrel-bench-"));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      args: ["--no-sandbox", "--mute-audio",
             "--autoplay-policy=no-user-gesture-required"],
      viewport: { width: w, height: h }, deviceScaleFactor: dpr, hasTouch: dpr > 1 });
    await context.addInitScript(() => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("ambrel.settings", '{"TipStatus":3}');
      }
      // Animation frames the page asks for, counted for the still page.
      const raf = window.requestAnimationFrame.bind(window);
      window.ambrelRafCalls = 0;
      window.requestAnimationFrame = (f) => { ++window.ambrelRafCalls; return raf(f); };
    });
    const page = context.pages()[0] || await context.newPage();
    const cdp = await context.newCDPSession(page);
    const url = base + "?seed=7&ads=instant" + (process.env.AMBREL_WEB_QUERY || "");
    if (warm) {
      await page.goto(url);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
    }
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
    served = 0;
    if (warm) await page.reload(); else await page.goto(url);
    await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined, null, { timeout: 120000 });
    const first = await page.evaluate(() => window.ambrelFirstFrameMs);
    // The first frame's task ends when the page can take the next one.
    const task = await page.evaluate(() => new Promise((r) => setTimeout(() => r(performance.now()), 0)));
    await page.waitForTimeout(1500);
    const bonus = await page.evaluate(() => ambrelTest.maxFrameMs());
    const bytes = served;

    // A still home screen: nothing moves once the bonus is taken.
    await press(page, "CollectButton");
    await page.waitForTimeout(3000);
    const raf0 = await page.evaluate(() => window.ambrelRafCalls);
    await page.waitForTimeout(2000);
    const stillRaf = ((await page.evaluate(() => window.ambrelRafCalls)) - raf0) / 2;

    for (let i = 0; i < 40 && (await page.evaluate(() => ambrelTest.gameState())) !== 1; ++i) {
      await press(page, "PlayButton");
      await page.waitForTimeout(500);
    }
    await page.waitForTimeout(1000);
    const pause = await worstFrameOf(page, () => press(page, "PauseButton"));
    await press(page, "ResumeButton");
    const shop = await worstFrameOf(page, () => press(page, "HudCoinButton"));
    await press(page, "CloseButton");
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
    rows.push({ first, task, bytes, stillRaf, bonus, pause, shop, fps, missed, ...f });
    console.log(`run ${run + 1} (${w}x${h}@${dpr}, ${throttle}x${warm ? ", warm" : ""}): first frame ${first.toFixed(0)} ms, ` +
                `its task ends ${task.toFixed(0)} ms; ${bytes} B on the wire; dragging at ${f.backing.join("x")}: ` +
                `median ${f.p50.toFixed(1)} / p95 ${f.p95.toFixed(1)} / worst ${f.max.toFixed(1)} ms, ${fps.toFixed(0)} fps; ` +
                `popup frame: bonus ${bonus.toFixed(0)} / pause ${pause.toFixed(0)} / shop ${shop.toFixed(0)} ms; ` +
                `missed frames in 20 s: ${missed}; a still page asks ${stillRaf.toFixed(1)} frames a second`);
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  const m = (k, d = 1) => median(rows.map((r) => r[k])).toFixed(d);
  console.log(`median of ${runs}: | ${w}x${h}@${dpr}, ${throttle}x${warm ? " warm" : ""} | ${m("first", 0)} / ${m("task", 0)} ms ` +
              `| ${m("p50")} / ${m("p95")} / ${m("max")} ms, ${m("fps", 0)} | ${m("bonus", 0)} / ${m("pause", 0)} / ` +
              `${m("shop", 0)} ms | ${m("missed", 0)} | ${m("bytes", 0)} B | ${m("stillRaf")} rAF/s |`);
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
