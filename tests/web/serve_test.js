// The site's server (app/web/serve.js): a file's precompressed copy goes to a browser that
// takes its encoding, with the headers a cache needs, and nothing outside the site is served.
//   node --test tests/web/serve_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const zlib = require('zlib');
const { spawn } = require('child_process');

// A site of two files: one with brotli and gzip copies beside it, one with none.
function makeSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-serve-'));
  const body = Buffer.from('var kestrune = "'.concat('x'.repeat(4000), '";\n'));
  fs.writeFileSync(path.join(dir, 'game.js'), body);
  fs.writeFileSync(path.join(dir, 'game.js.br'), zlib.brotliCompressSync(body));
  fs.writeFileSync(path.join(dir, 'game.js.gz'), zlib.gzipSync(body));
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><title>t</title>\n');
  return { dir, body };
}

function start(dir) {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [path.join(__dirname, '../../app/web/serve.js'), dir, '0']);
    p.stdout.on('data', (d) => {
      const m = /:([0-9]+)\//.exec(String(d));
      if (m) resolve({ port: Number(m[1]), stop: () => p.kill() });
    });
    p.on('exit', (code) => reject(new Error(`serve.js stopped (${code})`)));
  });
}

function get(port, url, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ port, path: url, method, headers }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
                                    body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end();
  });
}

function decode(res) {
  const e = res.headers['content-encoding'];
  if (e === 'br') return zlib.brotliDecompressSync(res.body);
  if (e === 'gzip') return zlib.gunzipSync(res.body);
  return res.body;
}

test('serve.js', async (t) => {
  const { dir, body } = makeSite();
  const server = await start(dir);
  t.after(() => {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  await t.test('sends the copy the browser takes, and the same bytes once decoded', async () => {
    const cases = [
      { accept: 'gzip, deflate, br', encoding: 'br' },
      { accept: 'gzip', encoding: 'gzip' },
      { accept: 'br;q=0, gzip;q=0.8', encoding: 'gzip' },
      { accept: 'br;q=0, gzip;q=0', encoding: undefined },
      { accept: '*', encoding: 'br' },
      { accept: 'identity', encoding: undefined },
      { accept: undefined, encoding: undefined },
    ];
    for (const c of cases) {
      const res = await get(server.port, '/game.js', c.accept ? { 'Accept-Encoding': c.accept } : {});
      assert.strictEqual(res.status, 200, c.accept);
      assert.strictEqual(res.headers['content-encoding'], c.encoding, c.accept);
      assert.strictEqual(res.headers.vary, 'Accept-Encoding', c.accept);
      assert.strictEqual(res.headers['content-type'], 'text/javascript; charset=utf-8', c.accept);
      assert.strictEqual(Number(res.headers['content-length']), res.body.length, c.accept);
      assert.ok(decode(res).equals(body), `${c.accept}: the file's own bytes`);
    }
  });

  await t.test('a file with no copies is sent as it is, with no Vary', async () => {
    const res = await get(server.port, '/', { 'Accept-Encoding': 'br, gzip' });
    assert.strictEqual(res.status, 200);
    assert.strictEqual(res.headers['content-encoding'], undefined);
    assert.strictEqual(res.headers.vary, undefined);
    assert.match(String(res.body), /<title>t<\/title>/);
  });

  await t.test('a held copy is answered "not modified", per encoding', async () => {
    const br = await get(server.port, '/game.js', { 'Accept-Encoding': 'br' });
    const again = await get(server.port, '/game.js',
                            { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag });
    assert.strictEqual(again.status, 304);
    assert.strictEqual(again.body.length, 0);
    // The gzip copy is another entity: holding the brotli one does not stand for it.
    const gz = await get(server.port, '/game.js',
                         { 'Accept-Encoding': 'gzip', 'If-None-Match': br.headers.etag });
    assert.strictEqual(gz.status, 200);
    assert.strictEqual(gz.headers['content-encoding'], 'gzip');
  });

  await t.test('refuses what is not a file of the site', async (t) => {
    // A file beside the site, asked for by a path that climbs out of it.
    const outside = `${path.basename(dir)}-secret`;
    fs.writeFileSync(path.join(dir, '..', outside), 'secret');
    t.after(() => fs.rmSync(path.join(dir, '..', outside), { force: true }));
    const cases = [
      { url: `/..%2F${outside}`, status: 404 },
      { url: `/%2E%2E/%2E%2E/${outside}`, status: 404 },
      { url: '/missing.js', status: 404 },
      { url: '/%E0%A4%A', status: 400 },
    ];
    for (const c of cases) assert.strictEqual((await get(server.port, c.url)).status, c.status, c.url);
    assert.strictEqual((await get(server.port, '/game.js', {}, 'POST')).status, 405);
    const head = await get(server.port, '/game.js', { 'Accept-Encoding': 'gzip' }, 'HEAD');
    assert.strictEqual(head.status, 200);
    assert.strictEqual(head.body.length, 0);
  });
});
