// SPDX-License-Identifier: MIT
// What the browser tests share: the command line, the native program's captures, the server
// of build/web under a sub-folder, opening the page and typing key scripts into it, and the
// tally of checks.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { PNG } from 'pngjs';
export const argv = process.argv.slice(2);
export const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
export const site = path.resolve(option('--site', 'build/web'));
export const native = path.resolve(option('--torvel', 'build/test/torvel'));
export const work = fs.mkdtempSync(path.join(option('--work', os.tmpdir()), 'torvel-web-'));
export const browserPath = option('--browser', '/usr/bin/chromium');

export const PALETTE = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170],
  [170, 85, 0], [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
  [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];

let failures = 0;
export const failed = () => failures;
export function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

// ---- the native side
// A 640 x 350 picture as colour numbers (-1 for a colour outside the palette).
export function colourNumbers(picture) {
  const page = new Int8Array(640 * 350).fill(-1);
  if (picture.width !== 640 || picture.height !== 350) return page;
  const d = picture.data;
  for (let i = 0; i < page.length; ++i) {
    page[i] = PALETTE.findIndex(([r, g, b]) => d[i * 4] === r && d[i * 4 + 1] === g && d[i * 4 + 2] === b);
  }
  return page;
}

// The native --headless --capture of a key script; `options` come before the script's.
export function nativeCapture(keys, options = []) {
  const png = path.join(work, `native-${Date.now()}-${Math.random().toString(36).slice(2)}.png`);
  const r = spawnSync(native, ['--headless', ...options, '--keys', keys, '--capture', png], { encoding: 'utf8' });
  const page = colourNumbers(PNG.sync.read(fs.readFileSync(png)));
  fs.rmSync(png);
  return { page, status: r.status, err: r.stderr };
}

export function differences(a, b) {
  let n = 0;
  let first = null;
  for (let i = 0; i < 640 * 350; ++i) {
    if (a[i] !== b[i]) {
      if (first === null) first = `first at x ${i % 640}, y ${Math.floor(i / 640)}: ${a[i]} vs ${b[i]}`;
      n += 1;
    }
  }
  return n === 0 ? '' : `${n} pixels differ, ${first}`;
}

// ---- the server: build/web under /some/folder/, nothing else
export function serve() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm' };
  // Room for the test of an address too long for the page (Node's own limit is 16 KiB).
  const server = http.createServer({ maxHeaderSize: 1 << 21 }, (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const prefix = '/classes/astronomy/torvel/';
    let name = url.pathname.startsWith(prefix) ? url.pathname.slice(prefix.length) : null;
    if (name === '') name = 'index.html';
    if (name === null || name.includes('/') || name.startsWith('.') ||
        !fs.existsSync(path.join(site, name))) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    res.end(fs.readFileSync(path.join(site, name)));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, base: `http://127.0.0.1:${server.address().port}/classes/astronomy/torvel/` });
  }));
}

// ---- the browser side
// Opens the page and waits until the program is ready for typing (the title waits for its
// Enter) or has ended. `beforeLoad` runs in the page before its own scripts.
export async function open(browser, base, query, viewport = { width: 1000, height: 800 }, beforeLoad = null) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(base + query, { waitUntil: 'load' });
  await page.waitForFunction(() => Boolean(window.torvel && window.torvel.ended) &&
    (window.torvel.titleMilliseconds !== undefined || !document.getElementById('end').hidden));
  return { page, problems };
}

export const pageOf = async (page) => Uint8Array.from(await page.evaluate(() => Array.from(window.torvel.page())));

// Waits until the program stands still at a prompt (no steps for a while) or has ended.
export async function settle(page) {
  let last = -1;
  for (let i = 0; i < 200; ++i) {
    const now = await page.evaluate(() => window.torvel.steps + ':' + window.torvel.script());
    const over = await page.evaluate(() => document.getElementById('end').hidden === false);
    if (over || now === last) return;
    last = now;
    await new Promise((r) => setTimeout(r, 150));
  }
  throw new Error('the program did not come to rest');
}

// Types a key script as real key events: each key after the one before was taken, each wait
// as at least that many steps of the program.
export const NAMED = { enter: 'Enter', bs: 'Backspace', tab: 'Tab', esc: 'Escape', up: 'ArrowUp',
  down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight', home: 'Home', end: 'End',
  pgup: 'PageUp', pgdn: 'PageDown', ins: 'Insert', del: 'Delete' };
for (let i = 1; i <= 12; ++i) NAMED['f' + i] = 'F' + i;
export async function typeScript(page, keys) {
  const items = keys.match(/\{[^}]*\}|./g) || [];
  for (const item of items) {
    const taken = await page.evaluate(() => window.torvel.script().length);
    const wait = /^\{wait (\d+)\}$/.exec(item);
    if (wait) {
      const from = await page.evaluate(() => window.torvel.steps);
      await page.waitForFunction((n) => window.torvel.steps >= n, { polling: 10 }, from + Number(wait[1]));
      continue;
    }
    if (item === '{ctrl-break}') {
      await page.keyboard.down('Control');
      await page.keyboard.press('Pause');
      await page.keyboard.up('Control');
    } else if (item.startsWith('{')) {
      await page.keyboard.press(NAMED[item.slice(1, -1)]);
    } else {
      await page.keyboard.press(item === ' ' ? 'Space' : item);
    }
    await page.waitForFunction((n) => window.torvel.script().length > n ||
      document.getElementById('end').hidden === false, { polling: 10 }, taken);
  }
}

export const withoutWaits = (keys) => keys.replace(/\{wait \d+\}/g, '');

// Run in the page before its scripts: the page's downloads (an <a download> clicked) are caught
// in window.torvelDownloads instead of saved.
export const catchDownloads = () => {
  window.torvelDownloads = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download) window.torvelDownloads.push({ name: this.download, href: this.href });
    else click.call(this);
  };
};
