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

// A menu screen has come and takes taps: its fade-in done and no control's action under way.
const settled = (page, scene, timeoutMs = 30000) => waitFor(page, 'scene,fader,takes_taps',
  (t) => t.scene === scene && t.takes_taps === true, `${scene} to settle`, timeoutMs);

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

// Logic frames a menu screen that takes taps is given to take one before the tap counts as
// lost (at 60 frames a second, a second of the game's own time).
const kTapFrames = 60;

// A tap at (gx, gy) of the game's screen on the menu screen `scene`, sent only once that screen
// is there and takes taps, then waited on until the game has taken it: `taken` holds of the
// trace (by default the screen no longer takes taps, as an arrow, a cover or the splash's prompt
// hold off the next tap until their action is done). A tap is sent again only when the game
// ran kTapFrames frames after it was handed over with that screen still there and taking taps,
// so never into another screen. `fields` are read for `taken` besides scene, frame and takes_taps. The trace
// at which it was taken.
async function tapOn(page, scene, gx, gy, what, { taken = null, fields = '' } = {}) {
  const read = 'scene,frame,takes_taps' + (fields ? ',' + fields : '');
  const done = (t) => t.scene !== scene || (taken ? taken(t) : t.takes_taps === false);
  for (let sent = 1; ; sent++) {
    await waitFor(page, read, (t) => t.scene === scene && t.takes_taps === true,
                  `${scene} to take ${what}`, 30000);
    await tap(page, gx, gy);
    // Counted from after the tap was handed over: the page holds it for the game by then.
    const sentAt = (await trace(page, 'frame')).frame;
    const t = await waitFor(page, read, (x) => done(x) || x.frame >= sentAt + kTapFrames,
                            `${what} to be taken`, 60000);
    if (done(t)) return t;
    if (sent === 3) {
      throw new Error(`${scene} did not take ${what} in ${sent} taps; last trace ${JSON.stringify(t)}`);
    }
    console.log(`  (${what} on ${scene} not taken in ${kTapFrames} frames: sent again)`);
  }
}

// From the splash to the settled album screen, by touch.
async function toAlbums(page) {
  await tapOn(page, 'rm_valores', 360, 800, 'the tap to start');
  await settled(page, 'rm_Albunes');
}

// The game's data written back into the browser's storage: every flush asked for so far is done
// (the game asks for one in the frame it saves).
const stored = (page) => page.waitForFunction(() => {
  const s = Module.kesStorage;
  return !s || (!s.busy && !s.again);
}, { polling: 50, timeout: 30000 });

// The pictures the page makes in spare time after the splash are all made (the first seconds
// after loading, when a screen may still make one as it draws it): when, on the page clock.
async function picturesMade(page) {
  for (const until = Date.now() + 60000; Date.now() < until; await sleep(200)) {
    const made = (await page.evaluate(() => window.kestrune.figures())).picturesMadeMs;
    if (made >= 0) return made;
  }
  throw new Error('the pictures were not all made in 60 s');
}

module.exports = {
  option, siteOptions, sleep, check, failures, serve, launch, phoneViewport, phonePage, trace,
  waitFor, settled, startGame, openGame, picturesMade, toPage, tap, tapOn, toAlbums, stored,
};
