// CTest's entry to the browser test: skips (77) when there is no browser build or no
// playwright-core, unless AMBREL_WEB_REQUIRED says the run must have them.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { spawnSync } = require("node:child_process");

const site = process.env.AMBREL_WEB_SITE || path.resolve(__dirname, "../../build/web");
const missing = [];
if (!fs.existsSync(path.join(site, "index.html"))) missing.push(`no browser build in ${site} (bash tools/web.sh)`);
if (!fs.existsSync(path.join(__dirname, "node_modules/playwright-core"))) missing.push("no playwright-core (bash tools/deps.sh)");
if (!fs.existsSync(process.env.CHROMIUM || "/usr/bin/chromium")) missing.push("no chromium (bash tools/deps.sh)");
if (missing.length) {
  console.error("web.page: " + missing.join("; "));
  process.exit(process.env.AMBREL_WEB_REQUIRED ? 1 : 77);
}
const r = spawnSync(process.execPath, ["--test", "--test-reporter=tap", path.join(__dirname, "page.test.js")],
                    { stdio: "inherit", env: process.env });
process.exit(r.status === null ? 1 : r.status);
