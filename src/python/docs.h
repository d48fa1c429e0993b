// SPDX-License-Identifier: MIT
// The docstrings of the Python module: what help(torvel) and help(torvel.fit) show, written as
// the manual page describes the commands.
#pragma once

namespace torvel::python::docs {

// Set as the module's own docstring through m.doc(). The text starts right after the opening
// parenthesis, so help() begins with the summary and not with a blank line, and every break and
// indent below is shown as typed. A raw string ends at its first closing parenthesis followed by a
// double quote, so that pair cannot appear inside the text. The promise that parameters apply in
// the order given rests on settingTexts, which walks the keywords in call order.
inline constexpr const char* kModule =
    R"(TORVEL from Python: the light curve of an eclipsing binary star.

Two spherical stars of uniform brightness on a Keplerian orbit. The functions are the
commands of `torvel`, with numpy arrays in and out, and compute the same numbers to the
last bit:

    model(phase, **params)           the light at any phase (torvel model)
    model(time=, period=, t0=, ...)  the light at times on an ephemeris
    curve(passes=1, **params)        the program's stepped curve (torvel curve)
    simulate(period=, t0=, ...)      synthetic observations (torvel simulate)
    read(path, columns=...)          an observed light curve from a text file
    fit(time, flux, error, period=)  the fit from no starting guess (torvel fit)
    phase(time, period, t0)          the phase of times; delta_mag(flux) the magnitude

Parameters (**params) are the command line's --set names with _ for -: inclination and
periapsis in degrees, eccentricity, mass_ratio, radius1 and radius2 as fractions of the
semimajor axis, luminosity1 the share of surface brightness of star 1. They are applied in
the order given, as `torvel --set` applies them: each value stored as the program stores a
typed one, and the stars exchanged whenever star 2 is made the larger (to make both stars
smaller than the defaults, give radius2 before radius1). A value is taken as the text
Python writes for it (repr), or a string as it is. A wrong name or value raises ValueError
with the command line's sentence.

Conventions: phase 0 is mid primary eclipse (star 1 eclipsed by star 2), time runs by
Kepler's equation, the flux is 1 out of eclipse and deltaMag is -2.5 log10 flux.
Long computations release the interpreter's lock, so other threads run meanwhile.)";

// The signature is typed by hand because pybind11 generates its own from the C++ types, where
// phase, time, period and t0 are all plain objects. It has to follow the py::arg list of the
// binding: phase may be positional, the rest are keywords. The float for a scalar comes from
// mapArray, which unwraps a 0-dimensional result.
inline constexpr const char* kModel =
    R"(model(phase=None, *, time=None, period=None, t0=None, **params) -> ndarray

The light of the system at any phase, as `torvel model` writes it.

phase     array-like (any shape) of phases; whole numbers apart are the same phase, 0 is mid
          primary eclipse.
time      instead of phases: times, folded on the ephemeris period and t0 (the time of a
          primary minimum) as `torvel model --times FILE --period P --t0 T0` folds them.
**params  the system, by the names of `torvel --set` with _ for - (inclination=86,
          mass_ratio=0.5, ...), applied in the order given; the defaults otherwise.

Returns the flux (1 out of eclipse) as float64 of the input's shape (a float for a scalar):
the flux column of `torvel model`, bit for bit.

Raises ValueError for an unknown name or a value the program refuses or cannot compute
("the parameters have no light curve: ..."), and for a period that is not above 0.

Example:
    >>> import numpy as np, torvel
    >>> flux = torvel.model(np.linspace(0, 1, 1000), inclination=86, eccentricity=0.2))";

// The half-open range means a time before t0 also gets a phase that is not negative: with period 2
// and t0 10, time 15 is 2.5 periods on and has phase 0.5, and time 9 is half a period before and
// has phase 0.5 too.
inline constexpr const char* kPhase = R"(phase(time, period, t0) -> ndarray

The phase in [0, 1) of each time on the ephemeris: the fractional part of
(time - t0) / period, formed in extended precision (as `torvel model --times` and `torvel
fit` fold times), so a time thousands of periods from t0 keeps a phase accurate to 1e-15.)";

// A flux of 0.5 is about 0.753 magnitudes, and a flux of 1 is 0. NaN keeps the result the same
// shape as the input, so a flux of 0 or less leaves its place marked and does not shift the
// others.
inline constexpr const char* kDeltaMag = R"(delta_mag(flux) -> ndarray

The magnitude of each flux relative to 1, -2.5 log10(flux), as the deltaMag column of
`torvel model`; NaN where the flux is not above 0 (where the column is empty).)";

// The column names listed here are not fixed by the binding: columnsOf takes them from the CSV's
// header line. A column added or renamed there changes the dict at once, so this list has to
// follow it, and the int64 names have to agree with wholeColumn. With passes=2 the run has 2 x 199
// = 398 steps.
inline constexpr const char* kCurve = R"(curve(passes=1, **params) -> dict of ndarrays

The program's own stepped light curve, as `torvel curve --passes N --set ...` writes it: 199
steps a pass, half a time unit apart, phase 0 at periapsis, every real as the program stores
it.

Returns a dict keyed by the CSV's column names (step, run, pass, panel, time, trueAnomaly,
separation, contact, projectedDistance, eclipseCase, visibleArea1, visibleArea2,
receivedLight, lightComputed, plotX, plotY, flux, deltaMag, phase). step, run, pass, contact
and lightComputed are int64; the others are float64, each value the double that the CSV's
text reads as, and NaN where the CSV leaves the cell empty.

passes    1 to 1000000.
**params  as for model(): the names of --set with _ for -, in the order given.

Raises ValueError for a refused name or value, and with the program's error line
("Error 11  at ...") when the parameters stop the program.)";

inline constexpr const char* kRead = R"(read(path, columns="time,mag,error") -> dict of ndarrays

An observed light curve from a text file, as `torvel fit FILE --columns LIST` reads it:
fields separated by blanks or commas, # comments, an optional header line naming the
columns.

columns   which column holds what, a list of the roles time, mag or flux, error and flag:
          a bare role takes the column after the previous one's, ROLE=N the column numbered
          N (from 1), ROLE=NAME the column the header calls NAME.

Magnitudes become flux relative to the light out of eclipse, 10^(-0.4 m), and their errors
flux errors; a negative flag leaves a row out; a row with a missing value (nan, NA, -, an
empty field) is skipped.

Returns {"time": ..., "flux": ..., "error": ...} (float64; error 0 without an error column),
ready for fit(**torvel.read(path), period=P).

Raises ValueError with the reader's sentence ("FILE:LINE: what is wrong") for a file that
cannot be read as a light curve or a columns list that is refused.)";

// Units differ between the arguments: period, t0, span and times are in days, cadence in minutes
// and exposure in seconds. With mag=True the arrays can be shorter than the sampling asked for,
// because a point without a magnitude is dropped whole, its time and error with it.
inline constexpr const char* kSimulate =
    R"(simulate(*, period, t0, span=None, cadence=None, times=None, noise=0, seed=0, exposure=0, gaps=0, mag=False, **params) -> dict of ndarrays

Synthetic observations, the numbers `torvel simulate` writes for the same options and seed.

period    the orbital period, days.
t0        the time of a primary minimum, days; the grid starts there.
span, cadence
          sample every cadence minutes over span days from t0, or
times     observe at these times (days).
noise     the standard deviation of Gaussian noise in flux, from a generator defined bit
          for bit: the same seed gives the same numbers on every machine.
seed      a whole number from 0 to 2**64 - 1.
exposure  average the model over each exposure of this many seconds.
gaps      leave out this fraction of the time, in blocks as an observing season would.
mag       magnitudes instead of flux (points whose noisy flux is not above 0 left out).
**params  the system, as for model().

Returns {"time", "flux" (or "mag"), "error"} as float64 arrays.

Raises ValueError for a refused parameter or option, with the command line's sentence.)";

// The star in the signature stands before period, as py::kw_only does in the binding, so the four
// data arrays may be positional and every option is named. The example works because read()
// returns time, flux and error, which fill those arguments by name. Values in **params reach the
// fit as doubles, not as the texts that model() makes of them.
inline constexpr const char* kFit =
    R"(fit(time, flux=None, mag=None, error=None, *, period, t0=None, eccentric=False, fix=(), exposure=None, loss=None, **params) -> FitResult

Fits an observed light curve with the model of two uniform spheres, from no starting guess,
as `torvel fit` does: a search of the whole parameter box on the folded, binned curve picks
the valley, then Levenberg-Marquardt least squares on every point find its floor. The same
points and options give the same result, to the bit.

time      the times of the points (any zero point, such as BJD - 2450000).
flux      the flux relative to the light out of eclipse, or
mag       magnitudes relative to it, converted as the file reader converts them.
error     the standard error of each point (of the flux, or of the magnitude); without it
          every point weighs the same.
period    the orbital period, in the times' unit.
t0        a time of primary minimum; found by the fit if not given.
eccentric fit the eccentricity and the periapsis too.
fix       names of parameters held at the values given in **params (fix=["radius2"],
          radius2=0.1); a string names one.
exposure  seconds over which each point's light is integrated (1766 for K2's long cadence).
loss      "huber" or "cauchy" to let outliers weigh less; plain squares by default.
**params  the values of held parameters, by the names of --set with _ for -.

Returns a FitResult: the parameters and their standard errors (the covariance at the
solution, scaled by the reduced chi-square), chi-square, the same system in ellc's and
JKTEBOP's terms, the command line that opens it in the window, and the model and the
residuals at every point.

Raises ValueError with the fit's sentence for a period that is not above 0, an unknown or
misused parameter name, a value the model cannot take, every parameter held, or too few
points.

Example:
    >>> data = torvel.read("/usr/share/torvel/hd23642-k2.txt", columns="time,mag,error,flag")
    >>> result = torvel.fit(**data, period=2.4611357, exposure=1766)
    >>> print(result))";

// Docstring of the class itself, given to py::class_. The dicts and arrays it speaks of are built
// anew each time a property is read, so a caller who changes one does not change the fit, and a
// loop does better to keep the array than to read the property again.
inline constexpr const char* kFitResult = R"(The result of torvel.fit().

str(result) is the report `torvel fit` prints. The values are dicts keyed by parameter name
(inclination, periapsis, eccentricity, radius1, radius2, luminosity1, scale, t0); the arrays
(time, phase, observed, model, residual) are the columns of `torvel fit --output`.)";

// The keys have underscores, as pythonName writes them, and so can be used again as keyword
// arguments.
inline constexpr const char* kParameters =
    R"(The fitted values: inclination and periapsis in degrees, eccentricity, radius1 and
radius2 as fractions of the semimajor axis, luminosity1, the flux scale and t0 (the time of
primary minimum). The system is the one the program would show (star 1 the larger).)";

// Same keys in the same order as parameters, since both walk one list. NaN is not equal to itself,
// so a caller has to test for it with isnan and not with ==.
inline constexpr const char* kErrors =
    R"(The standard error of each parameter: 0 when it was held, NaN when the data do not
fix it.)";

// The kind is the text constraintName gives, so the four words quoted here have to follow that
// function.
inline constexpr const char* kConstraints =
    R"(How well the data fix each parameter: (kind, why) with kind "determined", "poor",
"none" or "held", and for poor and none what the data leave open.)";

// With r1 = 0.2, r2 = 0.1, L1 = 0.6 and periapsis 30 degrees: k = 0.1 / 0.2 = 0.5, r1 + r2 = 0.3,
// J = 0.4 / 0.6 = 0.667 and omega = 150 degrees.
inline constexpr const char* kEllc =
    R"(The fitted system in ellc's and JKTEBOP's terms: r1, r2, i, e, omega (180 - periapsis),
e cos omega, e sin omega, J (the surface brightness ratio (1 - L1) / L1), k (r2 / r1) and
r1 + r2.)";

// Same keys as ellc, since both are read from one list of values.
inline constexpr const char* kEllcErrors = R"(The standard errors of the values of ellc.)";

// The binding passes on every pair the result holds and filters none, so the limit named here is
// the fit's and has to be changed along with it.
inline constexpr const char* kCorrelations =
    R"(Pairs of fitted parameters whose correlation is beyond +-0.95: (first, second, value).)";

// Built by fitCommandLine on each read; repr(result) shows the same line.
inline constexpr const char* kSetLine =
    R"(The command line that opens the fitted system in the program's window
("torvel --set inclination=... --set radius1=...").)";

// Takes phases and not times, of any shape as model() does. With no exposure given to the fit the
// width averaged over is 0.
inline constexpr const char* kLight =
    R"(light(phase) -> ndarray

The fitted model at any phase from the fitted primary minimum: the flux scale times the
light averaged over the exposure given to the fit, for drawing the model as a line.)";

}  // namespace torvel::python::docs
