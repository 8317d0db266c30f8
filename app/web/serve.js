// Serves the browser build's site on this machine: node app/web/serve.js DIR [PORT] [HOST]
// Static files only, with the types browsers insist on (WebAssembly, the manifest). A file's
// precompressed copy beside it (FILE.br, FILE.gz, made by the build) is sent instead where the
// browser takes that encoding; every answer carries a validator, so a browser (or the service
// worker) that holds a file asks again for a few hundred bytes, not the file.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || 'build-web/site');
const port = Number(process.argv[3] || 8080);
const host = process.argv[4] || '127.0.0.1';
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.json': 'application/json',
};
// Best first: what the build makes beside a file, by its suffix.
const encodings = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];

// The encodings an Accept-Encoding header takes (q=0 refuses one; * stands for the rest).
function accepted(header) {
  const taken = new Map();
  for (const part of String(header || '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';');
    if (!token) continue;
    let q = 1;
    for (const p of params) {
      const m = /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p);
      if (m) q = Number(m[1]);
    }
    taken.set(token, q > 0);
  }
  return (name) => (taken.has(name) ? taken.get(name) : taken.get('*') === true);
}

function statFile(file) {
  try {
    const st = fs.statSync(file);
    return st.isFile() ? st : null;
  } catch (e) {
    return null;
  }
}

const server = http.createServer((req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let rel;
  try {
    rel = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch (e) {
    res.writeHead(400).end();
    return;
  }
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(root, path.normalize(rel));
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  const plain = statFile(file);
  if (!plain) {
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  const takes = accepted(req.headers['accept-encoding']);
  let chosen = { file, st: plain, encoding: null };
  let variants = false;
  for (const e of encodings) {
    const st = statFile(file + e.suffix);
    if (!st) continue;
    variants = true;
    if (!chosen.encoding && takes(e.name)) chosen = { file: file + e.suffix, st, encoding: e.name };
  }
  const headers = {
    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    'Last-Modified': chosen.st.mtime.toUTCString(),
    ETag: `"${chosen.st.size.toString(16)}-${Math.floor(chosen.st.mtimeMs).toString(16)}` +
          `${chosen.encoding ? '-' + chosen.encoding : ''}"`,
  };
  if (variants) headers.Vary = 'Accept-Encoding';
  if (chosen.encoding) headers['Content-Encoding'] = chosen.encoding;
  const match = req.headers['if-none-match'];
  const since = Date.parse(req.headers['if-modified-since'] || '');
  if (match ? match.split(',').some((t) => t.trim() === headers.ETag)
            : since >= Math.floor(chosen.st.mtimeMs / 1000) * 1000) {
    res.writeHead(304, headers).end();
    return;
  }
  headers['Content-Length'] = chosen.st.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  fs.createReadStream(chosen.file).on('error', () => res.destroy()).pipe(res);
});
server.on('error', (e) => {
  console.error(`serve: ${e.message}`);
  process.exit(1);
});
server.listen(port, host, () => {
  const a = server.address();
  console.log(`The Kestrune: http://${host}:${a.port}/ (serving ${root}; Ctrl+C stops)`);
});
