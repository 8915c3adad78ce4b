// The page end to end in headless Chromium. The page is one file: served on the loopback and
// opened from disk alike, it asks for nothing else and shows the intro in a 4:3 canvas (the
// logo pixel for pixel as the native scaler draws it, letters being written) that follows the
// page's size; frames do not race after the page was held back; keys do not reach the page
// while it runs; held Escape ends the run by the intro's own path and the credit line shows; in
// a frame, keys reach it once the frame has the focus. A browser that cannot start it shows one
// line. On screens of 1 to 3 device pixels a CSS pixel, what the screen shows over the canvas
// is the canvas's own pixels. A narrow page draws a canvas below 320 pixels. On a phone no text
// line is cut, and a held touch on the picture ends the run where a tap does not. The CRT look
// (WebGL2) shows scanlines and a grille beside the sharp look of the same paused frame, and
// falls back to it at 2x; Ctrl+F5 downloads the recorder's frame; Pause, or the page hidden,
// holds the picture still, and a reader who prefers reduced motion finds it paused. Nothing is
// reported as an error on the way.
// node e2e.mjs WEB_BUILD_DIR EXPECT_PICTURE_TOOL RECORDER
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';
import { launch, serve } from './browser.mjs';

const [webDir, expectPicture, recorder] = process.argv.slice(2).map((arg) => resolve(arg));
const credit = 'ZORVEX BBs intro by NoVaRiX';
const startLines = 'VGA card detected\n80586 processor detected\n';
if (!existsSync(join(webDir, 'index.html'))) {
  console.log(`skipped: ${join(webDir, 'index.html')} is not there (make web builds it)`);
  process.exit(77);
}
const fileUrl = pathToFileURL(join(webDir, 'index.html')).href;

const failures = [];
const fail = (text) => { failures.push(text); console.log('FAIL: ' + text); };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const began = Date.now();
const section = (name) => console.log(`--- ${name} (at ${((Date.now() - began) / 1000).toFixed(1)} s)`);

// Reports whatever the page reports as an error, and any request but for the page itself.
// Chromium's software GL warns of the pipeline stall a screenshot of a WebGL canvas costs.
function watch(page, what, allowed) {
  page.on('console', (m) => {
    if (/GL Driver Message .*GPU stall due to ReadPixels/.test(m.text())) return;
    if (m.type() === 'error' || m.type() === 'warn') fail(`${what}: console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => fail(`${what}: page error: ${e.message}`));
  page.on('requestfailed', (r) => fail(`${what}: request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) fail(`${what}: HTTP ${r.status()} for ${r.url()}`); });
  page.on('request', (r) => {
    if (!allowed.includes(r.url()) && !r.url().startsWith('data:')) fail(`${what}: the page asked for ${r.url()}; it should be one file`);
  });
}

const started = (page) => page.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });

// The canvas: 4:3, and its backing store exactly the device pixels it covers (a canvas the
// browser has to resample is blurred and costs CPU). Those are what ResizeObserver tells, where
// it tells device pixels; under an emulated scale it tells CSS pixels, and the CSS size times
// the scale stands.
async function checkCanvas(page, what) {
  const box = await page.evaluate(() => new Promise((done) => {
    const c = document.getElementById('screen');
    const tell = (d) => {
      const r = c.getBoundingClientRect();
      done({ width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height, ratio: devicePixelRatio,
        device: d ? [d.inlineSize, d.blockSize] : null });
    };
    if (typeof ResizeObserver != 'function') return tell(null);
    const observer = new ResizeObserver((entries) => {
      observer.disconnect();
      tell(entries[0].devicePixelContentBoxSize?.[0]);
    });
    observer.observe(c, { box: 'device-pixel-content-box' });
  }));
  console.log(`${what}: canvas ${box.width}x${box.height} device pixels, ${box.cssWidth}x${box.cssHeight} on the page at ${box.ratio}`);
  if (Math.abs(box.width * 3 - box.height * 4) > 4 || Math.abs(box.cssWidth * 3 - box.cssHeight * 4) > 4) {
    fail(`${what}: the canvas is not 4:3: ${box.width}x${box.height} (${box.cssWidth}x${box.cssHeight} on the page)`);
  }
  const cssDevice = [box.cssWidth * box.ratio, box.cssHeight * box.ratio];
  const told = box.device && Math.abs(box.device[0] - cssDevice[0]) < 1.5 && Math.abs(box.device[1] - cssDevice[1]) < 1.5;
  const covers = told ? box.device : cssDevice;
  // The CSS size is held in 64ths of a CSS pixel.
  const slack = told ? 0 : box.ratio / 64;
  if (Math.abs(covers[0] - box.width) > slack || Math.abs(covers[1] - box.height) > slack) {
    fail(`${what}: the canvas's ${box.width}x${box.height} pixels are shown resampled to ${covers[0]}x${covers[1]} device pixels`);
  }
  return box;
}

// Reads the canvas through a copy (reading the page's own canvas would slow it down); gives
// {width, height, data} with data as RGBA bytes (carried as base64, much faster than an array).
const grab = async (page, id = 'screen') => {
  const img = await page.evaluate((id) => {
    const c = document.getElementById(id);
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(c, 0, 0);
    const d = context.getImageData(0, 0, c.width, c.height);
    let text = '';
    for (let i = 0; i < d.data.length; i += 0x8000) text += String.fromCharCode.apply(null, d.data.subarray(i, i + 0x8000));
    return { width: d.width, height: d.height, data: btoa(text) };
  }, id);
  return { width: img.width, height: img.height, data: Buffer.from(img.data, 'base64') };
};
const at = (img, x, y) => [...img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 3)];

// What the native scaler draws of the backdrop at a size, RGBA bytes.
const expectedPictures = new Map();
function expectedPicture(width, height) {
  const key = `${width}x${height}`;
  if (!expectedPictures.has(key)) {
    expectedPictures.set(key, execFileSync(expectPicture, [String(width), String(height)], { maxBuffer: 1 << 28 }));
  }
  return expectedPictures.get(key);
}

// Compares the logo band (source rows 121..199, below the text lines) of two pictures taken a
// moment apart, at (left, top) of them, with the native scaler's picture at `width` x
// `height`; the ball may pass over the logo, so a pixel counts as wrong only when it is wrong in
// both. Gives the number of wrong pixels and of those compared; reports the first few.
function compareLogo(what, pictures, left, top, width, height, report = true) {
  const expected = expectedPicture(width, height);
  let differ = 0;
  let compared = 0;
  for (let y = Math.ceil(121 * height / 200); y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      compared++;
      const px = (img) => {
        const j = ((top + y) * img.width + left + x) * 4;
        return [img.data[j], img.data[j + 1], img.data[j + 2]];
      };
      const same = (img) => { const p = px(img); return p[0] === expected[i] && p[1] === expected[i + 1] && p[2] === expected[i + 2]; };
      if (pictures.some(same)) continue;
      if (++differ <= 3 && report) {
        fail(`${what}: pixel (${x},${y}) is ${px(pictures[pictures.length - 1]).join(' ')}, the native scaler draws ${expected[i]} ${expected[i + 1]} ${expected[i + 2]}`);
      }
    }
  }
  return { differ, compared };
}

// The logo on the canvas as the native scaler draws it at the canvas's size.
async function checkLogo(page, what) {
  const first = await grab(page);
  await sleep(300);
  const second = await grab(page);
  const { differ, compared } = compareLogo(what, [first, second], 0, 0, first.width, first.height);
  console.log(`${what}: ${compared - differ} of ${compared} pixels of the logo band as the native scaler draws them`);
  return first;
}

// The letters: the text rows above the logo are lit, and they change within a second.
async function checkLetters(page, what, shot) {
  const textPixels = (img) => {
    let lit = 0;
    const rows = Math.floor(img.height * 100 / 200);
    for (let y = 0; y < rows; y += 2) {
      for (let x = 0; x < img.width; x += 2) {
        const [r, g, b] = at(img, x, y);
        if (r + g + b > 0) lit++;
      }
    }
    return lit;
  };
  const litBefore = textPixels(shot);
  await sleep(1000);
  const later = await grab(page);
  const litAfter = textPixels(later);
  console.log(`${what}: ${litBefore} lit samples above the logo, ${litAfter} a second later`);
  // The ball alone lights about 0.5 % of the samples, the letters of a few seconds more.
  const least = Math.ceil(0.003 * Math.floor(shot.height / 4) * Math.floor(shot.width / 2));
  if (litBefore < least) fail(`${what}: only ${litBefore} lit samples above the logo: no letters written?`);
  if (litAfter === litBefore && later.data.equals(shot.data)) fail(`${what}: the picture did not change in a second`);
}

// Holds the run's end (Escape held, or a finger) until the credit line shows; then the text
// block alone shows what the program printed, and the exit code is 0.
async function checkEnds(page, what, hold, release, frame = page) {
  const pressed = Date.now();
  await hold();
  try {
    await frame.waitForFunction((line) => document.getElementById('dos').textContent.includes(line), { timeout: 30000 }, credit);
  } catch {
    fail(`${what}: the credit line did not show within 30 s`);
  }
  await release();
  const end = await frame.evaluate(() => ({
    text: document.getElementById('dos').textContent,
    exitCode: page.exitCode,
    canvas: getComputedStyle(document.getElementById('screen')).display,
    visible: document.getElementById('dos').getBoundingClientRect().height > 0,
  }));
  console.log(`${what}: ended after ${((Date.now() - pressed) / 1000).toFixed(2)} s; the page shows:\n${end.text}`);
  const expected = startLines + credit + '\n';
  if (end.text !== expected) fail(`${what}: the text block shows ${JSON.stringify(end.text)}, expected ${JSON.stringify(expected)}`);
  if (end.exitCode !== 0) fail(`${what}: exit code ${end.exitCode}, expected 0`);
  if (end.canvas !== 'none' || !end.visible) fail(`${what}: after the run the page does not show the text block alone`);
}

const escape = (page) => [() => page.keyboard.down('Escape'), () => page.keyboard.up('Escape')];

// A PNG screenshot (8-bit RGB or RGBA, not interlaced) as {width, height, data} RGBA bytes.
function decodePng(png) {
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  for (let pos = 8; pos < png.length;) {
    const length = png.readUInt32BE(pos);
    const kind = png.toString('ascii', pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) throw new Error(`a PNG this test does not read: depth ${data[8]}, type ${data[9]}, interlace ${data[12]}`);
    } else if (kind === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (line[i] + predicted) & 255;
    }
    for (let x = 0; x < width; x++) {
      out[(y * width + x) * 4] = row[x * channels];
      out[(y * width + x) * 4 + 1] = row[x * channels + 1];
      out[(y * width + x) * 4 + 2] = row[x * channels + 2];
      out[(y * width + x) * 4 + 3] = 255;
    }
    previous = row;
  }
  return { width, height, data: out };
}

const server = await serve(webDir);
try {
  section('served on the loopback');
  {
    const chromium = await launch();
    try {
      const page = await chromium.browser.newPage();
      await page.setViewport({ width: 1000, height: 700 });
      watch(page, 'http', [server.url]);
      await page.goto(server.url);
      await started(page);
      await sleep(4000);

      const box = await checkCanvas(page, '1000x700 page');
      await checkLetters(page, '1000x700 page', await checkLogo(page, '1000x700 page'));

      // A bigger page on a denser screen: the canvas follows at once, drawn again at its new size.
      await page.setViewport({ width: 1600, height: 1100, deviceScaleFactor: 1.5 });
      await sleep(500);
      const bigger = await checkCanvas(page, '1600x1100 page at 1.5 device pixels a pixel');
      if (bigger.width <= box.width) fail(`the canvas stayed ${bigger.width} wide on a wider page`);
      await checkLogo(page, '1600x1100 page at 1.5 device pixels a pixel');

      // The browser holds the page back for 2 s (as it does a hidden tab's timers): the frames go
      // on at the VGA's pace from there, without racing through the ones it missed.
      await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 2000); });
      const before = await page.evaluate(() => page.pictures);
      await sleep(500);
      const caughtUp = (await page.evaluate(() => page.pictures)) - before;
      console.log(`after a 2 s stall: ${caughtUp} pictures in the next 0.5 s`);
      if (caughtUp > 50) fail(`after a 2 s stall the page raced: ${caughtUp} pictures in 0.5 s (about 35 at 70 Hz)`);

      // Keys are the intro's: the page does not act on them while it runs.
      await page.evaluate(() => addEventListener('keydown', (e) => { window.lastKeyPrevented = e.defaultPrevented; }));
      await page.keyboard.press('ArrowDown');
      if (!(await page.evaluate(() => window.lastKeyPrevented))) fail('ArrowDown reached the page while the intro runs');

      await checkEnds(page, 'http: Escape held', ...escape(page));
      await sleep(500);  // any late error
    } finally {
      await chromium.close();
    }
  }

  section('from disk, and in a frame');
  // Opened from disk, and inside a frame of another page: the same file plays. In the frame the
  // keys are the frame's once it has the focus (a click on it).
  {
    const chromium = await launch();
    try {
      const page = await chromium.browser.newPage();
      await page.setViewport({ width: 800, height: 640 });
      watch(page, 'file', [fileUrl]);
      await page.goto(fileUrl);
      await started(page);
      await sleep(2000);
      await checkCanvas(page, 'file://');
      await checkLetters(page, 'file://', await checkLogo(page, 'file://'));
      await checkEnds(page, 'file://: Escape held', ...escape(page));

      const outer = await chromium.browser.newPage();
      await outer.setViewport({ width: 900, height: 700 });
      watch(outer, 'frame', [server.url, server.url + 'frame.html']);
      await outer.setRequestInterception(true);
      outer.on('request', (r) => {
        if (r.url() === server.url + 'frame.html') {
          r.respond({ contentType: 'text/html', body: '<!doctype html><link rel="icon" href="data:,"><p>The intro:</p><iframe src="/" width="640" height="560"></iframe>' });
        } else {
          r.continue();
        }
      });
      await outer.goto(server.url + 'frame.html');
      const frame = await (await outer.waitForSelector('iframe')).contentFrame();
      await frame.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
      await sleep(1000);
      await outer.click('iframe');
      await checkEnds(outer, 'in a frame: Escape held', ...escape(outer), frame);
    } finally {
      await chromium.close();
    }
  }

  section('a browser that cannot start it');
  // A browser that cannot start the program: one line says why, nothing throws.
  for (const { what, script, line } of [
    { what: 'no WebAssembly', script: 'delete window.WebAssembly;', line: 'WebAssembly required' },
    { what: 'WebAssembly that does not compile', script: 'WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError("bad module"));', line: 'Program failed to start' },
  ]) {
    const chromium = await launch();
    try {
      const page = await chromium.browser.newPage();
      watch(page, what, [fileUrl]);
      await page.evaluateOnNewDocument(script);
      await page.goto(fileUrl);
      await sleep(1500);
      const shown = await page.evaluate(() => ({
        text: document.getElementById('dos').textContent,
        canvas: getComputedStyle(document.getElementById('screen')).display,
        hint: getComputedStyle(document.getElementById('hint')).display,
      }));
      console.log(`${what}: the page shows ${JSON.stringify(shown.text)}`);
      if (shown.text !== line + '\n') fail(`${what}: the text block shows ${JSON.stringify(shown.text)}, expected ${JSON.stringify(line + '\n')}`);
      if (shown.canvas !== 'none' || shown.hint !== 'none') fail(`${what}: the canvas or the hint shows (${shown.canvas}, ${shown.hint})`);
    } finally {
      await chromium.close();
    }
  }

  section('screens of several device pixels a pixel');
  // Screens of several device pixels a CSS pixel (as a display's scaling, or a page zoom, makes
  // them): the screenshot's pixels over the canvas are the canvas's own, the logo as the native
  // scaler draws it at the canvas's size.
  // Without ResizeObserver the page falls back to the size it means, exact at whole scales.
  for (const { scale, observer = true } of [{ scale: 1 }, { scale: 1.25 }, { scale: 1.5 }, { scale: 1.75 }, { scale: 2 },
    { scale: 2.5 }, { scale: 3 }, { scale: 2, observer: false }]) {
    const what = `screen at ${scale} device pixels a pixel${observer ? '' : ', no ResizeObserver'}`;
    const chromium = await launch([], { scale, window: [640, 560] });
    try {
      const page = (await chromium.browser.pages())[0];
      watch(page, what, [fileUrl]);
      if (!observer) await page.evaluateOnNewDocument('delete window.ResizeObserver;');
      await page.goto(fileUrl);
      await started(page);
      await sleep(1500);
      const box = await checkCanvas(page, what);
      const rect = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { left: r.left * devicePixelRatio, top: r.top * devicePixelRatio };
      });
      const shots = [decodePng(await page.screenshot())];
      await sleep(300);
      shots.push(decodePng(await page.screenshot()));
      // Where the browser put the canvas is its own rounding of the CSS position: the canvas
      // may stand a device pixel either way of it.
      const left = Math.round(rect.left);
      const top = Math.round(rect.top);
      let best = null;
      for (const [dx, dy] of [[0, 0], [-1, 0], [1, 0], [0, -1], [0, 1], [-1, -1], [1, -1], [-1, 1], [1, 1]]) {
        const r = compareLogo(what, shots, left + dx, top + dy, box.width, box.height, false);
        if (!best || r.differ < best.differ) best = { dx, dy, ...r };
        if (r.differ === 0) break;
      }
      console.log(`${what}: ${best.compared - best.differ} of ${best.compared} screen pixels of the logo band are the canvas's ` +
        `(canvas at ${left + best.dx},${top + best.dy} device pixels)`);
      if (best.differ > 0) {
        compareLogo(what, shots, left + best.dx, top + best.dy, box.width, box.height);
        fail(`${what}: ${best.differ} of ${best.compared} screen pixels of the logo band are not the canvas's, wherever it stands ` +
          `(at ${rect.left},${rect.top} device pixels by its CSS position)`);
      }
    } finally {
      await chromium.close();
    }
  }

  section('a narrow page');
  // A narrow page: a canvas of 200 x 150, drawn by the scaler below the frame's own 320 x 200.
  {
    const chromium = await launch();
    try {
      const page = await chromium.browser.newPage();
      watch(page, 'narrow page', [fileUrl]);
      await page.setViewport({ width: 200, height: 250 });
      await page.goto(fileUrl);
      await started(page);
      await sleep(1500);
      const box = await checkCanvas(page, 'narrow page');
      if (box.width !== 200 || box.height !== 150) fail(`narrow page: the canvas is ${box.width}x${box.height}, expected 200x150`);
      const shown = await page.evaluate(() => page.pictures);
      await checkLetters(page, 'narrow page', await checkLogo(page, 'narrow page'));
      if ((await page.evaluate(() => page.pictures)) <= shown) fail('narrow page: the pictures stopped');
      await checkEnds(page, 'narrow page: Escape held', ...escape(page));
    } finally {
      await chromium.close();
    }
  }

  section('a phone');
  // A phone, upright and on its side: every text line whole, the hint telling of the touch, the
  // picture not scrolled or zoomed by a finger; a tap does not end the run, a held touch does.
  for (const [width, height] of [[390, 844], [844, 390]]) {
    const what = `phone ${width}x${height}`;
    const chromium = await launch();
    try {
      const page = await chromium.browser.newPage();
      watch(page, what, [server.url]);
      await page.setViewport({ width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.goto(server.url);
      await started(page);
      await sleep(1500);
      await checkCanvas(page, what);
      const layout = await page.evaluate(() => {
        const line = (id) => {
          const e = document.getElementById(id);
          const r = e.getBoundingClientRect();
          return { id, text: e.textContent, width: e.clientWidth, scrollWidth: e.scrollWidth, height: e.clientHeight,
            scrollHeight: e.scrollHeight, right: r.right, bottom: r.bottom, top: r.top };
        };
        const canvas = document.getElementById('screen').getBoundingClientRect();
        return { lines: [line('dos'), line('hint')], canvasBottom: canvas.bottom, innerWidth, innerHeight,
          touchAction: getComputedStyle(document.getElementById('screen')).touchAction,
          controls: getComputedStyle(document.getElementById('keys')).display !== 'none' };
      });
      for (const l of layout.lines) {
        if (l.scrollWidth > l.width || l.scrollHeight > l.height || l.right > layout.innerWidth + 0.5 || l.bottom > layout.innerHeight + 0.5) {
          fail(`${what}: #${l.id} ${JSON.stringify(l.text)} is cut: ${l.width}x${l.height} shown of ${l.scrollWidth}x${l.scrollHeight}, ` +
            `right ${l.right} and bottom ${l.bottom} on a ${layout.innerWidth}x${layout.innerHeight} page`);
        }
        if (l.top < layout.canvasBottom - 0.5) fail(`${what}: #${l.id} is under the picture (top ${l.top}, the picture ends at ${layout.canvasBottom})`);
      }
      const hint = layout.lines[1].text;
      console.log(`${what}: text block ${JSON.stringify(layout.lines[0].text)}, hint ${JSON.stringify(hint)}`);
      if (!/touch/i.test(hint)) fail(`${what}: the hint says ${JSON.stringify(hint)}, nothing of a touch`);
      // Without the keys, the hint's controls take a screenshot or switch the look.
      if (!layout.controls) fail(`${what}: the hint shows no screenshot or look control`);
      if (layout.touchAction !== 'none') fail(`${what}: a touch on the picture may scroll or zoom the page (touch-action ${layout.touchAction})`);
      if (width > height) continue;

      const box = await page.evaluate(() => { const r = document.getElementById('screen').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
      await page.touchscreen.touchStart(box[0], box[1]);
      await sleep(120);
      await page.touchscreen.touchEnd();
      await sleep(2000);
      const afterTap = await page.evaluate(() => ({ text: document.getElementById('dos').textContent, running: page.running }));
      if (afterTap.text.includes(credit) || !afterTap.running) fail(`${what}: a tap on the picture ended the run`);
      await checkEnds(page, `${what}: a touch held on the picture`,
        () => page.touchscreen.touchStart(box[0], box[1]), () => page.touchscreen.touchEnd());
    } finally {
      await chromium.close();
    }
  }

  section('the CRT look');
  // The look on show: the CRT look's canvas as the screen shows it (its drawing buffer is not
  // kept after it is shown), the sharp look's canvas as it holds it.
  const shoot = async (page) => {
    const r = await page.evaluate(() => {
      const b = page.glass.getBoundingClientRect();
      return page.glassOn ? [b.left, b.top, b.width, b.height] : null;
    });
    if (!r) return grab(page);
    return decodePng(Buffer.from(await page.screenshot({ clip: { x: r[0], y: r[1], width: r[2], height: r[3] } })));
  };
  const work = mkdtempSync(join(tmpdir(), 'zorvex-e2e-'));
  const rgbFile = (img, name) => {
    const rgb = Buffer.alloc(img.width * img.height * 3);
    for (let i = 0, j = 0; i < img.data.length; i += 4, j += 3) img.data.copy(rgb, j, i, i + 3);
    writeFileSync(join(work, name), rgb);
    return join(work, name);
  };
  const control = async (page, key) => {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
  };
  try {
    // Scale, scanlines a source row (0: falls back to sharp), the page's size for that canvas.
    for (const [scale, perRow, viewport] of [[3, 1, [960, 900]], [5, 2, [1600, 1400]], [2, 0, [640, 650]]]) {
      const what = `crt at ${scale}x`;
      const chromium = await launch(['--enable-unsafe-swiftshader']);
      try {
        const page = await chromium.browser.newPage();
        watch(page, what, [server.url + '?look=crt']);
        await page.setViewport({ width: viewport[0], height: viewport[1] });
        await page.goto(server.url + '?look=crt');
        await started(page);
        await sleep(1000);
        await page.keyboard.press('Pause');
        await page.waitForFunction(() => page.isPaused, { timeout: 10000 });
        await sleep(500);
        const state = await page.evaluate(() => ({ glass: page.glassOn, width: page.canvas.width, height: page.canvas.height }));
        if (state.width !== 320 * scale || state.height !== 240 * scale) fail(`${what}: the canvas is ${state.width}x${state.height}`);
        if (state.glass !== perRow > 0) fail(`${what}: the CRT look's canvas ${state.glass ? 'shows' : 'does not show'}`);
        const crt = await shoot(page);
        await control(page, 'F6');
        await page.waitForFunction(() => !page.glassOn, { timeout: 10000 });
        await sleep(500);
        const sharp = await shoot(page);
        if (perRow === 0) {
          if (!crt.data.equals(sharp.data)) fail(`${what}: the fallback is not the sharp picture`);
        } else {
          try {
            console.log(execFileSync('python3', [join(import.meta.dirname, '..', 'look_check.py'),
              rgbFile(crt, 'crt.rgb'), rgbFile(sharp, 'sharp.rgb'), String(crt.width), String(crt.height), String(perRow)]).toString().trimEnd());
          } catch (e) {
            console.log(e.stdout.toString());
            fail(`${what}: not a CRT's scanlines and grille`);
          }
        }
        await page.keyboard.press('Pause');
        if (perRow > 0) {
          // The hint's control switches the look as Ctrl+F6 does: CRT again, then sharp. (The
          // hint names its controls again once the program has gone on.)
          await page.waitForFunction(() => !page.isPaused && document.getElementById('look'), { timeout: 10000 });
          const looks = [];
          for (const want of [true, false]) {
            await page.click('#look');
            await page.waitForFunction((want) => page.glassOn === want, { timeout: 10000 }, want).catch(() => {});
            looks.push(await page.evaluate(() => page.glassOn));
          }
          console.log(`${what}: the hint's look control: CRT ${looks.join(', then ')}`);
          if (looks.join() !== 'true,false') fail(`${what}: the hint's look control gave CRT ${looks.join(', then ')}`);
        }
        await checkEnds(page, what, ...escape(page));
      } finally {
        await chromium.close();
      }
    }

    // Without WebGL2 the CRT look is the 2D canvas's sharp picture.
    {
      const what = 'crt without WebGL';
      const chromium = await launch(['--disable-webgl']);
      try {
        const page = await chromium.browser.newPage();
        watch(page, what, [server.url + '?look=crt']);
        await page.setViewport({ width: 1000, height: 700 });
        await page.goto(server.url + '?look=crt');
        await started(page);
        await sleep(1000);
        const state = await page.evaluate(() => ({ gl: page.gl, glass: page.glassOn }));
        if (state.gl !== false || state.glass) fail(`${what}: ${JSON.stringify(state)}, expected no GL and the 2D canvas`);
        await checkLogo(page, what);
        await checkEnds(page, what, ...escape(page));
      } finally {
        await chromium.close();
      }
    }

    section('screenshots and pause');
    {
      const what = 'screenshots';
      const chromium = await launch();
      try {
        const page = await chromium.browser.newPage();
        watch(page, what, [server.url]);
        const downloads = join(work, 'downloads');
        const cdp = await page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        await page.goto(server.url);
        await started(page);
        await sleep(1000);
        const frames = [];
        // Two by the keys, the third by the hint's control.
        for (const n of [1, 2, 3]) {
          if (n < 3) await control(page, 'F5');
          else await page.click('#shot');
          const name = join(downloads, `zorvex-000${n}.png`);
          for (let i = 0; i < 100 && !existsSync(name); i++) await sleep(100);
          frames.push(await page.evaluate(() => page.lastShot));
          if (!existsSync(name)) { fail(`${what}: no ${name} downloaded`); continue; }
          const shot = decodePng(readFileSync(name));
          if (shot.width !== 320 || shot.height !== 200) { fail(`${what}: ${name} is ${shot.width}x${shot.height}`); continue; }
          if (!recorder) continue;
          // The recorder's frame of that number, give or take one.
          const frame = frames[n - 1];
          const raw = execFileSync(recorder, ['--out', '-', '--frames', String(frame + 1)], { maxBuffer: 1 << 30 });
          let matched = 0;
          for (const k of [frame - 1, frame, frame + 1]) {
            if (k < 1) continue;
            const want = raw.subarray((k - 1) * 192000, k * 192000);
            let same = true;
            for (let i = 0, j = 0; i < want.length && same; i += 3, j += 4) {
              same = want[i] === shot.data[j] && want[i + 1] === shot.data[j + 1] && want[i + 2] === shot.data[j + 2];
            }
            if (same) matched = k;
          }
          console.log(`${what}: ${name} of frame ${frame}: the recorder's frame ${matched || 'none'}`);
          if (!matched) fail(`${what}: screenshot ${n} (frame ${frame}) is none of the recorder's frames around it`);
        }

        // Pause: the picture stands still; Pause again and it moves; the run ends as ever.
        await page.keyboard.press('Pause');
        await page.waitForFunction(() => page.isPaused, { timeout: 10000 });
        await sleep(300);
        const still = await grab(page);
        await sleep(2000);
        if (!(await grab(page)).data.equals(still.data)) fail('pause: the picture moved while paused');
        const hint = await page.evaluate(() => document.getElementById('hint').textContent);
        if (!/Pause/.test(hint)) fail(`pause: the hint says ${JSON.stringify(hint)}`);
        await page.keyboard.press('Pause');
        await sleep(1000);
        if ((await grab(page)).data.equals(still.data)) fail('pause: the picture does not move again');

        // Hidden (the page as the browser says it is when another tab is in front; a headless
        // browser never hides a tab itself): the clock stands as for Pause, and goes on without
        // a burst when the page is seen again.
        const setHidden = (on) => page.evaluate((on) => {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => on });
          Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (on ? 'hidden' : 'visible') });
          document.dispatchEvent(new Event('visibilitychange'));
        }, on);
        await setHidden(true);
        await page.waitForFunction(() => page.isPaused, { timeout: 10000 });
        const hiddenAt = await page.evaluate(() => page.pictures);
        await sleep(1500);
        const whileHidden = (await page.evaluate(() => page.pictures)) - hiddenAt;
        await setHidden(false);
        await page.waitForFunction(() => !page.isPaused, { timeout: 10000 });
        const seenAt = await page.evaluate(() => page.pictures);
        await sleep(1000);
        const afterSeen = (await page.evaluate(() => page.pictures)) - seenAt;
        console.log(`hidden: ${whileHidden} pictures in 1.5 s hidden, ${afterSeen} in the second after`);
        if (whileHidden > 1) fail(`hidden: ${whileHidden} pictures drawn in 1.5 s while the page was hidden`);
        if (afterSeen < 10 || afterSeen > 100) fail(`hidden: ${afterSeen} pictures in the second after the page was seen again (about 70)`);
        await checkEnds(page, 'after a pause', ...escape(page));
      } finally {
        await chromium.close();
      }
    }

    // A reader who prefers reduced motion finds the intro paused at its first picture, with a
    // line that says how to start it; a click on the line does.
    {
      const what = 'reduced motion';
      const chromium = await launch();
      try {
        const page = await chromium.browser.newPage();
        watch(page, what, [server.url]);
        await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
        await page.goto(server.url);
        await started(page);
        await page.waitForFunction(() => page.isPaused, { timeout: 10000 });
        const still = await grab(page);
        await sleep(1500);
        if (!(await grab(page)).data.equals(still.data)) fail(`${what}: the picture moves`);
        const hint = await page.evaluate(() => document.getElementById('hint').textContent);
        console.log(`${what}: the hint says ${JSON.stringify(hint)}`);
        if (!/Pause.*click/.test(hint)) fail(`${what}: the hint does not say how to start: ${JSON.stringify(hint)}`);
        await page.click('#hint');
        await page.waitForFunction(() => !page.isPaused, { timeout: 10000 });
        await sleep(1000);
        if ((await grab(page)).data.equals(still.data)) fail(`${what}: the picture does not move after the click`);
        await checkEnds(page, what, ...escape(page));
      } finally {
        await chromium.close();
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
} finally {
  server.close();
}
if (failures.length > 0) {
  console.log(`${failures.length} failure(s)`);
  process.exit(1);
}
console.log('the page plays in Chromium');
