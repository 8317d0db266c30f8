// The songs test's steps on the page: picking files through "Add song", reading the library
// the game keeps in its data folder and the audio the page keeps in IndexedDB, reaching MY SONGS
// and playing a song's level by touch, and removing a song from the options panel.
'use strict';
const path = require('path');
const { sleep, check, trace, waitFor, settled, tap, tapOn, toAlbums, stored } = require('./helpers');

// The line the page shows about songs, once it says something other than "Adding ...".
async function songsLine(page, what, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const t = await page.evaluate(() => {
      const b = document.getElementById('songs-line');
      return b.style.display === 'none' ? '' : b.textContent;
    });
    if (t && !/^Adding /.test(t)) return t;
    await sleep(50);
  }
  throw new Error(`no line about ${what}`);
}

// Through the options panel's "Add song" button and the file picker.
async function pick(page, files, timeoutMs = 60000) {
  await page.evaluate(() => { document.getElementById('songs-line').style.display = 'none'; });
  await page.tap('#options-button');
  await page.waitForSelector('#opt-add-song', { visible: true });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.tap('#opt-add-song')]);
  await chooser.accept(files);
  return songsLine(page, files.map((f) => path.basename(f)).join(', '), timeoutMs);
}

const library = (page) => page.evaluate(() => {
  const FS = Module.FS, dir = '/data/songs';
  const songs = {};
  let names = [];
  try { names = FS.readdir(dir); } catch (e) { return songs; }
  for (const id of names.filter((n) => /^[0-9a-f]{12}$/.test(n))) {
    const files = {};
    for (const f of FS.readdir(`${dir}/${id}`).filter((n) => n[0] !== '.'))
      files[f] = /\.(ini|txt)$/.test(f) ? FS.readFile(`${dir}/${id}/${f}`, { encoding: 'utf8' }) : '';
    songs[id] = files;
  }
  return songs;
});
const storedAudio = (page) => page.evaluate(() => new Promise((resolve) => {
  const r = indexedDB.open('kestrune-songs', 1);
  r.onupgradeneeded = () => r.result.createObjectStore('audio');
  r.onsuccess = () => {
    const q = r.result.transaction('audio').objectStore('audio').getAllKeys();
    q.onsuccess = () => { r.result.close(); resolve(q.result); };
  };
}));

// From the splash to MY SONGS' song screen, by touch: the album screen's left arrow wraps from
// the first album round to the third.
async function toMySongs(page) {
  await toAlbums(page);
  for (let i = 0; i < 3 && (await trace(page, 'Albun')).Albun !== 3; i++) {
    await tapOn(page, 'rm_Albunes', 90, 1090, 'the left arrow');
    await settled(page, 'rm_Albunes');
  }
  check((await trace(page, 'Albun')).Albun === 3, 'the album screen has a third album, MY SONGS');
  await tapOn(page, 'rm_Albunes', 360, 690, 'the cover of MY SONGS');
  await settled(page, 'rm_menu');
}

// On MY SONGS' song screen: the arrows until the song named is shown.
async function chooseSong(page, title) {
  for (let i = 0; i < 4; i++) {
    if ((await trace(page, 'song_title')).song_title === title) return true;
    await tapOn(page, 'rm_menu', 630, 1090, 'the right arrow');
    await settled(page, 'rm_menu');
  }
  return (await trace(page, 'song_title')).song_title === title;
}

// From the song screen, the shown song's level played to its end by touch, tapping the lanes
// at `lanesX` in turn: the trace at its completion, with the sound that played.
async function playToEnd(page, lanesX) {
  await tapOn(page, 'rm_menu', 360, 690, 'the cover');
  const t = await waitFor(page, 'scene,menu_song,playing', (x) => x.scene === 'Niveles' &&
    x.playing.includes(x.menu_song), 'the song\'s audio (read from IndexedDB) to play', 30000);
  // Well past the song's end: a loaded machine draws the level at a few frames a second.
  const until = Date.now() + 60000;
  const fields = 'scene,frame,obj_prueba_lvl.completed,obj_prueba_lvl.song_lanes,dificultad,song_id';
  let done = null;
  for (let lane = 0; Date.now() < until; lane++) {
    // Only into the level: once it is over the song screen comes back, whose arrows stand where
    // the lanes were.
    const x = await trace(page, fields);
    if (x.scene !== 'Niveles') {
      // Back on the song screen between two looks (a slow machine looks seldom): only a
      // completed level's banner leads there by itself. The level's last trace stands for it.
      if (done && x.scene === 'rm_menu') done['obj_prueba_lvl.completed'] = 1;
      break;
    }
    done = x;
    if (x['obj_prueba_lvl.completed'] === 1) break;
    await tap(page, lanesX[lane % lanesX.length], 1100);
    await sleep(250);
  }
  if (!done) throw new Error('the level was gone before it was first looked at');
  done.sound = t.menu_song;
  await stored(page);  // the record's write, saved in the frame the level was completed
  return done;
}

const recordOf = (songs, id, difficulty) => {
  const m = new RegExp(`${difficulty}\\s*=\\s*([0-9.]+)`).exec((songs[id] || {})['records.ini'] || '');
  return m ? Number(m[1]) : null;
};

// The remove button of a song in the options panel, tapped, and then Remove (or Keep): the
// question it asked, and the line the page said after.
async function removeInPanel(page, id, remove) {
  await page.evaluate(() => { document.getElementById('songs-line').style.display = 'none'; });
  await page.tap('#options-button');
  const button = `#opt-songs button[data-song="${id}"]`;
  await page.waitForSelector(button, { visible: true });
  await page.tap(button);
  const asked = await page.$eval(button, (b) => b.parentElement.querySelector('span').textContent);
  let line = '';
  if (remove) {
    await page.tap(button);
    line = await songsLine(page, 'the removal', 15000);
    await page.waitForFunction((b) => !document.querySelector(b), {}, button);
    await stored(page);  // the data folder written back, asked for before the line was said
  } else {
    await page.tap(`${button} + button`);
  }
  await page.tap('#opt-close');
  return { asked, line };
}

module.exports = { songsLine, pick, library, storedAudio, toMySongs, chooseSong, playToEnd, recordOf,
                   removeInPanel };
