import puppeteer from 'puppeteer-core';
import http from 'node:http'; import fs from 'node:fs'; import os from 'node:os'; import path from 'node:path';
// Measures the web page in headless Chromium: load to the title (median of 7, browser cache
// off) and the unpaced step rate (the difference between runs of 5000 and 50 000 steps), and
// checks the pace of 600 steps at the default speed. node measure.mjs SITE_FOLDER
const site = process.argv[2];
const server = http.createServer((req, res) => { let n = new URL(req.url,'http://x').pathname.slice(1) || 'index.html';
  const p = path.join(site, n); if (!fs.existsSync(p)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, {'Content-Type': n.endsWith('.wasm') ? 'application/wasm' : n.endsWith('.js') ? 'text/javascript' : n.endsWith('.css') ? 'text/css' : 'text/html'}); res.end(fs.readFileSync(p)); });
await new Promise(r => server.listen(0, '127.0.0.1', r));
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--headless','--disable-gpu','--no-first-run','--disable-background-networking','--disable-component-update','--disable-sync', `--user-data-dir=${fs.mkdtempSync(path.join(os.tmpdir(), 'torvel-profile-'))}`] });
const loads = [];
for (let i = 0; i < 7; ++i) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.torvel && window.torvel.titleMilliseconds !== undefined);
  loads.push(await page.evaluate(() => window.torvel.titleMilliseconds));
  await page.close();
}
loads.sort((a, b) => a - b);
const rates = [];
for (const n of [5000, 50000]) {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/?speed=0&keys=${encodeURIComponent(`{enter}{wait ${n}}`)}`);
  await page.waitForFunction(() => Boolean(window.torvel && window.torvel.ended));
  await page.evaluate(() => window.torvel.ended);
  rates.push([n, await page.evaluate(() => window.torvel.runMilliseconds)]);
  await page.close();
}
const [[n1, t1], [n2, t2]] = rates;
console.log(JSON.stringify({ loadMedianMs: loads[3], loads, runs: rates, stepsPerSecond: Math.round((n2 - n1) / ((t2 - t1) / 1000)) }));
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/?keys=${encodeURIComponent('{enter}{wait 600}')}`);
const t0 = Date.now();
await page.evaluate(() => window.torvel.ended);
console.log('paced 600 steps took', (Date.now() - t0) / 1000, 's');
await browser.close(); server.close();
