// Timed taps in the browser: level 1 on INSANE played by touch in headless Chromium on a phone's
// viewport, every one of its 381 notes tapped EARLY ms before it reaches the hit line, each touch
// handed to the page DELAY ms after it happened (dispatched late, carrying the moment it happened
// as its time stamp, as a phone's browser hands over a touch), with the page at full speed and
// slowed down by Chromium's CPU throttling. Every run must score what the autoplay scores
// (571,500) with full life. Prints the table of runs (and writes it as JSON).
//   node timed_taps.js --site DIR [--out DIR] [--chromium PATH] [--rates 1,4,6]
//                      [--early 30,100] [--delays 0,16,40,100] [--jobs 3]
'use strict';
const fs = require('fs');
const path = require('path');
const { option, siteOptions, sleep, serve, launch, phonePage, trace, waitFor, settled, startGame,
        tapOn, toAlbums } = require('./helpers');

const numbers = (text) => text.split(',').map(Number);
const { site, out, chromium } = siteOptions();
const rates = numbers(option('--rates', '1,4,6'));
const earlies = numbers(option('--early', '30,100'));
const delays = numbers(option('--delays', '0,16,40,100'));
const jobs = Math.max(1, Number(option('--jobs', '3')));

const kAutoplayScore = 1500 * 381;

// Level 1's notes from its chart file (level 1 plays track 2): the chart time in ticks and the
// lane code of each, up to the end marker (code 6).
function level1Notes() {
  const text = fs.readFileSync(path.join(__dirname, '../../charts/data/2.txt'), 'utf8');
  const alarm = {}, nota = {};
  for (const m of text.matchAll(/^(Alarm_|Nota_)\[(\d+)\] = ([-0-9.]+)/gm))
    (m[1] === 'Alarm_' ? alarm : nota)[Number(m[2])] = Number(m[3]);
  const notes = [];
  for (let i = 1; i in nota && nota[i] !== 6; i++) notes.push({ tick: alarm[i], code: nota[i] });
  return notes;
}

// The touches of a whole level, made in the page itself (a script of the test's, not the
// game's): each note's moment on the page clock is reckoned from where the logic frames stand
// (their page-clock moment and the hit line's ticks, read again whenever a frame has run), so a
// slowed page's timers being late only makes the touch arrive later, never changes its stamp.
// A note of chart time t reaches the line when the line has run t + 150 ticks (60 a second).
function playInPage(args) {
  const { notes, earlyMs, delayMs, laneX, laneY } = args;
  const canvas = document.getElementById('canvas');
  const state = { sent: 0, latestMs: 0, ageSum: 0, done: false, counting: false, frames: [], ats: [] };
  window.timedTaps = state;
  let tl = -1, ticks = 0;
  const ups = [];  // fingers to lift, in order, with when they may be handed over
  let next = 0;    // the next note to tap
  const lastDue = notes[notes.length - 1].tick + 150;
  function reckon() {
    const now = Module._kes_timeline_ms();
    if (now !== tl) {
      tl = now;
      ticks = window.kestrune.trace('obj_linea.ticks')['obj_linea.ticks'];
      state.frames.push([tl, ticks]);
    }
  }
  function hand(e) {
    const r = canvas.getBoundingClientRect();
    const ev = new PointerEvent(e.type, {
      pointerId: e.id, pointerType: 'touch', isPrimary: false, bubbles: true, cancelable: true,
      clientX: r.left + e.x * r.width, clientY: r.top + e.y * r.height, button: 0,
      buttons: e.type === 'pointerdown' ? 1 : 0,
    });
    // The moment the finger moved, not the moment the page was told.
    Object.defineProperty(ev, 'timeStamp', { value: e.at });
    canvas.dispatchEvent(ev);
    if (e.type === 'pointerdown') {
      state.sent++;
      state.latestMs = Math.max(state.latestMs, performance.now() - e.at);
      state.ageSum += performance.now() - e.at;
    }
  }
  // A note's moment is reckoned again until its touch is handed over: the play clock follows
  // the music as heard, so the latest frames place it best.
  function step() {
    reckon();
    const now = performance.now();
    // The figures count from a second before the first note: the track's start, where the
    // clock first meets the music, is not part of the notes' timing.
    if (!state.counting && ticks > notes[0].tick + 150 - 60) {
      window.kestrune.figures();
      state.counting = true;
    }
    while (next < notes.length && typeof ticks === 'number') {
      const n = notes[next];
      const at = tl + (n.tick + 150 - ticks) * 1000 / 60 - earlyMs;
      if (now < at + delayMs) break;
      const id = 10 + n.code, x = laneX[n.code - 1], y = laneY;
      hand({ type: 'pointerdown', id, x, y, at });
      state.ats.push(at);
      ups.push({ type: 'pointerup', id, x, y, at: at + 20, handAt: at + 20 + delayMs });
      next++;
    }
    while (ups.length && ups[0].handAt <= performance.now()) hand(ups.shift());
    // On until the line has passed the last note, so that every note's crossing is seen.
    if (next < notes.length || ups.length || !(ticks > lastDue + 10)) setTimeout(step, 0);
    else state.done = true;
  }
  step();
}

// How long before each note actually reached the line its touch happened, from where the line
// stood at every frame seen (between two frames the line moves evenly).
function margins(notes, frames, ats) {
  const out = [];
  let k = 1;
  notes.forEach((n, i) => {
    const due = n.tick + 150;
    while (k < frames.length && frames[k][1] < due) k++;
    if (k >= frames.length || i >= ats.length) return;
    const [t0, a] = frames[k - 1], [t1, b] = frames[k];
    const crossing = b > a ? t0 + (t1 - t0) * (due - a) / (b - a) : t1;
    out.push(Math.round((crossing - ats[i]) * 10) / 10);
  });
  return out;
}

// One run: a fresh browser, the level started from the song screen by touch, played through.
async function run(server, notes, rate, earlyMs, delayMs) {
  const { close, browser } = await launch(chromium);
  try {
    const errors = [];
    const page = await phonePage(browser, errors, { consoleErrors: false });
    await startGame(page, `${server.url}?set=nivel=1&set=dificultad=INSANE&set=gamemodes=2`);
    await waitFor(page, 'scene', (t) => t.scene === 'rm_valores', 'the splash', 30000);
    // Splash, album screen, song screen, each tap sent once its screen takes it.
    await toAlbums(page);
    await tapOn(page, 'rm_Albunes', 360, 690, 'the first album\'s cover');
    await settled(page, 'rm_menu');
    await waitFor(page, 'scene,takes_taps,nivel,dificultad', (t) => t.scene === 'rm_menu' &&
      t.takes_taps === true && t.nivel === 1 && t.dificultad === 'INSANE', 'level 1 on INSANE', 20000);
    await page.emulateCPUThrottling(rate);
    await tapOn(page, 'rm_menu', 360, 690, 'the cover');
    await waitFor(page, 'scene', (t) => t.scene === 'Niveles', 'the level', 30000);
    // The touch zones of INSANE, for lane codes 1 to 5 (keys A, S, J, K, L), in the canvas's 0-1
    // coordinates: the zones lie on the screen as they are, whichever way the view is turned.
    const laneX = [72, 216, 360, 504, 648].map((x) => x / 720);
    await page.evaluate(playInPage, { notes, earlyMs, delayMs, laneX, laneY: 1100 / 1600 });
    // The level ends when the song screen comes back: its last trace in the level is the result.
    let end = null;
    for (const until = Date.now() + 240000; ; await sleep(100)) {
      const t = await trace(page, 'scene,puntaje,vida,grades');
      if (t.scene !== 'Niveles') break;
      end = t;
      if (Date.now() > until) throw new Error(`the level did not end: ${JSON.stringify(t)}`);
    }
    const f = await page.evaluate(() => window.kestrune.figures());
    const taps = await page.evaluate(() => window.timedTaps);
    await page.emulateCPUThrottling(1);
    return {
      rate, earlyMs, delayMs, score: end.puntaje, life: end.vida, grades: end.grades,
      taps: taps.sent, meanArrivalMs: taps.sent ? taps.ageSum / taps.sent : 0,
      latestArrivalMs: taps.latestMs, lateEvents: f.lateEvents, worstEventAgeMs: f.worstEventAgeMs,
      lateEventsClamped: f.lateEventsClamped, droppedMs: f.droppedMs, worstWorkMs: f.worstWorkMs,
      clockLeaps: f.clockLeaps, longestLeapMs: f.longestLeapMs, audioOut: f.audioOut,
      audioUnderruns: f.audioUnderruns, audioDepthMs: f.audioDepthMs, soundStalls: f.soundStalls,
      stalledMs: f.stalledMs, meanSyncErrorMs: f.meanSyncErrorMs, worstSyncErrorMs: f.worstSyncErrorMs,
      animationFramesPerSecond: f.animationFrames / f.seconds, errors,
      margins: margins(notes, taps.frames, taps.ats),
    };
  } finally {
    await close();
  }
}

async function main() {
  const notes = level1Notes();
  if (notes.length !== 381) throw new Error(`level 1 has ${notes.length} notes, not 381`);
  const server = await serve(site);
  const todo = [];
  for (const rate of rates) for (const early of earlies) for (const delay of delays)
    todo.push({ rate, early, delay });
  const rows = [];
  let failures = 0;
  const fmt = (v, d = 0) => (typeof v === 'number' ? v.toFixed(d) : String(v));
  try {
    // A few runs at once, each in its own browser: a level takes 80 s to play.
    const worker = async () => {
      for (let job; (job = todo.shift());) {
        let row;
        for (let attempt = 1; ; attempt++) {
          try {
            row = await run(server, notes, job.rate, job.early, job.delay);
          } catch (e) {
            row = { rate: job.rate, earlyMs: job.early, delayMs: job.delay, error: String(e.stack || e) };
          }
          row.attempts = attempt;
          // A run is played again only when it could not be judged: the level did not end (the
          // browser's sound stalled, and the play clock waits for the music) or a note was not
          // seen reaching the line.
          const m = row.margins || [];
          row.earliestMarginMs = m.length ? Math.min(...m) : null;
          row.valid = !row.error && m.length === notes.length;
          if (row.valid || attempt === 3) break;
          console.log(`     ${job.rate}x, ${job.early} ms early, ${job.delay} ms late: run again ` +
                      `(${row.error ? row.error.split('\n')[0] :
                        `${notes.length - m.length} notes not seen reaching the line`})`);
        }
        const ok = row.valid && row.score === kAutoplayScore && row.life === 100 && !row.errors?.length;
        if (!ok) failures++;
        console.log(`${ok ? 'ok  ' : 'FAIL'} ${row.rate}x, taps ${row.earlyMs} ms early, handed over ` +
                    `${row.delayMs} ms late: score ${row.score}, life ${row.life}, grades ` +
                    `${JSON.stringify(row.grades)}, ${fmt(row.droppedMs)} ms dropped, ` +
                    `arrivals ${fmt(row.meanArrivalMs)} / ${fmt(row.latestArrivalMs)} ms, every touch ` +
                    `at least ${fmt(row.earliestMarginMs, 1)} ms before its note, ${row.clockLeaps} ` +
                    `leaps of the clock (longest ${fmt(row.longestLeapMs)} ms)` +
                    (row.error ? ` (${row.error})` : '') +
                    (row.errors?.length ? ` (page errors: ${row.errors.join(' | ')})` : ''));
        delete row.margins;
        rows.push(row);
      }
    };
    await Promise.all(Array.from({ length: jobs }, worker));
  } finally {
    server.stop();
  }
  rows.sort((a, b) => a.rate - b.rate || b.earlyMs - a.earlyMs || a.delayMs - b.delayMs);
  console.log('\n| CPU | taps early | handed over late | score | life | taps arrived (mean / latest) | ' +
              'judged late | clamped | logic dropped | clock leaps (longest) | worst frame | frames/s | runs |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.rate}x | ${r.earlyMs} ms | ${r.delayMs} ms | ${fmt(r.score)} | ${fmt(r.life)} | ` +
                `${fmt(r.meanArrivalMs)} / ${fmt(r.latestArrivalMs)} ms | ${fmt(r.lateEvents)} | ` +
                `${fmt(r.lateEventsClamped)} | ${fmt(r.droppedMs)} ms | ${fmt(r.clockLeaps)} ` +
                `(${fmt(r.longestLeapMs)} ms) | ${fmt(r.worstWorkMs, 1)} ms | ` +
                `${fmt(r.animationFramesPerSecond)} | ${r.attempts} |`);
  }
  fs.writeFileSync(path.join(out, 'timed-taps.json'), JSON.stringify(rows, null, 2) + '\n');
  if (failures) {
    console.log(`${failures} run(s) did not score ${kAutoplayScore}`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(`FAIL ${e.stack || e}`);
  process.exit(1);
});
