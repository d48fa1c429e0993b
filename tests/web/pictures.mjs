// SPDX-License-Identifier: MIT
// The README's pictures of the page, one for each layout: a desktop, a tablet and a phone,
// each with HD 23642 loaded and the fitted system on the plot.
//
//   node pictures.mjs --site build/web --out docs
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { browserPath, option, serve } from './support.mjs';

const out = path.resolve(option('--out', 'docs'));
const LAYOUTS = [
  { file: 'web-screenshot.png', viewport: { width: 1280, height: 1200 } },
  { file: 'web-tablet.png', viewport: { width: 1024, height: 768, hasTouch: true, isMobile: true } },
  { file: 'web-phone.png', viewport: { width: 390, height: 844, hasTouch: true, isMobile: true,
    deviceScaleFactor: 1 } },
];
const SYSTEM = ['inclination=79.3004739', 'periapsis=0', 'eccentricity=0', 'radius2=0.0940481702',
  'radius1=0.167241163', 'luminosity1=0.706219001'];

const { server, base } = await serve();
const flags = ['--headless', '--disable-gpu', '--no-first-run', '--mute-audio',
  '--font-render-hinting=none'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args: flags });
try {
  for (const layout of LAYOUTS) {
    const page = await browser.newPage();
    await page.setViewport(layout.viewport);
    const query = new URLSearchParams([...SYSTEM.map((v) => ['set', v]), ['data', 'hd23642'],
      ['period', '2.4611357'], ['t0', '7119.52217'], ['exposure', '1766'], ['keys', '{enter}']]);
    await page.goto(`${base}?${query}`, { waitUntil: 'load' });
    // Into the second pass, past the primary eclipse, with the folded points drawn.
    await page.waitForFunction(() => window.torvel.steps > 260, { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 1500));
    await page.screenshot({ path: path.join(out, layout.file) });
    console.log(`${layout.file}: ${layout.viewport.width} x ${layout.viewport.height}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
