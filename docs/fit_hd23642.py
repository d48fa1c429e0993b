#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Fits the K2 light curve of HD 23642 from Python, as `torvel fit` does, and draws the data, the
# model and the residuals with matplotlib when it is installed (python3-matplotlib); without
# it, prints the result only.
#   python3 docs/fit_hd23642.py [--output PICTURE.png]
import argparse
import os

import numpy as np
import torvel

here = os.path.dirname(os.path.abspath(__file__))
data_file = next(p for p in (os.path.join(here, "..", "data", "hd23642-k2.txt"),
                             "/usr/share/torvel/hd23642-k2.txt") if os.path.exists(p))
parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--output", default=os.path.join(here, "fit_hd23642.png"))
args = parser.parse_args()

# The figure of the README: these lines fit the star.
data = torvel.read(data_file, columns="time,mag,error,flag")
fit = torvel.fit(**data, period=2.4611357, exposure=1766)
print(fit)

try:
    import matplotlib.pyplot as plt
except ImportError:
    raise SystemExit("(matplotlib is not installed: no picture)")

phase = (fit.phase + 0.25) % 1 - 0.25  # the primary eclipse at 0, the secondary near 0.5
line = np.linspace(-0.25, 0.75, 2001)
figure, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(8, 5.5),
                                     gridspec_kw={"height_ratios": [3, 1]})
top.plot(phase, fit.observed, ".", ms=2, color="0.55", label="K2")
top.plot(line, fit.light(line), "-", lw=1, color="C3", label="TORVEL, uniform discs")
top.set_ylabel("flux")
top.legend(loc="lower right")
top.set_title(f"HD 23642: r1 {fit.parameters['radius1']:.3f}, r2 {fit.parameters['radius2']:.3f}, "
              f"i {fit.parameters['inclination']:.1f}°, J {fit.ellc['J']:.3f}")
bottom.plot(phase, fit.residual, ".", ms=2, color="0.35")
bottom.axhline(0, color="C3", lw=1)
bottom.set_xlabel("phase")
bottom.set_ylabel("residual")
bottom.set_xlim(-0.25, 0.75)
figure.tight_layout()
figure.savefig(args.output, dpi=100)
print("the picture:", args.output)
