// SPDX-License-Identifier: MIT
// Measures the web page in headless Chromium for docs/speed.md:
// - load to the title waiting for Enter (median of 7, browser cache off);
// - the unpaced step rate, from the difference between runs of 5000 and 50 000 steps, which
//   leaves out the start and the end;
// - the pace of 600 steps at the default speed.
//
//   node measure.mjs SITE_FOLDER
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const site = process.argv[2];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
  const file = path.join(site, name);
  if (name.includes('/') || name.startsWith('.') || !fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
  res.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--mute-audio',
  `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'torvel-profile-'))}`];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: flags });

async function runToEnd(query) {
  const page = await browser.newPage();
  await page.goto(base + query);
  await page.waitForFunction(() => Boolean(window.torvel && window.torvel.ended));
  await page.evaluate(() => window.torvel.ended);
  const ms = await page.evaluate(() => window.torvel.runMilliseconds);
  await page.close();
  return ms;
}

try {
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(base);
    await page.waitForFunction(() => window.torvel && window.torvel.titleMilliseconds !== undefined);
    loads.push(await page.evaluate(() => window.torvel.titleMilliseconds));
    await page.close();
  }
  loads.sort((a, b) => a - b);
  const unpaced = (n) => runToEnd(`?speed=0&keys=${encodeURIComponent(`{enter}{wait ${n}}`)}`);
  const short = await unpaced(5000);
  const long = await unpaced(50000);
  const paced = await runToEnd(`?keys=${encodeURIComponent('{enter}{wait 600}')}`);
  console.log(`load to the title: ${(loads[3] / 1000).toFixed(2)} s (median of 7: ` +
    `${loads.map((ms) => Math.round(ms)).join(', ')} ms)`);
  console.log(`unpaced: ${Math.round(45000 / ((long - short) / 1000))} steps a second ` +
    `(5000 steps in ${Math.round(short)} ms, 50 000 in ${Math.round(long)} ms)`);
  console.log(`600 steps at the default speed: ${(paced / 1000).toFixed(2)} s`);
} finally {
  await browser.close();
  server.close();
}
