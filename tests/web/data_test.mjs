// SPDX-License-Identifier: MIT
// The light curve below the screen, against the native program:
// - the plot's model curve (its CSV download) is `torvel model` of the page's values, byte for
//   byte, for a table of systems; the minima in the summary are those of that curve;
// - a fit from the page (the shipped HD 23642, and a `torvel simulate` file loaded through the
//   file input) reports exactly what `torvel fit` reports on the same file with the same
//   options, sets the controls to the result, and the program keeps stepping while it runs;
// - files that cannot be read give the reader's own message on the page, for folding and for
//   the fit; a data= the page does not know is said;
// - a copied link carries the shipped data's choice and ephemeris, and opens the same points;
// - the one-file page opened from a disk plots and fits as the served page does;
// - the plot lies below the screen, whose canvas keeps its place.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { catchDownloads, check, native, open, site, typeScript } from './support.mjs';

async function downloaded(page, button) {
  const before = await page.evaluate(() => window.torvelDownloads.length);
  await page.click(button);
  await page.waitForFunction((n) => window.torvelDownloads.length > n, {}, before);
  return page.evaluate(async () => {
    const { name, href } = window.torvelDownloads[window.torvelDownloads.length - 1];
    return { name, text: await (await fetch(href)).text() };
  });
}
const dataState = (page) => page.evaluate(() => window.TorvelData.state());
// Until the plot shows the program's values of now, with nothing left to compute.
const plotted = (page) => page.waitForFunction(() => {
  const s = window.TorvelData.state();
  return s.pending === 0 && (s.curveText !== '' || s.problem !== '') &&
    JSON.stringify(s.settings) === JSON.stringify(window.torvel.settings());
}, { polling: 20, timeout: 60000 });
async function setField(page, id, value) {
  await page.$eval('#' + id, (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('change'));
  }, value);
}
const textOf = (page, id) => page.$eval('#' + id, (e) => e.textContent);
const nativeRun = (args, cwd) => {
  const started = process.hrtime.bigint();
  const r = spawnSync(native, args, { encoding: 'utf8', cwd });
  return { ...r, ms: Number(process.hrtime.bigint() - started) / 1e6 };
};
// Until the fit ends. The page's thread is sampled meanwhile: the longest it was held, and the
// program's steps seen (a fit on the page's thread would hold it, and the steps it owes would
// only follow afterwards, all at once).
async function fitFromPage(page) {
  await page.evaluate(() => {
    window.torvelSamples = [];
    window.torvelSampler = setInterval(() => {
      if (window.TorvelData.state().fitting) window.torvelSamples.push([performance.now(), window.torvel.steps]);
    }, 40);
  });
  await page.click('#fit');
  await page.waitForFunction(() => !window.TorvelData.state().fitting, { polling: 20, timeout: 120000 });
  const samples = await page.evaluate(() => {
    clearInterval(window.torvelSampler);
    return window.torvelSamples;
  });
  let held = 0;
  for (let i = 1; i < samples.length; ++i) held = Math.max(held, samples[i][0] - samples[i - 1][0]);
  const stepped = samples.length ? samples[samples.length - 1][1] - samples[0][1] : 0;
  return { ...(await dataState(page)), held, stepped, samples: samples.length };
}
// The settings in the report's last line.
const setLine = (report) => [...report.matchAll(/--set (\S+)/g)].map((m) => m[1]);

export async function run({ browser, base, work }) {
  const figures = {};
  // ---- the model curve is torvel model's
  {
    const { page, problems } = await open(browser, base, '?speed=0', undefined, catchDownloads);
    const SYSTEMS = [
      { name: 'the defaults', steps: [] },
      { name: 'an eccentric orbit by preset', steps: [['preset', 'Eccentric, unequal eclipses']] },
      { name: 'a value in a box after it', steps: [['inclination', '84.5']] },
      { name: 'a total eclipse', steps: [['preset', 'Total and annular']] },
      { name: 'no eclipse', steps: [['inclination', '20']] },
      // The discs overlap all round the orbit: the minima lie either side of the quadratures.
      { name: 'discs always overlapping', steps: [['preset', 'Defaults'], ['inclination', '90'], ['radius1', '0.6'],
        ['radius2', '0.5']], overlapping: true },
    ];
    let first = true;
    for (const c of SYSTEMS) {
      for (const [name, value] of c.steps) {
        if (name === 'preset') {
          await page.evaluate((l) => [...document.querySelectorAll('#presets button')]
            .find((b) => b.textContent === l).click(), value);
        } else {
          await setField(page, 'value-' + name, value);
        }
      }
      if (c.steps.length) await page.waitForFunction(() => window.torvel.steps > 3, { polling: 10 });
      await plotted(page);
      const settings = await page.evaluate(() => window.torvel.settings());
      const csv = await downloaded(page, '#curve-csv');
      const nat = nativeRun(['model', ...settings.flatMap((v) => ['--set', v]), '--samples', '2000']);
      // The minima of the native curve: each run of samples below 1, its least flux.
      const flux = nat.stdout.trim().split('\n').slice(1).map((r) => Number(r.split(',')[1]));
      const least = [];
      let runLeast = null;
      const start = flux.findIndex((f) => f >= 1);
      for (let k = 1; k <= flux.length && start >= 0; ++k) {
        const f = flux[(start + k) % flux.length];
        if (f < 1 - 1e-12) {
          runLeast = Math.min(runLeast ?? Infinity, f);
        } else if (runLeast !== null) {
          least.push(runLeast);
          runLeast = null;
        }
      }
      if (c.overlapping) {
        const phases = nat.stdout.trim().split('\n').slice(1).map((r) => Number(r.split(',')[0]));
        const near = (from, to) => Math.min(...flux.filter((f, i) => phases[i] >= from && phases[i] < to));
        least.push(Math.min(near(0, 0.25), near(0.75, 1)), near(0.25, 0.75));
      }
      const depths = least.map((f) => (1 - f).toFixed(4)).sort();
      const summary = await textOf(page, 'summary');
      const shownDepths = [...summary.matchAll(/depth (\S+) in flux/g)].map((m) => m[1]).sort();
      const state = await dataState(page);
      figures.modelMs = Math.round(state.modelMs * 10) / 10;
      check(nat.status === 0 && csv.text === nat.stdout && csv.name === 'torvel-model.csv' &&
        JSON.stringify(depths) === JSON.stringify(shownDepths) && (first || state.previous) &&
        problems.length === 0 && (least.length > 0 || summary.includes('do not eclipse')),
      `plot, ${c.name}: the curve's CSV equals torvel model ${settings.join(' ')} (${nat.stdout.length} bytes); ` +
        `the summary's depths ${JSON.stringify(shownDepths)} are the curve's ${JSON.stringify(depths)}` +
        `${first ? '' : `; the curve before kept (${state.previous})`}`);
      first = false;
    }
    // Flux or magnitudes: the plot is drawn again in the other unit, the curve in its colour.
    const picture = () => page.$eval('#plot', (c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let curve = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 85) curve += 1;
      return { url: c.toDataURL(), curve };
    });
    await page.evaluate(() => [...document.querySelectorAll('#presets button')]
      .find((b) => b.textContent === 'Eccentric, unequal eclipses').click());
    await plotted(page);
    const inFlux = await picture();
    await page.click('#scale-mag');
    const inMag = await picture();
    await page.click('#scale-mag');
    const back = await picture();
    check(inFlux.url !== inMag.url && back.url === inFlux.url && inFlux.curve > 200 && inMag.curve > 200 &&
      problems.length === 0,
    `plot: the switch to magnitudes draws it again (${inMag.curve} pixels of the curve, ${inFlux.curve} in flux), and back`);
    await page.close();
  }

  // ---- the fit of the shipped HD 23642, while the program runs
  {
    const { page, problems } = await open(browser, base, '?data=hd23642');
    await typeScript(page, '{enter}{wait 5}');
    await page.waitForFunction(() => window.TorvelData.state().pointsText !== '', { timeout: 60000 });
    const fit = await fitFromPage(page);
    const expectedArgs = ['fit', 'hd23642-k2.txt', '--columns', 'time,mag,error,flag', '--period', '2.4611357',
      '--t0', '7119.52217', '--exposure', '1766'];
    const nat = nativeRun(['fit', path.join(site, 'hd23642-k2.txt'), ...expectedArgs.slice(2)]);
    figures.fitHd23642PageMs = Math.round(fit.fitMs);
    figures.fitHd23642NativeMs = Math.round(nat.ms);
    const report = await textOf(page, 'fit-report');
    await plotted(page);
    const settings = await page.evaluate(() => window.torvel.settings());
    const t0 = await page.$eval('#data-t0', (e) => e.value);
    check(JSON.stringify(fit.fitArgs) === JSON.stringify(expectedArgs) && nat.status === 0 &&
      report === nat.stdout && fit.fitted === nat.stdout && problems.length === 0,
    `fit of HD 23642 from the page: the report equals native torvel ${expectedArgs.join(' ')} (${nat.stdout.length} bytes)`);
    check(fit.samples >= 5 && fit.stepped >= 10 && fit.held < 500,
      `the program kept stepping while the fit ran: ${fit.stepped} steps in ${Math.round(fit.fitMs)} ms, ` +
      `the page's thread held at most ${Math.round(fit.held)} ms`);
    check(JSON.stringify(settings) === JSON.stringify(setLine(nat.stdout)) && /^\s*t0\s+(\S+)/m.exec(nat.stdout)[1] === t0,
      `after the fit the program runs the fitted values ${settings.join(' ')}, the epoch the fitted one (${t0})`);

    // The points and the model at each: the plotted points are torvel fit's own folding of
    // them on the fitted ephemeris, within the fit's flux scale.
    const fitted = path.join(work, 'fitted.csv');
    nativeRun(['fit', path.join(site, 'hd23642-k2.txt'), ...expectedArgs.slice(2), '--output', fitted]);
    const points = (await dataState(page)).pointsText.trim().split('\n').slice(1).map((r) => r.split(',').map(Number));
    const rows = fs.readFileSync(fitted, 'utf8').trim().split('\n').slice(1).map((r) => r.split(',').map(Number));
    let worstPhase = 0;
    let worstModel = 0;
    for (let i = 0; i < rows.length; ++i) {
      worstPhase = Math.max(worstPhase, Math.abs(((points[i][1] - rows[i][1] + 1.5) % 1) - 0.5));
      worstModel = Math.max(worstModel, Math.abs(points[i][4] - rows[i][3]));
    }
    check(points.length === rows.length && points.every((p, i) => p[0] === rows[i][0] && p[2] === rows[i][2]) &&
      worstPhase < 1e-6 && worstModel < 2e-3,
    `the plotted points are the fit's (${points.length}), their phases within ${worstPhase.toExponential(1)} ` +
      `and their model within ${worstModel.toExponential(1)} of torvel fit --output`);

    // A copied link carries the data and its ephemeris; opening it gives the same points.
    await setField(page, 'data-period', '2.46114');
    await page.waitForFunction(() => window.TorvelData.state().pending === 0);
    const before = (await dataState(page)).pointsText;
    await page.click('#copy-link');
    const link = await page.evaluate(() => location.href);
    await page.close();
    const opened = await open(browser, '', link);
    await opened.page.waitForFunction(() => window.TorvelData.state().pointsText !== '' &&
      window.TorvelData.state().pending === 0, { timeout: 60000 });
    const again = (await dataState(opened.page)).pointsText;
    check(link.includes('data=hd23642') && link.includes('period=2.46114') && link.includes(`t0=${t0}`) &&
      again === before && again !== '' && opened.problems.length === 0,
    `a copied link with the data (${link.slice(link.indexOf('?'))}) opens the same ${again.split('\n').length - 2} points`);
    await opened.page.close();
  }

  // ---- a file of the computer, loaded through the file input, fitted
  {
    const file = path.join(work, 'star5.txt');
    const simulated = nativeRun(['simulate', '--set', 'inclination=87', '--set', 'radius2=0.12', '--set', 'radius1=0.2',
      '--period', '2', '--t0', '0.3', '--span', '8', '--cadence', '15', '--noise', '0.001', '--seed', '5']);
    fs.writeFileSync(file, simulated.stdout);
    const { page, problems } = await open(browser, base, '?speed=0');
    await setField(page, 'data-columns', 'time,flux,error');
    await setField(page, 'data-period', '2');
    await setField(page, 'data-t0', '');
    await (await page.$('#data-file')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('data-message').textContent.startsWith('star5.txt'));
    const withoutEpoch = await textOf(page, 'data-message');
    const fit = await fitFromPage(page);
    const args = ['fit', 'star5.txt', '--columns', 'time,flux,error', '--period', '2', '--exposure', '0'];
    const nat = nativeRun(args, work);
    const report = await textOf(page, 'fit-report');
    await page.waitForFunction(() => window.TorvelData.state().pointsText !== '', { timeout: 60000 });
    await plotted(page);
    const settings = await page.evaluate(() => window.torvel.settings());
    check(simulated.status === 0 && withoutEpoch.includes('give the epoch') &&
      JSON.stringify(fit.fitArgs) === JSON.stringify(args) && nat.status === 0 && report === nat.stdout &&
      JSON.stringify(settings) === JSON.stringify(setLine(nat.stdout)) && problems.length === 0,
    `fit of a simulated file loaded from the computer: the report equals native torvel ${args.join(' ')}; ` +
      `the fitted values run (${settings.join(' ')})`);
    // A file from the computer cannot go in a link, and the page says so.
    await page.click('#copy-link');
    const link = await page.evaluate(() => location.href);
    const said = await textOf(page, 'data-message');
    check(!link.includes('data=') && said.includes('cannot carry'), `a copied link leaves the file out and says so: "${said}"`);
    await page.close();
  }

  // ---- files that cannot be used: the reader's message, on the page
  {
    const BAD = [
      { name: 'bytes of a picture', file: 'picture.png', bytes: Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48]) },
      { name: 'an empty file', file: 'empty.txt', bytes: Buffer.alloc(0) },
      { name: 'a text in a number column', file: 'words.txt', bytes: Buffer.from('7064.1 0.001 0.0001\n7064.2 bright 0.0001\n') },
      { name: 'a column that is not there', file: 'short.txt', bytes: Buffer.from('7064.1 0.001\n7064.2 0.002\n') },
    ];
    const { page, problems } = await open(browser, base, '?speed=0');
    await setField(page, 'data-period', '2');
    await setField(page, 'data-t0', '0');
    for (const c of BAD) {
      fs.writeFileSync(path.join(work, c.file), c.bytes);
      const nat = nativeRun(['fit', c.file, '--columns', 'time,mag,error', '--period', '2', '--t0', '0'], work);
      const reason = nat.stderr.trim().replace(/^torvel: /, '');
      await (await page.$('#data-file')).uploadFile(path.join(work, c.file));
      await page.waitForFunction((f) => document.getElementById('data-message').textContent.startsWith(f), {}, c.file);
      const folded = await textOf(page, 'data-message');
      await page.click('#fit');
      await page.waitForFunction(() => !window.TorvelData.state().fitting &&
        document.getElementById('fit-status').textContent.includes('could not'), { timeout: 60000 });
      const fitted = await textOf(page, 'fit-status');
      check(nat.status === 2 && reason !== '' && folded === `${c.file} cannot be used: ${reason}` &&
        fitted.includes(reason) && problems.length === 0,
      `${c.name}: the page says "${folded}", and for the fit "${fitted}"`);
    }
    await page.close();
    const unknown = await open(browser, base, '?data=kepler-16&period=41');
    await unknown.page.waitForFunction(() => document.getElementById('data-message').textContent !== '');
    const said = await textOf(unknown.page, 'data-message');
    const over = await unknown.page.$eval('#end', (e) => !e.hidden);
    check(said.includes('data=kepler-16') && said.includes('hd23642') && !over,
      `an unknown data= is said ("${said}"), and the program runs`);
    await unknown.page.close();
  }

  // ---- the page in one file, opened from a disk: the worker gets its module from the page
  {
    const folder = path.join(work, 'one file');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(site, 'torvel.html'), path.join(folder, 'torvel.html'));
    const { page, problems } = await open(browser, pathToFileURL(path.join(folder, 'torvel.html')).href, '?data=hd23642');
    await page.waitForFunction(() => window.TorvelData.state().pointsText !== '' &&
      window.TorvelData.state().curveText !== '', { timeout: 60000 });
    const curve = (await dataState(page)).curveText;
    const fit = await fitFromPage(page);
    const report = await textOf(page, 'fit-report');
    const args = ['--columns', 'time,mag,error,flag', '--period', '2.4611357', '--t0', '7119.52217', '--exposure', '1766'];
    const nat = nativeRun(['fit', path.join(site, 'hd23642-k2.txt'), ...args]);
    check(curve === nativeRun(['model', '--samples', '2000']).stdout && report === nat.stdout && fit.fitted === nat.stdout &&
      problems.length === 0,
    `file:// torvel.html: the plot is torvel model's and the fit of HD 23642 torvel fit's (${report.length} characters)` +
      (problems.length ? ` - ${problems.join('; ')}` : ''));
    await page.close();
  }

  // ---- the plot below the screen, at a desk and on a phone
  for (const [size, viewport] of [['1000x800', { width: 1000, height: 800 }],
    ['390x844', { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }]]) {
    const { page } = await open(browser, base, '', viewport);
    const [stage, plot, screen] = await page.evaluate(() => ['stage', 'plot', 'screen'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
    }));
    check(plot.top >= stage.bottom - 1 && Math.abs(plot.left - stage.left) < 20 && screen.width === stage.width &&
      screen.height === stage.height && stage.height > 0,
    `at ${size} the plot is below the screen (${Math.round(plot.top)} under ${Math.round(stage.bottom)}), ` +
      `the canvas fills its place (${stage.width}x${stage.height})`);
    await page.close();
  }
  console.log(`data figures: ${JSON.stringify(figures)}`);
}
