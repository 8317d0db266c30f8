// The songs the browser's songs test adds, made here: sound synthesised as WAV (and encoded by
// Debian's lame and oggenc where a test needs those formats), a simfile, beatmaps in an .osz
// archive and a five-fret song folder whose notes.mid is written byte by byte.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

// A 16-bit stereo WAV at 44100 Hz: a short decaying click on every beat at 120 BPM from 1 s
// (where the charts' notes are), over a quiet tone.
function clickWav(seconds, tone = 220) {
  const rate = 44100, frames = Math.round(seconds * rate);
  const b = Buffer.alloc(44 + frames * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * 4, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22);
  b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * 4, 28); b.writeUInt16LE(4, 32);
  b.writeUInt16LE(16, 34); b.write('data', 36); b.writeUInt32LE(frames * 4, 40);
  let noise = 12345;
  for (let f = 0; f < frames; f++) {
    const t = f / rate;
    const sinceBeat = t >= 1 ? (t - 1) % 0.5 : 1;
    noise = (noise * 1103515245 + 12345) & 0x7fffffff;
    const click = sinceBeat < 0.06 ? Math.exp(-sinceBeat * 60) * ((noise / 0x7fffffff) * 2 - 1) : 0;
    const v = 0.6 * click + 0.1 * Math.sin(2 * Math.PI * tone * t);
    const s = Math.max(-32767, Math.min(32767, Math.round(v * 32767)));
    b.writeInt16LE(s, 44 + f * 4);
    b.writeInt16LE(s, 46 + f * 4);
  }
  return b;
}

// A simfile for the clicks: 120 BPM, one quarter note on each beat from 1 s to 6.5 s.
function simfile(music) {
  const rows = [];
  for (let beat = 0; beat < 16; beat++) {
    const t = beat * 0.5;
    rows.push(t >= 1 && t <= 6.5 ? ['1000', '0100', '0010', '0001'][beat % 4] : '0000');
  }
  const measures = [];
  for (let m = 0; m < rows.length; m += 4) measures.push(rows.slice(m, m + 4).join('\n'));
  return `#TITLE:Tin Bells;\n#ARTIST:The Test;\n#MUSIC:${music};\n#OFFSET:0.000;\n` +
    '#BPMS:0.000=120.000;\n#STOPS:;\n#NOTES:\n     dance-single:\n     Test:\n     Easy:\n' +
    `     2:\n     0,0,0,0,0:\n${measures.join('\n,\n')}\n;\n`;
}

// An .osz archive (a zip, packed by python3's zipfile) of a WAV and two four-key beatmaps,
// Easy and Insane, notes at 0.5 s and a chord at 1 s.
function oszArchive(work, name) {
  const wav = path.join(work, 'map.wav'), osz = path.join(work, name);
  fs.writeFileSync(wav, clickWav(3));
  const beatmap = (version) => 'osu file format v14\n\n[General]\nAudioFilename: audio.wav\n' +
    'Mode: 3\n\n[Metadata]\nTitle:Mapped\nArtist:Mappers\nVersion:' + version +
    '\n\n[Difficulty]\nCircleSize:4\n\n[HitObjects]\n64,192,500,1,0,0:0:0:0:\n' +
    '448,192,1000,1,0,0:0:0:0:\n192,192,1000,1,0,0:0:0:0:\n';
  execFileSync('python3', ['-c', 'import sys, zipfile\n' +
    'with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n' +
    '    z.write(sys.argv[2], "audio.wav")\n' +
    '    z.writestr("m [Easy].osu", sys.argv[3])\n    z.writestr("m [Insane].osu", sys.argv[4])\n',
    osz, wav, beatmap('Easy'), beatmap('Insane')]);
  return osz;
}

// --- A standard MIDI file, as a five-fret song's notes.mid ---
function varLength(n) {
  const out = [n & 0x7f];
  for (n >>= 7; n > 0; n >>= 7) out.unshift((n & 0x7f) | 0x80);
  return out;
}
// One track chunk from [tick, bytes] events in tick order, its end-of-track event added.
function midiTrack(events) {
  const data = [];
  let last = 0;
  for (const [tick, bytes] of events) {
    data.push(...varLength(tick - last), ...bytes);
    last = tick;
  }
  data.push(0, 0xff, 0x2f, 0);
  const head = Buffer.alloc(8);
  head.write('MTrk', 0);
  head.writeUInt32BE(data.length, 4);
  return Buffer.concat([head, Buffer.from(data)]);
}
function midiFile(division, tracks) {
  const head = Buffer.alloc(14);
  head.write('MThd', 0);
  head.writeUInt32BE(6, 4);
  head.writeUInt16BE(1, 8);
  head.writeUInt16BE(tracks.length, 10);
  head.writeUInt16BE(division, 12);
  return Buffer.concat([head, ...tracks.map(midiTrack)]);
}
const metaText = (type, text) => [0xff, type, ...varLength(Buffer.byteLength(text)), ...Buffer.from(text)];
const tempo = (microsPerQuarter) =>
  [0xff, 0x51, 3, microsPerQuarter >> 16, (microsPerQuarter >> 8) & 0xff, microsPerQuarter & 0xff];

// The five-fret song's notes: 120 BPM until 4 s, 150 BPM after; a guitar note on every beat
// from 1 s to 6.4 s, frets 1-5 in turn, on Easy (keys 60-64), Hard (84-88) and Expert (96-100).
// Returns the seconds of each note, as the tempo map gives them.
const kDivision = 480;
function fiveFretNotes() {
  const ticks = [];
  for (let beat = 2; beat <= 14; beat++) ticks.push(beat * kDivision);
  const seconds = ticks.map((t) => (t <= 8 * kDivision ? t / kDivision * 0.5 : 4 + (t / kDivision - 8) * 0.4));
  const guitar = [[0, metaText(0x03, 'PART GUITAR')]];
  ticks.forEach((tick, i) => {
    for (const low of [60, 84, 96]) guitar.push([tick, [0x90, low + (i % 5), 100]]);
    for (const low of [60, 84, 96]) guitar.push([tick + 120, [0x80, low + (i % 5), 0]]);
  });
  guitar.sort((a, b) => a[0] - b[0]);
  const tempoTrack = [[0, metaText(0x03, 'Tempo')], [0, tempo(500000)], [8 * kDivision, tempo(400000)]];
  return { mid: midiFile(kDivision, [tempoTrack, guitar]), seconds };
}

// A five-fret song folder's files: song.ini, notes.mid, and its audio as Ogg Vorbis (oggenc):
// song.ogg (7 s) and a guitar.ogg stem of 9 s, so that the stems mixed last 9 s.
function fiveFretFolder(work) {
  const dir = path.join(work, 'Five Frets');
  fs.mkdirSync(dir, { recursive: true });
  const files = [];
  const put = (name, bytes) => { fs.writeFileSync(path.join(dir, name), bytes); files.push(path.join(dir, name)); };
  put('song.ini', '[song]\nname = Five Frets\nartist = The Test\ndelay = 0\n');
  const notes = fiveFretNotes();
  put('notes.mid', notes.mid);
  for (const [stem, seconds, tone] of [['song', 7, 220], ['guitar', 9, 330]]) {
    const wav = path.join(work, `${stem}.wav`);
    fs.writeFileSync(wav, clickWav(seconds, tone));
    execFileSync('oggenc', ['--quiet', '-q', '2', '-o', path.join(dir, `${stem}.ogg`), wav]);
    fs.rmSync(wav);
    files.push(path.join(dir, `${stem}.ogg`));
  }
  return { files, seconds: notes.seconds };
}

module.exports = { clickWav, simfile, oszArchive, fiveFretFolder };
