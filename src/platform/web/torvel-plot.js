// SPDX-License-Identifier: MIT
// The labelled plot below the screen: the light of the system against phase (0 at primary
// minimum), the curve before the last change faintly behind it, observed points folded on
// their ephemeris with their residuals in a panel below, the eclipses' depths and the phases
// of the minima beside it, in flux or in magnitudes. It only draws what it is given
// (torvel-data.js computes everything through the program's own commands).
'use strict';
(function () {
  const FROM = -0.25;  // phases shown: -0.25 to 0.75, so the primary eclipse is whole
  const CURRENT = '#ffff55';
  const PREVIOUS = 'rgba(255, 255, 85, 0.3)';
  const POINTS = 'rgba(85, 255, 255, 0.55)';
  const AXES = '#888';
  const TEXT = '#ddd';

  const shift = (phase) => (phase >= FROM + 1 ? phase - 1 : phase);
  const magOf = (flux) => (flux > 0 ? -2.5 * Math.log10(flux) : NaN);

  // Round tick values covering [lo, hi], about `count` of them.
  function ticks(lo, hi, count) {
    const span = hi - lo || Math.abs(hi) || 1;
    const raw = span / count;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) || raw;
    const out = [];
    for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
      out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
    }
    const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    return { values: out, text: (v) => v.toFixed(digits) };
  }

  function range(values, pad) {
    let lo = Infinity;
    let hi = -Infinity;
    for (const v of values) {
      if (Number.isFinite(v)) {
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
    if (lo === Infinity) return [0, 1];
    if (hi - lo < 1e-6) {
      lo -= 0.01;
      hi += 0.01;
    }
    const p = (hi - lo) * pad;
    return [lo - p, hi + p];
  }

  // Draws `what` on `canvas`: { curve, previous, points, magnitude, minima, message }, where
  // a curve is { phase, flux, deltaMag } arrays, points { phase, flux, residual } and minima
  // [{ name, phase, depth, depthMag }].
  function draw(canvas, what) {
    const ratio = window.devicePixelRatio || 1;
    const cssW = Math.max(1, canvas.clientWidth);
    const cssH = Math.max(1, canvas.clientHeight);
    if (canvas.width !== Math.round(cssW * ratio) || canvas.height !== Math.round(cssH * ratio)) {
      canvas.width = Math.round(cssW * ratio);
      canvas.height = Math.round(cssH * ratio);
    }
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = '#000';
    g.fillRect(0, 0, cssW, cssH);
    g.font = '12px system-ui, sans-serif';
    const mag = Boolean(what.magnitude);
    const yOf = (c, i) => (mag ? c.deltaMag[i] : c.flux[i]);
    const points = what.points;
    const left = 62;
    const right = Math.max(left + 40, cssW - 12);
    const top = 10;
    const bottom = cssH - 36;
    const split = points ? top + (bottom - top) * 0.72 : bottom;
    const mainBottom = points ? split - 14 : bottom;
    // A band at the top for the minima's lines, above the light out of eclipse.
    const minima = what.minima || [];
    const curveTop = top + (minima.length ? 6 + 15 * minima.length : 0);

    // The range of the main panel: the curves and the points.
    const values = [];
    for (const c of [what.curve, what.previous]) {
      if (c) for (let i = 0; i < c.phase.length; ++i) values.push(yOf(c, i));
    }
    if (points) for (const f of points.flux) values.push(mag ? magOf(f) : f);
    let [lo, hi] = range(values, 0.06);
    // Magnitudes grow downwards, as observers draw them: fainter is lower.
    const x = (phase) => left + (shift(phase) - FROM) * (right - left);
    const y = (v) => (mag ? curveTop + (v - lo) / (hi - lo) * (mainBottom - curveTop)
      : mainBottom - (v - lo) / (hi - lo) * (mainBottom - curveTop));

    g.strokeStyle = AXES;
    g.fillStyle = TEXT;
    g.lineWidth = 1;
    g.strokeRect(left + 0.5, top + 0.5, right - left, mainBottom - top);
    // A vertical axis's ticks and their numbers, left of the plot.
    const leftAxis = (marks, toY) => {
      g.textAlign = 'right';
      g.textBaseline = 'middle';
      for (const v of marks.values) {
        const py = Math.round(toY(v)) + 0.5;
        g.beginPath();
        g.moveTo(left - 4, py);
        g.lineTo(left, py);
        g.stroke();
        g.fillText(marks.text(v), left - 6, py);
      }
    };
    const yt = ticks(lo, hi, Math.max(2, Math.floor((mainBottom - curveTop) / 40)));
    leftAxis(yt, y);
    const xt = [-0.25, 0, 0.25, 0.5, 0.75];
    const panelBottom = points ? bottom : mainBottom;
    g.textAlign = 'center';
    g.textBaseline = 'top';
    for (const v of xt) {
      const px = Math.round(left + (v - FROM) * (right - left)) + 0.5;
      g.beginPath();
      g.moveTo(px, panelBottom);
      g.lineTo(px, panelBottom + 4);
      g.stroke();
      g.fillText(v.toFixed(2), px, panelBottom + 6);
    }
    g.fillText('Phase (0 at primary minimum)', (left + right) / 2, panelBottom + 20);
    g.save();
    g.translate(12, (top + mainBottom) / 2);
    g.rotate(-Math.PI / 2);
    g.textBaseline = 'middle';
    g.fillText(mag ? 'Δ magnitude' : 'Flux', 0, 0);
    g.restore();

    g.save();
    g.beginPath();
    g.rect(left, top, right - left, mainBottom - top);
    g.clip();
    if (points) {
      g.fillStyle = POINTS;
      for (let i = 0; i < points.phase.length; ++i) {
        const v = mag ? magOf(points.flux[i]) : points.flux[i];
        if (Number.isFinite(v)) g.fillRect(x(points.phase[i]) - 1, y(v) - 1, 2, 2);
      }
    }
    const line = (c, colour, width) => {
      g.strokeStyle = colour;
      g.lineWidth = width;
      g.beginPath();
      let last = null;
      // The curve in phase order from FROM, drawn as one line.
      const order = c.phase.map((p, i) => i).sort((a, b) => shift(c.phase[a]) - shift(c.phase[b]));
      for (const i of order) {
        const v = yOf(c, i);
        if (!Number.isFinite(v)) {
          last = null;
          continue;
        }
        const px = x(c.phase[i]);
        const py = y(v);
        if (last === null) g.moveTo(px, py);
        else g.lineTo(px, py);
        last = i;
      }
      g.stroke();
    };
    if (what.previous) line(what.previous, PREVIOUS, 1.5);
    if (what.curve) line(what.curve, CURRENT, 1.5);
    g.restore();

    // The minima: a line each in the band at the top, beside a dashed line at the minimum,
    // kept inside the plot.
    g.fillStyle = TEXT;
    g.textBaseline = 'top';
    minima.forEach((m, k) => {
      const px = x(m.phase);
      const text = `${m.name}: phase ${m.phase.toFixed(4)}, depth ${m.depth.toPrecision(4)} ` +
        `(${m.depthMag.toPrecision(4)} mag)`;
      const width = g.measureText(text).width;
      let tx = px + 6;
      if (tx + width > right - 4) tx = px - 6 - width;
      tx = Math.max(left + 4, Math.min(tx, right - 4 - width));
      g.textAlign = 'left';
      // On a narrow plot the line is drawn narrower rather than cut off at the edge.
      g.fillText(text, tx, top + 4 + k * 15, right - left - 8);
      g.strokeStyle = 'rgba(221, 221, 221, 0.35)';
      g.setLineDash([3, 3]);
      g.beginPath();
      g.moveTo(Math.round(px) + 0.5, top + 4 + (k + 1) * 15);
      g.lineTo(Math.round(px) + 0.5, mainBottom);
      g.stroke();
      g.setLineDash([]);
    });
    if (what.message) {
      g.fillStyle = '#f88';
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText(what.message, (left + right) / 2, (top + mainBottom) / 2);
    }

    // The residuals: observed less the model, in the same unit.
    if (points) {
      const res = points.residual.map((r, i) => (mag
        ? magOf(points.flux[i]) - magOf(points.flux[i] - r) : r));
      const [rlo, rhi] = range(res, 0.08);
      const ry = (v) => (mag ? split + (v - rlo) / (rhi - rlo) * (bottom - split)
        : bottom - (v - rlo) / (rhi - rlo) * (bottom - split));
      g.strokeStyle = AXES;
      g.lineWidth = 1;
      g.strokeRect(left + 0.5, split + 0.5, right - left, bottom - split);
      const rt = ticks(rlo, rhi, Math.max(2, Math.floor((bottom - split) / 30)));
      g.fillStyle = TEXT;
      leftAxis(rt, ry);
      g.save();
      g.translate(12, (split + bottom) / 2);
      g.rotate(-Math.PI / 2);
      g.textAlign = 'center';
      g.fillText('O − C', 0, 0);
      g.restore();
      g.save();
      g.beginPath();
      g.rect(left, split, right - left, bottom - split);
      g.clip();
      g.strokeStyle = 'rgba(255, 255, 85, 0.6)';
      g.beginPath();
      g.moveTo(left, Math.round(ry(0)) + 0.5);
      g.lineTo(right, Math.round(ry(0)) + 0.5);
      g.stroke();
      g.fillStyle = POINTS;
      for (let i = 0; i < res.length; ++i) {
        if (Number.isFinite(res[i])) g.fillRect(x(points.phase[i]) - 1, ry(res[i]) - 1, 2, 2);
      }
      g.restore();
    }
  }

  window.TorvelPlot = { draw };
})();
