// SPDX-License-Identifier: MIT
// The web page around TORVEL: the canvas and its scaling, the key events, the bell, the
// buttons, the address parameters and window.torvel. The program itself (torvel.js and
// torvel.wasm) calls the host object below through its browser backend.
'use strict';
(function () {
  const PAGE_W = 640;
  const PAGE_H = 350;
  const PAGE_BYTES = PAGE_W * PAGE_H;
  const PALETTE = [
    [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170],
    [170, 85, 0], [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
    [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
  ];
  const BEEP_HZ = 800;
  const BEEP_SECONDS = 0.25;

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const statusLine = document.getElementById('status');
  const sound = document.getElementById('sound');
  const endPanel = document.getElementById('end');

  // Colour numbers through the palette into this 640 x 350 canvas; enlarged a whole number of
  // times pixel by pixel into `sharp`, then smoothly to the letterboxed size on the screen.
  const source = document.createElement('canvas');
  source.width = PAGE_W;
  source.height = PAGE_H;
  const sourceContext = source.getContext('2d');
  const image = sourceContext.createImageData(PAGE_W, PAGE_H);
  const imageWords = new Uint32Array(image.data.buffer);
  const sharp = document.createElement('canvas');
  const rgba = new Uint32Array(16);
  {
    const bytes = new Uint8Array(rgba.buffer);
    PALETTE.forEach(([r, g, b], i) => bytes.set([r, g, b, 255], i * 4));
  }

  // The address parameters as name/value pairs, decoded, in order; the observations' choice
  // (torvel-data.js reads it) is the page's, not the program's.
  const DATA_PARAMETERS = ['data', 'period', 't0', 'exposure'];
  const args = [];
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (!DATA_PARAMETERS.includes(name)) args.push(name, value);
  }
  // What the controls keep of the address: everything but the start values and the key script.
  const kept = [];
  for (let i = 0; i + 1 < args.length; i += 2) {
    if (!['set', 'keys', 'keys-end'].includes(args[i])) kept.push(args[i], args[i + 1]);
  }

  let square = false;
  let run = null;  // the program now running, or the last one

  const torvel = {
    // The page on view as colour numbers, row by row; the last page shown once it has ended.
    page() { return run ? run.page() : new Uint8Array(PAGE_BYTES); },
    get steps() { return run ? run.steps : 0; },
    ended: null,
    // The session so far as a key script: what was typed and the empty steps between.
    script() { return run ? run.script.join('') : ''; },
    // Milliseconds from the page's start to the title waiting for Enter, and from the
    // display's opening to the end of the run.
    get titleMilliseconds() { return run ? run.titleMilliseconds : undefined; },
    get runMilliseconds() { return run ? run.runMilliseconds : undefined; },
    get paused() { return run ? Boolean(run.isPaused) : false; },
    // The start values that make the page's system, in order, as NAME=VALUE (--set's form).
    settings() { return run ? run.settings.slice() : []; },
  };
  window.torvel = torvel;

  function letterbox(w, h) {
    const bw = PAGE_W;
    const bh = square ? PAGE_H : PAGE_W * 3 / 4;
    if (w <= 0 || h <= 0) return null;
    let rw;
    let rh;
    if (w * bh >= h * bw) {
      rh = h;
      rw = Math.floor((h * bw + Math.floor(bh / 2)) / bh);
    } else {
      rw = w;
      rh = Math.floor((w * bh + Math.floor(bw / 2)) / bw);
    }
    rw = Math.min(Math.max(rw, 1), w);
    rh = Math.min(Math.max(rh, 1), h);
    return { x: Math.floor((w - rw) / 2), y: Math.floor((h - rh) / 2), w: rw, h: rh };
  }

  function compose() {
    const context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    const to = letterbox(canvas.width, canvas.height);
    if (!to) return;
    const fw = Math.max(1, Math.ceil(to.w / PAGE_W));
    const fh = Math.max(1, Math.ceil(to.h / PAGE_H));
    if (sharp.width !== PAGE_W * fw || sharp.height !== PAGE_H * fh) {
      sharp.width = PAGE_W * fw;
      sharp.height = PAGE_H * fh;
    }
    const sharpContext = sharp.getContext('2d');
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(source, 0, 0, sharp.width, sharp.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(sharp, to.x, to.y, to.w, to.h);
  }

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(stage.clientWidth * ratio));
    const h = Math.max(1, Math.round(stage.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    compose();
  }
  new ResizeObserver(fitCanvas).observe(stage);

  function showPage(bytes) {
    for (let i = 0; i < PAGE_BYTES; ++i) imageWords[i] = rgba[bytes[i] & 15];
    sourceContext.putImageData(image, 0, 0);
    compose();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  // The screen takes the keyboard back after a click or a tap on the controls, which serve
  // pointers; a control worked from the keyboard keeps it, so that Tab, the arrows and Enter go
  // on from where they are. (Full screen shows the screen alone, so it always takes it.)
  let byKeyboard = false;
  document.addEventListener('keydown', () => { byKeyboard = true; }, true);
  document.addEventListener('pointerdown', () => { byKeyboard = false; }, true);
  function screenTakesKeyboard() {
    const at = document.activeElement;
    if (byKeyboard && at && at !== canvas && at !== document.body && !endPanel.contains(at)) return;
    canvas.focus();
  }
  stage.addEventListener('mousedown', () => setTimeout(() => canvas.focus(), 0));
  // A tap on the screen gives it the keyboard, as a click does.
  stage.addEventListener('pointerdown', () => setTimeout(() => canvas.focus(), 0));

  // The bell: a square wave, as the window's, started afresh by every bell.
  let audio = null;
  let tone = null;
  function beep() {
    if (!sound.checked) return;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    if (!audio) audio = new AudioContext();
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    if (tone) tone.stop();
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = BEEP_HZ;
    const t = audio.currentTime;
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(0.15, t + 0.004);
    gain.gain.setValueAtTime(0.15, t + BEEP_SECONDS - 0.004);
    gain.gain.linearRampToValueAtTime(0, t + BEEP_SECONDS);
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(t);
    oscillator.stop(t + BEEP_SECONDS);
    tone = oscillator;
    oscillator.onended = () => { if (tone === oscillator) tone = null; };
  }
  sound.addEventListener('change', screenTakesKeyboard);

  // How a key the program took is written in a key script.
  const NAMED_SCANS = { 72: 'up', 80: 'down', 75: 'left', 77: 'right', 71: 'home', 79: 'end',
    73: 'pgup', 81: 'pgdn', 82: 'ins', 83: 'del', 59: 'f1', 60: 'f2', 61: 'f3', 62: 'f4',
    63: 'f5', 64: 'f6', 65: 'f7', 66: 'f8', 67: 'f9', 68: 'f10', 133: 'f11', 134: 'f12' };
  const NAMED_CODES = { 13: '{enter}', 8: '{bs}', 9: '{tab}', 27: '{esc}', 123: '{{' };
  function scriptItem(code, scan) {
    if (code === 0) return NAMED_SCANS[scan] ? '{' + NAMED_SCANS[scan] + '}' : '{scan ' + scan + '}';
    if (NAMED_CODES[code]) return NAMED_CODES[code];
    if (code >= 32 && code <= 126) return String.fromCharCode(code);
    return '{code ' + code + '}';
  }

  // ---- the controls beside the screen
  // The seven parameters in the order of their numbers, with the range the prompts name.
  const PARAMETERS = [
    { name: 'inclination', label: 'Inclination', unit: 'degrees', min: 0, max: 90, step: 0.1,
      refuse: (v) => (Math.abs(v) > 360 ? 'an angle from -360 to 360 degrees' : '') },
    { name: 'periapsis', label: 'Periapsis angle', unit: 'degrees', min: 0, max: 360, step: 1,
      refuse: (v) => (Math.abs(v) > 360 ? 'an angle from -360 to 360 degrees' : '') },
    { name: 'eccentricity', label: 'Eccentricity e', unit: '0 < e < 1', min: 0, max: 0.95, step: 0.01,
      refuse: (v) => (v < 0 || v >= 1 ? 'from 0 to less than 1: at 1 or more the orbit is no ellipse' : '') },
    { name: 'mass-ratio', label: 'Mass ratio Q = M2/M1', unit: '0 < Q < 1', min: 0.01, max: 1, step: 0.01,
      refuse: (v) => (v <= 0 || v > 100 ? 'more than 0 (and at most 100): a mass ratio of 0 cannot be computed' : '') },
    { name: 'radius1', label: 'Radius of star 1 RS1', unit: 'of the semimajor axis, 0 < RS1 < 1', min: 0.01, max: 0.99, step: 0.01,
      refuse: (v) => (v <= 0 || v >= 1 ? 'a fraction of the semimajor axis, more than 0 and less than 1' : '') },
    { name: 'radius2', label: 'Radius of star 2 RS2', unit: 'of the semimajor axis, 0 < RS2 < 1', min: 0.01, max: 0.99, step: 0.01,
      refuse: (v) => (v <= 0 || v >= 1 ? 'a fraction of the semimajor axis, more than 0 and less than 1' : '') },
    { name: 'luminosity1', label: 'Luminosity of star 1 L1', unit: 'share of the light, 0 < L1 < 1 (L2 = 1 - L1)', min: 0, max: 1, step: 0.01,
      refuse: (v) => (v < 0 || v > 1 ? 'a share of the light from 0 to 1' : '') },
  ];
  // One tap each: a system's start values (the program's defaults have none). The program
  // exchanges the stars whenever radius1 becomes the smaller, so a radius2 below the starting
  // radius1 (0.4) goes before a radius1 below the starting radius2 (0.3).
  const PRESETS = [
    { label: 'Defaults', settings: [] },
    { label: 'Equal twins, edge-on', settings: ['inclination=90', 'radius2=0.2', 'radius1=0.2',
      'luminosity1=0.5', 'mass-ratio=1'] },
    { label: 'Grazing eclipse', settings: ['radius2=0.1', 'radius1=0.15', 'inclination=76'] },
    { label: 'Total and annular', settings: ['inclination=90', 'radius1=0.3', 'radius2=0.1',
      'luminosity1=0.7'] },
    { label: 'Eccentric, unequal eclipses', settings: ['eccentricity=0.4', 'periapsis=60',
      'inclination=88', 'radius2=0.15', 'radius1=0.2'] },
    { label: 'Contact system', settings: ['radius1=0.55', 'radius2=0.45', 'inclination=80',
      'luminosity1=0.6'] },
    { label: 'HD 23642 as fitted', settings: ['inclination=79.3004739', 'periapsis=0',
      'eccentricity=0', 'radius2=0.0940481702', 'radius1=0.167241163', 'luminosity1=0.706219001'] },
  ];
  // The value of each slider as a screen reader says it, with its unit.
  const VALUE_TEXTS = {
    inclination: (v) => `${v} degrees`, periapsis: (v) => `${v} degrees`,
    eccentricity: (v) => `e = ${v}`, 'mass-ratio': (v) => `Q = ${v}`,
    radius1: (v) => `${v} of the semimajor axis`, radius2: (v) => `${v} of the semimajor axis`,
    luminosity1: (v) => `${v} of the light`,
  };
  // A slider worked from the keyboard moves a step a key (Page Up and Page Down a tenth of its
  // range, Home and End to its ends), and each step is a change. The program starts afresh
  // from a slider's value once its keys have rested this long, at Enter, or when it loses the
  // keyboard: at every step it would start again many times a second while a key is held, and
  // show nothing but its first steps. A drag or a tap applies when it is let go.
  const KEYS_REST_MS = 600;
  const form = document.getElementById('parameters');
  const refused = document.getElementById('refused');
  const rows = PARAMETERS.map((p, i) => {
    const row = document.createElement('div');
    row.className = 'parameter';
    const id = 'value-' + p.name;
    row.innerHTML = `<label for="${id}" id="label-${p.name}">${i + 1}. ${p.label} (${p.unit})</label>` +
      `<input type="range" min="${p.min}" max="${p.max}" step="${p.step}" aria-labelledby="label-${p.name}">` +
      `<input type="number" id="${id}" step="any" inputmode="decimal" name="${p.name}">`;
    form.appendChild(row);
    const [slider, box] = row.querySelectorAll('input');
    const entry = { slider, box, resting: null, byKeys: false };
    const apply = () => {
      if (entry.resting === null) return;
      clearTimeout(entry.resting);
      entry.resting = null;
      change(p, slider.value);
    };
    slider.addEventListener('input', () => {
      box.value = slider.value;
      slider.setAttribute('aria-valuetext', VALUE_TEXTS[p.name](slider.value));
    });
    slider.addEventListener('keydown', (e) => {
      entry.byKeys = true;
      if (e.key === 'Enter') apply();
    });
    slider.addEventListener('pointerdown', () => { entry.byKeys = false; });
    slider.addEventListener('change', () => {
      if (!entry.byKeys) {
        change(p, slider.value);
        return;
      }
      clearTimeout(entry.resting);
      entry.resting = setTimeout(apply, KEYS_REST_MS);
    });
    slider.addEventListener('blur', apply);
    box.addEventListener('change', () => change(p, box.value));
    return entry;
  });
  form.addEventListener('submit', (e) => e.preventDefault());
  let lastShown = null;
  function showValues(values) {
    lastShown = values;
    values.forEach((v, i) => {
      // (a slider whose keys have not yet rested keeps the value they gave it)
      if (rows[i].resting !== null) return;
      const text = String(Number(v.toPrecision(6)));
      rows[i].box.value = text;
      rows[i].slider.value = text;
      rows[i].slider.setAttribute('aria-valuetext', VALUE_TEXTS[PARAMETERS[i].name](rows[i].slider.value));
    });
  }
  // A value from the controls: refused with a sentence when the model cannot compute it, else
  // one more start value, and the program afresh from it past the title.
  function change(p, text) {
    const trimmed = String(text).trim();
    const v = Number(trimmed);
    const problem = trimmed === '' || !Number.isFinite(v) ? 'a number' : p.refuse(v);
    if (problem) {
      refused.textContent = `${p.label}: "${trimmed}" cannot be used; it needs ${problem}.`;
      if (lastShown) showValues(lastShown);
      return;
    }
    startWith((run ? run.settings.slice(0, run.worked ?? run.settings.length) : []).concat(p.name + '=' + trimmed));
  }
  function startWith(settings) { start(withSettings(settings), true); }
  // The plot below the screen (torvel-plot.js, torvel-data.js) follows the values of the
  // program and sets them, after a fit, through startWith as the controls do.
  const valueListeners = [];
  const tellValues = (settings, shown) => valueListeners.forEach((f) => f(settings.slice(), shown));
  window.TorvelPage = { startWith, onValues: (f) => valueListeners.push(f) };
  for (const preset of PRESETS) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = preset.label;
    button.addEventListener('click', () => startWith(preset.settings));
    document.getElementById('presets').appendChild(button);
  }
  // The shortest decimal that a single-precision value reads back as.
  function shortestSingle(value) {
    for (let digits = 1; digits < 9; ++digits) {
      const text = String(Number(value.toPrecision(digits)));
      if (Math.fround(Number(text)) === value) return text;
    }
    return String(Number(value.toPrecision(9)));
  }
  function keyEvent(kind, code, key, ctrl = 0) {
    return { kind, code, key, shift: 0, ctrl, alt: 0, altGraph: 0, numLock: 0 };
  }
  // A key pressed and let go, for the program, as the keyboard's would be.
  function press(code, key, ctrl = 0) {
    if (!run || run.over) return;
    run.events.push(keyEvent(1, code, key, ctrl), keyEvent(3, code, key));
    run.wake();
  }

  // On-screen keys: what a phone or a Chromebook lacks.
  const KEYS = [];
  for (let d = 0; d <= 9; ++d) KEYS.push([String(d), 'Digit' + d, String(d)]);
  KEYS.push(['.', 'Period', '.'], ['-', 'Minus', '-'], ['x', 'KeyX', 'x'],
    ['Backspace', 'Backspace', 'Backspace'], ['Esc', 'Escape', 'Escape'], ['Enter', 'Enter', 'Enter']);
  // Names for a screen reader, which may say nothing for a lone "." or "-".
  const SPOKEN = { '.': 'Point', '-': 'Minus' };
  for (const [label, code, key] of KEYS) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.dataset.code = code;
    if (SPOKEN[label]) button.setAttribute('aria-label', SPOKEN[label]);
    button.addEventListener('click', () => { press(code, key); screenTakesKeyboard(); });
    document.getElementById('keys').appendChild(button);
  }
  document.getElementById('pause').addEventListener('click', () => { press('Pause', 'Pause'); screenTakesKeyboard(); });
  document.getElementById('picture').addEventListener('click', () => { press('F5', 'F5', 1); screenTakesKeyboard(); });
  // The link of this system: the address with the values that make it.
  document.getElementById('copy-link').addEventListener('click', () => {
    const query = new URLSearchParams();
    const list = withSettings(run ? run.settings.slice(0, run.worked ?? run.settings.length) : []);
    for (let i = 0; i + 1 < list.length; i += 2) query.append(list[i], list[i + 1]);
    for (const [name, value] of window.TorvelData ? window.TorvelData.link() : []) query.append(name, value);
    const text = query.toString();
    history.replaceState(null, '', location.pathname + (text ? '?' + text : ''));
    if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
    statusLine.textContent = 'The link is in the address';
    screenTakesKeyboard();
  });

  function Run() {
    this.steps = 0;
    this.script = [];
    this.emptySteps = 0;
    this.events = [];
    this.wakers = [];
    this.pages = null;  // the two pages' addresses and that of the visual page number
    this.last = new Uint8Array(PAGE_BYTES);
    this.over = false;
    this.module = null;
    this.ended = new Promise((resolve) => { this.resolveEnded = resolve; });
    this.settings = [];  // the values applied in this run so far, as NAME=VALUE
    this.given = 0;      // how many of them were given at the start
  }
  Run.prototype.shownBytes = function () {
    if (!this.pages || !this.module) return null;
    const heap = this.module.HEAPU8;
    const visual = this.module.HEAP32[this.pages.visual >> 2];
    const at = visual === 1 ? this.pages.page1 : this.pages.page0;
    return heap.subarray(at, at + PAGE_BYTES);
  };
  Run.prototype.page = function () {
    const shown = this.shownBytes();
    return shown ? shown.slice() : this.last.slice();
  };
  Run.prototype.wake = function () {
    const wakers = this.wakers;
    this.wakers = [];
    wakers.forEach((w) => w());
  };
  Run.prototype.finish = function (status, title, line, sentence) {
    if (this.over || this.left) return;
    this.over = true;
    if (this.openedAt !== undefined) this.runMilliseconds = performance.now() - this.openedAt;
    statusLine.textContent = title;
    document.getElementById('end-title').textContent = title;
    document.getElementById('end-line').textContent = line;
    document.getElementById('end-line').hidden = line === '';
    document.getElementById('end-sentence').textContent = sentence;
    endPanel.hidden = false;
    document.getElementById('again').focus();
    this.wake();
    this.resolveEnded(status);
  };
  // A run the page has left for a new one (a changed value, a preset) stops at its next wait,
  // which never ends, and shows and says nothing more: two programs at once would both draw
  // on the screen.
  Run.prototype.leave = function () {
    this.left = true;
    this.wakers = [];
  };
  const WAITS = new Set(['waitFrame', 'sleep', 'waitEvent']);
  Run.prototype.host = function () {
    const self = this;
    const host = this.hostCalls();
    for (const [name, call] of Object.entries(host)) {
      if (typeof call !== 'function') continue;
      host[name] = function (...args) {
        if (self.left) return WAITS.has(name) ? new Promise(() => {}) : undefined;
        return call.apply(this, args);
      };
    }
    return host;
  };
  Run.prototype.hostCalls = function () {
    const self = this;
    return {
      // The address parameters, names and values in turn, which the program reads itself.
      parameters: self.parameters,
      configure(isSquare, mute) {
        square = isSquare;
        if (mute) sound.checked = false;
        fitCanvas();
      },
      problems(text) {
        self.finish(2, 'The address has parameters TORVEL cannot use', text.trimEnd(),
          'Known: set=NAME=VALUE, keys=SCRIPT, keys-end=stop, speed=N, aspect=4:3 or 1:1, mute. ' +
          'Start again runs without them.');
        self.dropParameters = true;
      },
      open(page0, page1, visual) {
        self.pages = { page0, page1, visual };
        self.openedAt = performance.now();
        statusLine.textContent = 'Running';
      },
      present() {
        const shown = self.shownBytes();
        if (shown) showPage(shown);
      },
      close() {
        const shown = self.shownBytes();
        if (shown) {
          self.last = shown.slice();
          showPage(self.last);
        }
        self.pages = null;
      },
      // The values as a run of the main cycle begins (or at an error stop); a value typed in the dialogue joins the
      // run's settings, written as the shortest decimal that gives the same stored value.
      values(shown, axis, number, value, count, stopped) {
        if (count > self.settings.length && number >= 1 && number <= 7) {
          self.settings.push(PARAMETERS[number - 1].name + '=' + shortestSingle(value));
        }
        if (!stopped) self.worked = self.settings.length;
        showValues(shown.map((v, i) => (i === 4 || i === 5 ? v / axis : v)));
        if (!stopped) tellValues(self.settings, lastShown);
      },
      beep,
      toggleFullscreen,
      screenshot() {
        source.toBlob((blob) => {
          if (!blob) return;
          const link = document.createElement('a');
          link.href = URL.createObjectURL(blob);
          link.download = 'torvel-' + new Date().toISOString().replace(/[:.]/g, '-') + '.png';
          link.click();
          setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        }, 'image/png');
      },
      paused(on) {
        self.isPaused = on;
        statusLine.textContent = on ? 'Paused: press a key to go on' : 'Running';
      },
      stepped(empty) {
        self.steps += 1;
        if (empty) self.emptySteps += 1;
      },
      taken(code, scan, stop) {
        if (self.emptySteps > 0) self.script.push('{wait ' + self.emptySteps + '}');
        self.emptySteps = 0;
        self.script.push(stop ? '{ctrl-break}' : scriptItem(code, scan));
      },
      takeEvent() { return self.events.shift(); },
      waitFrame(due, early) {
        return new Promise((resolve) => {
          const tick = () => {
            if (self.left) return;
            if (self.over || performance.now() >= due - early) resolve();
            else requestAnimationFrame(tick);
          };
          requestAnimationFrame(tick);
        });
      },
      sleep(ms) {
        if (ms <= 0) {
          return new Promise((resolve) => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
          });
        }
        return new Promise((resolve) => setTimeout(resolve, ms));
      },
      waitEvent() {
        if (self.titleMilliseconds === undefined) self.titleMilliseconds = performance.now();
        if (self.events.length > 0) return Promise.resolve();
        return new Promise((resolve) => self.wakers.push(resolve));
      },
      ended(status, errorLine, explanation, how) {
        if (how === 'error') {
          self.errorStop = true;
          self.finish(status, 'TORVEL stopped', errorLine, explanation);
        } else if (how === 'script') {
          self.finish(status, 'The key script has ended',
            '', 'Every key of keys= was typed; the page shows where the program then stood.');
        } else if (how === 'break') {
          self.finish(status, 'TORVEL has ended', '', 'Ctrl+Break stopped the program.');
        } else {
          self.finish(status, 'TORVEL has ended', '', 'The program was left at its closing screen.');
        }
      },
    };
  };

  canvas.addEventListener('keydown', (e) => {
    if (!run || run.over) return;
    // Tab is a key of the program; Shift+Tab (which would type Tab too) leaves the screen for
    // the controls before it, as it leaves any other part of the page.
    if (e.key === 'Tab' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) return;
    e.preventDefault();
    if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
    run.events.push({
      kind: e.repeat ? 2 : 1, code: e.code || '', key: e.key || '',
      shift: e.shiftKey ? 1 : 0, ctrl: e.ctrlKey ? 1 : 0, alt: e.altKey ? 1 : 0,
      altGraph: e.getModifierState('AltGraph') ? 1 : 0,
      numLock: e.getModifierState('NumLock') ? 1 : 0,
    });
    run.wake();
  });
  canvas.addEventListener('keyup', (e) => {
    if (!run || run.over) return;
    run.events.push({ kind: 3, code: e.code || '', key: e.key || '', shift: 0, ctrl: 0, alt: 0,
      altGraph: 0, numLock: 0 });
    run.wake();
  });

  // `enter`: the title is passed at once, as if Enter had been typed.
  function start(parameters, enter = false) {
    endPanel.hidden = true;
    refused.textContent = '';
    statusLine.textContent = 'Loading…';
    if (run) run.leave();
    const current = new Run();
    current.parameters = parameters;
    for (let i = 0; i + 1 < parameters.length; i += 2) {
      if (parameters[i] === 'set') current.settings.push(parameters[i + 1]);
    }
    current.given = current.settings.length;
    tellValues(current.settings, null);
    if (enter) current.events.push(keyEvent(1, 'Enter', 'Enter'), keyEvent(3, 'Enter', 'Enter'));
    run = current;
    torvel.ended = current.ended;
    // The canvas takes the keyboard at once: keys typed while the program loads wait for it.
    screenTakesKeyboard();
    const loadStart = performance.now();
    // A browser loads no WebAssembly beside a page opened from file://: there the page in one
    // file, torvel.html, is the one to open.
    const notLoaded = (error) => current.finish(1, 'TORVEL could not be loaded', String(error),
      location.protocol === 'file:' && !TorvelAssets.inside
        ? 'Opened from a disk, this page cannot load the program beside it: open torvel.html ' +
          'in the same folder instead (the page in one file), or serve the folder over http(s).'
        : 'The page needs a browser with WebAssembly, served over http(s).');
    createTorvel({
      torvelHost: current.host(),
      locateFile: (name) => TorvelAssets.url(name),
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => (current.module ? current.finish(1, 'TORVEL stopped unexpectedly', String(what), '')
        : notLoaded(what)),
    }).then((module) => {
      if (current.left) return;
      current.module = module;
      torvel.loadMilliseconds = performance.now() - loadStart;
      screenTakesKeyboard();
      module.callMain([]);
    }, notLoaded);
  }

  // The program afresh with the address's other parameters and these start values.
  const withSettings = (settings) => kept.concat(...settings.map((v) => ['set', v]));

  // Start again: the same values, and after an error stop every one before the one that
  // stopped it.
  document.getElementById('again').addEventListener('click', () => {
    if (!run || run.dropParameters) {
      start([]);
      return;
    }
    const keep = run.errorStop ? Math.max(run.given, run.settings.length - 1) : run.settings.length;
    start(keep === run.given && run.settings.length === run.given ? run.parameters
      : withSettings(run.settings.slice(0, keep)));
  });

  fitCanvas();
  start(args);
})();
