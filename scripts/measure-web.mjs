#!/usr/bin/env node
// Measures the built page (make web) in Debian's headless Chromium, served on the loopback:
// the bytes it loads (each file gzip -9, and the sum), the time from navigation to its first
// picture, and the CPU of all Chromium processes over a stretch of play minus a blank page's;
// for scale, also the CPU of a page that only moves one small rectangle on a canvas of the same
// size at the same rate (what any 70 Hz canvas costs in this browser).
// scripts/measure-web.mjs [SECONDS (20)] [WEB_BUILD_DIR (build-web)]
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { launch, serve } from '../tests/web/browser.mjs';

const seconds = Number(process.argv[2] || 20);
const webDir = process.argv[3] || join(import.meta.dirname, '..', 'build-web');
const viewport = { width: 1024, height: 768 };
const loads = 7;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ticksPerSecond = 100;  // USER_HZ on Linux

// CPU seconds (user + system) of a process and all its descendants, by pid.
function treeCpu(root) {
  const children = new Map();
  const cpu = new Map();
  for (const pid of readdirPids()) {
    let stat;
    try { stat = readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
    cpu.set(pid, (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
  }
  const out = new Map();
  const walk = (pid) => { out.set(pid, cpu.get(pid) || 0); for (const c of children.get(pid) || []) walk(c); };
  walk(root);
  return out;
}
function readdirPids() {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number);
}

// Share of one core used by the browser's processes while `page` sits for `seconds`.
async function cpuShare(pid, secs) {
  const before = treeCpu(pid);
  const t0 = process.hrtime.bigint();
  await sleep(secs * 1000);
  const after = treeCpu(pid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  let used = 0;
  for (const [p, c] of after) used += c - (before.get(p) || 0);
  return used / wall;
}

// A canvas of the given size whose only change, 70.086 times a second, is an 87 x 56 rectangle
// (the ball's) moving along, drawn as the page draws.
function referencePage(width, height) {
  return `<!doctype html><html><head><link rel="icon" href="data:,"><style>body{margin:0;background:#000}</style>
</head><body><canvas id="c" width="${width}" height="${height}"></canvas><script>
var page = {pictures: 0}, c = document.getElementById('c');
var context = c.getContext('2d', {alpha: false, desynchronized: true});
var image = new ImageData(${width}, ${height});
for (var i = 0; i < image.data.length; i++) image.data[i] = (i * 7) & 255;
var start = performance.now();
function frame() {
  var x = (page.pictures * 3) % (${width} - 87);
  context.putImageData(image, 0, 0, x, 100, 87, 56);
  page.pictures++;
  setTimeout(frame, Math.max(0, start + page.pictures * 1000 / 70.086 - performance.now()));
}
frame();
</script></body></html>`;
}

const server = await serve(webDir);
const referenceDir = mkdtempSync(join(tmpdir(), 'zorvex-reference-'));
let reference = null;
try {
  // The bytes the page loads, and its first picture, on fresh loads with no cache.
  const firsts = [];
  const files = new Map();
  for (let i = 0; i < loads; i++) {
    const chromium = await launch();
    const page = await chromium.browser.newPage();
    await page.setViewport(viewport);
    await page.setCacheEnabled(false);
    page.on('response', (r) => {
      const name = new URL(r.url()).pathname.slice(1) || 'index.html';
      if (r.url().startsWith(server.url)) files.set(name, true);
    });
    await page.goto(server.url);
    await page.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
    firsts.push(await page.evaluate(() => page.firstPicture));
    await chromium.close();
  }
  let total = 0;
  let raw = 0;
  console.log('what the page loads (bytes, gzip -9):');
  for (const name of [...files.keys()].sort()) {
    const bytes = readFileSync(join(webDir, name));
    const gz = execFileSync('gzip', ['-9', '-c', join(webDir, name)], { maxBuffer: 1 << 26 }).length;
    total += gz;
    raw += bytes.length;
    console.log(`  ${name.padEnd(14)} ${String(bytes.length).padStart(7)} ${String(gz).padStart(7)}`);
  }
  console.log(`  ${'total'.padEnd(14)} ${String(raw).padStart(7)} ${String(total).padStart(7)}  (${(total / 1024).toFixed(1)} KiB gzip)`);
  firsts.sort((a, b) => a - b);
  console.log(`navigation to first picture over ${loads} fresh loads: median ${firsts[loads >> 1].toFixed(0)} ms ` +
    `(${firsts.map((t) => t.toFixed(0)).join(', ')} ms)`);

  // CPU: a blank page, then the intro, in one browser.
  const chromium = await launch();
  const pid = chromium.browser.process().pid;
  const page = await chromium.browser.newPage();
  await page.setViewport(viewport);
  await page.goto('about:blank');
  await sleep(2000);
  const blank = await cpuShare(pid, seconds);
  await page.goto(server.url);
  await page.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
  await sleep(2000);
  const pictures0 = await page.evaluate(() => page.pictures);
  const t0 = Date.now();
  const intro = await cpuShare(pid, seconds);
  const rate = ((await page.evaluate(() => page.pictures)) - pictures0) / ((Date.now() - t0) / 1000);
  const size = await page.evaluate(() => [page.canvas.width, page.canvas.height]);
  await chromium.close();

  writeFileSync(join(referenceDir, 'index.html'), referencePage(size[0], size[1]));
  reference = await serve(referenceDir);
  const again = await launch();
  const other = await again.browser.newPage();
  await other.setViewport(viewport);
  await other.goto(reference.url);
  await sleep(2000);
  const moving = await cpuShare(again.browser.process().pid, seconds);
  await again.close();
  console.log(`CPU of all Chromium processes over ${seconds} s (${viewport.width}x${viewport.height} page, ` +
    `${size[0]}x${size[1]} canvas, ${rate.toFixed(2)} pictures a second):`);
  console.log(`  blank page ${(blank * 100).toFixed(1)} %, the intro ${(intro * 100).toFixed(1)} %, ` +
    `the intro's own ${((intro - blank) * 100).toFixed(1)} % of a core`);
  console.log(`  for scale: one 87x56 rectangle moving on a canvas of that size at 70 Hz ` +
    `${((moving - blank) * 100).toFixed(1)} % of a core (minus the blank page)`);
} finally {
  server.close();
  if (reference) reference.close();
  rmSync(referenceDir, { recursive: true, force: true });
}
