// The page end to end in headless Chromium: served on the loopback, it shows the intro in a 4:3
// canvas (the logo pixel for pixel as the native scaler draws it, letters being written) that
// follows the page's size, frames that do not race after the page was held back, keys that do
// not reach the page while it runs, held Escape ends the run by the intro's own path and
// the credit line shows on the page, and nothing is reported as an error on the way.
// node e2e.mjs WEB_BUILD_DIR EXPECT_PICTURE_TOOL
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launch, serve } from './browser.mjs';

const [webDir, expectPicture] = process.argv.slice(2).map((arg) => resolve(arg));
const credit = 'ZORVEX BBs intro by NoVaRiX';
if (!existsSync(join(webDir, 'index.html'))) {
  console.log(`skipped: ${join(webDir, 'index.html')} is not there (make web builds it)`);
  process.exit(77);
}

const failures = [];
const fail = (text) => { failures.push(text); console.log('FAIL: ' + text); };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const server = await serve(webDir);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') fail(`console ${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => fail('page error: ' + e.message));
  page.on('requestfailed', (r) => fail(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) fail(`HTTP ${r.status()} for ${r.url()}`); });

  await page.goto(server.url);
  await page.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
  await sleep(4000);

  // The canvas: 4:3 in device pixels and on the page, as wide as the page allows.
  const checkCanvas = async (what) => {
    const box = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const r = c.getBoundingClientRect();
      return { width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height, ratio: devicePixelRatio };
    });
    console.log(`${what}: canvas ${box.width}x${box.height} device pixels, ${box.cssWidth}x${box.cssHeight} on the page`);
    if (Math.abs(box.width * 3 - box.height * 4) > 4 || Math.abs(box.cssWidth * 3 - box.cssHeight * 4) > 4) {
      fail(`${what}: the canvas is not 4:3: ${box.width}x${box.height} (${box.cssWidth}x${box.cssHeight} on the page)`);
    }
    // Shown pixel for pixel: a canvas the browser has to resample is blurred and costs CPU.
    if (Math.abs(box.cssWidth * box.ratio - box.width) > 0.01 || Math.abs(box.cssHeight * box.ratio - box.height) > 0.01) {
      fail(`${what}: the canvas's ${box.width}x${box.height} pixels are shown resampled to ${box.cssWidth}x${box.cssHeight} CSS pixels (ratio ${box.ratio})`);
    }
    return box;
  };

  // Reads the canvas through a copy (reading the page's own canvas would slow it down); gives
  // {width, height, data} with data as an array of RGBA bytes.
  const grab = () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(c, 0, 0);
    const d = context.getImageData(0, 0, c.width, c.height);
    return { width: d.width, height: d.height, data: Array.from(d.data) };
  });
  const at = (img, x, y) => img.data.slice((y * img.width + x) * 4, (y * img.width + x) * 4 + 3);

  // The logo: every canvas pixel below the text lines (source rows 120..199) exactly as the
  // native scaler draws the backdrop at this size, blended rows and columns included. The ball
  // may pass over the logo, so a pixel counts as wrong only when it is wrong in two pictures
  // taken 300 ms apart.
  const checkLogo = async (what) => {
    const first = await grab();
    await sleep(300);
    const second = await grab();
    const expected = execFileSync(expectPicture, [String(first.width), String(first.height)], { maxBuffer: 1 << 28 });
    let differ = 0;
    let compared = 0;
    for (let y = Math.ceil(121 * first.height / 200); y < first.height; y++) {
      for (let x = 0; x < first.width; x++) {
        const i = (y * first.width + x) * 4;
        compared++;
        const same = (img) => img.data[i] === expected[i] && img.data[i + 1] === expected[i + 1] && img.data[i + 2] === expected[i + 2];
        if (same(first) || same(second)) continue;
        if (++differ <= 3) {
          fail(`${what}: canvas pixel (${x},${y}) is ${at(second, x, y).join(' ')}, the native scaler draws ${expected[i]} ${expected[i + 1]} ${expected[i + 2]}`);
        }
      }
    }
    console.log(`${what}: ${compared - differ} of ${compared} pixels of the logo band as the native scaler draws them`);
    return first;
  };

  const box = await checkCanvas('1000x700 page');
  const shot = await checkLogo('1000x700 page');

  // The letters: the text rows above the logo are no longer black, and they change.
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
  const later = await grab();
  const litAfter = textPixels(later);
  console.log(`letters: ${litBefore} lit samples above the logo, ${litAfter} a second later`);
  if (litBefore < 200) fail(`after 4 s only ${litBefore} lit samples above the logo: no letters written?`);
  if (litAfter === litBefore && later.data.every((v, i) => v === shot.data[i])) fail('the picture did not change in a second');

  // A bigger page on a denser screen: the canvas follows at once, drawn again at its new size.
  await page.setViewport({ width: 1600, height: 1100, deviceScaleFactor: 1.5 });
  await sleep(500);
  const bigger = await checkCanvas('1600x1100 page at 1.5 device pixels a pixel');
  if (bigger.width <= box.width) fail(`the canvas stayed ${bigger.width} wide on a wider page`);
  await checkLogo('1600x1100 page at 1.5 device pixels a pixel');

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

  // Escape held: the run ends by the intro's own path and the credit line shows on the page.
  const pressed = Date.now();
  await page.keyboard.down('Escape');
  try {
    await page.waitForFunction((line) => document.getElementById('dos').textContent.includes(line), { timeout: 30000 }, credit);
  } catch {
    fail('the credit line did not show within 30 s of holding Escape');
  }
  await page.keyboard.up('Escape');
  const end = await page.evaluate(() => ({
    text: document.getElementById('dos').textContent,
    exitCode: page.exitCode,
    canvas: getComputedStyle(document.getElementById('screen')).display,
    visible: document.getElementById('dos').getBoundingClientRect().height > 0,
  }));
  console.log(`Escape held: ended after ${((Date.now() - pressed) / 1000).toFixed(2)} s; the page shows:\n${end.text}`);
  const expected = ['VGA card detected', '80586 processor detected', credit].join('\n') + '\n';
  if (end.text !== expected) fail(`the text block shows ${JSON.stringify(end.text)}, expected ${JSON.stringify(expected)}`);
  if (end.exitCode !== 0) fail(`exit code ${end.exitCode}, expected 0`);
  if (end.canvas !== 'none' || !end.visible) fail('after the run the page does not show the text block alone');
  await sleep(500);  // any late error
} finally {
  await chromium.close();
  server.close();
}
if (failures.length > 0) {
  console.log(`${failures.length} failure(s)`);
  process.exit(1);
}
console.log('the page plays in Chromium');
