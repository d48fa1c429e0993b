// SPDX-License-Identifier: MIT
// The page by keyboard alone and for assistive technology:
// - axe-core finds no violations, on a phone and a tablet (with touch) and on a desktop, at the
//   title, at an end and with a refused value on the page;
// - Tab and Shift+Tab reach every control, each shows where the keyboard is, and Shift+Tab
//   leaves the screen, which keeps Tab for the program;
// - the sliders follow the slider keys, say their value with its unit, and start the program
//   afresh once the keys have rested, by the same path as a pointer, with the programs left
//   behind stopped; the page is then the native --set of the values;
// - buttons, presets, the number boxes and the Sound switch work from the keyboard and leave
//   it where it was; Start again gives it to the screen.
// Writes a picture of each layout (phone, tablet, desktop) into the work folder.
import fs from 'node:fs';
import path from 'node:path';
import { check, differences, nativeCapture, open, pageOf, settle, typeScript, withoutWaits } from './support.mjs';

const require = (await import('node:module')).createRequire(import.meta.url);
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const LAYOUTS = [
  { name: 'phone', viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 } },
  { name: 'tablet', viewport: { width: 1024, height: 768, isMobile: true, hasTouch: true, deviceScaleFactor: 1 } },
  { name: 'desktop', viewport: { width: 1280, height: 800 } },
];

// axe-core's violations on the page as it stands, one line each.
async function violations(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.addScriptTag({ content: AXE });
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return found;
}

// Counts the programs the page starts and the steps each runs, from before its scripts.
function countRuns() {
  window.torvelRuns = [];
  let made;
  Object.defineProperty(window, 'createTorvel', {
    configurable: true,
    get() { return made; },
    set(create) {
      made = (options) => {
        const counted = { steps: 0 };
        window.torvelRuns.push(counted);
        const stepped = options.torvelHost.stepped;
        options.torvelHost.stepped = function (...args) {
          counted.steps += 1;
          return stepped.apply(this, args);
        };
        return create(options);
      };
    },
  });
}

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  if (!e || e === document.body) return 'body';
  const style = getComputedStyle(e);
  const name = e.id || e.getAttribute('aria-label') || e.getAttribute('aria-labelledby') || e.textContent.trim();
  return { name: `${e.tagName.toLowerCase()}${e.type ? '[' + e.type + ']' : ''} ${name}`,
    ring: e.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
});

// Every control a user can reach on the page as it stands.
const controls = (page) => page.$$eval('button, input, select, textarea, [tabindex]', (all) => all
  .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0 && !e.closest('[hidden]'))
  .map((e) => {
    const name = e.id || e.getAttribute('aria-label') || e.getAttribute('aria-labelledby') || e.textContent.trim();
    return `${e.tagName.toLowerCase()}${e.type ? '[' + e.type + ']' : ''} ${name}`;
  }));

export async function run({ browser, base, work }) {
  // axe at three sizes, and a picture of each layout with the plot running.
  for (const { name, viewport } of LAYOUTS) {
    const { page } = await open(browser, base, '?speed=0', viewport);
    const atTitle = await violations(page);
    // A refused value: the sentence beside the controls.
    await page.$eval('#value-eccentricity', (e) => { e.value = '1'; e.dispatchEvent(new Event('change')); });
    const refused = await violations(page);
    await page.close();
    // An end: the error line and Start again over the screen.
    const ended = await open(browser, base, '?speed=0&keys-end=stop&keys=' + encodeURIComponent('{enter}{wait 2}40{enter}'), viewport);
    await ended.page.evaluate(() => window.torvel.ended);
    const atEnd = await violations(ended.page);
    await ended.page.close();
    check(atTitle.length === 0 && refused.length === 0 && atEnd.length === 0,
      `axe on a ${name} (${viewport.width}x${viewport.height}${viewport.hasTouch ? ', touch' : ''}): no violations ` +
      `at the title, with a refused value or at an end${[...atTitle, ...refused, ...atEnd].map((v) => ' - ' + v).join('')}`);

    // A system like HD 23642 (star 2 given first, so that no exchange of the stars comes
    // between), some 1500 steps into the plot.
    const shot = await open(browser, base, '?speed=0&set=inclination=79.3&set=radius2=0.094&set=radius1=0.167' +
      '&set=luminosity1=0.706', viewport);
    await typeScript(shot.page, '{enter}');
    await shot.page.waitForFunction(() => window.torvel.steps > 1500, { polling: 10 });
    await shot.page.evaluate(() => document.activeElement.blur());
    fs.writeFileSync(path.join(work, `web-${name}.png`), await shot.page.screenshot());
    await shot.page.close();
  }

  // From the screen, where the keyboard is at the load, Shift+Tab goes back through every
  // control to the page's start; Tab from there comes forward through them all to the screen,
  // where Tab is the program's key and Shift+Tab leaves again.
  {
    const { page, problems } = await open(browser, base, '');
    const reachable = await controls(page);
    const atLoad = await focused(page);
    const shiftTab = async () => {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
    };
    const back = [];
    let ringless = [];
    for (let i = 0; i < 100; ++i) {
      await shiftTab();
      const at = await focused(page);
      if (at === 'body') break;  // out of the page, into the browser's own controls
      if (!at.ring) ringless.push(at.name);
      back.push(at.name);
    }
    const typedBack = await page.evaluate(() => window.torvel.script());
    const forward = [];
    for (let i = 0; i < 100; ++i) {
      await page.keyboard.press('Tab');
      const at = await focused(page);
      if (at === 'body') break;
      if (!at.ring) ringless.push(at.name);
      forward.push(at.name);
      if (at.name === 'canvas screen') break;
    }
    await page.keyboard.press('Tab');
    const afterTab = await focused(page);
    const typed = await page.evaluate(() => window.torvel.script());
    await shiftTab();
    const afterShiftTab = await focused(page);
    const typedAfter = await page.evaluate(() => window.torvel.script());
    ringless = [...new Set(ringless)];
    const missed = reachable.filter((c) => c !== 'canvas screen' && !back.includes(c));
    check(atLoad.name === 'canvas screen' && missed.length === 0 && back.length === reachable.length - 1 &&
      JSON.stringify(forward) === JSON.stringify([...back].reverse().concat('canvas screen')) &&
      ringless.length === 0 && typedBack === '' && problems.length === 0,
      `from the screen Shift+Tab reaches all ${back.length} controls back to the page's start, Tab all of them ` +
      `forward to the screen; each shows the keyboard's place` +
      (missed.length ? ` - missed ${JSON.stringify(missed)}` : '') +
      (ringless.length ? ` - no ring on ${JSON.stringify(ringless)}` : '') +
      (typedBack ? ` - the program got "${typedBack}"` : ''));
    check(afterTab.name === 'canvas screen' && typed === '{tab}' && afterShiftTab.name === back[0] &&
      typedAfter === '{tab}',
      `on the screen Tab is the program's ("${typed}", the keyboard stays on ${afterTab.name}); ` +
      `Shift+Tab leaves it for ${afterShiftTab.name} and types nothing ("${typedAfter}")`);
    await page.close();
  }

  // The sliders by their keys. Each row: the keys, and the value they leave (from the value
  // before them); then the one new program, its settings, and the programs left behind still.
  {
    const { page, problems } = await open(browser, base, '', { width: 1280, height: 800 }, countRuns);
    await typeScript(page, '{enter}{wait 30}');
    const slider = '#parameters input[type=range][aria-labelledby="label-inclination"]';
    const value = () => page.$eval(slider, (e) => Number(e.value));
    const SLIDER_KEYS = [
      { keys: ['ArrowUp', 'ArrowRight', 'ArrowUp'], to: (v) => v + 0.3 },
      { keys: ['ArrowDown'], to: (v) => v - 0.1 },
      { keys: ['PageDown', 'PageDown'], to: (v) => v - 18 },
      { keys: ['PageUp'], to: (v) => v + 9 },
      { keys: ['End'], to: () => 90 },
      { keys: ['Home', 'ArrowRight'], to: () => 0.1 },
    ];
    await page.focus(slider);
    for (const c of SLIDER_KEYS) {
      const before = await value();
      const runsBefore = await page.evaluate(() => window.torvelRuns.length);
      for (const key of c.keys) await page.keyboard.press(key);
      const at = await value();
      const text = await page.$eval(slider, (e) => e.getAttribute('aria-valuetext'));
      const box = await page.$eval('#value-inclination', (e) => e.value);
      // While the keys rest the program runs on; after, one new program with the value.
      const runsWhileResting = await page.evaluate(() => window.torvelRuns.length);
      // (a wait that ends without them leaves the check below to say what was missing)
      await page.waitForFunction((n) => window.torvelRuns.length > n && window.torvel.steps > 20,
        { polling: 20, timeout: 15000 }, runsBefore).catch(() => {});
      const settings = await page.evaluate(() => window.torvel.settings());
      const left = await page.evaluate(() => window.torvelRuns.slice(0, -1).map((r) => r.steps));
      await new Promise((r) => setTimeout(r, 300));
      const leftLater = await page.evaluate(() => window.torvelRuns.slice(0, -1).map((r) => r.steps));
      const runsAfter = await page.evaluate(() => window.torvelRuns.length);
      const focus = await focused(page);
      const want = Math.round(c.to(before) * 10) / 10;
      check(Math.abs(at - want) < 1e-9 && text === `${at} degrees` && box === String(at) &&
        runsWhileResting === runsBefore && runsAfter === runsBefore + 1 &&
        settings[settings.length - 1] === `inclination=${at}` &&
        JSON.stringify(left) === JSON.stringify(leftLater) && focus.name.startsWith('input[range]'),
        `the slider by ${c.keys.join(', ')}: ${before} to ${at} (want ${want}), says "${text}", box ${box}; ` +
        `${runsAfter - runsBefore} new program once the keys rested, with ${settings[settings.length - 1]}; ` +
        `the programs left behind ${JSON.stringify(left) === JSON.stringify(leftLater) ? 'stand still' : 'still run'}` +
        ` (${JSON.stringify(left)} then ${JSON.stringify(leftLater)}); the keyboard on ${focus.name}`);
    }
    // Enter applies at once; a pointer applies when let go, by the same path.
    {
      const runsBefore = await page.evaluate(() => window.torvelRuns.length);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      const runsAtEnter = await page.evaluate(() => window.torvelRuns.length);
      const box = await (await page.$(slider)).boundingBox();
      await page.mouse.click(box.x + box.width - 1, box.y + box.height / 2);
      await page.waitForFunction((n) => window.torvelRuns.length >= n && window.torvel.steps > 20,
        { polling: 20, timeout: 15000 }, runsBefore + 2).catch(() => {});
      const settings = await page.evaluate(() => window.torvel.settings());
      const focus = await focused(page);
      // The pointer gave the screen the keyboard: the prompt brings the program to rest.
      await typeScript(page, '1');
      await settle(page);
      const script = await page.evaluate(() => window.torvel.script());
      const diff = differences(await pageOf(page), nativeCapture(script, settings.flatMap((v) => ['--set', v])).page);
      check(runsAtEnter === runsBefore + 1 && settings[settings.length - 1] === 'inclination=90' &&
        settings[settings.length - 2] === 'inclination=0.2' && focus.name === 'canvas screen' &&
        withoutWaits(script) === '{enter}1' && diff === '' && problems.length === 0,
        `Enter on the slider applies at once (${runsAtEnter - runsBefore} program), a click at its end by the same path ` +
        `(${settings.slice(-2).join(', ')}; the keyboard on ${focus.name}); page equals native --set ` +
        `${settings.join(' ')} of "${script}"${diff ? ' - ' + diff : ''}`);
    }
    await page.close();
  }

  // The other controls from the keyboard: each does what a click does and keeps the keyboard.
  {
    const { page, problems } = await open(browser, base, '?speed=0');
    const KEYBOARD = [
      { name: 'a preset by Enter', at: () => page.focus('#presets button:nth-child(3)'), keys: ['Enter'],
        settings: ['radius2=0.1', 'radius1=0.15', 'inclination=76'] },
      { name: 'a preset by Space', at: () => page.focus('#presets button:nth-child(2)'), keys: ['Space'],
        settings: ['inclination=90', 'radius2=0.2', 'radius1=0.2', 'luminosity1=0.5', 'mass-ratio=1'] },
      { name: 'a number box by typing and Enter', at: async () => {
        await page.focus('#value-periapsis');
        await page.$eval('#value-periapsis', (e) => e.select());
      }, keys: ['4', '5', 'Enter'], settings: ['inclination=90', 'radius2=0.2', 'radius1=0.2', 'luminosity1=0.5',
        'mass-ratio=1', 'periapsis=45'] },
    ];
    for (const c of KEYBOARD) {
      await c.at();
      const holder = await focused(page);
      for (const key of c.keys) await page.keyboard.press(key);
      await page.waitForFunction((s) => JSON.stringify(window.torvel.settings()) === s && window.torvel.steps > 5,
        { polling: 20, timeout: 10000 }, JSON.stringify(c.settings)).catch(() => {});
      const settings = await page.evaluate(() => window.torvel.settings());
      const after = await focused(page);
      check(JSON.stringify(settings) === JSON.stringify(c.settings) && after.name === holder.name,
        `${c.name}: ${settings.join(' ')}; the keyboard stays on ${after.name}`);
    }
    // An on-screen key and the Sound switch.
    await page.focus('#keys button[data-code="Digit1"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.torvel.script().endsWith('1'), { timeout: 10000 }).catch(() => {});
    const typed = await page.evaluate(() => window.torvel.script());
    const onKey = await focused(page);
    await page.focus('#sound');
    await page.keyboard.press('Space');
    const sound = await page.$eval('#sound', (e) => e.checked);
    const onSound = await focused(page);
    check(withoutWaits(typed) === '{enter}1' && onKey.name.endsWith(' 1') && sound === false && onSound.name.endsWith('sound') &&
      problems.length === 0,
      `the on-screen key 1 by Enter types "${typed}" and keeps the keyboard (${onKey.name}); Space on Sound turns it ` +
      `${sound ? 'on' : 'off'} (${onSound.name})`);
    await page.close();
  }

  // Start again by the keyboard gives the screen the keyboard, as the page's start does.
  {
    const { page } = await open(browser, base, '?keys=' + encodeURIComponent('{enter}{wait 2}40{enter}'));
    await page.evaluate(() => window.torvel.ended);
    const atEnd = await focused(page);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('end').hidden && window.torvel.titleMilliseconds !== undefined);
    await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'screen', { timeout: 5000 }).catch(() => {});
    const after = await focused(page);
    check(atEnd.name === 'button[button] again' && after.name === 'canvas screen',
      `at an end Start again has the keyboard (${atEnd.name}); Enter starts again and the screen takes it (${after.name})`);
    await page.close();
  }
}
