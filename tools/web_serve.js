// Serves a folder over HTTP for the browser build: the right types (WebAssembly compiles
// while it downloads only as application/wasm; the app's manifest as a manifest), brotli
// or gzip when the browser takes it, validators so that a visit with nothing new costs a
// few hundred bytes, nothing outside the folder. `node tools/web_serve.js DIR [PORT] [HOST]`;
// the tests import it.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const crypto = require("crypto");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
  ".css": "text/css; charset=utf-8",
  ".webmanifest": "application/manifest+json",
  ".ttf": "font/ttf",
  ".otf": "font/otf",
  ".woff2": "font/woff2",
  ".txt": "text/plain; charset=utf-8",
};
const COMPRESSIBLE = new Set([".html", ".js", ".wasm", ".svg", ".json", ".css", ".webmanifest", ".ttf", ".otf", ".txt"]);

// The encoding a request takes: brotli over gzip over none.
function encodingFor(accept) {
  if (/\bbr\b/.test(accept || "")) return "br";
  if (/\bgzip\b/.test(accept || "")) return "gzip";
  return "";
}

// Compressed bodies are made once per file version: brotli at its best level takes a
// second for the module.
const packed = new Map();
function body(file, stat, raw, encoding) {
  const key = `${file}\0${stat.mtimeMs}\0${stat.size}\0${encoding}`;
  let b = packed.get(key);
  if (!b) {
    if (encoding === "br")
      b = zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                   [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length } });
    else if (encoding === "gzip") b = zlib.gzipSync(raw, { level: 9 });
    else b = raw;
    packed.set(key, b);
  }
  return b;
}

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
    fs.stat(file, (statErr, stat) => {
      if (statErr || !stat.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      fs.readFile(file, (err, raw) => {
        if (err) {
          res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
          return;
        }
        const ext = path.extname(file).toLowerCase();
        const encoding = COMPRESSIBLE.has(ext) ? encodingFor(req.headers["accept-encoding"]) : "";
        // One tag per content and encoding: a cache that holds the gzip body must not
        // take it as the brotli one.
        const tag = '"' + crypto.createHash("sha256").update(raw).digest("base64url").slice(0, 22) +
                    (encoding ? "-" + encoding : "") + '"';
        // no-cache: always asked again, answered "not modified" while the file is the same.
        const headers = { "Content-Type": TYPES[ext] || "application/octet-stream", "Cache-Control": "no-cache",
                          "ETag": tag, "Last-Modified": stat.mtime.toUTCString() };
        if (COMPRESSIBLE.has(ext)) headers["Vary"] = "Accept-Encoding";
        const match = req.headers["if-none-match"];
        const since = Date.parse(req.headers["if-modified-since"] || "");
        const fresh = match !== undefined
          ? match.split(",").some((t) => t.trim() === tag || t.trim() === "*")
          : !Number.isNaN(since) && Math.floor(stat.mtimeMs / 1000) * 1000 <= since;
        if (fresh) {
          res.writeHead(304, headers).end();
          return;
        }
        const out = body(file, stat, raw, encoding);
        if (encoding) headers["Content-Encoding"] = encoding;
        headers["Content-Length"] = out.length;
        res.writeHead(200, headers);
        res.end(req.method === "HEAD" ? undefined : out);
      });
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
