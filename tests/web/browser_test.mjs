// SPDX-License-Identifier: MIT
// The web page in a real browser (headless Chromium), against the native program.
//
//   node browser_test.mjs --site build/web --torvel build/test/torvel --work DIR
//
// Serves the page from a sub-folder of a server bound to 127.0.0.1, and checks:
// - for a table of key scripts, given as ?keys= and typed as real key events, the page read
//   back from window.torvel.page() equals the native --headless --capture of the same script,
//   pixel for pixel (the typed session's own key script, with the steps the browser really
//   waited, drives the native run);
// - torvel curve under Node writes the native CSV byte for byte, for a table of parameter sets,
//   fails on a closed standard output as the native program does, and ends through its clean
//   ending on a signal;
// - at 4:3 the stars' discs look round on the screen, with square pixels they look flat;
// - ?set= start parameters give the native run with the same --set options, pixel for pixel;
// - the ends: the error line and the closing shown on the page, Start again, bad parameters.
// Prints the figures of the run (load to title, unpaced step rate) at the end.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';
import { browserPath, catchDownloads, check, colourNumbers, differences, failed, nativeCapture, native, open, pageOf, serve, settle, site,
  typeScript, withoutWaits, work } from './support.mjs';
import { run as access } from './access_test.mjs';
import { run as data } from './data_test.mjs';
import { run as nodeSignals } from './node_test.mjs';
import { run as offline } from './offline_test.mjs';

// More checks of the page, each in a file of its own: an async function of
// { browser, base, work } that reports through check().
const SECTIONS = [nodeSignals, offline, access, data];

// The key scripts of the pixel comparison. Each ends where the page stands still: at a prompt
// waiting for typing, or at the program's end.
const SCRIPTS = [
  { name: 'title screen', keys: '' },
  { name: 'title with typing', keys: 'abc' },
  { name: 'inclination prompt', keys: '{enter}{wait 30}1' },
  { name: 'new inclination, then the eccentricity prompt', keys: '{enter}{wait 20}185{enter}{wait 40}3' },
  { name: 'a value edited with backspace', keys: '{enter}{wait 10}20.3{bs}{bs}45' },
  { name: 'radii and eccentricity', keys: '{enter}{wait 5}50.35{enter}{wait 5}30.4{enter}{wait 60}6' },
  { name: 'the closing screen', keys: '{enter}{wait 25}x' },
  { name: 'the end after the closing screen', keys: '{enter}{wait 3}X{enter}' },
  { name: 'an error stop', keys: '{enter}{wait 2}40{enter}' },
  { name: 'keys without a character in the cycle', keys: '{enter}{wait 5}{f1}{wait 5}{up}{wait 5}7' },
  { name: 'a Ctrl+Break in the cycle', keys: '{enter}{wait 10}{ctrl-break}{wait 5}1' },
  { name: 'Tab, Escape and a Ctrl key at a prompt', keys: '{enter}{wait 4}2{tab}{esc}' },
];

// Start parameters given as ?set=, each with the keys that follow them.
const SETS = [
  { name: 'at the title', sets: ['inclination=85'], keys: '' },
  { name: 'on the plot', sets: ['inclination=85'], keys: '{enter}{wait 60}' },
  { name: 'an eccentric orbit at its prompt', sets: ['eccentricity=0.3', 'periapsis=45'], keys: '{enter}{wait 90}3' },
  { name: 'the same name twice, the last one counts', sets: ['inclination=70', 'inclination=88'],
    keys: '{enter}{wait 60}', orderShows: true },
  { name: 'star 2 made the larger', sets: ['radius1=0.2', 'radius2=0.4', 'luminosity1=0.3'], keys: '{enter}{wait 60}' },
  { name: 'a value then typed over', sets: ['mass-ratio=0.2'], keys: '{enter}{wait 20}40.5{enter}{wait 40}' },
  { name: 'a mass ratio of 0, an error stop', sets: ['mass-ratio=0'], keys: '{enter}{wait 5}' },
];

const CURVES = [
  [],
  ['--set', 'inclination=85'],
  ['--set', 'eccentricity=0.3', '--set', 'periapsis=45'],
  ['--set', 'radius1=0.3', '--set', 'radius2=0.25', '--passes', '2'],
  ['--set', 'mass-ratio=0.2', '--set', 'luminosity1=0.7'],
  ['--set', 'inclination=90', '--set', 'radius1=0.45', '--set', 'radius2=0.45'],
  ['--set', 'eccentricity=0.9', '--set', 'periapsis=270', '--set', 'inclination=88'],
  ['--set', 'mass-ratio=0'],
];

// The commands on real stars under Node: the same bytes as the native program.
const OBSERVING = [
  ['model', '--samples', '500'],
  ['model', '--set', 'eccentricity=0.4', '--set', 'periapsis=70', '--set', 'inclination=87',
    '--samples', '2000'],
  ['model', '--set', 'eccentricity=1', '--samples', '5'],
  ['simulate', '--set', 'inclination=87', '--set', 'eccentricity=0.2', '--period', '2', '--t0', '0',
    '--span', '6', '--cadence', '15', '--noise', '0.001', '--seed', '5', '--exposure', '600'],
];
async function main() {
  // torvel curve under Node
  for (const args of CURVES) {
    const web = spawnSync('node', [path.join(site, 'torvel-curve.js'), 'curve', ...args]);
    const nat = spawnSync(native, ['curve', ...args]);
    check(web.status === nat.status && Buffer.compare(web.stdout, nat.stdout) === 0 &&
      web.stderr.toString() === nat.stderr.toString(),
      `curve ${args.join(' ') || '(defaults)'}: Node CSV equals native (${nat.stdout.length} bytes, status ${nat.status})`);
  }

  for (const args of OBSERVING) {
    const web = spawnSync('node', [path.join(site, 'torvel-curve.js'), ...args]);
    const nat = spawnSync(native, args);
    check(web.status === nat.status && Buffer.compare(web.stdout, nat.stdout) === 0 &&
      web.stderr.toString() === nat.stderr.toString(),
      `${args.join(' ')}: Node output equals native (${nat.stdout.length} bytes, status ${nat.status})`);
  }

  // The fit of synthetic observations: the same report and JSON, to the last digit.
  {
    const observations = path.join(work, 'observations.txt');
    fs.writeFileSync(observations, spawnSync(native, OBSERVING[OBSERVING.length - 1]).stdout);
    for (const extra of [[], ['--json'], ['--eccentric']]) {
      const args = ['fit', observations, '--columns', 'time,flux,error', '--period', '2', ...extra];
      const web = spawnSync('node', [path.join(site, 'torvel-curve.js'), ...args]);
      const nat = spawnSync(native, args);
      check(web.status === nat.status && nat.status === 0 &&
        Buffer.compare(web.stdout, nat.stdout) === 0 && web.stderr.toString() === nat.stderr.toString(),
        `fit ${extra.join(' ')}: Node output equals native (${nat.stdout.length} bytes)`);
    }
  }

  // The Node command keeps the native promises: a closed standard output is a failed write,
  // and a signal ends a run through its clean ending, the files finished, no temporary left.
  {
    const script = path.join(site, 'torvel-curve.js');
    const closed = (program) => spawnSync('bash', ['-c', 'exec "$@" curve >&-', 'bash', ...program],
      { encoding: 'utf8' });
    const web = closed(['node', script]);
    const nat = closed([native]);
    check(web.status === nat.status && web.stderr === nat.stderr && nat.status === 1,
      `curve with standard output closed: Node status ${web.status} ${JSON.stringify(web.stderr)}, ` +
      `native ${nat.status} ${JSON.stringify(nat.stderr)}`);
    const tags = [];
    for (const [signal, status] of [['SIGTERM', 143], ['SIGINT', 130]]) {
      const folder = fs.mkdtempSync(path.join(work, 'node-signal-'));
      const trace = path.join(folder, 't.csv');
      fs.writeFileSync(trace, 'old\n');
      const child = spawn('node', [script, '--headless', '--keys', '{enter}{wait 100000000}',
        '--trace', trace], { stdio: 'ignore' });
      const ended = new Promise((resolve) => child.on('exit', (code, sig) => resolve({ code, sig })));
      // Node makes no unnamed files: the temporary shows that the trace is being written.
      let temporary;
      for (const deadline = Date.now() + 60000; !temporary && Date.now() < deadline;) {
        temporary = fs.readdirSync(folder).find((name) => name.endsWith('.tmp'));
        if (!temporary) await new Promise((r) => setTimeout(r, 20));
      }
      if (temporary) tags.push(temporary.split('.')[2]);
      child.kill(signal);
      const end = await ended;
      const text = fs.readFileSync(trace, 'utf8');
      check(end.code === status && text.startsWith('step,') && text.endsWith('\n') &&
        fs.readdirSync(folder).join() === 't.csv',
        `the Node command ended by ${signal}: status ${end.code} (signal ${end.sig}), ` +
        `files ${fs.readdirSync(folder).join()}, trace ${JSON.stringify(text.slice(0, 20))}`);
    }
    check(tags.length === 2 && tags[0] !== tags[1],
      `two Node runs name their temporaries apart: ${JSON.stringify(tags)}`);
  }

  const { server, base } = await serve();
  const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--mute-audio',
    `--user-data-dir=${fs.mkdtempSync(path.join(work, 'profile-'))}`];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args: flags,
    ignoreDefaultArgs: ['--enable-automation'] });
  const figures = {};
  try {
    for (const c of SCRIPTS) {
      const expected = nativeCapture(c.keys);
      // given as ?keys=
      {
        const { page, problems } = await open(browser, base,
          `?speed=0&keys-end=stop&keys=${encodeURIComponent(c.keys)}`);
        const status = await page.evaluate(() => window.torvel.ended);
        const diff = differences(await pageOf(page), expected.page);
        check(diff === '' && status === expected.status && problems.length === 0,
          `?keys= ${c.name}: page equals native${diff ? ' - ' + diff : ''}` +
          (status !== expected.status ? ` (status ${status}, native ${expected.status})` : ''));
        await page.close();
      }
      // typed as key events
      {
        const { page, problems } = await open(browser, base, '');
        await typeScript(page, c.keys);
        await settle(page);
        const script = await page.evaluate(() => window.torvel.script());
        const typed = nativeCapture(script);
        const diff = differences(await pageOf(page), typed.page);
        check(withoutWaits(script) === withoutWaits(c.keys) && diff === '' && problems.length === 0,
          `typed ${c.name}: page equals native of "${script}"${diff ? ' - ' + diff : ''}`);
        await page.close();
      }
    }

    // Pause holds the program until the next key, which is used up.
    {
      const { page } = await open(browser, base, '');
      await typeScript(page, '{enter}{wait 10}');
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => window.torvel.paused);
      const held = await page.evaluate(() => window.torvel.steps);
      await new Promise((r) => setTimeout(r, 400));
      const still = await page.evaluate(() => window.torvel.steps);
      await page.keyboard.press('KeyA');
      await page.waitForFunction((n) => window.torvel.steps > n + 5, { polling: 10 }, still);
      await typeScript(page, '1');
      await settle(page);
      const script = await page.evaluate(() => window.torvel.script());
      const diff = differences(await pageOf(page), nativeCapture(script).page);
      check(still - held <= 1 && withoutWaits(script) === '{enter}1' && diff === '',
        `Pause holds the program (${still - held} steps in 0.4 s) and its key is used up: "${script}"${diff ? ' - ' + diff : ''}`);
      await page.close();
    }

    // Start parameters: ?set= as --set, applied in order, then the keys; the page and the exit
    // status are the native run's with the same --set options.
    for (const c of SETS) {
      const options = c.sets.flatMap((v) => ['--set', v]);
      const expected = nativeCapture(c.keys, options);
      const query = '?speed=0&' + c.sets.map((v) => 'set=' + encodeURIComponent(v)).join('&') +
        '&keys-end=stop&keys=' + encodeURIComponent(c.keys);
      const { page, problems } = await open(browser, base, query);
      const status = await page.evaluate(() => window.torvel.ended);
      const shown = await pageOf(page);
      const diff = differences(shown, expected.page);
      // The order counts: the same settings the other way round give another page.
      const reversed = c.orderShows ? nativeCapture(c.keys, [...c.sets].reverse().flatMap((v) => ['--set', v])) : null;
      check(diff === '' && status === expected.status && problems.length === 0 &&
        (reversed === null || differences(shown, reversed.page) !== ''),
        `?${c.sets.map((v) => 'set=' + v).join('&')} ${c.name}: page equals native with --set` +
        `${diff ? ' - ' + diff : ''}` + (status !== expected.status ? ` (status ${status}, native ${expected.status})` : '') +
        (reversed !== null && differences(shown, reversed.page) === '' ? ' - the reversed order gives the same page' : ''));
      await page.close();
    }
    // Typed keys after start parameters replay natively with the same --set options.
    {
      const sets = ['eccentricity=0.3', 'periapsis=45'];
      const { page, problems } = await open(browser, base, '?' + sets.map((v) => 'set=' + v).join('&'));
      await typeScript(page, '{enter}{wait 40}3');
      await settle(page);
      const script = await page.evaluate(() => window.torvel.script());
      const diff = differences(await pageOf(page), nativeCapture(script, sets.flatMap((v) => ['--set', v])).page);
      check(withoutWaits(script) === '{enter}3' && diff === '' && problems.length === 0,
        `typed after ?set=: page equals native --set of "${script}"${diff ? ' - ' + diff : ''}`);
      await page.close();
    }

    // The ends shown on the page: what ended, the error line and its sentence, the status.
    const ENDS = [
      { name: 'a division by zero', query: '?speed=0&keys-end=stop&keys=' + encodeURIComponent('{enter}{wait 2}40{enter}'),
        status: 11, texts: ['TORVEL stopped', 'Error 11  at pgm-ctr: 2106 ', 'Division by zero', 'mass ratio of 0'] },
      { name: 'an overflow', query: '?speed=0&keys-end=stop&keys=' + encodeURIComponent('{enter}{wait 2}11E300{enter}'),
        status: 6, texts: ['TORVEL stopped', 'Error 6  at pgm-ctr: 1401 ', 'Overflow'] },
      { name: 'an invalid operation', query: '?speed=0&keys-end=stop&keys=' + encodeURIComponent('{enter}{wait 2}31.5{enter}'),
        status: 5, texts: ['TORVEL stopped', 'Error 5  at pgm-ctr: 2121 ', 'Invalid operation'] },
      { name: 'the closing screen', typed: '{enter}{wait 3}x{enter}', status: 0,
        texts: ['TORVEL has ended', 'closing screen'] },
      { name: 'Ctrl+Break', typed: '{enter}{wait 10}{ctrl-break}{wait 5}1', status: 0,
        texts: ['TORVEL has ended', 'Ctrl+Break'] },
      { name: 'a used-up key script', query: '?speed=0&keys-end=stop&keys=' + encodeURIComponent('{enter}{wait 5}'),
        status: 0, texts: ['The key script has ended'] },
      { name: 'a start parameter the model cannot compute',
        query: '?speed=0&keys-end=stop&set=mass-ratio=0&keys=' + encodeURIComponent('{enter}{wait 5}'),
        status: 11, texts: ['TORVEL stopped', 'Error 11  at pgm-ctr: 2106 ', 'Division by zero', 'mass ratio of 0'] },
      { name: 'bad parameters',
        query: '?speed=fast&aspect=2:1&colour=red&set=mass=3&set=inclination&set=radius1=&keys=%7Bwait',
        status: 2, texts: ['cannot use', 'speed=', 'aspect=', "'colour'", "'mass'", "got 'inclination'",
          'set=radius1= needs a value', 'key script'],
        againWithout: true },
      { name: 'a NUL in a parameter', query: '?keys=a%00%7Bbogus',
        status: 2, texts: ['cannot use', "the parameter 'keys' holds a NUL character"] },
      { name: 'too long an address', query: '?' + 'a=1&'.repeat(150000),
        status: 2, texts: ['cannot use', 'the address is too long'] },
    ];
    for (const c of ENDS) {
      const { page } = await open(browser, base, c.query || '');
      if (c.typed) await typeScript(page, c.typed);
      const status = await page.evaluate(() => window.torvel.ended);
      const text = await page.$eval('#end', (e) => (e.hidden ? '' : e.innerText));
      const missing = c.texts.filter((t) => !text.includes(t));
      check(status === c.status && missing.length === 0,
        `the end after ${c.name}: status ${status}, the page says ${JSON.stringify(text)}` +
        (missing.length ? ` - missing ${JSON.stringify(missing)}` : ''));
      if (c.againWithout) {
        // Start again runs the program without the parameters: the title waits for Enter.
        await page.click('#again');
        await page.waitForFunction(() => document.getElementById('end').hidden &&
          window.torvel.titleMilliseconds !== undefined);
        await new Promise((r) => setTimeout(r, 300));
        const diff = differences(await pageOf(page), nativeCapture('').page);
        check(diff === '', `Start again after ${c.name} runs without them${diff ? ' - ' + diff : ''}`);
      }
      await page.close();
    }

    // Start again runs the program afresh, with the keyboard on the canvas as at the load.
    {
      const { page } = await open(browser, base, '');
      const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
      const focusAtLoad = await focused();
      const title = await pageOf(page);
      await typeScript(page, '{enter}{wait 3}x{enter}');
      await page.evaluate(() => window.torvel.ended);
      const lastPage = await pageOf(page);
      await page.click('#again');
      await page.waitForFunction(() => window.torvel.steps === 0 && document.getElementById('end').hidden);
      await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'screen');
      await new Promise((r) => setTimeout(r, 300));
      check(focusAtLoad === 'screen' && differences(await pageOf(page), title) === '' &&
        differences(lastPage, nativeCapture('{enter}{wait 3}x{enter}').page) === '',
      `the canvas has the keyboard at the load (${focusAtLoad}); page() keeps the last page after the end; Start again shows the title again`);
      await typeScript(page, '{enter}{wait 5}1');
      await settle(page);
      const script = await page.evaluate(() => window.torvel.script());
      check(differences(await pageOf(page), nativeCapture(script).page) === '',
        `after Start again the keys reach the program: "${script}"`);
      await page.close();
    }

    // The controls beside the screen: a table of value and preset sequences; after each the
    // program runs afresh past the title with every value so far, and its page equals the
    // native --set of the page's values, in order.
    const boxValue = (page, name) => page.$eval(`#value-${name}`, (e) => e.value);
    async function setBox(page, name, value) {
      await page.$eval(`#value-${name}`, (e, v) => {
        e.value = v;
        e.dispatchEvent(new Event('change'));
      }, value);
    }
    async function tapPreset(page, label) {
      await page.evaluate((l) => [...document.querySelectorAll('#presets button')]
        .find((b) => b.textContent === l).click(), label);
    }
    // After a change: the new run is on the plot; its prompt 1 brings it to rest.
    async function onPlotThenPrompt(page) {
      await page.waitForFunction(() => window.torvel.steps > 20, { polling: 10 });
      await typeScript(page, '1');
      await settle(page);
    }
    const CONTROLS = [
      { name: 'one slider', steps: [['inclination', '85']], sets: ['inclination=85'] },
      { name: 'star 2 made the larger, the stars exchanged', steps: [['radius2', '0.5']],
        sets: ['radius2=0.5'], shown: { radius1: '0.5', radius2: '0.4' } },
      { name: 'three values in turn', steps: [['eccentricity', '0.3'], ['periapsis', '45'], ['mass-ratio', '0.2']],
        sets: ['eccentricity=0.3', 'periapsis=45', 'mass-ratio=0.2'] },
      { name: 'a preset, then a value', steps: [['preset', 'Total and annular'], ['luminosity1', '0.4']],
        sets: ['inclination=90', 'radius1=0.3', 'radius2=0.1', 'luminosity1=0.7', 'luminosity1=0.4'] },
      { name: 'an eccentricity of 1 refused', steps: [['inclination', '80'], ['eccentricity', '1']],
        sets: ['inclination=80'], refused: 'Eccentricity' },
    ];
    // Each preset opens its own system: the controls show its values, no exchange of the stars
    // on the way having turned them into another.
    for (const [preset, shown] of [
      ['Equal twins, edge-on', { inclination: '90', radius1: '0.2', radius2: '0.2', 'mass-ratio': '1', luminosity1: '0.5' }],
      ['Grazing eclipse', { inclination: '76', radius1: '0.15', radius2: '0.1', 'mass-ratio': '0.3' }],
      ['Eccentric, unequal eclipses', { eccentricity: '0.4', periapsis: '60', radius1: '0.2', radius2: '0.15' }],
      ['Contact system', { radius1: '0.55', radius2: '0.45', luminosity1: '0.6' }],
      ['HD 23642 as fitted', { inclination: '79.3005', radius1: '0.167241', radius2: '0.0940482', luminosity1: '0.706219' }],
      ['Defaults', { inclination: '75', radius1: '0.4', radius2: '0.3', 'mass-ratio': '0.3' }]]) {
      CONTROLS.push({ name: `the preset ${preset}`, steps: [['preset', preset]], shown });
    }
    for (const c of CONTROLS) {
      const { page, problems } = await open(browser, base, '?speed=0');
      for (const [name, value] of c.steps) {
        if (name === 'preset') await tapPreset(page, value);
        else await setBox(page, name, value);
      }
      await onPlotThenPrompt(page);
      const settings = await page.evaluate(() => window.torvel.settings());
      const script = await page.evaluate(() => window.torvel.script());
      const expected = nativeCapture(script, settings.flatMap((v) => ['--set', v]));
      const diff = differences(await pageOf(page), expected.page);
      const refusedText = await page.$eval('#refused', (e) => e.textContent);
      const shown = {};
      for (const name of Object.keys(c.shown || {})) shown[name] = await boxValue(page, name);
      const okSettings = !c.sets || JSON.stringify(settings) === JSON.stringify(c.sets);
      const okShown = JSON.stringify(shown) === JSON.stringify(c.shown || {});
      const okRefused = c.refused ? refusedText.includes(c.refused) : refusedText === '';
      check(diff === '' && okSettings && okShown && okRefused && problems.length === 0 &&
        withoutWaits(script) === '{enter}1',
        `controls, ${c.name}: page equals native --set ${settings.join(' ')} of "${script}"` +
        `${diff ? ' - ' + diff : ''}${okShown ? '' : ' - shown ' + JSON.stringify(shown)}` +
        `${okRefused ? '' : ' - refused ' + JSON.stringify(refusedText)}`);
      await page.close();
    }

    // Touch at phone and tablet sizes: the on-screen keys reach the plot, type a value and
    // pause; the controls below the screen on the phone, beside it on the tablet.
    for (const [size, viewport, below] of [['phone', { width: 390, height: 844 }, true],
      ['tablet', { width: 1024, height: 768 }, false]]) {
      const { page, problems } = await open(browser, base, '',
        { ...viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
      const tapKey = async (code) => {
        const taken = await page.evaluate(() => window.torvel.script().length);
        await page.tap(`#keys button[data-code="${code}"]`);
        await page.waitForFunction((n) => window.torvel.script().length > n, { polling: 10 }, taken);
      };
      await page.tap('#screen');
      const focus = await page.evaluate(() => document.activeElement.id);
      await tapKey('Enter');
      await page.waitForFunction(() => window.torvel.steps > 10, { polling: 10 });
      for (const code of ['Digit1', 'Digit8', 'Digit0', 'Enter']) await tapKey(code);
      await page.waitForFunction(() => window.torvel.steps > 30, { polling: 10 });
      await page.tap('#pause');
      await page.waitForFunction(() => window.torvel.paused);
      const smallest = await page.$$eval('#controls button', (bs) => Math.min(...bs.map((b) =>
        Math.min(b.getBoundingClientRect().width, b.getBoundingClientRect().height))));
      const [stage, controls] = await page.evaluate(() => ['stage', 'controls'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      }));
      const placed = below ? controls.top >= stage.bottom - 1 : controls.left >= stage.right - 1;
      const inclination = await boxValue(page, 'inclination');
      const script = await page.evaluate(() => window.torvel.script());
      check(focus === 'screen' && withoutWaits(script) === '{enter}180{enter}' && smallest >= 44 && placed &&
        inclination === '80' && problems.length === 0,
        `touch on a ${size}: the tap gives the screen the keyboard (${focus}), "${script}" typed, paused; ` +
        `buttons at least ${smallest} px; controls ${below ? 'below' : 'beside'} the screen (${placed}); inclination shown ${inclination}`);
      await page.close();
    }
    // The smallest width: the controls fit 360 pixels.
    {
      const { page } = await open(browser, base, '', { width: 360, height: 640, isMobile: true, hasTouch: true });
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      check(wide <= 360, `at 360 pixels wide nothing sticks out (${wide} px)`);
      await page.close();
    }

    // Start again after an error stop keeps every value before the one that stopped it; a
    // copied link gives the same page.
    {
      const { page } = await open(browser, base, '?speed=0');
      await setBox(page, 'inclination', '85');
      await page.waitForFunction(() => window.torvel.steps > 5, { polling: 10 });
      await typeScript(page, '2');
      await typeScript(page, '30{enter}');
      await page.waitForFunction(() => window.torvel.steps > 40, { polling: 10 });
      await typeScript(page, '40{enter}');
      const status = await page.evaluate(() => window.torvel.ended);
      const typed = await page.evaluate(() => window.torvel.settings());
      await page.click('#again');
      await page.waitForFunction(() => document.getElementById('end').hidden &&
        window.torvel.titleMilliseconds !== undefined);
      const kept = await page.evaluate(() => window.torvel.settings());
      await typeScript(page, '{enter}{wait 30}1');
      await settle(page);
      const script = await page.evaluate(() => window.torvel.script());
      const diff = differences(await pageOf(page), nativeCapture(script, kept.flatMap((v) => ['--set', v])).page);
      check(status === 11 && JSON.stringify(typed) === '["inclination=85","periapsis=30","mass-ratio=0"]' &&
        JSON.stringify(kept) === '["inclination=85","periapsis=30"]' && diff === '',
        `Start again after an error keeps the values that worked: ${JSON.stringify(kept)} of ${JSON.stringify(typed)}` +
        `${diff ? ' - ' + diff : ''}`);
      await page.click('#copy-link');
      const link = await page.evaluate(() => location.href);
      const shown = await pageOf(page);
      await page.close();
      const opened = await open(browser, '', link);
      await typeScript(opened.page, withoutWaits(script).replace('{enter}', '{enter}{wait 30}'));
      await settle(opened.page);
      const again = await opened.page.evaluate(() => window.torvel.script());
      const linkDiff = differences(await pageOf(opened.page),
        nativeCapture(again, kept.flatMap((v) => ['--set', v])).page);
      check(link.includes('set=inclination%3D85&set=periapsis%3D30') && linkDiff === '' && shown.length > 0,
        `a copied link (${link.slice(link.indexOf('?'))}) reproduces the page${linkDiff ? ' - ' + linkDiff : ''}`);
      await opened.page.close();
    }

    // A demonstration link stays a live program: the keys take over after ?keys=.
    {
      // (the title's Enter comes from the script: the page never waits there itself)
      const page = await browser.newPage();
      await page.goto(base + '?keys=' + encodeURIComponent('{enter}{wait 20}'), { waitUntil: 'load' });
      await page.waitForFunction(() => window.torvel.steps > 40, { polling: 10 });
      await typeScript(page, '1');
      await settle(page);
      const over = await page.$eval('#end', (e) => !e.hidden);
      const script = await page.evaluate(() => window.torvel.script());
      check(!over && script.endsWith('1'), `after ?keys= the keyboard takes over: "${script}", ended ${over}`);
      await page.close();
    }

    // The bell through Web Audio, and the Sound switch that mutes it.
    {
      const countBells = () => {
        window.torvelBells = 0;
        const create = AudioContext.prototype.createOscillator;
        AudioContext.prototype.createOscillator = function () {
          window.torvelBells += 1;
          return create.call(this);
        };
      };
      // Ctrl+G at a prompt types the bell character, which the echo sounds.
      const rings = () => window.torvel.script().split('{code 7}').length - 1;
      const ringBell = async (page) => {
        const before = await page.evaluate(rings);
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyG');
        await page.keyboard.up('Control');
        await page.waitForFunction((n) => window.torvel.script().split('{code 7}').length - 1 > n, {}, before);
      };
      const bells = (page) => page.evaluate(() => window.torvelBells);
      const { page } = await open(browser, base, '', undefined, countBells);
      await typeScript(page, '{enter}{wait 3}1');
      await ringBell(page);
      await new Promise((r) => setTimeout(r, 100));
      const rung = await bells(page);
      await page.click('#sound');
      const focusAfterSwitch = await page.evaluate(() => document.activeElement.id);
      await ringBell(page);
      await new Promise((r) => setTimeout(r, 100));
      const muted = await bells(page);
      await page.close();

      const { page: quiet } = await open(browser, base, '?mute', undefined, countBells);
      const switchOff = await quiet.$eval('#sound', (e) => !e.checked);
      await typeScript(quiet, '{enter}{wait 3}1');
      await ringBell(quiet);
      await new Promise((r) => setTimeout(r, 100));
      const mutedAtStart = await bells(quiet);
      await quiet.close();
      check(rung === 1 && muted === 1 && focusAfterSwitch === 'screen' && switchOff && mutedAtStart === 0,
        `the bell sounds (${rung}), the Sound switch mutes it (${muted - rung} more) and gives the keyboard back ` +
        `(${focusAfterSwitch}); ?mute starts with the switch off (${switchOff}) and no bell (${mutedAtStart})`);
    }

    // Ctrl+F5 saves the page on view as a picture; the key does not reach the program.
    {
      const { page } = await open(browser, base, '', undefined, catchDownloads);
      await typeScript(page, '{enter}{wait 20}1');
      await settle(page);
      await page.keyboard.down('Control');
      await page.keyboard.press('F5');
      await page.keyboard.up('Control');
      await page.waitForFunction(() => window.torvelDownloads.length > 0);
      const saved = await page.evaluate(async () => {
        const { name, href } = window.torvelDownloads[0];
        const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
        let text = '';
        for (const b of bytes) text += String.fromCharCode(b);
        return { name, data: btoa(text) };
      });
      const picture = colourNumbers(PNG.sync.read(Buffer.from(saved.data, 'base64')));
      const script = await page.evaluate(() => window.torvel.script());
      const diff = differences(picture, await pageOf(page));
      check(/^torvel-.*\.png$/.test(saved.name) && diff === '' && withoutWaits(script) === '{enter}1',
        `Ctrl+F5 saves the page on view as ${saved.name}${diff ? ' - ' + diff : ''}; the program got "${script}"`);
      await page.close();
    }

    // Full screen on the button and on Alt+Enter; the canvas follows the size of its place.
    {
      const { page } = await open(browser, base, '', { width: 900, height: 700 });
      const size = () => page.evaluate(() => [document.getElementById('screen').width,
        document.getElementById('screen').height, Boolean(document.fullscreenElement),
        document.getElementById('stage').clientWidth, document.getElementById('stage').clientHeight]);
      // The canvas follows its place a frame or more after the layout changes (more on a busy
      // machine): each size is read once it has settled, or the check below shows what it was.
      const settled = (width) => page.waitForFunction((w) => {
        const screen = document.getElementById('screen');
        const stage = document.getElementById('stage');
        return !document.fullscreenElement && screen.width === stage.clientWidth &&
          screen.height === stage.clientHeight && (w === undefined || screen.width === w);
      }, { timeout: 10000 }, width).catch(() => {});
      await settled();
      const before = await size();
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement === document.getElementById('stage'));
      const focusAfterButton = await page.evaluate(() => document.activeElement.id);
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => !document.fullscreenElement);
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => Boolean(document.fullscreenElement));
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await page.waitForFunction(() => !document.fullscreenElement);
      await page.setViewport({ width: 700, height: 500 });
      await settled(700);
      const after = await size();
      // Alt+Enter is no key of the program: the title still waits, with nothing typed.
      const script = await page.evaluate(() => window.torvel.script());
      // The canvas fills its place: beside the controls at 900 x 700, above them at 700 x 500.
      check(focusAfterButton === 'screen' && script === '' && before[0] === before[3] &&
        before[1] === before[4] && after[0] === after[3] && after[1] === after[4] && after[0] === 700,
        `full screen on the button and Alt+Enter, the keyboard stays on the canvas (${focusAfterButton}), ` +
        `no key reaches the program ("${script}"); the canvas ${before.slice(0, 2).join('x')}, then ${after.slice(0, 2).join('x')}`);
      await page.close();
    }

    // Round discs at 4:3, flat ones with square pixels.
    for (const [aspect, low, high] of [['', 0.96, 1.04], ['?aspect=1:1', 1.3, 1.45]]) {
      const { page } = await open(browser, base, aspect, { width: 1200, height: 1000 });
      await typeScript(page, '{enter}{wait 30}1');
      await settle(page);
      const shot = PNG.sync.read(await (await page.$('#screen')).screenshot());
      let x0 = Infinity, x1 = -1, y0 = Infinity, y1 = -1;
      for (let y = 0; y < shot.height; ++y) {
        for (let x = Math.floor(shot.width / 2); x < shot.width; ++x) {
          const i = (y * shot.width + x) * 4;
          const d = shot.data;
          if (Math.abs(d[i] - 85) < 20 && Math.abs(d[i + 1] - 85) < 20 && d[i + 2] > 235) {
            x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
          }
        }
      }
      // The star of the panel's key is a small disc too; the orbit view's is the big one on
      // the right half.
      const ratio = (x1 - x0 + 1) / (y1 - y0 + 1);
      check(ratio >= low && ratio <= high, `${aspect || '4:3'}: star 1's disc is ${x1 - x0 + 1} x ${y1 - y0 + 1} on the screen (ratio ${ratio.toFixed(3)})`);
      if (!aspect) fs.writeFileSync(path.join(work, 'screenshot.png'), await page.screenshot());
      await page.close();
    }

    // Figures: load to title, and the unpaced step rate.
    {
      const { page } = await open(browser, base, '');
      await page.waitForFunction(() => window.torvel.titleMilliseconds !== undefined);
      figures.loadToTitleMs = await page.evaluate(() => window.torvel.titleMilliseconds);
      await page.close();
      const steps = 6000;
      const run = await open(browser, base, `?speed=0&keys-end=stop&keys=${encodeURIComponent(`{enter}{wait ${steps}}`)}`);
      await run.page.evaluate(() => window.torvel.ended);
      const ms = await run.page.evaluate(() => window.torvel.runMilliseconds);
      figures.unpacedStepsPerSecond = Math.round(steps / (ms / 1000));
      await run.page.close();
    }
    for (const section of SECTIONS) await section({ browser, base, work });
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`figures: ${JSON.stringify(figures)}; screenshot in ${path.join(work, 'screenshot.png')}`);
  if (failed() > 0) {
    console.log(`${failed()} browser checks failed`);
    process.exit(1);
  }
  console.log('all browser checks passed');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
