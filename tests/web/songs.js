// The player's own songs in the browser build, on a phone's viewport in headless Chromium:
// songs added through the page's file picker (a song with a simfile written here, a lone audio
// file that the chart maker charts, a beatmap archive, a five-fret song folder's files), a file
// that is no audio refused in one line, a refused browser storage leaving the library as it
// was; MY SONGS opened and its levels played to completion by touch, their records found after
// a reload; songs removed from the options panel, their records and audio with them. The
// audio and the charts are made here (song_fixtures.js).
//   node songs.js --site DIR [--out DIR] [--chromium PATH]
//                 [--long-song MINUTES [--long-format FORMAT] [--long-decoder page] [--long-only]]
// --long-song also adds a song of that many minutes (FORMAT mp3, the default, wav, ogg, flac or
// opus, made by Debian's encoders) in a browser of its own, plays it for a while, and prints the
// tab's memory before it and at its peaks while adding and playing; --long-decoder page has the
// page's own decoders take it, as without the songs' decoder; --long-only skips the rest.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { option, siteOptions, sleep, check, failures, serve, launch, phonePage, trace, waitFor, settled,
        startGame, openGame, tapOn } = require('./helpers');
const { clickWav, simfile, oszArchive, fiveFretFolder } = require('./song_fixtures');
const { songsLine, pick, library, storedAudio, toMySongs, chooseSong, playToEnd, recordOf,
        removeInPanel } = require('./song_steps');
const { longSong } = require('./song_memory');

const { site, chromium } = siteOptions();
const longMinutes = Number(option('--long-song', 0));
const longFormat = option('--long-format', 'mp3');
// The long song alone, without the test of the songs before it.
const longOnly = process.argv.includes('--long-only');
// 'page': the long song decoded by the page's own decoders, as without the songs' decoder.
const longDecoder = option('--long-decoder', 'worker');
// The desktop's chart tool, whose charts a lone song's must be.
const chartTool = process.env.KES_CHART || path.join(__dirname, '../../build/tools/chart/kestrune-chart');

// A phone's tab: its errors, but for Chromium's own word on this machine's missing sound card
// (not the page's) and the storage refusals the test brings about.
const newPhonePage = (browser, errors) =>
  phonePage(browser, errors, { ignore: /favicon|storage refused|from the audio device/ });

// Songs made for other rhythm games: a beatmap archive (.osz) picked alone, and a five-fret
// song folder picked as its files. Each played to its end by touch, then found with its record
// after a reload.
async function otherGames(newPage, server, work) {
  let page = await newPage();
  const said = [];
  page.on('console', (m) => said.push(m.text()));
  await openGame(page, server.url);
  // Its audio and its charts come from inside the archive, each difficulty from the beatmap of
  // its rank, on the beatmaps' four lanes.
  const fromZip = await pick(page, [oszArchive(work, 'Mapped.osz')]);
  check(/^Added: Mapped \(EASY, HARD, INSANE\)/.test(fromZip),
        `a picked .osz archive is added ("${fromZip}")`);
  let songs = await library(page);
  const mapId = Object.keys(songs).find((id) => /title = Mapped/.test(songs[id]['song.ini']));
  check(mapId && /\[EASY\][^[]*source = osu/.test(songs[mapId]['song.ini']) &&
        /\[INSANE\][^[]*source = osu/.test(songs[mapId]['song.ini']),
        'the archive\'s song is charted by its own beatmaps');
  check(mapId && (await storedAudio(page)).includes(`${mapId}/audio.wav`),
        'the audio from inside the archive is kept as a blob');

  // The folder's files picked together: its notes.mid charts all three difficulties on five
  // lanes, its tempo change honoured, and both its Ogg stems are kept.
  const frets = fiveFretFolder(work);
  const fromFolder = await pick(page, frets.files);
  check(/^Added: Five Frets \(EASY, HARD, INSANE\)/.test(fromFolder),
        `a five-fret song folder's files are added ("${fromFolder}")`);
  songs = await library(page);
  const fretsId = Object.keys(songs).find((id) => /title = Five Frets/.test(songs[id]['song.ini']));
  const ini = fretsId ? songs[fretsId]['song.ini'] : '';
  check(['EASY', 'HARD', 'INSANE'].every((d) =>
    new RegExp(`\\[${d}\\][^[]*source = mid[^[]*lanes = 5`).test(ini)),
        'every difficulty of the five-fret song comes from its notes.mid, on five lanes');
  // The chart file's entries are ticks of 1/60 s; lane code 6 is its end marker. The last
  // note lies after the tempo change.
  const entries = {};
  for (const m of ((fretsId && songs[fretsId]['EASY.txt']) || '').matchAll(/(Nota|Alarm)_\[(\d+)\] = ([0-9.]+)/g))
    (entries[m[2]] = entries[m[2]] || {})[m[1]] = Number(m[3]);
  const noteTimes = Object.values(entries).filter((e) => e.Nota >= 1 && e.Nota <= 5).map((e) => e.Alarm / 60);
  const last = frets.seconds[frets.seconds.length - 1], lastRead = Math.max(...noteTimes);
  check(noteTimes.length === frets.seconds.length && Math.abs(lastRead - last) < 0.002,
        `the five-fret notes follow the MIDI tempo change (${noteTimes.length} notes, the last at ` +
        `${lastRead.toFixed(3)} s, ${last} s in the file)`);
  // The archive's WAV (handed to the worker as a blob of the game's copy) and both Ogg stems.
  check(['audio.wav', 'song.ogg', 'guitar.ogg'].every((f) =>
    said.some((t) => new RegExp(`kestrune: \\S*${f.replace('.', '\\.')}: decoded by the songs' decoder`).test(t))),
        'the archive\'s WAV and the Ogg stems are decoded by the songs\' decoder');
  const blobs = await storedAudio(page);
  check(fretsId && ['song.ogg', 'guitar.ogg'].every((f) => blobs.includes(`${fretsId}/${f}`)),
        'the song and its guitar stem are kept as blobs');

  // Each played to its end: the five-fret song with its stems mixed, on five lanes.
  const played = {};
  for (const [title, id, lanes, lanesX] of [['Five Frets', fretsId, 5, [72, 216, 360, 504, 648]],
                                             ['Mapped', mapId, 4, [90, 270, 450, 630]]]) {
    await page.evaluate(() => { document.getElementById('songs-line').style.display = 'none'; });
    said.length = 0;
    // A completed level goes back to the song screen by itself.
    if ((await trace(page, 'scene')).scene === 'rm_valores') await toMySongs(page);
    else await settled(page, 'rm_menu', 60000);
    check(await chooseSong(page, title), `the song screen steps to ${title}`);
    const done = await playToEnd(page, lanesX);
    check(done['obj_prueba_lvl.completed'] === 1 && done.song_id === id,
          `${title}'s level is played to its end by touch`);
    check(done['obj_prueba_lvl.song_lanes'] === lanes,
          `${title} plays on ${lanes} lanes (${done['obj_prueba_lvl.song_lanes']})`);
    played[title] = { id, difficulty: done.dificultad, record: recordOf(await library(page), id, done.dificultad) };
    check(played[title].record > 0, `${title} keeps a record on ${done.dificultad} (${played[title].record})`);
    if (title === 'Five Frets') {
      // No other song of the library lasts 9 s.
      const ready = said.map((t) => /song audio ready: ([0-9.]+) s/.exec(t)).filter(Boolean).map((m) => m[1]);
      check(ready.includes('9.0'),
            `the guitar stem is mixed into the song's audio (${ready.join(', ')} s; the longer stem 9 s)`);
    }
  }
  await page.close();

  page = await newPage();
  await openGame(page, server.url);
  songs = await library(page);
  for (const [title, p] of Object.entries(played))
    check(p.record > 0 && recordOf(songs, p.id, p.difficulty) === p.record,
          `after a reload ${title}'s record is kept (${recordOf(songs, p.id, p.difficulty)})`);

  // Removed through the options panel's list, which asks once more: gone with its records and
  // its audio, after a reload too, the other songs kept.
  const keep = await removeInPanel(page, mapId, false);
  check(/^Remove Mapped and its records\?$/.test(keep.asked) && keep.line === '' &&
        (await library(page))[mapId], `a removal asks once more, and Keep keeps the song ("${keep.asked}")`);
  const removed = await removeInPanel(page, fretsId, true);
  check(removed.line === 'Removed: Five Frets', `the player is told of the removal ("${removed.line}")`);
  await page.close();
  page = await newPage();
  await openGame(page, server.url);
  songs = await library(page);
  let left = await storedAudio(page);
  check(!songs[fretsId] && songs[mapId] && recordOf(songs, mapId, played.Mapped.difficulty) === played.Mapped.record,
        `after a reload the removed song is gone, the others and their records kept (${Object.keys(songs)})`);
  check(!left.some((k) => k.startsWith(fretsId + '/')) && left.includes(`${mapId}/audio.wav`),
        `the removed song's audio is deleted from the browser storage (${left.join(', ')})`);
  // The last of them removed: the game is as it was with no songs of the player's.
  for (const id of Object.keys(songs)) await removeInPanel(page, id, true);
  await page.close();
  page = await newPage();
  await openGame(page, server.url);
  left = await storedAudio(page);
  check(Object.keys(await library(page)).length === 0 && left.length === 0 &&
        (await trace(page, 'Albun_Maximo')).Albun_Maximo === 2,
        `with every song removed there are two albums and no audio is kept (${left.length})`);
  await page.close();
}

// A song's id as the desktop computes it from its audio file.
function fnvId(bytes) {
  let h = 14695981039346656037n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 1099511628211n) & 0xffffffffffffffffn;
  return (h >> 16n).toString(16).padStart(12, '0');
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-songs-'));
  if (longOnly && longMinutes > 0) {
    const server = await serve(site);
    const figures = {};
    try {
      await longSong(server, work, longMinutes, figures, chromium, newPhonePage, longFormat, longDecoder);
    } finally {
      server.stop();
      fs.rmSync(work, { recursive: true, force: true });
    }
    console.log('figures: ' + JSON.stringify(figures));
    if (failures()) process.exit(1);
    return;
  }
  const bells = path.join(work, 'tinbells.wav'), sm = path.join(work, 'tinbells.sm');
  fs.writeFileSync(bells, clickWav(8));
  fs.writeFileSync(sm, simfile('tinbells.wav'));
  // The lone song an MP3 made by lame (the test command installs it): decoded by the songs'
  // decoder, its encoder delay and padding dropped by its gapless header.
  const loneWav = path.join(work, 'walk.wav'), lone = path.join(work, 'Drum Walk.mp3');
  fs.writeFileSync(loneWav, clickWav(10));
  execFileSync('lame', ['--quiet', '-b', '128', loneWav, lone]);
  const broken = path.join(work, 'broken.mp3');
  fs.writeFileSync(broken, 'this is no audio at all, only words\n'.repeat(40));
  const cut = path.join(work, 'Cut.wav');
  const whole = clickWav(4);
  fs.writeFileSync(cut, whole.subarray(0, whole.length / 2));
  const later = path.join(work, 'Later.wav');
  fs.writeFileSync(later, clickWav(3));
  const laterWav = path.join(work, 'stroll.wav'), laterMp3 = path.join(work, 'Stroll.mp3');
  fs.writeFileSync(laterWav, clickWav(6));
  execFileSync('lame', ['--quiet', '-b', '128', laterWav, laterMp3]);

  const server = await serve(site);
  const figures = {};
  const { browser, close } = await launch(chromium, { autoplay: 'no-user-gesture-required' });
  try {
    const errors = [];
    const newPage = () => newPhonePage(browser, errors);
    let page = await newPage();
    const heard = [];
    page.on('console', (m) => heard.push(m.text()));
    // The development switch takes every note at the line: the level completes whatever the
    // taps meet.
    await openGame(page, server.url + '?set=hack=1');
    check((await trace(page, 'Albun_Maximo')).Albun_Maximo === 2,
          'with no songs of the player\'s there are two albums');

    // A song with its simfile, picked together: one song, its chart from the simfile.
    const added = await pick(page, [bells, sm]);
    check(/^Added: Tin Bells \(EASY, HARD, INSANE\)/.test(added),
          `the picked song and simfile are added ("${added}")`);
    // A lone audio file: the chart maker charts every difficulty.
    const made = await pick(page, [lone]);
    check(/^Added: Drum Walk \(EASY, HARD, INSANE\)/.test(made),
          `a song without a chart gets charts made ("${made}")`);
    // A file that is no audio: one line naming it and why.
    const refused = await pick(page, [broken]);
    check(/^Not added: .*broken\.mp3: not audio this browser can decode/.test(refused),
          `a file that is no audio is refused in one line ("${refused}")`);
    // A WAV cut short, its header claiming twice what is left: the songs' decoder refuses it as
    // the desktop does, in the desktop's words.
    const cutShort = await pick(page, [cut]);
    check(/^Not added: .*Cut\.wav: lying about its length/.test(cutShort),
          `a WAV that lies about its length is refused as on the desktop ("${cutShort}")`);

    let songs = await library(page);
    const ids = Object.keys(songs);
    check(ids.length === 2, `the library holds the two songs (${ids.length})`);
    const bellsId = ids.find((id) => /title = Tin Bells/.test(songs[id]['song.ini']));
    const walkId = ids.find((id) => /title = Drum Walk/.test(songs[id]['song.ini']));
    check(bellsId && /\[EASY\][^[]*source = sm/.test(songs[bellsId]['song.ini']) &&
          /\[HARD\][^[]*source = made/.test(songs[bellsId]['song.ini']),
          'the simfile song\'s EASY chart comes from the simfile, the others are made');
    const bellsSeconds = bellsId && Number(/seconds = ([0-9.]+)/.exec(songs[bellsId]['song.ini'])[1]);
    check(bellsSeconds === 8, `the WAV is added at its whole length (${bellsSeconds} s)`);
    check(walkId && /\[INSANE\][^[]*source = made/.test(songs[walkId]['song.ini']),
          'the lone song\'s charts are made');
    const walkSeconds = walkId && Number(/seconds = ([0-9.]+)/.exec(songs[walkId]['song.ini'])[1]);
    check(Math.abs(walkSeconds - 10) < 0.005,
          `the MP3 is as long as the sound it was made from, its encoder delay dropped (${walkSeconds} s)`);
    // The WAV and the MP3 go through the songs' decoder (its worker), the MP3's length above
    // its own; the file that is no audio of any kind it reads to the page's own decoders.
    const by = (name, who) => heard.some((t) => t.includes(`kestrune: ${name}: ${who}`));
    check(by('tinbells.wav', 'decoded by the songs\' decoder') &&
          by('Drum Walk.mp3', 'decoded by the songs\' decoder') && by('broken.mp3', 'the page decodes it'),
          'the WAV and the MP3 are decoded by the songs\' decoder, the file that is no audio by the page (' +
          heard.filter((t) => /kestrune: (tinbells|Drum Walk|broken)/.test(t)).join('; ') + ')');
    // A song to chart is charted in the songs' decoder's worker, off the page's thread, into
    // the charts the desktop's add makes of the same file.
    check(by('Drum Walk.mp3', 'decoded by the songs\' decoder, which charted it') &&
          by('tinbells.wav', 'decoded by the songs\' decoder, which charted it'),
          'the songs to chart are charted in the songs\' decoder\'s worker');
    const desktop = JSON.parse(execFileSync(chartTool, ['song', 'add', lone, '--data', path.join(work, 'desktop')],
                                            { encoding: 'utf8' }));
    const counted = ['EASY', 'HARD', 'INSANE'].map((d) =>
      Number((new RegExp(`\\[${d}\\][^[]*notes = (\\d+)`).exec(walkId ? songs[walkId]['song.ini'] : '') || [])[1]));
    check(counted.every((n, i) => n > 0 && n === desktop[['EASY', 'HARD', 'INSANE'][i]].notes) &&
          walkId && songs[walkId]['INSANE.txt'] ===
            fs.readFileSync(path.join(work, 'desktop', 'songs', desktop.id, 'INSANE.txt'), 'utf8'),
          `the lone song's charts are the desktop's (${counted.join(', ')} notes; the desktop's ` +
          `${['EASY', 'HARD', 'INSANE'].map((d) => desktop[d].notes).join(', ')})`);
    // The page takes a picked file's id from its bytes read a piece at a time: the same id as
    // the desktop's, the top 48 bits of the whole file's 64-bit FNV-1a.
    check(bellsId === fnvId(fs.readFileSync(bells)) && walkId === fnvId(fs.readFileSync(lone)),
          `the songs' ids are their files' hashes, as on the desktop (${bellsId}, ${walkId})`);
    check(ids.every((id) => !Object.keys(songs[id]).some((f) => /\.(wav|mp3)$/.test(f))),
          'no audio is kept in the game\'s file tree');
    const keys = (await storedAudio(page)).sort();
    check(JSON.stringify(keys) === JSON.stringify([`${bellsId}/tinbells.wav`, `${walkId}/Drum_Walk.mp3`].sort()),
          `the songs' audio is kept as blobs in IndexedDB (${keys.join(', ')})`);

    // The browser's storage refuses more: the song is not added, the player is told, the
    // library is as it was.
    await page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      window.restorePut = () => { IDBObjectStore.prototype.put = put; };
      // The songs' store alone: the game's own data still saves meanwhile.
      IDBObjectStore.prototype.put = function (...args) {
        if (this.transaction.db.name !== 'kestrune-songs') return put.apply(this, args);
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    // And the page's own decoders take the file, as they do when the worker cannot start.
    await page.evaluate(() => { window.kestruneNoDecoderWorker = true; });
    const full = await pick(page, [later]);
    await page.evaluate(() => { window.restorePut(); window.kestruneNoDecoderWorker = false; });
    check(by('Later.wav', 'the page decodes it'), 'without the songs\' decoder the page decodes the WAV');
    check(/^Not added: Later: the browser refused to store its audio/.test(full),
          `a refused storage tells the player ("${full}")`);
    check(JSON.stringify(Object.keys(await library(page)).sort()) === JSON.stringify(ids.sort()),
          'a refused storage leaves the library as it was');
    // An MP3 without the songs' decoder: the page's WebCodecs path, its encoder delay and
    // padding dropped by the same gapless header.
    await page.evaluate(() => { window.kestruneNoDecoderWorker = true; });
    const strolled = await pick(page, [laterMp3]);
    await page.evaluate(() => { window.kestruneNoDecoderWorker = false; });
    const strollIni = Object.values(await library(page)).map((f) => f['song.ini'])
      .find((t) => /title = Stroll/.test(t || '')) || '';
    const strollSeconds = Number((/seconds = ([0-9.]+)/.exec(strollIni) || [])[1]);
    check(/^Added: Stroll/.test(strolled) && by('Stroll.mp3', 'the page decodes it') &&
          Math.abs(strollSeconds - 6) < 0.005 && /\[INSANE\][^[]*source = made/.test(strollIni),
          `without the songs' decoder the page decodes an MP3 to its sound's length and the game charts it ("${strolled}", ${strollSeconds} s)`);

    // MY SONGS, the simfile song on EASY, played to its end; shots fired by touch on the way.
    await page.evaluate(() => { document.getElementById('songs-line').style.display = 'none'; });
    await toMySongs(page);
    check(await chooseSong(page, 'Tin Bells'), 'the song screen\'s arrows step to the song');
    for (let i = 0; i < 3 && (await trace(page, 'dificultad')).dificultad !== 'EASY'; i++) {
      const before = (await trace(page, 'dificultad')).dificultad;
      await tapOn(page, 'rm_menu', 135, 1290, 'the difficulty button',
                  { fields: 'dificultad', taken: (x) => x.dificultad !== before });
    }
    check((await trace(page, 'dificultad')).dificultad === 'EASY', 'the song plays on EASY');
    const done = await playToEnd(page, [90, 270, 450, 630]);
    check(done.sound >= 200, `the level plays the song's own audio (sound ${done.sound})`);
    check(done['obj_prueba_lvl.completed'] === 1,
          `the level is completed when the song ends (${done.scene}, frame ${done.frame})`);
    check(done.song_id === bellsId, 'the level is the song\'s');
    // The WAV read from its blob by the songs' decoder, at its whole length.
    check(heard.some((t) => /song audio ready: 8\.0 s/.test(t)) &&
          heard.filter((t) => t.includes('kestrune: tinbells.wav: decoded by the songs\' decoder')).length === 2,
          'the song\'s 8 s of audio are read for the level by the songs\' decoder');
    const record = /EASY\s*=\s*([0-9.]+)/.exec((await library(page))[bellsId]['records.ini'] || '');
    check(record && Number(record[1]) > 0, `completing the level keeps a record (${record && record[1]})`);

    // A reload: MY SONGS is there, and so is the record.
    await page.close();
    page = await newPage();
    await openGame(page, server.url);
    check((await trace(page, 'Albun_Maximo')).Albun_Maximo === 3, 'after a reload MY SONGS is there');
    songs = await library(page);
    const kept = /EASY\s*=\s*([0-9.]+)/.exec((songs[bellsId] || {})['records.ini'] || '');
    check(kept && record && kept[1] === record[1], `after a reload the record is kept (${kept && kept[1]})`);

    // A song whose audio the browser has lost (its storage cleared): the player is told.
    await page.evaluate((key) => new Promise((resolve) => {
      const r = indexedDB.open('kestrune-songs', 1);
      r.onsuccess = () => {
        const t = r.result.transaction('audio', 'readwrite');
        t.objectStore('audio').delete(key);
        t.oncomplete = () => { r.result.close(); resolve(); };
      };
    }), `${walkId}/Drum_Walk.mp3`);
    await toMySongs(page);
    await chooseSong(page, 'Drum Walk');
    const lost = await songsLine(page, 'the lost audio', 15000);
    check(/^This song cannot be played: Drum_Walk\.mp3 is not in the browser storage/.test(lost),
          `a song whose audio is gone says so ("${lost}")`);

    // The address starts a song's level at once, as the desktop's --song; an id the library
    // does not hold leaves the game on its menus and says so on the console.
    await page.close();
    page = await newPage();
    await startGame(page, server.url + '?song=' + bellsId);
    const direct = await waitFor(page, 'scene,song_id', (t) => t.scene === 'Niveles',
      'the level of ?song=');
    check(direct.song_id === bellsId, `?song=ID starts that song's level (${direct.song_id})`);
    await page.close();
    page = await newPage();
    const said = [];
    page.on('console', (m) => said.push(m.text()));
    await openGame(page, server.url + '?song=0123456789ab');
    const told = (t) => t.includes('kestrune: ?song=0123456789ab: no such song in the library');
    for (const until = Date.now() + 15000; !said.some(told) && Date.now() < until;) await sleep(50);
    // Half a second of the game's frames after it said so, still on the splash.
    const toldAt = (await trace(page, 'frame')).frame;
    const ranOn = await waitFor(page, 'frame,scene', (t) => t.frame >= toldAt + 30, 'the game to run on');
    check(ranOn.scene === 'rm_valores' && said.some(told),
          'an unknown ?song= is said on the console and the game stays on its menus');
    await page.close();
    await otherGames(newPage, server, work);
    check(errors.length === 0, `no errors on the page${errors.length ? ': ' + errors.join(' | ') : ''}`);
    await browser.close();
    if (longMinutes > 0) {
      await longSong(server, work, longMinutes, figures, chromium, newPhonePage, longFormat, longDecoder);
    }
  } finally {
    await close();
    server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  if (Object.keys(figures).length) console.log('figures: ' + JSON.stringify(figures));
  if (failures()) {
    console.log(`${failures()} check(s) failed`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(`FAIL ${e.stack || e}`);
  process.exit(1);
});
