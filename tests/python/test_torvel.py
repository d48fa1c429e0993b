# SPDX-License-Identifier: MIT
# The Python module against the program: the arrays it returns are the command line's output,
# read as any CSV reader reads it, to the bit; its refusals are the command line's sentences; a
# fit of simulated data finds the system; a fit lets other threads run.
import csv
import io
import math
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import torvel

TORVEL = os.environ["TORVEL_BINARY"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HD23642 = os.path.join(SOURCE, "data", "hd23642-k2.txt")


def run(*args):
    done = subprocess.run([TORVEL, *args], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    return done.stdout


def columns(text, skip_comments=False):
    """The CSV (or blank-separated rows) as float64 columns; an empty cell is NaN."""
    lines = [l for l in text.splitlines() if not (skip_comments and l.startswith("#"))]
    rows = list(csv.reader(io.StringIO("\n".join(lines))))
    names, body = rows[0], rows[1:]
    return {n: np.array([float(r[i]) if r[i] else math.nan for r in body])
            for i, n in enumerate(names)}


def same(a, b):
    """Equal to the bit, NaN equal to NaN."""
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


def set_args(params):
    """--set texts of keyword arguments, as a user would type them."""
    out = []
    for name, value in params.items():
        out += ["--set", f"{name.replace('_', '-')}={value}"]
    return out


SYSTEMS = [
    {},
    {"inclination": 86, "eccentricity": 0.2},
    {"inclination": 90, "periapsis": 40, "eccentricity": 0.6, "mass_ratio": 0.3},
    {"radius2": 0.5},  # star 2 made the larger: the stars are exchanged
    {"radius2": 0.12, "radius1": 0.2, "luminosity1": 0.7, "inclination": 88.5},
    {"inclination": 10},  # no eclipse
]


@pytest.mark.parametrize("params", SYSTEMS)
def test_model_at_phases_is_the_command_line(params, tmp_path):
    expected = columns(run("model", "--samples", "997", *set_args(params)))
    phases = np.arange(997) / 997
    assert same(expected["phase"], phases)
    flux = torvel.model(phases, **params)
    assert same(flux, expected["flux"])
    assert same(torvel.delta_mag(flux), expected["deltaMag"])


@pytest.mark.parametrize("params", SYSTEMS[:3])
def test_model_at_times_is_the_command_line(params, tmp_path):
    times = 7119.52217 + np.linspace(-3000, 3000, 1201) * 0.731
    path = tmp_path / "times.txt"
    path.write_text("".join(f"{t!r}\n" for t in times))
    expected = columns(run("model", "--times", str(path), "--period", "2.4611357", "--t0",
                           "7119.52217", *set_args(params)))
    flux = torvel.model(time=times, period=2.4611357, t0=7119.52217, **params)
    assert same(expected["time"], times)
    assert same(flux, expected["flux"])
    assert same(torvel.phase(times, 2.4611357, 7119.52217), expected["phase"])


def test_model_keeps_the_shape_and_takes_lists_and_scalars():
    grid = np.linspace(0, 1, 12).reshape(3, 4)
    assert torvel.model(grid).shape == (3, 4)
    assert same(torvel.model(grid).ravel(), torvel.model(list(grid.ravel())))
    assert isinstance(torvel.model(0.25), float)
    assert torvel.model(0.25) == torvel.model([0.25])[0]


@pytest.mark.parametrize("passes,params", [(1, {}), (3, {"inclination": 90, "eccentricity": 0.3}),
                                           (2, {"radius2": 0.45, "mass_ratio": 2}),
                                           (1, {"inclination": "85.25"})])
def test_curve_is_the_command_lines_csv(passes, params):
    expected = columns(run("curve", "--passes", str(passes), *set_args(params)))
    curve = torvel.curve(passes=passes, **params)
    assert list(curve) == list(expected)
    for name, values in curve.items():
        assert same(values, expected[name]), name
    assert curve["step"].dtype == np.int64 and curve["flux"].dtype == np.float64


@pytest.mark.parametrize("options,params", [
    ({"span": 20, "cadence": 10, "noise": 0.002, "seed": 7},
     {"inclination": 87, "radius2": 0.12, "radius1": 0.2}),
    ({"span": 3, "cadence": 29.4, "noise": 0.01, "seed": 18446744073709551615, "exposure": 1766,
      "gaps": 0.3, "mag": True}, {"eccentricity": 0.4, "periapsis": 30}),
    ({"span": 5, "cadence": 2}, {}),
])
def test_simulate_is_the_command_line(options, params):
    args = ["simulate", "--period", "2", "--t0", "0.5", *set_args(params)]
    for name, value in options.items():
        if value is True:
            args.append(f"--{name}")
        else:
            args += [f"--{name}", str(value)]
    text = run(*args)
    value = "mag" if options.get("mag") else "flux"
    rows = np.array([[float(f) for f in line.split()] for line in text.splitlines()
                     if not line.startswith("#")])
    got = torvel.simulate(period=2, t0=0.5, **options, **params)
    assert list(got) == ["time", value, "error"]
    for k, name in enumerate(got):
        assert same(got[name], rows[:, k]), name


def test_simulate_at_given_times_is_the_grid():
    grid = torvel.simulate(period=3, t0=1, span=2, cadence=60, noise=0.001, seed=3)
    given = torvel.simulate(period=3, t0=1, times=grid["time"], noise=0.001, seed=3)
    for name in grid:
        assert same(grid[name], given[name])


def test_read_and_fit_are_the_command_lines_fit(tmp_path):
    out = tmp_path / "fit.csv"
    report = run("fit", HD23642, "--columns", "time,mag,error,flag", "--period", "2.4611357",
                 "--exposure", "1766", "--output", str(out))
    data = torvel.read(HD23642, columns="time,mag,error,flag")
    result = torvel.fit(**data, period=2.4611357, exposure=1766)
    assert str(result) == report
    assert result.csv() == out.read_text()
    # The file's numbers read back as the arrays' every bit.
    expected = columns(out.read_text())
    for name in ("time", "phase", "observed", "model", "residual"):
        assert same(getattr(result, name), expected[name]), name
    assert result.set_line in report
    assert same(result.residual, result.observed - result.model)


def test_fit_of_simulated_data_finds_the_system():
    system = {"inclination": 87, "radius2": 0.12, "radius1": 0.2, "luminosity1": 0.3}
    data = torvel.simulate(period=2, t0=0.3, span=20, cadence=10, noise=0.0005, seed=11,
                           **system)
    result = torvel.fit(**data, period=2)
    for name, value in system.items():
        fitted, error = result.parameters[name], result.errors[name]
        assert abs(fitted - value) < max(5 * error, 1e-3), (name, fitted, error)
    assert abs(result.parameters["t0"] - 0.3) < 1e-3
    assert 0.8 < result.reduced_chi_square < 1.25
    assert result.ellc["r1"] == result.parameters["radius1"]
    assert result.constraints["luminosity1"][0] == "determined"
    # Magnitudes fit as the reader would read them: the same result as the flux they make.
    mags = torvel.simulate(period=2, t0=0.3, span=20, cadence=10, noise=0.0005, seed=11,
                           mag=True, **system)
    by_mag = torvel.fit(mags["time"], mag=mags["mag"], error=mags["error"], period=2)
    assert abs(by_mag.parameters["radius1"] - result.parameters["radius1"]) < 1e-3
    # Held values go in as keyword arguments.
    held = torvel.fit(**data, period=2, fix=["radius2"], radius2=0.12)
    assert held.parameters["radius2"] == 0.12 and held.errors["radius2"] == 0


@pytest.mark.parametrize("call,sentence", [
    (lambda: torvel.model(0.1, inclinaton=3),
     "unknown parameter 'inclinaton' in --set (known: inclination, periapsis, eccentricity, "
     "mass-ratio, radius1, radius2, luminosity1)"),
    (lambda: torvel.model(0.1, radius1="85,5"), "--set radius1=85,5: not a number; write 85.5"),
    (lambda: torvel.model(0.1, radius1=True),
     "--set radius1=True: not a number; write one such as 85 or 85.5"),
    (lambda: torvel.curve(mass_ratio="abc"),
     "--set mass-ratio=abc: not a number; write one such as 85 or 85.5"),
    (lambda: torvel.model(0.1, eccentricity=1),
     "the parameters have no light curve: the eccentricity must be at least 0 and below 1 "
     "for an orbit in time"),
    (lambda: torvel.model(0.1, radius1=0),
     "the parameters have no light curve: both radii must be greater than 0"),
    (lambda: torvel.curve(mass_ratio=0), "Error 11  at pgm-ctr: 2106 "),
    (lambda: torvel.curve(passes=0), "passes takes a whole number from 1 to 1000000, got 0"),
    (lambda: torvel.fit([1, 2, 3], [1, 1, 1], period=0),
     "the period must be a positive number of days"),
    (lambda: torvel.fit([1, 2, 3], [1, 1, 1], period=1, radius1=0.2),
     "radius1 is set but not held: the fit needs no starting value (hold it with fix "
     "radius1, or leave it out)"),
    (lambda: torvel.fit([1, 2, 3], [1, 1, 1], period=1, loss="l1"),
     "loss takes huber or cauchy, got 'l1'"),
    (lambda: torvel.read(HD23642, columns="time,mag,magnitude"),
     "--columns 'time,mag,magnitude': 'magnitude' is not a role (time, mag, flux, error or "
     "flag)"),
    (lambda: torvel.simulate(period=1, t0=0, span=1, cadence=10, seed=-1),
     "seed takes a whole number from 0 to 18446744073709551615, got -1"),
])
def test_refusals_are_the_command_lines_sentences(call, sentence):
    with pytest.raises(ValueError) as refused:
        call()
    assert str(refused.value) == sentence


def test_a_file_that_cannot_be_read_is_refused_with_its_place(tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_text("1 2 3\n2 12.3x 3\n")
    with pytest.raises(ValueError, match=r"bad\.txt:2: "):
        torvel.read(bad)


def test_the_command_lines_sentences_for_a_refused_setting():
    # The same text refused by the program itself.
    done = subprocess.run([TORVEL, "model", "--samples", "3", "--set", "radius1=85,5"],
                          capture_output=True, text=True, check=False)
    assert "--set radius1=85,5: not a number; write 85.5" in done.stderr


def test_a_fit_lets_other_threads_run():
    data = torvel.read(HD23642, columns="time,mag,error,flag")
    started = threading.Event()
    finished = []

    def work():
        started.set()
        finished.append(torvel.fit(**data, period=2.4611357, exposure=1766))

    # No switching between threads on a timer: the main thread can run before the fit ends
    # only if the fit gives the interpreter's lock away.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        started.wait()
        ran_during_fit = not finished
    finally:
        sys.setswitchinterval(interval)
        worker.join()
    assert ran_during_fit
    assert finished[0].used == 2804


def test_everything_has_a_docstring():
    for name in ("model", "phase", "delta_mag", "curve", "read", "simulate", "fit"):
        doc = getattr(torvel, name).__doc__
        assert doc and len(doc) > 200, name
    assert "mass_ratio" in torvel.__doc__
    for name, member in vars(torvel.FitResult).items():
        if not name.startswith("_"):
            assert member.__doc__, name
