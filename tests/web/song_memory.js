// The browser's memory with a long song of the player's: an MP3 of many minutes (made by lame)
// added and played in a browser of its own, and where the tab's memory goes meanwhile.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { sleep, check, launch, openGame, tapOn, waitFor, picturesMade } = require('./helpers');
const { clickWav } = require('./song_fixtures');
const { pick, toMySongs } = require('./song_steps');

// Every renderer process of a browser with its proportional set size in MB. Besides the game's
// tab a browser keeps others (its first blank tab, a spare one for the next page).
function renderers(browserPid) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const ppid = Number(/PPid:\s+(\d+)/.exec(status)[1]);
      if (!cmd.includes('--type=renderer') || !descends(ppid, browserPid)) continue;
      let kb;
      try {
        kb = Number(/Pss:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
      } catch (e) {
        kb = Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
      }
      out.push({ pid: Number(pid), mb: kb / 1024 });
    } catch (e) { /* gone meanwhile */ }
  }
  return out;
}
function descends(pid, ancestor) {
  for (let i = 0; i < 10 && pid > 1; i++) {
    if (pid === ancestor) return true;
    try {
      pid = Number(/PPid:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    } catch (e) { return false; }
  }
  return false;
}

// The tab's peaks while something runs: its renderer's set size, every renderer's, and inside
// the tab the game's memory (the wasm heap), the script's objects (V8's heap) and the buffers
// they hold (ArrayBuffers, the decoder's frames). The tab's rest is the browser's own: its
// decoders, blobs on their way to the storage, the canvas.
function peaks(browser, page, tabPid) {
  const p = { tab: 0, all: 0, wasm: 0, script: 0, buffers: 0 };
  const sizes = setInterval(() => {
    const r = renderers(browser.process().pid);
    p.all = Math.max(p.all, r.reduce((a, x) => a + x.mb, 0));
    p.tab = Math.max(p.tab, ...r.filter((x) => x.pid === tabPid).map((x) => x.mb));
  }, 100);
  let running = true;
  const inside = (async () => {
    const cdp = await page.target().createCDPSession();
    while (running) {
      try {
        const h = await cdp.send('Runtime.getHeapUsage');
        p.script = Math.max(p.script, (h.usedSize + h.embedderHeapUsedSize) / 1048576);
        p.buffers = Math.max(p.buffers, h.backingStorageSize / 1048576);
        p.wasm = Math.max(p.wasm, await page.evaluate(() => Module.HEAPU8.length / 1048576));
      } catch (e) { /* the page is busy or gone: the next sample */ }
      await sleep(250);
    }
    await cdp.detach().catch(() => {});
  })();
  return {
    take: () => Object.fromEntries(Object.entries(p).map(([k, v]) => [k, Math.round(v)])),
    // From here on the peaks of what comes next alone.
    restart: () => { for (const k of Object.keys(p)) p[k] = 0; },
    stop: async () => { clearInterval(sizes); running = false; await inside; },
  };
}

// How each format is made from the 16-bit stereo WAV at 44100 Hz, by Debian's encoders (the
// test command installs them): each at its usual settings.
const ENCODE = {
  mp3: (wav, out) => ['lame', ['--quiet', '-b', '128', wav, out]],
  ogg: (wav, out) => ['oggenc', ['-Q', '-o', out, wav]],
  flac: (wav, out) => ['flac', ['-s', '-f', '-o', out, wav]],
  opus: (wav, out) => ['opusenc', ['--quiet', wav, out]],
};

// A long song added and played for a while: the tab's memory before it, at its peak while it
// is added and while it plays, as figures.
// `format` 'wav' (16-bit stereo at 44100 Hz) or one of ENCODE's; `decoder` 'page' to have the
// page's own decoders take it instead of the songs' decoder.
async function longSong(server, work, minutes, figures, chromium, newPhonePage, format = 'mp3',
                        decoder = 'worker') {
  if (format !== 'wav' && !ENCODE[format]) throw new Error(`--long-format ${format}: not one of wav, ${Object.keys(ENCODE)}`);
  const long = path.join(work, `Long Road.${format}`);
  const wav = path.join(work, 'long.wav');
  fs.writeFileSync(wav, clickWav(minutes * 60));
  if (format === 'wav') {
    fs.renameSync(wav, long);
  } else {
    const [program, args] = ENCODE[format](wav, long);
    execFileSync(program, args);
    fs.rmSync(wav);
  }
  figures.longSongFileMB = Math.round(fs.statSync(long).size / 104857.6) / 10;
  figures.longSongDecoder = decoder;
  const { browser, close } = await launch(chromium, { autoplay: 'no-user-gesture-required' });
  try {
    const errors = [];
    const page = await newPhonePage(browser, errors);
    const said = [];
    page.on('console', (m) => said.push(m.text()));
    await openGame(page, server.url + '?set=hack=1');
    // The pictures made in spare time after the start first: one of them holds the page for
    // half a second on this machine, which is the start's, not the add's.
    await picturesMade(page);
    await sleep(3000);
    // The game's tab: the largest renderer, far above the blank and the spare ones.
    const before = renderers(browser.process().pid).sort((a, b) => b.mb - a.mb);
    const tabPid = before[0].pid;
    figures.tabBeforeMB = Math.round(before[0].mb);
    figures.allRenderersBeforeMB = Math.round(before.reduce((a, x) => a + x.mb, 0));
    figures.wasmBeforeMB = await page.evaluate(() => Math.round(Module.HEAPU8.length / 1048576));
    const h = await (await page.target().createCDPSession()).send('Runtime.getHeapUsage');
    figures.scriptBeforeMB = Math.round((h.usedSize + h.embedderHeapUsedSize) / 1048576);
    if (decoder === 'page') await page.evaluate(() => { window.kestruneNoDecoderWorker = true; });
    // The page's longest still moment while the song is added: its longest task.
    await page.evaluate(() => {
      window.longestTaskMs = 0;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longestTaskMs = Math.max(window.longestTaskMs, e.duration);
      }).observe({ entryTypes: ['longtask'] });
    });
    const watch = peaks(browser, page, tabPid);
    const addStart = Date.now();
    const line = await pick(page, [long], 300000);
    figures.longSongAddSeconds = (Date.now() - addStart) / 1000;
    check(/^Added: Long Road/.test(line), `a ${minutes}-minute ${format} is added ("${line}")`);
    // The figures are those of the decoder asked for.
    const took = said.filter((t) => t.startsWith(`kestrune: Long Road.${format}: `));
    // Through the songs' decoder the song is charted in its worker too, off the page's thread.
    check(took.length > 0 && took.every((t) => t.includes(decoder === 'page' ? 'the page decodes it' :
                                                           "decoded by the songs' decoder, which charted it")),
          `the song is decoded by the ${decoder === 'page' ? "page's own decoders" : "songs' decoder"} (${took.join('; ')})`);
    figures.whileAdding = watch.take();
    figures.longestTaskAddingMs = Math.round(await page.evaluate(() => window.longestTaskMs));
    watch.restart();
    await page.evaluate(() => { document.getElementById('songs-line').style.display = 'none'; });
    await toMySongs(page);
    await tapOn(page, 'rm_menu', 360, 690, 'the cover');
    await waitFor(page, 'scene,menu_song,playing', (x) => x.scene === 'Niveles' &&
      x.playing.includes(x.menu_song), 'the long song to play', 120000);
    await sleep(5000);
    await watch.stop();
    figures.whilePlaying = watch.take();
    figures.tabPeakMB = Math.max(figures.whileAdding.tab, figures.whilePlaying.tab);
    // A figure, not a check: headless Chromium draws with SwiftShader (in its GPU process, not
    // counted here), and this machine's load moves the figures by tens of MB.
    const a = figures.whileAdding, w = figures.whilePlaying;
    console.log(`tab memory with a ${minutes}-minute ${format}: ${figures.tabBeforeMB} MB before it, ` +
                `peak ${a.tab} MB adding and ${w.tab} MB playing (the aim on a phone: under 250 MB); ` +
                `the game's memory up to ${a.wasm}, ${w.wasm} MB, the script's ${a.script}, ${w.script} MB ` +
                `and its buffers' ${a.buffers}, ${w.buffers} MB`);
    check(errors.length === 0, `no errors on the page${errors.length ? ': ' + errors.join(' | ') : ''}`);
  } finally {
    await close();
  }
}

module.exports = { longSong };
