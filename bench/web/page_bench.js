// Figures of the browser build in headless Chromium: page load to the first frame, and
// the cost of a drawn frame while a group is dragged, at a backing size (device pixels):
// median, 95th percentile, worst and mean over the last 120 frames that were drawn.
//   node bench/web/page_bench.js [WxH] [runs]     (build first: bash tools/web.sh)
// AMBREL_WEB_QUERY="&present=2d" measures the putImageData way of showing frames.
"use strict";
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "../../tests/web/node_modules/playwright-core"));
const { serve } = require("../../tools/web_serve.js");

const [w, h] = (process.argv[2] || "1080x1920").split("x").map(Number);
const runs = Number(process.argv[3] || 5);
const site = process.env.AMBREL_WEB_SITE || path.resolve(__dirname, "../../build/web");
const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];

(async () => {
  const server = await serve(site, 0, "127.0.0.1");
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                          args: ["--no-sandbox", "--mute-audio"] });
  const first = [];
  const stats = { frame: [], max: [], raster: [], present: [], p50: [], p95: [], raster50: [], present50: [] };
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({ viewport: { width: w, height: h }, deviceScaleFactor: 1 });
    await context.addInitScript(() => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("ambrel.settings", '{"TipStatus":3}');
      }
    });
    const page = await context.newPage();
    await page.goto(base + "?seed=7&mute=1&ads=instant" + (process.env.AMBREL_WEB_QUERY || ""));
    await page.waitForFunction(() => window.ambrelFirstFrameMs !== undefined, null, { timeout: 60000 });
    first.push(await page.evaluate(() => window.ambrelFirstFrameMs));
    for (let i = 0; i < 40 && (await page.evaluate(() => ambrelTest.gameState())) !== 1; ++i) {
      const b = (await page.evaluate(() => ambrelTest.objectPoint("CollectButton"))) ||
                (await page.evaluate(() => ambrelTest.objectPoint("PlayButton")));
      if (b) await page.mouse.click(b.x, b.y);
      await page.waitForTimeout(500);
    }
    await page.waitForTimeout(1000);
    const from = await page.evaluate(() => ambrelTest.groupPoint());
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    // Two seconds of dragging to and fro across the board: the mean covers the last 120.
    for (let i = 0; i < 160; ++i) {
      const t = i / 160;
      await page.mouse.move(from.x + Math.sin(t * 12) * w * 0.35, from.y - 60);
      await page.waitForTimeout(12);
    }
    const f = await page.evaluate(() => ({
      frame: ambrelTest.frameMs(), max: ambrelTest.maxFrameMs(), raster: ambrelTest.rasterMs(),
      present: ambrelTest.presentMs(), drawn: ambrelTest.drawnFrames(), backing: ambrelTest.backing(),
      p50: ambrelTest.frameShareMs("frame", 0.5), p95: ambrelTest.frameShareMs("frame", 0.95),
      raster50: ambrelTest.frameShareMs("raster", 0.5), present50: ambrelTest.frameShareMs("present", 0.5) }));
    await page.mouse.move(from.x, from.y);
    await page.mouse.up();
    for (const k of Object.keys(stats)) stats[k].push(f[k]);
    console.log(`run ${run + 1}: first frame ${first[run].toFixed(0)} ms; dragging at ${f.backing.join("x")}: ` +
                `frame median ${f.p50.toFixed(2)} ms, p95 ${f.p95.toFixed(2)}, worst ${f.max.toFixed(1)}, ` +
                `mean ${f.frame.toFixed(2)} (raster median ${f.raster50.toFixed(2)}, mean ${f.raster.toFixed(2)}; ` +
                `hand-over median ${f.present50.toFixed(2)}, mean ${f.present.toFixed(2)}; ` +
                `${f.drawn} of the last 120 frames drawn)`);
    await context.close();
  }
  const m = (k) => median(stats[k]).toFixed(2);
  console.log(`median of ${runs} runs: first frame ${median(first).toFixed(0)} ms; frame median ${m("p50")} ms, ` +
              `p95 ${m("p95")}, worst ${m("max")}, mean ${m("frame")} (raster median ${m("raster50")}, ` +
              `hand-over median ${m("present50")})`);
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
