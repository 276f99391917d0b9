// Serves the web build's folder as the book wants to be served: the brotli or gzip copy of a
// file where the browser accepts it, files under hashed names kept by the browser for a year,
// the page, its worker and its manifest asked again each time, so that a new build is seen.
//   node tools/serve_web.mjs [DIR [PORT [HOST]]]   (build-web, 8000, 127.0.0.1)
// The same rules for any static host: see docs/web.md.
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// How long a browser may keep a file without asking: hashed names never change their content.
export function cacheControl(path) {
  return /\.[0-9a-f]{12}\.[a-z]+$/.test(path) ? 'public, max-age=31536000, immutable' : 'no-cache';
}

// The encodings the browser takes (not refused with q=0), best first, among the copies there are.
function encodingFor(accept, file) {
  const taken = new Set();
  for (const part of (accept || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  for (const [name, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!taken.has(name)) continue;
    try {
      if (statSync(file + ext).isFile()) return [name, file + ext];
    } catch {}
  }
  return [null, file];
}

// The request handler for the folder dir.
export function webHandler(dir) {
  dir = resolve(dir);
  return (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://host').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(dir, path));
    let found = false;
    try {
      found = file.startsWith(dir + sep) && !/\.(br|gz)$/.test(file) && statSync(file).isFile();
    } catch {}
    if (!found) {
      res.writeHead(404).end();
      return;
    }
    const [encoding, sent] = encodingFor(req.headers['accept-encoding'], file);
    const body = readFileSync(sent);
    const headers = {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': cacheControl(path),
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 8000);
  const host = process.argv[4] || '127.0.0.1';
  createServer(webHandler(dir)).listen(port, host, () =>
    console.log(`serve_web: ${resolve(dir)} on http://${host}:${port}/`));
}
