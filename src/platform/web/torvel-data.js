// SPDX-License-Identifier: MIT
// The light curve below the screen: the model of the program's system (`torvel model`), the
// observations (the shipped HD 23642 or a file read in the page, never sent anywhere) folded
// on a period and an epoch with their residuals, the fit (`torvel fit`) and its report, the
// text summary, the CSV downloads and the data's part of a copied link. Every number comes from
// the program's own commands, run in a Web Worker (torvel-worker-page.js); this file only asks
// and draws. The curve is computed when the values change, never on an animation step.
'use strict';
(function () {
  const SAMPLES = 2000;  // phases of the model curve, k / SAMPLES
  const MAX_FILE_BYTES = 200e6;
  const SHIPPED = { key: 'hd23642', name: 'hd23642-k2.txt', label: 'HD 23642 (K2)',
    columns: 'time,mag,error,flag', period: '2.4611357', t0: '7119.52217', exposure: '1766' };
  const $ = (id) => document.getElementById(id);
  const canvas = $('plot');
  const summary = $('summary');
  const message = $('data-message');
  const fitStatus = $('fit-status');
  const report = $('fit-report');
  const fitButton = $('fit');
  const inputs = { columns: $('data-columns'), period: $('data-period'), t0: $('data-t0'),
    exposure: $('data-exposure') };

  // ---- the program's command line in a worker
  function Computer() {
    this.next = 1;
    this.waiting = new Map();
    this.broken = '';
    try {
      this.worker = new Worker(TorvelAssets.url('torvel-worker-page.js'));
    } catch (e) {
      this.broken = String(e.message || e);
      return;
    }
    // The module goes to the worker as bytes, which it can use however the page was opened.
    this.ready = Promise.all([TorvelAssets.bytes('torvel-worker.js'), TorvelAssets.bytes('torvel-worker.wasm')])
      .then(([lib, bin]) => this.worker.postMessage({ lib, bin }, [lib, bin]), (e) => {
        this.broken = `the computing module could not be loaded: ${e.message || e}`;
      });
    this.worker.onmessage = (e) => {
      const w = this.waiting.get(e.data.id);
      this.waiting.delete(e.data.id);
      if (w) w(e.data);
    };
    this.worker.onerror = (e) => {
      e.preventDefault();
      this.broken = e.message || 'the computing worker could not start';
      for (const w of this.waiting.values()) w({ failed: this.broken });
      this.waiting.clear();
    };
  }
  // Runs the command line ARGS with FILES in its folder; the reply has status, stdout, stderr,
  // the files named in READ, and ms; or failed when the module could not run.
  Computer.prototype.run = async function (args, files = {}, read = []) {
    await this.ready;
    if (this.broken) return { failed: this.broken };
    const id = this.next++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.worker.postMessage({ id, args, files, read });
    });
  };
  // One worker for the quick commands, one for the fit, so the plot follows the values while a
  // fit runs.
  let quickWorker = null;
  let fitWorker = null;
  const quick = () => (quickWorker = quickWorker || new Computer());
  const fitter = () => (fitWorker = fitWorker || new Computer());
  // What went wrong in a command, as it said it.
  // The options are the page's fields.
  const FIELDS = { '--period': 'Period', '--t0': 'Epoch', '--exposure': 'Exposure', '--columns': 'Columns' };
  const failure = (r) => (r.failed ? 'The computation could not run: ' + r.failed
    : r.stderr.trim().replace(/^torvel: /, '').replace(/^--(period|t0|exposure|columns)\b/, (o) => FIELDS[o]) ||
      `the command ended with status ${r.status}`);

  // ---- state
  const state = {
    settings: [], key: null, curve: null, previous: null, curveText: '', minima: [],
    problem: '', pending: 0, data: null, points: null, pointsText: '', counts: null,
    fitting: false, fitArgs: null, fitMs: null, fitted: null,
  };
  let shownValues = null;
  const magnitude = () => Boolean($('scale-mag') && $('scale-mag').checked);

  function parseCsv(text) {
    const lines = text.split('\n').filter((l) => l !== '' && !l.startsWith('#'));
    const header = lines.shift().split(',');
    const columns = header.map(() => []);
    for (const line of lines) {
      line.split(',').forEach((v, i) => columns[i].push(v === '' ? NaN : Number(v)));
    }
    const out = {};
    header.forEach((name, i) => { out[name] = columns[i]; });
    return out;
  }

  // The eclipses of the model curve: its stretches of samples below the light out of eclipse,
  // split also at a peak between two (where the discs overlap all round the orbit), each with
  // its least flux, the middle of the samples at that least flux (a total eclipse's flat bottom
  // included) and the depth. Phases are good to 1 / SAMPLES, given from -0.25 to 0.75.
  function eclipses(curve) {
    const f = curve.flux;
    const n = f.length;
    const below = (i) => f[i] < 1 - 1e-12;
    const at = (k) => f[((k % n) + n) % n];
    const boundary = (k) => !below(k % n) || (at(k) > at(k - 1) && at(k) >= at(k + 1));
    let start = -1;
    for (let k = 0; k < n && start < 0; ++k) if (boundary(k)) start = k;
    if (start < 0) return [];
    const runs = [];
    let run = null;
    for (let k = start + 1; k <= start + n; ++k) {
      if (!boundary(k)) (run = run || []).push(k);
      else if (run) {
        runs.push(run);
        run = null;
      }
    }
    const found = runs.filter((ks) => ks.some((k) => below(k % n))).map((ks) => {
      let least = Infinity;
      for (const k of ks) least = Math.min(least, at(k));
      const lowest = ks.filter((k) => at(k) <= least + 1e-12);
      const middle = (lowest[0] + lowest[lowest.length - 1]) / 2;
      const phase = (middle % n) / n;
      const index = lowest[Math.floor(lowest.length / 2)] % n;
      return { phase: phase >= 0.75 ? phase - 1 : phase, depth: 1 - least, depthMag: curve.deltaMag[index],
        hasZero: ks.some((k) => k % n === 0) };
    });
    found.sort((a, b) => (b.hasZero - a.hasZero) || (b.depth - a.depth));
    return found.slice(0, 2).map((m, i) => ({ ...m, name: i === 0 ? 'Primary' : 'Secondary' }));
  }

  const fixed = (v, digits) => (Number.isFinite(v) ? v.toFixed(digits) : 'none');

  function render() {
    const busy = state.pending > 0 ? ' (computing…)' : '';
    TorvelPlot.draw(canvas, {
      curve: state.curve, previous: state.previous, points: state.points,
      magnitude: magnitude(), minima: state.minima,
      message: state.problem ? 'The model cannot be drawn: ' + state.problem : '',
    });
    canvas.setAttribute('aria-label', 'Light curve plot: ' + summary.textContent);
    $('points-csv').disabled = !state.pointsText;
    if (busy) canvas.dataset.busy = '1';
    else delete canvas.dataset.busy;
  }

  // The summary for screen readers and for a glance: the system, its eclipses, the data.
  function summarise() {
    const parts = [];
    if (shownValues) {
      const names = ['inclination', 'periapsis angle', 'eccentricity', 'mass ratio', 'radius of star 1',
        'radius of star 2', 'luminosity of star 1'];
      const units = [' degrees', ' degrees', '', '', '', '', ''];
      parts.push('The system: ' + shownValues.map((v, i) =>
        `${names[i]} ${String(Number(v.toPrecision(6)))}${units[i]}`).join(', ') + '.');
    } else {
      parts.push(state.settings.length ? `The system of the start values ${state.settings.join(', ')}.`
        : "The system of the program's defaults.");
    }
    if (state.problem) {
      parts.push('Its light cannot be computed: ' + state.problem);
    } else if (state.curve) {
      if (state.minima.length === 0) parts.push('The stars do not eclipse each other at this inclination.');
      for (const m of state.minima) {
        parts.push(`${m.name} minimum at phase ${m.phase.toFixed(4)}, depth ${fixed(m.depth, 4)} in flux ` +
          `(${fixed(m.depthMag, 4)} magnitudes).`);
      }
      if (state.minima.length === 1) parts.push('There is no secondary eclipse.');
    }
    if (state.data && state.points && state.counts) {
      const res = state.points.residual.filter(Number.isFinite);
      const rms = res.length ? Math.sqrt(res.reduce((s, r) => s + r * r, 0) / res.length) : NaN;
      parts.push(`${state.data.label}: ${state.counts.points} points folded on period ${inputs.period.value}, ` +
        `epoch ${inputs.t0.value}` + (Number.isFinite(rms) ? `; residuals against this system: rms ${rms.toPrecision(3)} in flux.` : '.'));
    }
    const text = parts.join(' ');
    if (summary.textContent !== text) summary.textContent = text;
  }

  function refresh() {
    summarise();
    render();
  }

  // ---- the model curve, on a change of the values
  let modelSeq = 0;
  async function updateModel(settings) {
    const key = settings.join('\n');
    if (key === state.key) return;
    state.key = key;
    state.settings = settings;
    const seq = ++modelSeq;
    state.pending += 1;
    const r = await quick().run(['model', ...settings.flatMap((s) => ['--set', s]), '--samples', String(SAMPLES)]);
    state.pending -= 1;
    state.modelMs = r.ms;
    if (seq !== modelSeq) return;
    if (r.failed || r.status !== 0) {
      if (state.curve) state.previous = state.curve;
      state.curve = null;
      state.curveText = '';
      state.minima = [];
      state.problem = failure(r);
    } else {
      const curve = parseCsv(r.stdout);
      if (state.curve && r.stdout !== state.curveText) state.previous = state.curve;
      state.curve = curve;
      state.curveText = r.stdout;
      state.minima = eclipses(curve);
      state.problem = '';
    }
    await updatePoints();
    refresh();
  }

  // ---- the observations
  function dataOptions() {
    const period = inputs.period.value.trim();
    const t0 = inputs.t0.value.trim();
    const exposure = inputs.exposure.value.trim() || '0';
    const columns = inputs.columns.value.trim() || 'time,mag,error';
    return { period, t0, exposure, columns };
  }
  let foldSeq = 0;
  async function updatePoints() {
    const d = state.data;
    const seq = ++foldSeq;
    if (!d) {
      state.points = null;
      state.pointsText = '';
      return;
    }
    const o = dataOptions();
    if (o.period === '' || o.t0 === '') {
      state.points = null;
      state.pointsText = '';
      message.textContent = o.period === '' ? `${d.label}: give the period to fold the points.`
        : `${d.label}: give the epoch (a time of primary minimum) to fold the points, or Fit to find it.`;
      return;
    }
    state.pending += 1;
    const r = await quick().run(['fold', d.name, '--columns', o.columns, '--period', o.period,
      '--t0', o.t0, '--exposure', o.exposure, ...state.settings.flatMap((s) => ['--set', s])],
    { [d.name]: d.bytes });
    state.pending -= 1;
    if (seq !== foldSeq || d !== state.data) return;
    if (r.failed || r.status !== 0) {
      state.points = null;
      state.pointsText = '';
      state.counts = null;
      message.textContent = `${d.label} cannot be used: ${failure(r)}`;
      return;
    }
    const counts = /^# points (\d+), missing (\d+), flagged (\d+)/.exec(r.stdout);
    state.counts = counts ? { points: Number(counts[1]), missing: Number(counts[2]), flagged: Number(counts[3]) } : null;
    const rows = parseCsv(r.stdout);
    state.points = { phase: rows.phase, flux: rows.observed, residual: rows.residual };
    state.pointsText = r.stdout.slice(r.stdout.indexOf('\n') + 1);
    const left = state.counts ? state.counts.missing + state.counts.flagged : 0;
    message.textContent = `${d.label}: ${state.counts ? state.counts.points : rows.phase.length} points` +
      (left ? ` (${state.counts.missing} rows with a missing value and ${state.counts.flagged} flagged left out)` : '') + '.';
  }
  async function useData(data) {
    state.data = data;
    state.fitted = null;
    fitStatus.textContent = '';
    report.textContent = '';
    report.hidden = true;
    fitButton.disabled = !data;
    await updatePoints();
    refresh();
  }
  async function useShipped(overrides = {}) {
    message.textContent = 'Loading HD 23642…';
    let text;
    try {
      text = await TorvelAssets.text(SHIPPED.name);
    } catch (e) {
      message.textContent = `HD 23642 could not be loaded: ${e.message || e}`;
      return;
    }
    inputs.columns.value = SHIPPED.columns;
    inputs.period.value = overrides.period ?? SHIPPED.period;
    inputs.t0.value = overrides.t0 ?? SHIPPED.t0;
    inputs.exposure.value = overrides.exposure ?? SHIPPED.exposure;
    await useData({ key: SHIPPED.key, name: SHIPPED.name, label: SHIPPED.label,
      bytes: new TextEncoder().encode(text) });
  }
  $('data-shipped').addEventListener('click', () => useShipped());
  $('data-none').addEventListener('click', () => {
    message.textContent = '';
    $('data-file').value = '';
    useData(null);
  });
  $('data-file').addEventListener('change', async (e) => {
    const file = e.target.files && e.target.files[0];
    if (!file) return;
    // Read here, in the page: the file goes nowhere but the worker's memory, which holds a
    // few copies of it; the command line reads larger files line by line.
    if (file.size > MAX_FILE_BYTES) {
      message.textContent = `${file.name} cannot be used: it has ${(file.size / 1e6).toFixed(0)} MB, and the page ` +
        `takes light curves of up to ${MAX_FILE_BYTES / 1e6} MB (torvel fit reads any size).`;
      useData(null);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      message.textContent = `${file.name} could not be read: ${error.message || error}`;
      useData(null);
      return;
    }
    // The name as the messages show it; a folder's slash cannot be part of it.
    const name = file.name.replace(/[/\0]/g, '_') || 'light-curve.txt';
    await useData({ key: null, name, label: name, bytes });
  });
  for (const input of Object.values(inputs)) {
    input.addEventListener('change', async () => {
      await updatePoints();
      refresh();
    });
  }
  $('scale-mag').addEventListener('change', refresh);

  // ---- the fit, in its own worker; the program keeps running meanwhile
  fitButton.addEventListener('click', async () => {
    const d = state.data;
    if (!d || state.fitting) return;
    const o = dataOptions();
    if (o.period === '') {
      fitStatus.textContent = `${d.label}: the fit needs the period.`;
      return;
    }
    const args = ['fit', d.name, '--columns', o.columns, '--period', o.period,
      ...(o.t0 === '' ? [] : ['--t0', o.t0]), '--exposure', o.exposure];
    state.fitting = true;
    state.fitArgs = args;
    fitButton.disabled = true;
    fitButton.textContent = 'Fitting…';
    fitStatus.textContent = `Fitting ${d.label}…`;
    const started = performance.now();
    const r = await fitter().run(args, { [d.name]: d.bytes });
    state.fitMs = performance.now() - started;
    state.fitting = false;
    fitButton.textContent = 'Fit';
    fitButton.disabled = !state.data;
    if (d !== state.data) return;
    if (r.failed || r.status !== 0) {
      fitStatus.textContent = `The fit of ${d.label} could not be made: ${failure(r)}`;
      return;
    }
    report.textContent = r.stdout;
    report.hidden = false;
    state.fitted = r.stdout;
    const sets = [...r.stdout.matchAll(/--set (\S+)/g)].map((m) => m[1]);
    const t0 = /^\s*t0\s+(\S+)/m.exec(r.stdout);
    if (t0) inputs.t0.value = t0[1];
    fitStatus.textContent = `${d.label} fitted in ${(state.fitMs / 1000).toFixed(1)} s; the controls show the result` +
      (t0 ? ', the epoch the fitted primary minimum.' : '.');
    // The program afresh with the fitted values, as the controls start it.
    if (sets.length) window.TorvelPage.startWith(sets);
    else await updatePoints();
  });

  // ---- downloads
  function download(text, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  // (always offered: the curve comes a moment after each change, or says why it cannot)
  $('curve-csv').addEventListener('click', () => {
    if (state.curveText) download(state.curveText, 'torvel-model.csv');
    else message.textContent = state.problem ? `No curve to download: ${state.problem}` : 'The curve is being computed.';
  });
  $('points-csv').addEventListener('click', () => { if (state.pointsText) download(state.pointsText, 'torvel-points.csv'); });

  // ---- the link and the address
  function link() {
    if (!state.data) return [];
    if (state.data.key !== SHIPPED.key) {
      message.textContent = `${state.data.label} is a file of this computer, which a link cannot carry: ` +
        'the link has the system only.';
      return [];
    }
    const o = dataOptions();
    return [['data', SHIPPED.key], ['period', o.period], ['t0', o.t0], ['exposure', o.exposure]];
  }
  function fromAddress() {
    const query = new URLSearchParams(location.search);
    const given = {};
    for (const name of ['period', 't0', 'exposure']) if (query.has(name)) given[name] = query.get(name);
    if (query.has('data')) {
      if (query.get('data') === SHIPPED.key) useShipped(given);
      else message.textContent = `data=${query.get('data')} cannot be used: data= takes ${SHIPPED.key}, the shipped light curve.`;
    } else if (Object.keys(given).length) {
      message.textContent = `${Object.keys(given).map((n) => n + '=').join(', ')} go with data=${SHIPPED.key}; without it they are not used.`;
    }
  }

  // The first curve, and the address's data, once the program has shown its title (or after a
  // few seconds), so that loading the computing module does not hold up the program's start.
  let begun = false;
  function begin() {
    if (begun) return;
    begun = true;
    if (state.key === null) updateModel(window.torvel.settings());
    fromAddress();
  }
  (function waitForTitle(tries) {
    if (window.torvel.titleMilliseconds !== undefined || tries <= 0) begin();
    else setTimeout(() => waitForTitle(tries - 1), 50);
  })(60);

  new ResizeObserver(() => render()).observe(canvas);
  window.TorvelPage.onValues((settings, shown) => {
    // A run's start gives its values before the program has shown them (shown is null).
    shownValues = shown ? shown.slice() : null;
    if (settings.join('\n') === state.key) refresh();
    else updateModel(settings);
  });

  // For tests and pages that embed TORVEL: what the plot shows and how it was made.
  window.TorvelData = {
    link,
    state: () => ({ settings: state.settings.slice(), pending: state.pending, fitting: state.fitting,
      fitArgs: state.fitArgs, fitMs: state.fitMs, modelMs: state.modelMs, fitted: state.fitted, curveText: state.curveText,
      pointsText: state.pointsText, previous: Boolean(state.previous), minima: state.minima,
      problem: state.problem, data: state.data && state.data.name }),
  };
})();
