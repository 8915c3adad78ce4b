// Shared by the page's end-to-end test and its measurements: the built page served on the
// loopback by Python's static server, and Debian's Chromium driven by puppeteer-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
export const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

// Serves `dir` on 127.0.0.1 at a port the system picks; gives {url, close}.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
      '--directory', dir, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => { server.kill(); reject(new Error('http.server did not start: ' + text)); }, 10000);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const port = /port (\d+)/.exec(text);
      if (port) {
        clearTimeout(timer);
        resolve({ url: `http://127.0.0.1:${port[1]}/`, close: () => server.kill() });
      }
    });
    server.on('exit', (code) => { clearTimeout(timer); reject(new Error(`http.server exited (${code}): ${text}`)); });
  });
}

// Chromium with a fresh profile that is removed on close; gives {browser, close}. With a
// `scale`, the screen itself has that many device pixels a CSS pixel (not an emulation of it:
// an emulated scale leaves ResizeObserver's device pixels at CSS pixels) and pages open at the
// window's size, `window` [width, height].
export async function launch(extraArgs = [], { scale = 0, window = [1000, 700] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'zorvex-chromium-'));
  const screen = scale ? [`--force-device-scale-factor=${scale}`, `--window-size=${window[0]},${window[1]}`] : [];
  const browser = await puppeteer.launch({
    executablePath: chromiumPath, headless: true, userDataDir: profile,
    args: [...chromiumArgs, ...screen, ...extraArgs], ...(scale ? { defaultViewport: null } : {}),
  });
  return {
    browser,
    close: async () => {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
