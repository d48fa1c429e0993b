// SPDX-License-Identifier: MIT
// Makes torvel.html, the page in one file, from the built site: for a disk or a school's file
// share, where a page opened from file:// may load no other file.
//
//   node one-file-page.mjs --site DIR --out FILE NAME...
//
// Every stylesheet and script index.html names is put inline, and each NAME (a file of the site
// the page loads while it runs: the .wasm modules, worker scripts, data) goes into
// window.TORVEL_INSIDE, which an inline script sets before any other script runs; the page
// asks torvel-assets.js for its files, which hands them out from there as blob: addresses.
// A file that is missing, or any other address the page would still load, is an error: the
// one-file page must not quietly reach for a file that is not in it.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const TEXT_TYPES = { '.js': 'text/javascript', '.mjs': 'text/javascript', '.txt': 'text/plain',
  '.csv': 'text/csv', '.json': 'application/json', '.css': 'text/css', '.html': 'text/html' };
const BINARY_TYPES = { '.wasm': 'application/wasm', '.png': 'image/png' };

// Script text that cannot end its <script> element early, nor open an HTML comment or a nested
// script in it that would hide the end: "<" before "/script", "script" or "!--" becomes \x3C,
// which means "<" in the strings, templates, regular expressions and comments where such text
// can stand in JavaScript.
export function inlineScript(text) {
  return text.replace(/<(?=\/?script|!--)/gi, '\\x3C');
}

// Style text that cannot end its <style> element early (\/ is "/" in CSS).
export function inlineStyle(text) {
  return text.replace(/<\/(?=style)/gi, '<\\/');
}

// The contents of window.TORVEL_INSIDE as a script: JSON with every "<" escaped, so no text of a
// file can close the element; U+2028 and U+2029 escaped for older JavaScript parsers.
export function insideScript(entries) {
  const json = JSON.stringify(entries).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028')
    .replace(/\u2029/g, '\\u2029');
  return `window.TORVEL_INSIDE = ${json};`;
}

// One file of the site as an entry of TORVEL_INSIDE: text where it is text, else base64.
export function insideEntry(file) {
  const ext = path.extname(file).toLowerCase();
  const bytes = fs.readFileSync(file);
  if (TEXT_TYPES[ext]) {
    const text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
    return { type: TEXT_TYPES[ext], text };
  }
  return { type: BINARY_TYPES[ext] || 'application/octet-stream', base64: bytes.toString('base64') };
}

const attribute = (tag, name) => {
  const m = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`, 'i').exec(tag);
  return m ? (m[1] ?? m[2] ?? m[3]) : null;
};

// A file of the site named by the page: a plain name inside the folder.
function siteFile(site, name, what) {
  if (!name || /^[a-z][a-z0-9+.-]*:/i.test(name) || name.startsWith('/') || name.includes('..')) {
    throw new Error(`${what} "${name}" is no file of the site`);
  }
  const file = path.join(site, name);
  if (!fs.existsSync(file)) throw new Error(`${what} ${name} is not in ${site}`);
  return file;
}

// The one-file page of the site's index.html, with NAMES inside it.
export function onePage(site, names) {
  let html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  html = html.replace(/<link\b[^>]*>/gi, (tag) => {
    if ((attribute(tag, 'rel') || '').toLowerCase() !== 'stylesheet') return tag;
    const css = fs.readFileSync(siteFile(site, attribute(tag, 'href'), 'the stylesheet'), 'utf8');
    return `<style>\n${inlineStyle(css)}\n</style>`;
  });
  let first = true;
  html = html.replace(/<script\b([^>]*)>\s*<\/script\s*>/gi, (tag, attributes) => {
    const src = attribute(tag, 'src');
    if (src === null) return tag;
    const js = fs.readFileSync(siteFile(site, src, 'the script'), 'utf8');
    // The other attributes stay (a type, say); defer and async mean nothing inline, and the
    // page's scripts stand at the end of its body, where inline ones run at the same point.
    const kept = attributes.replace(/\s(src|defer|async)(\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))?/gi, '');
    let out = `<script${kept}>\n${inlineScript(js)}\n</script>`;
    if (first) {
      const inside = {};
      for (const name of names) inside[name] = insideEntry(siteFile(site, name, 'the file'));
      out = `<script>\n${insideScript(inside)}\n</script>\n` + out;
      first = false;
    }
    return out;
  });
  if (first) throw new Error(`${path.join(site, 'index.html')} names no script to put inline`);
  // Whatever still names a file would be fetched, and fail, from file://.
  const left = /\s(src|href)\s*=\s*["']?(?![#"'])(?!(?:data|blob|javascript|https?|mailto):)([^"'\s>]+)/i.exec(
    html.replace(/<script\b[^>]*>[\s\S]*?<\/script\s*>|<style\b[^>]*>[\s\S]*?<\/style\s*>/gi, ''));
  if (left) throw new Error(`index.html still loads ${left[2]} (${left[1]}=), which the one-file page does not hold`);
  return html;
}

function main(argv) {
  const names = [];
  let site = null;
  let out = null;
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--site') site = argv[++i];
    else if (argv[i] === '--out') out = argv[++i];
    else names.push(argv[i]);
  }
  if (!site || !out) {
    console.error('usage: node one-file-page.mjs --site DIR --out FILE NAME...');
    return 2;
  }
  try {
    const html = onePage(site, names);
    // Written beside and renamed into place: a failed run leaves no half a page.
    const temporary = `${out}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, html);
    fs.renameSync(temporary, out);
  } catch (e) {
    console.error(`one-file-page: ${e.message}`);
    return 1;
  }
  return 0;
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) process.exitCode = main(process.argv.slice(2));
