// SPDX-License-Identifier: MIT
// The start of the Node command (torvel-curve.js), put before the program by emscripten. The
// program runs in a worker thread, while the main thread keeps what the native program does
// for itself with signals:
// - Once the program has noted the ending signals (a headless run), the main thread notes the
//   first of SIGINT, SIGTERM and SIGHUP in a word the program's thread reads at every look at
//   the keyboard and in every wait of an output (platform/signals.cpp), so a signal ends the
//   run through its clean ending there. The outputs never wait inside a system call the thread
//   could not leave: a FIFO is opened without blocking and tried again, and a pipe is written
//   without blocking, with short sleeps that a signal cuts short (output/output_file.cpp).
// - Before that, and in the commands that never note them (curve, model, simulate, fit), a
//   signal ends the process as the signal's default action ends a native one. A native
//   process's unnamed files vanish with it; Node's temporaries have names, so the main thread
//   removes them first. The program's thread tells it which exist, and holds it off (a shared
//   lock) while it makes, publishes or removes one: once the main thread has the lock the
//   program touches no file again, so no file is half published and nothing is written twice.
// - A signal that was ignored when the command started stays ignored. Node sets every signal
//   back to its default when it starts, so only the `torvel-curve` launcher beside this file
//   can see them: it names them in TORVEL_IGNORED_SIGNALS (HUP, INT, PIPE, TERM).
// It ends with the worker's exit status. It also tells the program which standard descriptors
// were closed when Node started (Node opens /dev/null on them, for reading and writing), so
// that writes there fail as they do natively.
/* global Module, FS, ERRNO_CODES */
/* eslint-disable no-var */
var torvelThreads = require('worker_threads');
// The shared words: the first ending signal, the count of those that arrived, whether the
// program has noted them, and the lock of the temporaries (0 free, 1 held by the program, 2
// taken by the main thread, for good).
var TORVEL_FIRST = 0;
var TORVEL_ARRIVED = 1;
var TORVEL_NOTED = 2;
var TORVEL_LOCK = 3;
// The names of the temporaries that exist, one a slot, each ending with a NUL byte.
var TORVEL_SLOTS = 16;
var TORVEL_SLOT_BYTES = 4352;
var TORVEL_SIGNALS = { SIGHUP: 1, SIGINT: 2, SIGPIPE: 13, SIGTERM: 15 };
if (torvelThreads.isMainThread) {
  var torvelFs = require('fs');
  var torvelShared = new Int32Array(new SharedArrayBuffer(16));
  var torvelNames = new Uint8Array(new SharedArrayBuffer(TORVEL_SLOTS * TORVEL_SLOT_BYTES));
  var torvelIgnored = (process.env.TORVEL_IGNORED_SIGNALS || '').split(/[\s,]+/)
    .filter(function (name) { return Object.prototype.hasOwnProperty.call(TORVEL_SIGNALS, 'SIG' + name); })
    .map(function (name) { return 'SIG' + name; });
  var torvelClosed = [0, 1, 2].filter(function (fd) {
    try {
      var flags = /flags:\s*([0-7]+)/.exec(torvelFs.readFileSync('/proc/self/fdinfo/' + fd, 'utf8'));
      return torvelFs.readlinkSync('/proc/self/fd/' + fd) === '/dev/null' && flags !== null &&
        (parseInt(flags[1], 8) & 3) === 2;
    } catch (e) {
      return false;
    }
  });
  var torvelWorker = new torvelThreads.Worker(__filename, {
    argv: process.argv.slice(2),
    workerData: { shared: torvelShared.buffer, names: torvelNames.buffer, closed: torvelClosed,
      ignored: torvelIgnored },
    // The program writes to the descriptors itself: Node's streams in this thread would make
    // a pipe there non-blocking.
    stdout: true,
    stderr: true,
  });
  // Ends the process as the signal's default action would: the lock taken from the program
  // for good (waiting while it makes, publishes or removes a temporary, which takes no time),
  // its temporaries removed, then the signal sent again with its default action back.
  var torvelEndBy = function (name) {
    while (Atomics.compareExchange(torvelShared, TORVEL_LOCK, 0, 2) === 1) {
      Atomics.wait(torvelShared, TORVEL_LOCK, 1, 50);
    }
    for (var slot = 0; slot < TORVEL_SLOTS; ++slot) {
      var start = slot * TORVEL_SLOT_BYTES;
      if (torvelNames[start] === 0) continue;
      var end = torvelNames.indexOf(0, start);
      try {
        torvelFs.unlinkSync(Buffer.from(torvelNames.slice(start, end)));
      } catch (e) {
        // Gone already.
      }
    }
    process.removeAllListeners(name);
    process.kill(process.pid, name);
    // Should the signal not end the process at once, it ends with the shell's status for it.
    setTimeout(function () { process.exit(128 + TORVEL_SIGNALS[name]); }, 1000);
  };
  ['SIGHUP', 'SIGINT', 'SIGTERM'].forEach(function (name) {
    if (torvelIgnored.indexOf(name) >= 0) {
      // Caught and dropped: a signal ignored at the start stays ignored.
      process.on(name, function () {});
      return;
    }
    process.on(name, function () {
      if (Atomics.load(torvelShared, TORVEL_NOTED) === 0) {
        torvelEndBy(name);
        return;
      }
      Atomics.compareExchange(torvelShared, TORVEL_FIRST, 0, TORVEL_SIGNALS[name]);
      Atomics.add(torvelShared, TORVEL_ARRIVED, 1);
      Atomics.notify(torvelShared, TORVEL_ARRIVED);
    });
  });
  torvelWorker.on('exit', function (code) { process.exit(code); });
  torvelWorker.on('error', function (error) {
    torvelFs.writeSync(2, 'torvel: ' + String(error) + '\n');
    process.exit(1);
  });
  // This thread runs nothing of the program.
  Module.noInitialRun = true;
  Module.instantiateWasm = function () { return {}; };
} else {
  var torvelData = torvelThreads.workerData;
  var torvelShared = new Int32Array(torvelData.shared);
  var torvelNames = new Uint8Array(torvelData.names);
  var torvelErrno = function (e) {
    return -((e && e.code && ERRNO_CODES[e.code]) || ERRNO_CODES.EIO);
  };
  // What the program's thread asks of Node, from platform/signals.cpp and output/output_file.cpp.
  Module.torvelNode = {
    noted: function () { Atomics.store(torvelShared, TORVEL_NOTED, 1); },
    first: function () { return Atomics.load(torvelShared, TORVEL_FIRST); },
    arrived: function () { return Atomics.load(torvelShared, TORVEL_ARRIVED); },
    // A pipe whose reader has gone: natively SIGPIPE arrives with the write's EPIPE, and Node
    // ignores it, so the program notes it here once it notes the ending signals, unless it was
    // ignored at the start.
    brokenPipe: function () {
      if (torvelData.ignored.indexOf('SIGPIPE') >= 0) return;
      if (Atomics.load(torvelShared, TORVEL_NOTED) === 0) return;
      Atomics.add(torvelShared, TORVEL_ARRIVED, 1);
      Atomics.compareExchange(torvelShared, TORVEL_FIRST, 0, TORVEL_SIGNALS.SIGPIPE);
    },
    // Sleeps up to `ms` milliseconds, less when a signal arrives.
    sleep: function (ms) {
      Atomics.wait(torvelShared, TORVEL_ARRIVED, Atomics.load(torvelShared, TORVEL_ARRIVED), ms);
    },
    // The lock of the temporaries. Once the main thread has taken it the process is ending:
    // the program waits here for that end.
    lock: function () {
      while (Atomics.compareExchange(torvelShared, TORVEL_LOCK, 0, 1) !== 0) {
        Atomics.wait(torvelShared, TORVEL_LOCK, 2);
      }
    },
    unlock: function () {
      Atomics.store(torvelShared, TORVEL_LOCK, 0);
      Atomics.notify(torvelShared, TORVEL_LOCK);
    },
    // A temporary made (`made` true) or gone, under the lock; false when no slot is free.
    temporary: function (name, made) {
      var bytes = Buffer.from(name);
      for (var slot = 0; slot < TORVEL_SLOTS; ++slot) {
        var start = slot * TORVEL_SLOT_BYTES;
        var end = torvelNames.indexOf(0, start);
        var here = torvelNames[start] !== 0 && end - start === bytes.length &&
          Buffer.compare(Buffer.from(torvelNames.slice(start, end)), bytes) === 0;
        if (made && torvelNames[start] === 0 && bytes.length < TORVEL_SLOT_BYTES) {
          torvelNames.set(bytes, start);
          torvelNames[start + bytes.length] = 0;
          return true;
        }
        if (!made && here) {
          torvelNames.fill(0, start, end);
          return true;
        }
      }
      return !made;
    },
    // Opens a FIFO for writing without blocking, so that the open can be given up: the
    // program's descriptor, or -errno (ENXIO while no reader has opened it). The descriptor
    // stays non-blocking; the writes wait for room themselves.
    openFifo: function (path) {
      var c = require('fs').constants;
      var nfd;
      try {
        nfd = require('fs').openSync(path, c.O_WRONLY | c.O_NONBLOCK | c.O_NOCTTY);
      } catch (e) {
        return torvelErrno(e);
      }
      var fd = FS.nextfd(3);
      FS.streams[fd] = { fd: fd, nfd: nfd, position: 0, path: path, flags: 1,
        node: { mode: 4480, path: path }, seekable: false };
      return fd;
    },
  };
  Module.onRuntimeInitialized = function () {
    torvelData.closed.forEach(function (fd) { FS.closeStream(fd); });
  };
}
