// SPDX-License-Identifier: MIT
// The Node command's promises about signals, each run beside the native program in the same
// way and compared with it:
// - a table of outputs that block (a FIFO nobody opens, a FIFO or pipe nobody reads) and of the
//   commands that write them, for SIGTERM, SIGINT and SIGHUP: a run that notes the signals (the
//   headless trace) ends with the signal's status, its message and no temporary; the commands
//   that do not (curve, fit) end by the signal itself, the fit's CSV as the native one leaves
//   it (published when written before the pipe filled, the old file when the signal came while
//   the fit computed) and no temporary either;
// - a trace whose reader goes away ends the run with SIGPIPE's status, or status 1 when
//   SIGPIPE was ignored at the start;
// - a signal ignored when the command started (nohup, trap '' in a wrapper, SIGINT in a
//   script's background job) stays ignored when run through the launcher torvel-curve, while
//   SIGTERM still ends the run through its clean ending.
// The program under Node writes no pictures, so a headless run there has the trace as its only
// file: the blocked output is the trace itself.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { check, native, site } from './support.mjs';

const SIGNALS = [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The processor time of a process's threads so far, in clock ticks, and whether every thread
// is asleep (none running or waiting to run).
function activity(pid) {
  let ticks = 0;
  let asleep = true;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
    } catch {
      continue;  // a thread that has just ended
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    ticks += Number(fields[11]) + Number(fields[12]);
    if (fields[0] === 'R') asleep = false;
  }
  return { ticks, asleep };
}

// Waits until a process has come to rest in a wait: every thread asleep and hardly any
// processor time used for most of a second. Both programs run flat out until an output takes
// nothing more. False when it has not within a minute.
async function cameToRest(pid) {
  let since = null;
  for (const deadline = Date.now() + 60000; Date.now() < deadline; await sleep(100)) {
    let now;
    try {
      now = activity(pid);
    } catch {
      return false;  // it has ended
    }
    if (!now.asleep || since === null || now.ticks > since.ticks + 2) {
      since = { ...now, at: Date.now() };
    } else if (Date.now() - since.at >= 800) {
      return true;
    }
  }
  return false;
}

// Waits until a process holds a file in `folder` open (a trace's temporary, or the unnamed file
// the native program links in when it is done).
async function holdsFileIn(pid, folder) {
  for (const deadline = Date.now() + 60000; Date.now() < deadline; await sleep(20)) {
    try {
      for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
        if (fs.readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith(folder + '/')) return true;
      }
    } catch {
      // it is ending, or a descriptor closed as it was read
    }
  }
  return false;
}

// Starts a program; `ended` is its code and signal, or { hung: true } when it is still running
// a generous while after end() was called (it is then killed).
function start(argv, { cwd, stdout = 'ignore' }) {
  const child = spawn(argv[0], argv.slice(1), { cwd, stdio: ['ignore', stdout, 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal })));
  const ended = async () => {
    let timer;
    const hang = new Promise((resolve) => { timer = setTimeout(() => resolve(null), 30000); });
    const end = await Promise.race([exited, hang]);
    clearTimeout(timer);
    if (end !== null) return { ...end, stderr };
    child.kill('SIGKILL');
    await exited;
    return { hung: true, stderr };
  };
  return { child, ended };
}

// A FIFO already full: the test holds its reading end and never reads. `blocking` is another
// writing end that blocks when written (for a child's standard output).
function fullFifo(folder) {
  const fifo = path.join(folder, 'full');
  spawnSync('mkfifo', [fifo]);
  const reader = fs.openSync(fifo, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  const filler = fs.openSync(fifo, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK);
  const block = Buffer.alloc(4096, 'x');
  for (;;) {
    try {
      fs.writeSync(filler, block);
    } catch (e) {
      if (e.code === 'EAGAIN') break;
      throw e;
    }
  }
  const blocking = fs.openSync(fifo, fs.constants.O_WRONLY);
  return { fifo, fds: [reader, filler, blocking], blocking };
}

// What a run left in its folder: each name, with a regular file's text.
function leftIn(folder) {
  return fs.readdirSync(folder).sort().map((name) => {
    const info = fs.lstatSync(path.join(folder, name));
    return info.isFile() ? `${name}=${JSON.stringify(fs.readFileSync(path.join(folder, name), 'utf8').slice(0, 60))}`
      : info.isFIFO() ? `${name} (FIFO)` : name;
  }).join(', ');
}

const show = (r) => (r.hung ? 'still running 30 s after the signal'
  : `${r.code !== null ? 'status ' + r.code : 'ended by ' + r.signal} ${JSON.stringify(r.stderr)}; left ${r.left}`);

export async function run({ work }) {
  const script = path.join(site, 'torvel-curve.js');
  const launcher = path.join(site, 'torvel-curve');
  const PROGRAMS = [['native', [native]], ['Node', ['node', script]]];
  const observations = path.join(work, 'node-observations.txt');
  fs.writeFileSync(observations, spawnSync(native, ['simulate', '--set', 'inclination=87',
    '--period', '2', '--t0', '0', '--span', '6', '--cadence', '15', '--noise', '0.001', '--seed', '5']).stdout);
  // Enough observations that the fit takes a while: the signal comes while it computes.
  const many = path.join(work, 'node-many-observations.txt');
  fs.writeFileSync(many, spawnSync(native, ['simulate', '--set', 'inclination=87', '--period', '2',
    '--t0', '0', '--span', '400', '--cadence', '1', '--noise', '0.001', '--seed', '5']).stdout);
  const fit = (file) => ['fit', file, '--columns', 'time,flux,error', '--period', '2', '--output', 'fit.csv'];

  // `noted`: the run notes the signals and ends with their status and a message; otherwise it
  // ends by the signal. `ready` tells when to send it: once the program waits, or once it
  // holds its file open.
  const BLOCKED = [
    { name: 'the trace to a FIFO nobody opens', noted: true, ready: 'rest',
      setup: (folder) => { spawnSync('mkfifo', [path.join(folder, 'fifo')]); return {}; },
      args: ['--headless', '--keys', '{enter}{wait 100000000}', '--trace', 'fifo'] },
    { name: 'the trace to a full FIFO', noted: true, ready: 'rest',
      setup: (folder) => ({ full: fullFifo(folder) }),
      args: ['--headless', '--speed', '0', '--keys', '{enter}{wait 100000000}', '--trace', 'full'] },
    { name: 'curve to a full pipe', noted: false, ready: 'rest',
      setup: (folder) => { const full = fullFifo(folder); return { full, stdout: full.blocking }; },
      args: ['curve'] },
    { name: "fit's CSV, then a full pipe", noted: false, ready: 'rest',
      setup: (folder) => {
        fs.writeFileSync(path.join(folder, 'fit.csv'), 'old\n');
        const full = fullFifo(folder);
        return { full, stdout: full.blocking };
      },
      args: fit(observations) },
    { name: "fit's CSV while the fit computes", noted: false, ready: 'open',
      setup: (folder) => { fs.writeFileSync(path.join(folder, 'fit.csv'), 'old\n'); return {}; },
      args: fit(many) },
  ];
  for (const c of BLOCKED) {
    for (const [signal, number] of SIGNALS) {
      const results = {};
      for (const [label, program] of PROGRAMS) {
        const folder = fs.mkdtempSync(path.join(work, 'node-blocked-'));
        const { full, stdout } = c.setup(folder);
        const { child, ended } = start([...program, ...c.args], { cwd: folder, stdout });
        const ready = c.ready === 'rest' ? await cameToRest(child.pid) : await holdsFileIn(child.pid, folder);
        child.kill(signal);
        const r = await ended();
        for (const fd of full ? full.fds : []) fs.closeSync(fd);
        results[label] = { ...r, ready, left: leftIn(folder) };
      }
      const [nat, web] = [results.native, results.Node];
      const expected = (r) => r.ready && !r.hung && (c.noted
        ? r.code === 128 + number && r.stderr.includes('the wait for it was ended by a signal')
        : r.signal === signal) && !r.left.includes('.tmp');
      check(expected(nat) && expected(web) && web.code === nat.code && web.signal === nat.signal &&
        web.stderr === nat.stderr && web.left === nat.left,
      `Node command, ${c.name}, ${signal}: Node ${show(web)}; native ${show(nat)}` +
        (nat.ready && web.ready ? '' : ' - it never came to rest'));
    }
  }

  // A trace whose reader goes away: natively SIGPIPE comes with the failed write and ends the
  // run with its status (Node ignores SIGPIPE, and the program notes it itself), unless it was
  // ignored at the start, when the failed write gives status 1.
  const READER_GONE = [
    { name: 'SIGPIPE caught', wrapper: [], status: 141 },
    { name: "trap '' PIPE", wrapper: ['bash', '-c', 'trap "" PIPE; exec "$@"', 'bash'], status: 1 },
  ];
  for (const c of READER_GONE) {
    const results = {};
    for (const [label, program] of [['native', [native]], ['Node', [launcher]]]) {
      const folder = fs.mkdtempSync(path.join(work, 'node-reader-gone-'));
      const fifo = path.join(folder, 'fifo');
      spawnSync('mkfifo', [fifo]);
      // The script ends: with SIGPIPE ignored the run goes on to its end after the failed write.
      const { ended } = start([...c.wrapper, ...program, '--headless', '--speed', '0', '--keys',
        '{enter}{wait 100000}', '--trace', 'fifo'], { cwd: folder });
      // Reads a little, then goes away.
      const reader = await fs.promises.open(fifo, 'r');
      await reader.read(Buffer.alloc(100), 0, 100);
      await reader.close();
      results[label] = await ended();
    }
    const [nat, web] = [results.native, results.Node];
    check(!nat.hung && !web.hung && nat.code === c.status && web.code === nat.code &&
      web.stderr === nat.stderr && nat.stderr.includes('Broken pipe'),
    `Node command, a trace whose reader goes away, ${c.name}: Node status ${web.code} ` +
      `${JSON.stringify(web.stderr)}, native ${nat.code} ${JSON.stringify(nat.stderr)}`);
  }

  // Signals ignored at the start, through the launcher: the ignored one survives, then
  // SIGTERM ends the run through its clean ending. The run is the wrapper's child when it is
  // a background job of the wrapper.
  const IGNORED = [
    { name: 'nohup', wrapper: ['nohup'], ignored: 'SIGHUP' },
    { name: "trap '' HUP", wrapper: ['bash', '-c', 'trap "" HUP; exec "$@"', 'bash'], ignored: 'SIGHUP' },
    { name: "a script's background job", wrapper: ['bash', '-c', '"$@" & wait $!', 'bash'], ignored: 'SIGINT',
      job: true },
    { name: 'nothing ignored', wrapper: [], ignored: null },
  ];
  for (const c of IGNORED) {
    const results = {};
    for (const [label, program] of [['native', [native]], ['Node', [launcher]]]) {
      const folder = fs.mkdtempSync(path.join(work, 'node-ignored-'));
      fs.writeFileSync(path.join(folder, 't.csv'), 'old\n');
      const { child, ended } = start([...c.wrapper, ...program, '--headless', '--keys',
        '{enter}{wait 100000000}', '--trace', 't.csv'], { cwd: folder });
      let pid = child.pid;
      for (const deadline = Date.now() + 10000; c.job && pid === child.pid && Date.now() < deadline; await sleep(20)) {
        const children = fs.readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, 'utf8').trim();
        if (children) pid = Number(children.split(' ')[0]);
      }
      const ready = await holdsFileIn(pid, folder);
      process.kill(pid, c.ignored || 'SIGHUP');
      await sleep(1000);
      let survived = true;
      try {
        process.kill(pid, 0);
      } catch {
        survived = false;
      }
      if (survived) process.kill(pid, 'SIGTERM');
      const r = await ended();
      const trace = fs.readFileSync(path.join(folder, 't.csv'), 'utf8');
      results[label] = { ...r, ready, survived, left: leftIn(folder),
        finished: trace.startsWith('step,') && trace.endsWith('\n') };
    }
    const [nat, web] = [results.native, results.Node];
    const expected = (r) => r.ready && !r.hung && r.finished &&
      (c.ignored ? r.survived && r.code === 143 : !r.survived && r.code === 129) && !r.left.includes('.tmp');
    check(expected(nat) && expected(web) && web.stderr === nat.stderr,
      `Node command through its launcher, ${c.name}: ${c.ignored || 'SIGHUP'} ` +
      `${web.survived ? 'ignored' : 'ends it'}, then status ${web.code} (native: ` +
      `${nat.survived ? 'ignored' : 'ends it'}, status ${nat.code}); the trace finished: Node ${web.finished}, native ${nat.finished}` +
      `${web.hung || nat.hung ? ' - still running 30 s after SIGTERM' : ''}`);
  }
}
