// SPDX-License-Identifier: MIT
// Where the page's files are. Served, they lie beside the page. In the one-file page
// (torvel.html, for a disk or a school's file share) they are inside it, in
// window.TORVEL_INSIDE as { name: { type, base64 } } or { name: { type, text } }, and are
// handed out as blob: addresses, since a page opened from file:// may not fetch files.
// A worker of such a page cannot load the page's blob: addresses either (it has an origin of
// its own): the page hands it the bytes it needs (TorvelAssets.bytes, through postMessage),
// and the worker makes its own addresses of them, or gives a module the bytes themselves.
'use strict';
(function () {
  const made = new Map();
  function bytesOf(entry) {
    if (entry.text !== undefined) return entry.text;
    const raw = atob(entry.base64);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  window.TorvelAssets = {
    // True in the one-file page.
    get inside() { return Boolean(window.TORVEL_INSIDE); },
    // An address the page (or a worker it starts) can load NAME from.
    url(name) {
      const entry = window.TORVEL_INSIDE && window.TORVEL_INSIDE[name];
      if (!entry) return new URL(name, document.baseURI).href;
      if (!made.has(name)) {
        made.set(name, URL.createObjectURL(new Blob([bytesOf(entry)], { type: entry.type })));
      }
      return made.get(name);
    },
    // The bytes of NAME as an ArrayBuffer, to hand to a worker.
    async bytes(name) {
      const entry = window.TORVEL_INSIDE && window.TORVEL_INSIDE[name];
      if (entry) {
        const held = bytesOf(entry);
        return (typeof held === 'string' ? new TextEncoder().encode(held) : held).buffer;
      }
      const response = await fetch(this.url(name));
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    },
    // The text of NAME (a data file shipped with the page).
    async text(name) {
      const entry = window.TORVEL_INSIDE && window.TORVEL_INSIDE[name];
      if (entry && entry.text !== undefined) return entry.text;
      const response = await fetch(this.url(name));
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return response.text();
    },
  };
})();
