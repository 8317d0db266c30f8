// What the browser tests (run.js, songs.js, timed_taps.js) share: their command line, the site
// served on a free port, a headless Chromium with a phone's tab, the game's trace polled, and
// taps on the game's screen.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const net = require('net');
const { spawn, execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

// --site, --out (made if missing) and --chromium, as every browser test takes them.
function siteOptions() {
  const site = path.resolve(option('--site', path.join(__dirname, '../../build-web/site')));
  const out = path.resolve(option('--out', path.join(site, '..', 'browser-test')));
  const chromium = option('--chromium', null) ||
    execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  fs.mkdirSync(out, { recursive: true });
  return { site, out, chromium };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One line a check; the failures counted for the test's exit status.
let failed = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failed++;
  return ok;
}
const failures = () => failed;

// The site on a free port, by the same server `./kestrune.sh serve` uses. With `countBytes`
// it is reached through a pass-through that counts the bytes the browser receives (headers and
// all: what a phone's network carries), in `counter.bytes`.
function serve(site, { countBytes = false } = {}) {
  return new Promise((resolve, reject) => {
    const p = spawn(process.execPath, [path.join(__dirname, '../../app/web/serve.js'), site, '0']);
    p.stdout.on('data', (d) => {
      const m = /http:\/\/([0-9.]+):([0-9]+)\//.exec(String(d));
      if (!m) return;
      if (!countBytes) {
        resolve({ url: m[0], stop: () => p.kill() });
        return;
      }
      const sockets = new Set();
      const counter = { bytes: 0 };
      const proxy = net.createServer((client) => {
        const upstream = net.connect(Number(m[2]), m[1]);
        for (const s of [client, upstream]) {
          sockets.add(s);
          s.on('close', () => sockets.delete(s));
          s.on('error', () => { client.destroy(); upstream.destroy(); });
        }
        upstream.on('data', (chunk) => { counter.bytes += chunk.length; });
        client.pipe(upstream);
        upstream.pipe(client);
      });
      proxy.listen(0, '127.0.0.1', () => resolve({
        url: `http://127.0.0.1:${proxy.address().port}/`,
        counter,
        stop: () => {
          p.kill();
          proxy.close();
          for (const s of sockets) s.destroy();
        },
      }));
    });
    p.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

// A headless Chromium on a profile of its own (removed by `close`). `autoplay` is Chromium's
// --autoplay-policy; `extraArgs` more switches.
async function launch(chromium, { autoplay = 'user-gesture-required', extraArgs = [] } = {}) {
  const args = ['--headless', '--disable-gpu', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
                ...extraArgs, '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--autoplay-policy=${autoplay}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-chromium-'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           userDataDir: profile });
  return {
    browser, profile,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A phone's screen, upright.
const phoneViewport = { width: 412, height: 915, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// A phone's browser tab. Its page's errors go into `errors`, and so do its console's errors
// unless `consoleErrors` is false or they match `ignore`. KES_SHOW_CONSOLE=1 prints the console.
async function phonePage(browser, errors, { ignore = /favicon/, consoleErrors = true } = {}) {
  const p = await browser.newPage();
  p.on('pageerror', (e) => errors.push(e.message));
  p.on('console', (m) => {
    if (process.env.KES_SHOW_CONSOLE) console.log('  page: ' + m.text());
    if (consoleErrors && m.type() === 'error' && !ignore.test(m.text())) errors.push(m.text());
  });
  await p.emulate({
    viewport: phoneViewport,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile',
  });
  return p;
}

const trace = (page, fields) => page.evaluate((f) => window.kestrune.trace(f), fields);

async function waitFor(page, fields, test, what, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let t;
  while (Date.now() < until) {
    t = await trace(page, fields);
    if (test(t)) return t;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}; last trace ${JSON.stringify(t)}`);
}

// A scene has come and its fade-in is done.
const settled = (page, scene) => waitFor(page, 'scene,fader',
  (t) => t.scene === scene && (t.fader === null || t.fader < 0.02), `${scene} to settle`);

// The page loaded and the game running: when it was ready, on the page clock.
async function startGame(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  for (const until = Date.now() + 30000; Date.now() < until; await sleep(20)) {
    const startedMs = await page.evaluate(() =>
      window.kestrune && window.kestrune.ready() ? performance.now() : null);
    if (startedMs !== null) return startedMs;
  }
  throw new Error('the game did not start in 30 s');
}

// The game started on its splash.
async function openGame(page, url) {
  const startedMs = await startGame(page, url);
  await waitFor(page, 'scene', (t) => t.scene === 'rm_valores', 'the splash');
  return startedMs;
}

// A point of the game's 720 x 1600 screen in the page's CSS pixels, through the letterbox.
async function toPage(page, gx, gy) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  const s = Math.min(r.width / 720, r.height / 1600);
  return {
    x: r.left + (r.width - 720 * s) / 2 + gx * s,
    y: r.top + (r.height - 1600 * s) / 2 + gy * s,
  };
}

async function tap(page, gx, gy) {
  const p = await toPage(page, gx, gy);
  await page.touchscreen.tap(p.x, p.y);
}

// From the splash to the settled album screen, by touch. The splash takes its tap once its
// logo has come in: tap again until it does, but only while the splash is still there (on a
// loaded machine the last tap may take just after the wait gave up, and another would open an
// album).
async function toAlbums(page) {
  for (let i = 0; ; i++) {
    if ((await trace(page, 'scene')).scene === 'rm_valores') await tap(page, 360, 800);
    try {
      await waitFor(page, 'scene', (t) => t.scene === 'rm_Albunes', 'the album screen', 1500);
      break;
    } catch (e) {
      if (i === 5) throw e;
    }
  }
  await settled(page, 'rm_Albunes');
}

module.exports = {
  option, siteOptions, sleep, check, failures, serve, launch, phoneViewport, phonePage, trace,
  waitFor, settled, startGame, openGame, toPage, tap, toAlbums,
};
