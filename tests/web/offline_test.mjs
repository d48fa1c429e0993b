// SPDX-License-Identifier: MIT
// The page in one file, torvel.html, opened from a disk: copied alone into a folder of its own
// and opened as file://, it plays as the served page does (its pages equal the native
// --headless --capture of the same key script, pixel for pixel), holds the demonstration data,
// and asks for no file but itself. And the maker of torvel.html: text that would end a
// <script> or <style> element early is escaped, and a file it cannot put inside is an error.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { onePage } from './one-file-page.mjs';
import { check, differences, nativeCapture, open, pageOf, settle, site, typeScript, withoutWaits } from './support.mjs';

const maker = path.join(path.dirname(fileURLToPath(import.meta.url)), 'one-file-page.mjs');

// Opens URL as open() does, noting every request the page makes other than the page itself
// and the blob: and data: addresses it makes of what it holds.
async function openNoting(browser, url, query) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const problems = [];
  const requests = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith('blob:') && !u.startsWith('data:') && u.split('?')[0] !== url) requests.push(u);
  });
  await page.goto(url + query, { waitUntil: 'load' });
  await page.waitForFunction(() => Boolean(window.torvel && window.torvel.ended) &&
    (window.torvel.titleMilliseconds !== undefined || !document.getElementById('end').hidden));
  return { page, problems, requests };
}

// Key scripts played in torvel.html from the disk; each ends where the page stands still.
const PLAYS = [
  { name: 'the plot, then a prompt', keys: '{enter}{wait 200}1' },
  { name: 'the plot with an eccentric orbit typed in', keys: '{enter}{wait 20}30.4{enter}{wait 20}445{enter}{wait 150}6' },
  { name: 'an error stop', keys: '{enter}{wait 2}40{enter}' },
];

// Scripts and a style that hold what would end their elements, or start an HTML comment or a
// nested script there: inlined, each value must come out as written, and the page must go on
// past them.
const TRICKY_SCRIPT = String.raw`window.tricky = [
  '</script>', "<!-- x -->", '<script>', '</SCRIPT >',
  /<\/script>/.test('</script>'), /<!--/.test('a<!--b'), /<script/i.test('<SCRIPT'),
  ` + '`</script><!--<script>`' + String.raw`,
]; // a comment with </script> in it, and <!-- too
/* </script> <script> */
`;
const TRICKY_EXPECTED = ['</script>', '<!-- x -->', '<script>', '</SCRIPT >', true, true, true,
  '</script><!--<script>'];
const TRICKY_STYLE = '#after::after { content: "</style>"; }\n';
const TRICKY_HTML = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>t</title>
<link rel="stylesheet" href="s.css"></head><body>
<script src="torvel-assets.js"></script>
<script src="a.js"></script>
<script src="b.js" defer></script>
<p id="after">after</p>
</body></html>
`;

export async function run({ browser, work }) {
  // torvel.html alone in a folder with a space in its name, as on a file share.
  const share = path.join(work, 'file share', 'astronomy');
  fs.mkdirSync(share, { recursive: true });
  const copy = path.join(share, 'torvel.html');
  fs.copyFileSync(path.join(site, 'torvel.html'), copy);
  const url = pathToFileURL(copy).href;
  const size = fs.statSync(copy).size;

  for (const c of PLAYS) {
    const expected = nativeCapture(c.keys);
    {
      const { page, problems, requests } = await openNoting(browser, url,
        `?speed=0&keys-end=stop&keys=${encodeURIComponent(c.keys)}`);
      const status = await page.evaluate(() => window.torvel.ended);
      const diff = differences(await pageOf(page), expected.page);
      check(diff === '' && status === expected.status && problems.length === 0 && requests.length === 0,
        `file:// torvel.html, ?keys= ${c.name}: page equals native${diff ? ' - ' + diff : ''}` +
        (status !== expected.status ? ` (status ${status}, native ${expected.status})` : '') +
        (requests.length ? ` - requests ${JSON.stringify(requests)}` : '') +
        (problems.length ? ` - ${problems.join('; ')}` : ''));
      await page.close();
    }
    {
      const { page, problems, requests } = await openNoting(browser, url, '');
      await typeScript(page, c.keys);
      await settle(page);
      const script = await page.evaluate(() => window.torvel.script());
      const diff = differences(await pageOf(page), nativeCapture(script).page);
      check(withoutWaits(script) === withoutWaits(c.keys) && diff === '' && problems.length === 0 &&
        requests.length === 0,
        `file:// torvel.html, typed ${c.name}: page equals native of "${script}"${diff ? ' - ' + diff : ''}` +
        (requests.length ? ` - requests ${JSON.stringify(requests)}` : ''));
      await page.close();
    }
  }

  // What it holds, and how long it takes to load from the disk.
  {
    const { page, problems, requests } = await openNoting(browser, url, '');
    await page.waitForFunction(() => window.torvel.titleMilliseconds !== undefined);
    const title = await page.evaluate(() => window.torvel.titleMilliseconds);
    const data = await page.evaluate(() => TorvelAssets.text('hd23642-k2.txt').catch((e) => String(e)));
    const inside = await page.evaluate(() => [TorvelAssets.inside, TorvelAssets.url('torvel.wasm')]);
    const wasm = await page.evaluate(async () => Array.from(new Uint8Array(await TorvelAssets.bytes('torvel.wasm'))));
    const sameWasm = Buffer.compare(Buffer.from(wasm), fs.readFileSync(path.join(site, 'torvel.wasm'))) === 0;
    const expected = fs.readFileSync(path.join(site, 'hd23642-k2.txt'), 'utf8');
    check(data === expected && inside[0] === true && inside[1].startsWith('blob:') && sameWasm &&
      problems.length === 0 && requests.length === 0,
      `file:// torvel.html (${(size / 1024).toFixed(0)} KB) holds the demonstration data ` +
      `(${data.length} characters, ${data === expected ? 'as in the site' : 'NOT as in the site'}) and the ` +
      `WebAssembly (${inside[1].slice(0, 5)}, its bytes ${sameWasm ? 'those' : 'NOT those'} of torvel.wasm); title after ${title.toFixed(0)} ms; no other file asked for` +
      (requests.length ? ` - requests ${JSON.stringify(requests)}` : ''));
    await page.close();
  }

  // index.html opened from the disk cannot load the program beside it: it says to open
  // torvel.html.
  {
    const { page } = await open(browser, pathToFileURL(path.join(site, 'index.html')).href, '');
    const text = await page.$eval('#end', (e) => (e.hidden ? '' : e.innerText));
    check(text.includes('could not be loaded') && text.includes('torvel.html'),
      `index.html from file:// points to torvel.html: ${JSON.stringify(text)}`);
    await page.close();
  }

  // The maker's escaping, in a browser.
  {
    const tricky = path.join(work, 'one-file-tricky');
    fs.mkdirSync(tricky, { recursive: true });
    fs.writeFileSync(path.join(tricky, 'index.html'), TRICKY_HTML);
    fs.writeFileSync(path.join(tricky, 's.css'), TRICKY_STYLE);
    fs.writeFileSync(path.join(tricky, 'a.js'), TRICKY_SCRIPT);
    fs.writeFileSync(path.join(tricky, 'd.txt'), '</script><!--<script> and \u2028 é\n');
    fs.writeFileSync(path.join(tricky, 'e.bin'), Buffer.from([0, 255, 60, 47, 115, 10]));
    // A worker as the page's own would be one: started from its blob: address, it gets what
    // it loads as bytes, since it cannot load the page's addresses.
    fs.copyFileSync(path.join(site, 'torvel-assets.js'), path.join(tricky, 'torvel-assets.js'));
    fs.writeFileSync(path.join(tricky, 'w.js'), 'onmessage = (e) => {\n' +
      '  importScripts(URL.createObjectURL(new Blob([e.data.lib], { type: "text/javascript" })));\n' +
      '  postMessage([self.fromLib, Array.from(new Uint8Array(e.data.bin))]);\n};\n');
    fs.writeFileSync(path.join(tricky, 'lib.js'), 'self.fromLib = "lib </script>";\n');
    fs.writeFileSync(path.join(tricky, 'b.js'), 'window.second = typeof window.tricky;\n' +
      'window.fromWorker = new Promise((resolve) => {\n' +
      '  const worker = new Worker(TorvelAssets.url("w.js"));\n' +
      '  worker.onmessage = (e) => resolve(e.data);\n' +
      '  worker.onerror = (e) => resolve("the worker failed: " + e.message);\n' +
      '  Promise.all([TorvelAssets.bytes("lib.js"), TorvelAssets.bytes("e.bin")])\n' +
      '    .then(([lib, bin]) => worker.postMessage({ lib, bin }, [lib, bin]), (e) => resolve(String(e)));\n' +
      '});\n');
    const out = path.join(tricky, 'one.html');
    fs.writeFileSync(out, onePage(tricky, ['d.txt', 'e.bin', 'w.js', 'lib.js']));
    const page = await browser.newPage();
    await page.goto(pathToFileURL(out).href, { waitUntil: 'load' });
    // (what is missing comes back as null: a page cut short holds neither)
    const got = await page.evaluate(() => {
      const after = document.getElementById('after');
      const inside = window.TORVEL_INSIDE || {};
      return {
        worker: null,
        tricky: window.tricky ?? null,
        second: window.second ?? null,
        after: after ? after.textContent : null,
        style: after ? getComputedStyle(after, '::after').content : null,
        text: inside['d.txt'] ? inside['d.txt'].text : null,
        bytes: inside['e.bin'] ? Array.from(atob(inside['e.bin'].base64), (c) => c.charCodeAt(0)) : null,
        scripts: document.scripts.length,
      };
    });
    got.worker = await page.evaluate(() => (window.fromWorker ? Promise.race([window.fromWorker,
      new Promise((resolve) => setTimeout(() => resolve('no answer from the worker'), 10000))]) : null));
    await page.close();
    const want = { worker: ['lib </script>', [0, 255, 60, 47, 115, 10]], tricky: TRICKY_EXPECTED, second: 'object', after: 'after', style: '"</style>"',
      text: fs.readFileSync(path.join(tricky, 'd.txt'), 'utf8'), bytes: [0, 255, 60, 47, 115, 10], scripts: 4 };
    check(JSON.stringify(got) === JSON.stringify(want),
      `the one-file page keeps script, style and file texts that would end their elements, and a worker of it ` +
      `gets its files as bytes: ${JSON.stringify(got)}`);
  }

  // What the maker refuses, each with a message and no page left behind.
  {
    const folder = path.join(work, 'one-file-refused');
    const CASES = [
      { name: 'a file to put inside that is missing', html: TRICKY_HTML, names: ['torvel.wasm'], says: 'torvel.wasm' },
      { name: 'a script that is missing', html: TRICKY_HTML.replace('b.js', 'c.js'), names: [], says: 'c.js' },
      { name: 'a picture the page would still load', html: TRICKY_HTML.replace('<p id', '<img src="logo.png" alt=""><p id'),
        names: [], says: 'logo.png' },
      { name: 'a script from another address', html: TRICKY_HTML.replace('b.js', 'https://example.org/x.js'),
        names: [], says: 'example.org' },
    ];
    for (const c of CASES) {
      fs.rmSync(folder, { recursive: true, force: true });
      fs.mkdirSync(folder);
      fs.writeFileSync(path.join(folder, 'index.html'), c.html);
      for (const f of ['s.css', 'torvel-assets.js', 'a.js', 'b.js']) fs.writeFileSync(path.join(folder, f), '/* */\n');
      const out = path.join(folder, 'one.html');
      const r = spawnSync('node', [maker, '--site', folder, '--out', out, ...c.names], { encoding: 'utf8' });
      check(r.status === 1 && r.stderr.startsWith('one-file-page: ') && r.stderr.includes(c.says) &&
        fs.readdirSync(folder).every((f) => !f.startsWith('one.html')),
        `the one-file page refuses ${c.name}: status ${r.status}, ${JSON.stringify(r.stderr.trim())}`);
    }
  }
}
