// SPDX-License-Identifier: MIT
// The start of the Node command (torvel-curve.js), put before the program by emscripten. The
// program runs in a worker thread, while the main thread keeps what the native program does
// for itself: it catches SIGINT, SIGTERM and SIGHUP and notes the first in a word the
// program's thread reads at every look at the keyboard (platform/signals.cpp), so a signal
// ends the run through its clean ending there, and it ends with the worker's exit status. It
// also tells the program which standard descriptors were closed when Node started (Node opens
// /dev/null on them, for reading and writing), so that writes there fail as they do natively.
/* global Module, FS */
/* eslint-disable no-var */
var torvelThreads = require('worker_threads');
if (torvelThreads.isMainThread) {
  var torvelSignal = new Int32Array(new SharedArrayBuffer(4));
  var torvelClosed = [0, 1, 2].filter(function (fd) {
    try {
      var fs = require('fs');
      var flags = /flags:\s*([0-7]+)/.exec(fs.readFileSync('/proc/self/fdinfo/' + fd, 'utf8'));
      return fs.readlinkSync('/proc/self/fd/' + fd) === '/dev/null' && flags !== null &&
        (parseInt(flags[1], 8) & 3) === 2;
    } catch (e) {
      return false;
    }
  });
  var torvelWorker = new torvelThreads.Worker(__filename, {
    argv: process.argv.slice(2),
    workerData: { signal: torvelSignal.buffer, closed: torvelClosed },
    // The program writes to the descriptors itself: Node's streams in this thread would make
    // a pipe there non-blocking.
    stdout: true,
    stderr: true,
  });
  [['SIGHUP', 1], ['SIGINT', 2], ['SIGTERM', 15]].forEach(function (named) {
    process.on(named[0], function () { Atomics.compareExchange(torvelSignal, 0, 0, named[1]); });
  });
  torvelWorker.on('exit', function (code) { process.exit(code); });
  torvelWorker.on('error', function (error) {
    require('fs').writeSync(2, 'torvel: ' + String(error) + '\n');
    process.exit(1);
  });
  // This thread runs nothing of the program.
  Module.noInitialRun = true;
  Module.instantiateWasm = function () { return {}; };
} else {
  Module.torvelSignal = new Int32Array(torvelThreads.workerData.signal);
  Module.onRuntimeInitialized = function () {
    torvelThreads.workerData.closed.forEach(function (fd) { FS.closeStream(fd); });
  };
}
