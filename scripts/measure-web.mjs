#!/usr/bin/env node
// Measures the built page (make web) in Debian's headless Chromium, served on the loopback: its
// size (the one file, gzip -9), the time from navigation to its first picture over fresh loads,
// and its CPU as a ratio to a reference page's. Absolute CPU figures move with the machine and
// with whatever else runs on it; the ratio much less so: one run alternates stretches of the
// page, of the reference page (one ball-sized rectangle moving 70 times a second on a canvas
// of the same size, drawn as the page draws: what any 70 Hz canvas costs in this browser) and
// of a blank page, in one browser, and each round gives
//   ratio = (page - blank) / (reference - blank)
// (CPU of all Chromium processes). Several pages (other builds of it, to compare ways of
// drawing) are measured in the same alternation; with --looks 1 each is measured in the sharp
// look and in the CRT look (?look=crt, WebGL2 on Chromium's software GL) side by side.
// scripts/measure-web.mjs [--seconds S (10)] [--rounds N (4)] [--loads N (7)] [--looks 0|1 (0)]
//   [WEB_BUILD_DIR... (build-web)]
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, serve } from '../tests/web/browser.mjs';

const options = { seconds: 10, rounds: 4, loads: 7, looks: 0 };
const dirs = [];
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  const name = arg.startsWith('--') ? arg.slice(2) : null;
  if (name && name in options) options[name] = Number(process.argv[++i]);
  else if (name) { console.error(`measure-web: unknown option ${arg}`); process.exit(2); }
  else dirs.push(resolve(arg));
}
if (dirs.length === 0) dirs.push(join(import.meta.dirname, '..', 'build-web'));
const viewport = { width: 1024, height: 768 };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const ticksPerSecond = 100;  // USER_HZ on Linux
const median = (values) => { const v = [...values].sort((a, b) => a - b); const n = v.length; return n % 2 ? v[n >> 1] : (v[n / 2 - 1] + v[n / 2]) / 2; };
const percent = (share) => (share * 100).toFixed(1) + ' %';

// CPU seconds (user + system) of a process and all its descendants, by pid.
function treeCpu(root) {
  const children = new Map();
  const cpu = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number)) {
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

// Share of one core used by the browser's processes over `secs` seconds.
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
// (the ball's at this size) moving along, drawn as the page draws.
function referencePage(width, height, ratio) {
  return `<!doctype html><html><head><link rel="icon" href="data:,"><style>body{margin:0;background:#000}
canvas{display:block;width:${width / ratio}px;height:${height / ratio}px}</style>
</head><body><canvas id="c" width="${width}" height="${height}"></canvas><script>
var page = {pictures: 0, firstPicture: 0}, c = document.getElementById('c');
var context = c.getContext('2d', {alpha: false, desynchronized: true});
var image = new ImageData(${width}, ${height});
for (var i = 0; i < image.data.length; i++) image.data[i] = (i * 7) & 255;
var start = performance.now();
function frame() {
  var x = (page.pictures * 3) % (${width} - 87);
  context.putImageData(image, 0, 0, x, 100, 87, 56);
  if (!page.pictures++) page.firstPicture = performance.now();
  setTimeout(frame, Math.max(0, start + page.pictures * 1000 / 70.086 - performance.now()));
}
frame();
</script></body></html>`;
}

const servers = [];
const referenceDir = mkdtempSync(join(tmpdir(), 'zorvex-reference-'));
try {
  const pages = [];
  for (const dir of dirs) {
    const server = await serve(dir);
    servers.push(server);
    const name = dirs.length > 1 ? relative(process.cwd(), dir) || '.' : 'the page';
    pages.push({ dir, name, url: server.url, cpu: [], ratios: [] });
    if (options.looks) pages.push({ dir, name: `${name} crt`, url: server.url + '?look=crt', cpu: [], ratios: [], crt: true });
  }
  const browserArgs = options.looks ? ['--enable-unsafe-swiftshader'] : [];

  // The size: the page is one file.
  console.log('the page (bytes, gzip -9):');
  for (const p of pages.filter((p) => !p.crt)) {
    const bytes = readFileSync(join(p.dir, 'index.html'));
    const gz = gzipSync(bytes, { level: 9 }).length;
    console.log(`  ${p.name.padEnd(20)} index.html ${bytes.length} bytes, ${gz} gzip (${(gz / 1024).toFixed(1)} KiB)`);
  }

  // Navigation to the first picture on fresh loads, each in a new browser with no cache, the
  // pages taking turns.
  for (const p of pages) p.firsts = [];
  for (let i = 0; i < options.loads; i++) {
    for (const p of pages) {
      const chromium = await launch(browserArgs);
      try {
        const tab = await chromium.browser.newPage();
        await tab.setViewport(viewport);
        await tab.setCacheEnabled(false);
        await tab.goto(p.url);
        await tab.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
        p.firsts.push(await tab.evaluate(() => page.firstPicture));
      } finally {
        await chromium.close();
      }
    }
  }
  for (const p of pages) {
    console.log(`  ${p.name.padEnd(20)} navigation to first picture over ${options.loads} fresh loads: median ` +
      `${median(p.firsts).toFixed(0)} ms (${p.firsts.map((t) => t.toFixed(0)).join(', ')} ms)`);
  }

  // CPU: blank, each page and the reference, round after round, in one browser and one tab.
  const chromium = await launch(browserArgs);
  try {
    const pid = chromium.browser.process().pid;
    const tab = await chromium.browser.newPage();
    await tab.setViewport(viewport);
    await tab.goto(pages[0].url);
    await tab.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
    await sleep(1000);
    const size = await tab.evaluate(() => [page.canvas.width, page.canvas.height, devicePixelRatio]);
    writeFileSync(join(referenceDir, 'index.html'), referencePage(...size));
    const referenceServer = await serve(referenceDir);
    servers.push(referenceServer);
    const reference = { name: 'reference', url: referenceServer.url, cpu: [] };
    const blank = { name: 'blank', url: 'about:blank', cpu: [] };
    const rates = new Map();
    const stretch = async (what) => {
      await tab.goto(what.url);
      if (what !== blank) await tab.waitForFunction(() => page.firstPicture > 0, { timeout: 10000 });
      await sleep(2000);
      const shown = what !== blank ? await tab.evaluate(() => page.pictures) : 0;
      const t0 = Date.now();
      const share = await cpuShare(pid, options.seconds);
      if (what !== blank) {
        const rate = ((await tab.evaluate(() => page.pictures)) - shown) / ((Date.now() - t0) / 1000);
        rates.set(what.name, [...(rates.get(what.name) || []), rate]);
      }
      what.cpu.push(share);
      return share;
    };
    console.log(`CPU of all Chromium processes (${viewport.width}x${viewport.height} page, ${size[0]}x${size[1]} canvas), ` +
      `${options.rounds} rounds of ${options.seconds} s stretches:`);
    for (let round = 0; round < options.rounds; round++) {
      // The order turns from round to round, so no one comes always after the same.
      const order = [blank, ...pages, reference];
      for (let k = 0; k < round % order.length; k++) order.push(order.shift());
      for (const what of order) await stretch(what);
      const b = blank.cpu[round];
      const r = reference.cpu[round];
      const line = pages.map((p) => {
        p.ratios.push((p.cpu[round] - b) / (r - b));
        return `${p.name} ${percent(p.cpu[round])} (ratio ${p.ratios[round].toFixed(2)})`;
      });
      console.log(`  round ${round + 1}: blank ${percent(b)}, reference ${percent(r)}, ${line.join(', ')}`);
    }
    console.log('medians:');
    console.log(`  blank page ${percent(median(blank.cpu))}, reference ${percent(median(reference.cpu))} ` +
      `(${percent(median(reference.cpu) - median(blank.cpu))} over blank, ${median(rates.get('reference')).toFixed(2)} pictures a second)`);
    for (const p of pages) {
      console.log(`  ${p.name}: ${percent(median(p.cpu))} (${percent(median(p.cpu) - median(blank.cpu))} over blank, ` +
        `${median(rates.get(p.name)).toFixed(2)} pictures a second); ratio to the reference ${median(p.ratios).toFixed(2)} ` +
        `(rounds ${p.ratios.map((x) => x.toFixed(2)).join(', ')})`);
    }
  } finally {
    await chromium.close();
  }
} finally {
  for (const s of servers) s.close();
  rmSync(referenceDir, { recursive: true, force: true });
}
