// SPDX-License-Identifier: MIT
// The page's computing worker: runs TORVEL's command line (torvel-worker.js and .wasm, the
// native program's commands built for WebAssembly) on files held in memory, off the page's
// thread, so the program on the screen keeps running while a fit takes its seconds.
//
// Messages in: first { lib, bin }, the module's script and WebAssembly as bytes (the page has
// them from TorvelAssets.bytes: a worker of the one-file page opened from a disk can load
// neither the page's blob: addresses nor files beside it), then
// { id, args, files: { NAME: bytes or text }, read: [NAME] }. Each command
// runs in a fresh instance of the compiled module (the command line's statics start afresh),
// in the folder /work holding the files. Out: { id, status, stdout, stderr, files, ms }, or
// { id, failed } when the module could not run at all.
'use strict';
let compiled = null;  // the promise of the compiled module
let queue = Promise.resolve();

function run(message, module) {
  const out = [];
  const err = [];
  const started = performance.now();
  return createTorvelWorker({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
    preRun: [(m) => {
      m.FS.init(null, (c) => { if (c !== null) out.push(c); }, (c) => { if (c !== null) err.push(c); });
      m.FS.mkdir('/work');
      for (const [name, data] of Object.entries(message.files || {})) m.FS.writeFile('/work/' + name, data);
      m.FS.chdir('/work');
    }],
    print: () => {},
    printErr: () => {},
  }).then((m) => {
    let status;
    try {
      status = m.callMain(message.args);
    } catch (e) {
      if (e && e.name === 'ExitStatus') status = e.status;
      else throw e;
    }
    const files = {};
    for (const name of message.read || []) {
      try {
        files[name] = m.FS.readFile('/work/' + name, { encoding: 'utf8' });
      } catch (e) {
        files[name] = null;
      }
    }
    const text = (bytes) => new TextDecoder().decode(Uint8Array.from(bytes));
    return { id: message.id, status, stdout: text(out), stderr: text(err), files,
      ms: performance.now() - started };
  });
}

onmessage = (event) => {
  const message = event.data;
  if (!compiled) {
    compiled = (async () => {
      importScripts(URL.createObjectURL(new Blob([message.lib], { type: 'text/javascript' })));
      return WebAssembly.compile(message.bin);
    })();
    return;
  }
  queue = queue.then(() => compiled).then((module) => run(message, module)).then(
    (reply) => postMessage(reply),
    (error) => postMessage({ id: message.id, failed: String((error && error.message) || error) }));
};
