// The songs' decoder (kestrune-decoder.wasm, app/web/decoder_main.cpp) run in node through the
// calls its worker makes: WAVs and MP3s at the common rates, made here (the MP3s by lame), come
// out as the mixer's mono 16-bit at 44100 Hz, as long as the sound they were made from and with
// their clicks where the WAV has them (an MP3's encoder delay and padding dropped); a song to
// chart is charted in the decoder as the desktop's `kestrune-chart song add` charts it.
//   node --test tests/web/decoder_test.js   (KES_WEB_SITE: the built site; build-web/site;
//   KES_CHART: the desktop's kestrune-chart, build/tools/chart/kestrune-chart)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');
const { execFileSync } = require('child_process');

const site = process.env.KES_WEB_SITE || path.join(__dirname, '../../build-web/site');
const chartTool = process.env.KES_CHART || path.join(__dirname, '../../build/tools/chart/kestrune-chart');
const kMixerRate = 44100;

// The decoder's module as its worker loads it (it is built for a worker: the worker's names are
// given it), reading the file's bytes from a buffer where the worker reads them from a blob.
let loaded = null;
async function decoder() {
  if (loaded) return loaded;
  const js = path.join(site, 'kestrune-decoder.js');
  assert.ok(fs.existsSync(js), `${js} is missing: build the browser version first`);
  globalThis.self = globalThis;
  globalThis.importScripts = () => {};
  globalThis.location = { href: 'file://' + site + '/' };
  vm.runInThisContext(fs.readFileSync(js, 'utf8') + '\nglobalThis.KestruneDecoder = KestruneDecoder;');
  loaded = await globalThis.KestruneDecoder({ wasmBinary: fs.readFileSync(path.join(site, 'kestrune-decoder.wasm')) });
  return loaded;
}

// The decoder made ready to read these bytes, as the worker hands it a file.
async function readerOf(bytes) {
  const M = await decoder();
  M.kesRead = (at, out, n) => {
    const piece = bytes.subarray(at, at + n);
    M.HEAPU8.set(piece, out);
    return piece.length;
  };
  return M;
}

// The file decoded whole: its samples, or what refused it.
async function decode(bytes) {
  const M = await readerOf(bytes);
  const outs = M._malloc(16);
  try {
    const error = M.UTF8ToString(M._kes_open(bytes.length, outs, outs + 4, outs + 8));
    const known = M.HEAP32[outs >> 2] !== 0;
    if (error) return { error, known };
    const pieces = [];
    for (;;) {
      const at = M._kes_next(65536, outs) >> 1, count = M.HEAP32[outs >> 2];
      if (count <= 0) break;
      pieces.push(Int16Array.from(M.HEAP16.subarray(at, at + count)));
    }
    const samples = new Int16Array(pieces.reduce((n, p) => n + p.length, 0));
    let n = 0;
    for (const p of pieces) { samples.set(p, n); n += p.length; }
    return { error: M.UTF8ToString(M._kes_error()), known, samples };
  } finally {
    M._free(outs);
  }
}

// The file gathered and charted in the decoder, as its worker does for a song to chart: its
// length and each difficulty's notes as [seconds, lane], or what refused it.
async function chart(bytes) {
  const M = await readerOf(bytes);
  const outs = M._malloc(16);
  try {
    const error = M.UTF8ToString(M._kes_open(bytes.length, outs, outs + 4, outs + 8));
    if (error) return { error };
    while (M._kes_gather(1 << 16)) { /* the whole sound */ }
    const at = M._kes_chart(outs, outs + 8) >> 3, count = M.HEAP32[(outs + 8) >> 2];
    const frames = M.HEAPF64[outs >> 3], numbers = Array.from(M.HEAPF64.subarray(at, at + count));
    const charts = [];
    for (let i = 0; i < numbers.length;) {
      const n = numbers[i++], notes = [];
      for (let k = 0; k < n; k++, i += 2) notes.push([numbers[i], numbers[i + 1]]);
      charts.push(notes);
    }
    return { error: M.UTF8ToString(M._kes_error()), frames, charts };
  } finally {
    M._free(outs);
  }
}

// A 16-bit WAV: a sharp click every half second from 1 s, over a quiet tone.
function clicks(rate, channels, seconds) {
  const frames = Math.round(seconds * rate), bytes = frames * channels * 2;
  const b = Buffer.alloc(44 + bytes);
  b.write('RIFF', 0); b.writeUInt32LE(36 + bytes, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(channels, 22);
  b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * channels * 2, 28);
  b.writeUInt16LE(channels * 2, 32); b.writeUInt16LE(16, 34); b.write('data', 36);
  b.writeUInt32LE(bytes, 40);
  for (let f = 0; f < frames; f++) {
    const t = f / rate, since = t >= 1 ? (t - 1) % 0.5 : 1;
    const click = since < 0.03 ? Math.exp(-since * 100) * Math.sin(2 * Math.PI * 900 * since) : 0;
    const v = Math.round((0.7 * click + 0.05 * Math.sin(2 * Math.PI * 110 * t)) * 32767);
    for (let c = 0; c < channels; c++) b.writeInt16LE(v, 44 + (f * channels + c) * 2);
  }
  return b;
}

// Where each click starts in the decoded sound: the first sample of each half second from 1 s
// that reaches half of that half second's loudest.
function onsets(samples, seconds) {
  const found = [];
  for (let t = 1; t + 0.5 <= seconds; t += 0.5) {
    const from = Math.round((t - 0.1) * kMixerRate), to = Math.round((t + 0.3) * kMixerRate);
    let peak = 0;
    for (let i = from; i < to; i++) peak = Math.max(peak, Math.abs(samples[i]));
    let i = from;
    while (i < to && Math.abs(samples[i]) < peak / 2) i++;
    found.push(i);
  }
  return found;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-decoder-'));
test.after(() => fs.rmSync(work, { recursive: true, force: true }));

// Rates of every MPEG version, mono and stereo. Below 32 kbit/s a frame has no room for lame's
// gapless header, so those are asked for more.
const kMp3s = [
  { rate: 44100, channels: 2, lame: ['-b', '128'] },
  { rate: 48000, channels: 2, lame: [] },
  { rate: 32000, channels: 1, lame: [] },
  { rate: 22050, channels: 2, lame: [] },
  { rate: 16000, channels: 1, lame: ['-b', '64'] },
  { rate: 11025, channels: 2, lame: [] },
  { rate: 8000, channels: 1, lame: ['-b', '64'] },
];

for (const { rate, channels, lame } of kMp3s) {
  test(`an MP3 at ${rate} Hz, ${channels} channel(s), lines up with its WAV`, async () => {
    const seconds = 3.5;
    const wavFile = path.join(work, `${rate}-${channels}.wav`), mp3File = wavFile.replace(/wav$/, 'mp3');
    fs.writeFileSync(wavFile, clicks(rate, channels, seconds));
    execFileSync('lame', ['--quiet', ...lame, wavFile, mp3File]);
    const wav = await decode(fs.readFileSync(wavFile));
    const mp3 = await decode(fs.readFileSync(mp3File));
    assert.strictEqual(wav.error, '');
    assert.strictEqual(mp3.error, '', `the MP3 is refused: ${mp3.error}`);
    // The WAV resampled to the mixer's rate: its own length, to a frame.
    const length = Math.round(Math.round(seconds * rate) * kMixerRate / rate);
    assert.ok(Math.abs(wav.samples.length - length) <= 1, `WAV: ${wav.samples.length} frames, not ${length}`);
    const fiveMs = 0.005 * kMixerRate;
    assert.ok(Math.abs(mp3.samples.length - wav.samples.length) <= fiveMs,
              `MP3: ${mp3.samples.length} frames, the WAV ${wav.samples.length}`);
    const heard = onsets(mp3.samples, seconds), meant = onsets(wav.samples, seconds);
    heard.forEach((at, i) => assert.ok(Math.abs(at - meant[i]) <= fiveMs,
                                       `click ${i}: at frame ${at} in the MP3, ${meant[i]} in the WAV`));
  });
}

test('bytes that are no audio are left to the page, a cut WAV is refused as on the desktop', async () => {
  const words = await decode(Buffer.from('this is no audio at all, only words\n'.repeat(40)));
  assert.strictEqual(words.known, false);
  assert.notStrictEqual(words.error, '');
  const whole = clicks(44100, 2, 2);
  const cut = await decode(whole.subarray(0, whole.length / 2));
  assert.strictEqual(cut.known, true);
  assert.match(cut.error, /lying about its length/);
});

// The charts a lone song gets in the browser are made in the decoder's worker: they must be the
// desktop's for the same file, note for note, or a song added in the browser would play other
// charts than the same song added on the desktop.
test('a song charted in the decoder gets the charts the desktop\'s add makes', async () => {
  assert.ok(fs.existsSync(chartTool), `${chartTool} is missing: build kestrune-chart first`);
  const wavFile = path.join(work, 'charted.wav'), mp3File = path.join(work, 'Charted.mp3');
  fs.writeFileSync(wavFile, clicks(44100, 2, 20));
  execFileSync('lame', ['--quiet', '-b', '128', wavFile, mp3File]);
  for (const file of [wavFile, mp3File]) {
    const data = fs.mkdtempSync(path.join(work, 'data-'));
    const added = JSON.parse(execFileSync(chartTool, ['song', 'add', file, '--data', data], { encoding: 'utf8' }));
    const shown = JSON.parse(execFileSync(chartTool, ['song', 'show', added.id, '--json', '--data', data],
                                          { encoding: 'utf8' }));
    const made = await chart(fs.readFileSync(file));
    assert.strictEqual(made.error, '', `${file}: ${made.error}`);
    assert.strictEqual(Math.round(made.frames / kMixerRate * 1000), Math.round(added.seconds * 1000),
                       `${file}: ${made.frames} frames, the desktop ${added.seconds} s`);
    ['EASY', 'HARD', 'INSANE'].forEach((d, i) => {
      const desktop = shown[d].notes, browser = made.charts[i];
      assert.ok(desktop.length > 10, `${file} ${d}: the desktop made ${desktop.length} notes`);
      assert.strictEqual(browser.length, desktop.length, `${file} ${d}: note count`);
      // The desktop's notes went through its chart file (ticks of 1/60 s, six decimals).
      browser.forEach(([seconds, lane], k) => {
        assert.strictEqual(lane, desktop[k][1], `${file} ${d}: lane of note ${k}`);
        assert.ok(Math.abs(seconds - desktop[k][0]) < 1e-5,
                  `${file} ${d}: note ${k} at ${seconds} s, the desktop's at ${desktop[k][0]} s`);
      });
    });
  }
  // A file refused is refused to chart too, in the same words.
  const whole = fs.readFileSync(wavFile);
  assert.match((await chart(whole.subarray(0, whole.length / 2))).error, /lying about its length/);
});
