// The recorder's asciinema file in asciinema-player, in headless Chromium: it loads and plays,
// and the screen it shows at the end holds the same text as a terminal emulator (pyte) fed the
// same events. Only the page's characters are compared (block symbols the player may draw as
// pictures).
// node cast_player.mjs ZORVEX_RECORD
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { launch } from './browser.mjs';

const [record] = process.argv.slice(2).map((arg) => resolve(arg));
const require = createRequire(import.meta.url);
let bundle;
try {
  bundle = dirname(require.resolve('asciinema-player/dist/bundle/asciinema-player.min.js'));
} catch {
  console.log('skipped: asciinema-player is not installed (scripts/install-deps test)');
  process.exit(77);
}

const failures = [];
const fail = (text) => { failures.push(text); console.log('FAIL: ' + text); };
// A row's text: spaces and the block symbols U+2580..U+259F left out.
const rowText = (row) => [...row].filter((c) => c !== ' ' && c !== '\u00a0' && !(c >= '\u2580' && c <= '\u259f')).join('');

const work = mkdtempSync(join(tmpdir(), 'zorvex-cast-'));
let chromium;
try {
  const cast = join(work, 'intro.cast');
  // Into the first page's second line: letters have landed.
  execFileSync(record, ['--out', cast, '--frames', '1500'], { stdio: 'inherit' });
  const text = readFileSync(cast, 'utf8');
  const header = JSON.parse(text.split('\n')[0]);
  if (header.version !== 2 || header.width !== 80 || header.height !== 24) fail(`header ${JSON.stringify(header)}`);

  const expected = JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, sys, pyte
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
head = json.loads(lines[0])
screen = pyte.Screen(head["width"], head["height"])
stream = pyte.Stream(screen)
for line in lines[1:]:
    if line:
        stream.feed(json.loads(line)[2])
print(json.dumps(screen.display))
`, cast], { encoding: 'utf8' })).map(rowText);
  if (expected.join('').length < 10) fail(`pyte read almost no text: ${JSON.stringify(expected)}`);

  chromium = await launch();
  const page = await chromium.browser.newPage();
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  await page.setContent('<!doctype html><html><head><link rel=icon href=data:,></head><body><div id=player></div></body></html>');
  await page.addStyleTag({ path: join(bundle, 'asciinema-player.css') });
  await page.addScriptTag({ path: join(bundle, 'asciinema-player.min.js') });
  const shown = await page.evaluate(async (data) => {
    const player = AsciinemaPlayer.create({ data }, document.getElementById('player'), { preload: true });
    const duration = await new Promise((done, failed) => {
      const started = Date.now();
      const poll = async () => {
        const d = await player.getDuration();
        if (d) return done(d);
        if (Date.now() - started > 30000) return failed(new Error('no duration'));
        setTimeout(poll, 100);
      };
      poll();
    });
    await player.seek(duration);
    await new Promise((done) => setTimeout(done, 500));
    const rows = [...document.querySelectorAll('.ap-line')].map((row) => row.textContent);
    return { duration, rows };
  }, text);
  console.log(`-- the player: ${shown.duration.toFixed(2)} s, ${shown.rows.length} rows`);
  const got = shown.rows.map(rowText);
  if (shown.rows.length !== 24) fail(`the player shows ${shown.rows.length} rows, not 24`);
  if (Math.abs(shown.duration - 1499 / (25175000 / 359200)) > 0.05) fail(`duration ${shown.duration} s`);
  for (let y = 0; y < expected.length; ++y) {
    if (got[y] !== expected[y]) fail(`row ${y}: the player shows ${JSON.stringify(got[y])}, pyte ${JSON.stringify(expected[y])}`);
  }
  console.log(`-- the last screen's text: ${JSON.stringify(expected.filter((row) => row))}`);
} finally {
  if (chromium) await chromium.close();
  rmSync(work, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`${failures.length} failures`);
  process.exit(1);
}
console.log('the recording plays');
