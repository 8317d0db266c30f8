// The browser build played by touch in headless Chromium on a phone's viewport:
// splash -> album -> song screen -> difficulty -> level; the level track plays and the play
// clock locks onto it; two fingers on two lanes fire two shots; hiding the page pauses the
// level; a reload keeps the difficulty, and a completed level's record survives another. Every
// screen's screenshot must be non-blank. Prints the figures (and writes them as JSON).
//   node run.js --site DIR [--out DIR] [--chromium PATH]
'use strict';
const fs = require('fs');
const path = require('path');
const { siteOptions, sleep, check, failures, serve, launch, phoneViewport, phonePage, trace,
        waitFor, settled, openGame, toPage, tapOn, toAlbums, stored, picturesMade } = require('./helpers');

const { site, out, chromium } = siteOptions();

// A slow phone network, by Chromium's own emulation: 1.6 Mbit/s down, 750 kbit/s up, 150 ms.
const slowNetwork = { download: 1.6e6 / 8, upload: 750e3 / 8, latency: 150 };

// Loads the game on the slow network: the time to the splash and the bytes received until the
// offline copy is kept (the service worker's own requests included).
async function timedVisit(page, url, server) {
  await page.emulateNetworkConditions(slowNetwork);
  const from = server.counter.bytes;
  const splashMs = await openGame(page, url);
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await sleep(300);  // the last answers on their way
  await page.emulateNetworkConditions(null);
  return { splashMs, bytes: server.counter.bytes - from };
}

// A screenshot that must show something: the page decodes it and counts lit pixels and colours.
async function shot(page, name) {
  const file = path.join(out, `${name}.png`);
  const png = await page.screenshot({ path: file });
  const seen = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 16) {
      if (d[i] + d[i + 1] + d[i + 2] > 90) lit++;
      colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | d[i + 2] >> 3);
    }
    return { lit: lit / (d.length / 16), colours: colours.size };
  }, Buffer.from(png).toString('base64'));
  check(seen.lit > 0.01 && seen.colours > 8,
        `${name}: screenshot is not blank (${(seen.lit * 100).toFixed(1)} % lit, ${seen.colours} colours)`);
}

// From the splash to the song screen, by touch.
async function toSongScreen(page) {
  await toAlbums(page);
  await tapOn(page, 'rm_Albunes', 360, 690, 'the first album\'s cover');
  await settled(page, 'rm_menu');
}

// On the song screen: the next song and back by the arrows, each time until its track plays and
// the screen is clear. The loop's figures over both changes.
async function songChanges(page) {
  await page.evaluate(() => window.kestrune.figures());
  for (const arrowX of [630, 90]) {
    const was = (await trace(page, 'nivel')).nivel;
    await tapOn(page, 'rm_menu', arrowX, 1090, 'an arrow');
    await waitFor(page, 'nivel,menu_song,playing,fader', (t) => t.nivel !== was &&
      t.playing.includes(t.menu_song) && t.fader === 0, 'the new song', 30000);
  }
  return page.evaluate(() => window.kestrune.figures());
}

// The song's cover tapped: the level and its track playing (the first notes still far off),
// and unless `locked` is false the play clock locked onto it as heard. The level's trace then,
// with the loop's figures from the tap on.
async function levelStart(page, locked = true) {
  await settled(page, 'rm_menu');
  await page.evaluate(() => window.kestrune.figures());
  await tapOn(page, 'rm_menu', 360, 690, 'the cover');
  const t = await waitFor(page, 'scene,menu_song,playing', (x) => x.scene === 'Niveles' &&
    x.playing.includes(x.menu_song), 'the level track', 30000);
  if (locked) await waitForLock(page);
  t.figures = await page.evaluate(() => window.kestrune.figures());
  return t;
}

const waitForLock = (page) => waitFor(page, 'sync_error_ms', (x) => x.sync_error_ms !== null,
                                      'the play clock to lock onto the music as heard', 30000);

async function main() {
  const server = await serve(site, { countBytes: true });
  const { browser, close } = await launch(chromium, { extraArgs: ['--disable-quic'] });
  const figures = {};
  let records, raised, slot;
  try {
    const errors = [];
    // A phone's browser tab. Each load after the first is a new tab of the same browser
    // profile (its storage): Chromium keeps a tab's emulated touches, so a tab where two
    // fingers were down takes no more taps after a reload.
    const newPage = () => phonePage(browser, errors);
    let page = await newPage();

    // The first visit, on a fresh profile over a slow phone network.
    const first = await timedVisit(page, server.url, server);
    Object.assign(figures, { firstVisitSplashMs: first.splashMs, firstVisitBytes: first.bytes });
    check(first.bytes <= 1.5e6, `a first visit receives at most 1.5 MB (${first.bytes} bytes)`);
    // The canvas holds the game's own pixels at most, however sharp the screen (here 824 x 1830).
    const px = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height];
    });
    check(px[0] <= 720 && px[1] <= 1600 && px[0] >= 700,
          `the canvas draws at the game's size, not the screen's (${px[0]} x ${px[1]})`);
    // Held sideways, the page asks for the phone upright; upright, it says nothing.
    const turnShown = () => page.evaluate(() =>
      getComputedStyle(document.getElementById('turn')).display !== 'none');
    const upright = await turnShown();
    await page.setViewport({ ...phoneViewport, width: 915, height: 412, isLandscape: true });
    const sideways = await turnShown();
    await page.setViewport(phoneViewport);
    check(!upright && sideways, `held sideways the page asks for the phone upright (upright ${upright}, sideways ${sideways})`);
    await sleep(1500);  // the logo's bounce has settled
    await shot(page, '1-splash');

    await toSongScreen(page);
    check(true, 'splash -> album -> song screen by touch');
    await shot(page, '2-song');
    // The difficulty button cycles EASY -> HARD -> INSANE: on to HARD (four lanes).
    for (let i = 0; i < 3; i++) {
      const before = (await trace(page, 'dificultad')).dificultad;
      if (before === 'HARD') break;
      await tapOn(page, 'rm_menu', 135, 1290, 'the difficulty button',
                  { fields: 'dificultad', taken: (t) => t.dificultad !== before });
    }
    check((await trace(page, 'dificultad')).dificultad === 'HARD', 'the difficulty button changes the difficulty');
    if ((await trace(page, 'gamemodes')).gamemodes !== 2) {
      await tapOn(page, 'rm_menu', 360, 1090, 'the game mode toggle',
                  { fields: 'gamemodes', taken: (t) => t.gamemodes === 2 });
    }

    // Once the pictures are made, a song change there and back by the arrows, and the cover
    // tapped right after it starts the level: measured at full speed here, four times slower
    // below.
    figures.firstVisitPicturesMadeMs = await picturesMade(page);
    const changeAt1x = await songChanges(page);
    Object.assign(figures, { songChangeWorstFrameMs1x: changeAt1x.worstWorkMs,
                             songChangeDroppedMs1x: changeAt1x.droppedMs });
    const lvl = await levelStart(page, false);
    check(true, `a cover tap right after a song change starts the level, and its track (sound ${lvl.menu_song}) plays`);
    // Two fingers land at one moment on lanes A and S: two shots, both from that moment, by the
    // level's own count of the shots fired (a shot that met a note is gone, and on a slow machine
    // the first notes may reach the line, and leave their signs, before the fingers land).
    await waitFor(page, 'fader', (t) => t.fader === null || t.fader === 0, 'the level to clear');
    const fired = (t) => t['obj_prueba_lvl.shots'];
    const before = await trace(page, 'obj_prueba_lvl.shots');
    const a = await toPage(page, 90, 1100), s = await toPage(page, 270, 1100);
    const cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [
      { x: a.x, y: a.y, id: 1 }, { x: s.x, y: s.y, id: 2 }] });
    const shots = await waitFor(page, 'obj_prueba_lvl.shots', (t) => fired(t) > fired(before),
                                'the shots');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    check(fired(shots) - fired(before) === 2,
          `two fingers on two lanes fire two shots at once (${fired(shots) - fired(before)} seen)`);
    await waitForLock(page);
    check(true, 'the play clock locks onto the level track as heard');
    const started = await page.evaluate(() => window.kestrune.figures());
    check(started.audioOut === 'worklet', `the sound plays on the audio thread (${started.audioOut})`);
    Object.assign(figures, {
      levelStartWorstFrameMs1x: Math.max(lvl.figures.worstWorkMs, started.worstWorkMs),
      levelStartDroppedMs1x: lvl.figures.droppedMs + started.droppedMs });

    await page.evaluate(() => window.kestrune.figures());  // from here on
    await sleep(4000);
    const f = await page.evaluate(() => window.kestrune.figures());
    Object.assign(figures, {
      logicFramesPerSecond: f.logicPerSecond, mainThreadMsPerAnimationFrame: f.workMsPerFrame,
      worstAnimationFrameMs: f.worstWorkMs, heardSyncErrorMeanMs: f.meanSyncErrorMs,
      heardSyncErrorWorstMs: f.worstSyncErrorMs, audioLatencyMs: f.audioLatencyMs,
      animationFramesPerSecond: f.animationFrames / f.seconds, droppedMs: f.droppedMs,
      audioUnderruns: f.audioUnderruns, audioDepthMs: f.audioDepthMs, clockLeaps: f.clockLeaps,
    });
    await shot(page, '3-level');

    // The page hidden (the phone's home button): the level pauses.
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await waitFor(page, 'negrito,obj_pause_buttons.alpha',
                  (t) => t.negrito === 0.5 && t['obj_pause_buttons.alpha'] === 1, 'the pause menu');
    check(true, 'hiding the page pauses the level');
    await page.evaluate(() => { delete document.visibilityState; });
    await shot(page, '4-paused');

    // A reload keeps the difficulty. The calibration dialog, typed into the page's own input,
    // sets a fast play clock, and with notes taken at the line the level is completed with a
    // score when its song ends.
    await page.close();
    page = await newPage();
    // The second visit, on the same slow network: the offline copy answers.
    const second = await timedVisit(page, server.url + '?set=hack=1', server);
    Object.assign(figures, { secondVisitSplashMs: second.splashMs, secondVisitBytes: second.bytes });
    check((await trace(page, 'dificultad')).dificultad === 'HARD', 'a reload keeps the difficulty');
    // The options panel: its volume is saved with the game's data, and its tap test opens over
    // the splash (Escape leaves it, saving nothing).
    await page.tap('#options-button');
    await page.waitForSelector('#options', { visible: true });
    await page.evaluate(() => {
      const r = document.getElementById('opt-volume');
      r.value = 40;
      r.dispatchEvent(new Event('input'));
    });
    check((await page.evaluate(() => window.kestrune.options())).volume === 40,
          'the options panel sets the volume');
    await page.tap('#opt-tap-test');
    await waitFor(page, 'texts', (t) => t.texts.includes('TAP TEST'), 'the tap test');
    check(await page.evaluate(() => document.getElementById('options').style.display === 'none'),
          'the options panel opens the tap test over the game');
    await page.keyboard.press('Escape');
    await waitFor(page, 'texts', (t) => !t.texts.includes('TAP TEST'), 'the tap test to close');
    await toSongScreen(page);
    await tapOn(page, 'rm_menu', 285, 1290, 'the calibration button', {
      taken: () => true,  // it opens the page's dialog, which the next line waits for
    });
    await page.waitForSelector('#dialog-input', { visible: true });
    check(await page.evaluate(() => document.activeElement.id === 'dialog-input'),
          'the calibration dialog is a focused input (the phone keyboard comes up)');
    await page.keyboard.type('400');
    await page.keyboard.press('Enter');
    await waitFor(page, 'calibration', (t) => t.calibration === 400, 'the calibration to take');
    records = 'pianorecord2[0],pianorecord2[1],pianorecord2[2],nivel';
    const old = await trace(page, records);
    // The song change and the level's start on a page four times slower (Chromium's CPU
    // throttling), as on a slow phone.
    figures.picturesMadeMs = await picturesMade(page);
    await page.emulateCPUThrottling(4);
    const changeAt4x = await songChanges(page);
    const start4x = await levelStart(page);
    await page.emulateCPUThrottling(1);
    check(true, 'four times slower, a song change and the level after it play their tracks');
    const parts = (f) => [f.worstLogicMs, f.worstSoundMs, f.worstDrawMs, f.worstSpareMs];
    Object.assign(figures, { songChangeWorstFrameMs4x: changeAt4x.worstWorkMs,
                             songChangeWorstFrameParts4x: parts(changeAt4x),
                             levelStartWorstFrameParts4x: parts(start4x.figures),
                             songChangeDroppedMs4x: changeAt4x.droppedMs,
                             levelStartWorstFrameMs4x: start4x.figures.worstWorkMs,
                             levelStartDroppedMs4x: start4x.figures.droppedMs });
    await waitFor(page, 'obj_prueba_lvl.completed', (t) => t['obj_prueba_lvl.completed'] === 1,
                  'the level to be completed (its song ends)', 240000);
    await sleep(800);
    await shot(page, '5-completed');
    raised = await trace(page, records);
    slot = `pianorecord2[${raised.nivel}]`;
    check(raised[slot] > old[slot], `completing the level raises its record (${old[slot]} -> ${raised[slot]})`);
    await stored(page);  // the record's save written back into IndexedDB
    await page.close();
    check(errors.length === 0, `no errors on the page${errors.length ? ': ' + errors.join(' | ') : ''}`);

    // Storage refused (a private window): the game plays on and says so on the console.
    const refused = await newPage();
    const said = [];
    refused.on('console', (m) => said.push(m.text()));
    await refused.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new Error('refused'); } });
      delete window.AudioWorkletNode;  // and an older browser's sound
    });
    // Its address also holds a value that cannot be set: named on the console, left out, and the
    // game starts with the others.
    await openGame(refused, server.url + '?set=nivel=abc&set=hack=1&set=gamemodes=2');
    await toSongScreen(refused);
    check(said.some((t) => /kestrune: .*(storage|saved data)/.test(t)),
          'storage refused: the game plays on to the song screen and tells the console');
    check(said.some((t) => t.includes('kestrune: ?set=nivel=abc: nivel takes a whole number')) &&
          (await trace(refused, 'hack')).hack === 1,
          'a bad ?set= is named on the console and the game starts with the other values');
    const older = await levelStart(refused);
    check(older.figures.audioOut === 'page', 'without AudioWorklet the page plays the sound itself, ' +
          'and the play clock locks onto the level track as heard');
    await refused.close();

    // No WebAssembly: a plain message instead of a blank page.
    const noWasm = await newPage();
    await noWasm.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await noWasm.goto(server.url, { waitUntil: 'load' });
    const text = await noWasm.evaluate(() => {
      const m = document.getElementById('message');
      return getComputedStyle(m).display === 'none' ? '' : m.textContent;
    });
    check(/WebAssembly/.test(text), `a browser without WebAssembly is told so ("${text}")`);
    await noWasm.close();

    // Offline: with the server gone, the service worker's copy starts the game, and the
    // browser's storage still has the record and the calibration.
    server.stop();
    await sleep(300);
    page = await newPage();
    await openGame(page, server.url);
    check(true, 'with the server stopped the installed copy starts offline');
    const kept = await trace(page, records);
    check(kept[slot] === raised[slot], `a reload keeps the record (${kept[slot]})`);
    check((await trace(page, 'calibration')).calibration === 400, 'a reload keeps the calibration');
    check((await page.evaluate(() => window.kestrune.options())).volume === 40,
          'a reload keeps the options');
  } finally {
    await close();
    server.stop();
  }
  fs.writeFileSync(path.join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log('figures: ' + JSON.stringify(figures));
  console.log(`screenshots in ${out}`);
  if (failures()) {
    console.log(`${failures()} check(s) failed`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(`FAIL ${e.stack || e}`);
  process.exit(1);
});
