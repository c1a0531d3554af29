// Serves a folder over HTTP for the browser build: the right types (WebAssembly compiles
// while it downloads only as application/wasm), gzip when the browser takes it, nothing
// outside the folder. `node tools/web_serve.js DIR [PORT] [HOST]`; the tests import it.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
  ".css": "text/css; charset=utf-8",
};
const COMPRESSIBLE = new Set([".html", ".js", ".wasm", ".svg", ".json", ".css"]);

function serve(root, port = 0, host = "127.0.0.1") {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch (e) {
      res.writeHead(400).end("bad address\n");
      return;
    }
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.resolve(root, "." + rel);
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end("outside the site\n");
      return;
    }
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      const ext = path.extname(file).toLowerCase();
      const headers = { "Content-Type": TYPES[ext] || "application/octet-stream", "Cache-Control": "no-cache" };
      if (COMPRESSIBLE.has(ext) && /\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
        body = zlib.gzipSync(body, { level: 9 });
        headers["Content-Encoding"] = "gzip";
        headers["Vary"] = "Accept-Encoding";
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [dir, port = "8080", host = "127.0.0.1"] = process.argv.slice(2);
  if (!dir || !fs.existsSync(path.join(dir, "index.html"))) {
    console.error("web_serve: usage: node tools/web_serve.js DIR [PORT] [HOST] (DIR holds index.html)");
    process.exit(2);
  }
  serve(dir, Number(port), host).then(
    (s) => console.log(`Ambrel: http://${host}:${s.address().port}/  (Ctrl+C stops)`),
    (e) => {
      console.error(`web_serve: cannot listen on ${host}:${port}: ${e.message}`);
      process.exit(1);
    });
}
