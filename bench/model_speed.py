#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The speed of torvel.model on a million phases, to set beside the library's own loop
# (build/test/torvel_bench --benchmark_filter=LightAtPhase): the module's cost is one call's,
# not one per point. Run by hand on a quiet core:
#   PYTHONPATH=build/test/python /usr/bin/python3 bench/model_speed.py
import time

import numpy as np
import torvel


def best_of(repeats, call):
    """The shortest of several runs of call(), in seconds."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


# The system and the phases of BM_LightAtPhase (span 100 %): a million evenly over the orbit.
phases = (np.arange(1_000_000) - 500_000) / 1_000_000
system = {"radius2": 0.15, "radius1": 0.2, "inclination": 86, "periapsis": 40, "luminosity1": 0.4}
for name, params in (("circular", {**system, "eccentricity": 0}),
                     ("eccentric", {**system, "eccentricity": 0.3})):
    seconds = best_of(7, lambda: torvel.model(phases, **params))
    print(f"{name:9s} {phases.size / seconds / 1e6:5.1f} million phases a second "
          f"({seconds * 1e3:.1f} ms for a million)")
print(f"one call for one phase: {best_of(1000, lambda: torvel.model([0.1])) * 1e6:.1f} µs")
