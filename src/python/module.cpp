// SPDX-License-Identifier: MIT
// The Python module `torvel`: the commands on real stars and the program's stepped curve as
// functions of numpy arrays. It only converts arrays and keyword arguments and calls the
// libraries the command line calls, so every number is the command line's, to the bit.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings.h"
#include "flow/curve.h"
#include "observe/fit.h"
#include "observe/folding.h"
#include "observe/light.h"
#include "observe/reader.h"
#include "observe/simulate.h"
#include "python/docs.h"

namespace py = pybind11;

namespace torvel::python {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A keyword's name as the command line spells it: mass_ratio is mass-ratio.
std::string optionName(std::string name) {
  // The name is taken by value and changed in place. A name already spelled with - passes through
  // unchanged, and nothing here checks that the name exists.
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

// A value as the text a user would type after NAME=: a string as it is, a whole number in its
// digits, a real as Python writes it (the shortest text that reads back as the same double).
std::string valueText(const py::handle& value) {
  // A string skips the conversion to double, so the reader of settings sees exactly the characters
  // the caller wrote.
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  // Whole numbers keep their digits: 86 gives "86", where the branch below would give "86.0". A
  // bool is kept as its word, True or False, and does not turn into a number.
  if (py::isinstance<py::bool_>(value) || py::isinstance<py::int_>(value)) {
    return py::str(value).cast<std::string>();
  }
  // Other types are turned into a float first, so a Fraction(1, 2) gives "0.5". A value Python
  // cannot convert raises its own exception here, before any setting is read.
  return py::repr(py::float_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
}

// The keyword arguments as --set texts, in the order given.
std::vector<std::string> settingTexts(const py::kwargs& params) {
  std::vector<std::string> texts;
  // Python hands keywords over in call order, and that order has to survive because each setting
  // acts on the system the earlier ones left. mass_ratio=0.5 becomes "mass-ratio=0.5".
  for (const auto& [key, value] : params) {
    texts.push_back(optionName(key.cast<std::string>()) + "=" + valueText(value));
  }
  return texts;
}

// The settings read as --set reads them; a refused one raises ValueError with its sentence.
std::vector<ParameterSetting> settingsOf(const std::vector<std::string>& texts) {
  // The result holds either the settings or a sentence saying what is wrong. The sentence has to
  // be looked for first, as std::get on the other alternative would throw bad_variant_access in
  // place of a ValueError.
  auto read = parseSettings(texts, "--set");
  if (auto* problem = std::get_if<std::string>(&read)) throw py::value_error(*problem);
  return std::get<std::vector<ParameterSetting>>(std::move(read));
}

// The system the --set texts make, by the program's rules.
observe::Binary systemOfTexts(const std::vector<std::string>& texts) {
  // Texts can be refused at two stages, when they are read and when the system is made of them.
  // Both end as ValueError, so callers need no check of their own.
  auto system = systemOf(settingsOf(texts));
  if (auto* problem = std::get_if<std::string>(&system)) throw py::value_error(*problem);
  return std::get<observe::Binary>(system);
}

// Counts elements over all dimensions: a 2 x 3 array gives 6 and a 0-dimensional one gives 1.
std::size_t sizeOf(const Array& a) {
  return static_cast<std::size_t>(a.size());
}

// An array of the shape of `like`, each element f of the element of `in` at its place, computed
// without the interpreter's lock; a 0-dimensional input gives a float.
template <typename F>
py::object mapArray(const Array& in, F f) {
  // Only the shape is copied from the input. For a scalar the list of dimensions is empty, which
  // makes an array of no dimensions holding one element.
  Array out(std::vector<py::ssize_t>(in.shape(), in.shape() + in.ndim()));
  // Both pointers are taken while the lock is held, since asking an array for its data reads a
  // Python object. The array type forces C order on both sides, so one flat index k means the same
  // place in each.
  const double* from = in.data();
  double* to = out.mutable_data();
  const std::size_t n = sizeOf(in);
  {
    // Until the end of this block f runs without the lock and so must not touch a Python object.
    // The guard takes the lock back when the block is left, by an exception too.
    py::gil_scoped_release release;
    for (std::size_t k = 0; k < n; ++k) to[k] = f(from[k]);
  }
  if (in.ndim() == 0) return py::float_(to[0]);
  return out;
}

// The values as an array of doubles, converted when they are a list or of another type.
Array arrayOf(const py::handle& values, const char* name) {
  // None is refused before the conversion because numpy would turn it into NaN, and a forgotten
  // argument would then pass as data.
  if (values.is_none()) throw py::type_error(std::string(name) + " is needed");
  // On failure ensure clears Python's error and gives an empty handle, so the next line can raise
  // one that names the argument. An array that already fits may come back uncopied and share the
  // caller's memory, so the result is to be read, not written.
  Array a = Array::ensure(values);
  if (!a) throw py::type_error(std::string(name) + " must be numbers (an array or a list)");
  return a;
}

// A one-dimensional array of the observations' doubles.
Array vectorOf(const py::handle& values, const char* name) {
  // A single number (no dimensions) and a table (two) are both refused, so that an element count
  // is also a number of observations.
  Array a = arrayOf(values, name);
  if (a.ndim() != 1) throw py::value_error(std::string(name) + " must be one-dimensional");
  return a;
}

template <typename T>
py::array_t<T> toArray(const std::vector<T>& values) {
  // The values are copied, so the vector may go away after the call. An empty vector gives an
  // array of length 0.
  py::array_t<T> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

double numberOf(const py::handle& value, const char* name) {
  // Tested first so that the message names the missing argument, which Python's own conversion
  // error would not.
  if (value.is_none()) throw py::type_error(std::string(name) + " is needed");
  return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

void checkEphemeris(double period, double t0) {
  // Has to run before phases are formed, which divides by the period. What comes back is empty for
  // a usable ephemeris and otherwise the sentence to raise.
  if (auto why = observe::badEphemeris(period, t0)) throw py::value_error(*why);
}

py::object model(const py::object& phase, const py::object& time, const py::object& period,
                 const py::object& t0, const py::kwargs& params) {
  // The two tests are equal in both wrong cases, neither argument given and both given, so one
  // comparison covers them.
  if (phase.is_none() == time.is_none()) {
    throw py::type_error("model takes the phases or time=, one of them");
  }
  // An ephemeris beside plain phases would have no effect, so it is refused and not silently
  // dropped.
  if (time.is_none() && (!period.is_none() || !t0.is_none())) {
    throw py::type_error("period= and t0= go with time=");
  }
  // Made before the times or phases are converted, so a wrong parameter is reported ahead of a
  // wrong array.
  const observe::LightModel light(systemOfTexts(settingTexts(params)));
  if (!time.is_none()) {
    const double p = numberOf(period, "period= (with time=)");
    const double t = numberOf(t0, "t0= (with time=)");
    checkEphemeris(p, t);
    // The lambda holds references to locals of this function, which is sound because mapArray
    // finishes before it returns. It works on doubles and the C++ model alone, as running without
    // the lock demands.
    return mapArray(arrayOf(time, "time"),
                    [&](double v) { return light.flux(observe::phaseOf(v, p, t)); });
  }
  return mapArray(arrayOf(phase, "phase"), [&](double v) { return light.flux(v); });
}

py::object phaseOf(const py::object& time, double period, double t0) {
  checkEphemeris(period, t0);
  // The namespace is spelled out because this function has the same name as the one it wraps.
  return mapArray(arrayOf(time, "time"), [&](double v) { return observe::phaseOf(v, period, t0); });
}

py::object deltaMag(const py::object& flux) {
  // Same pattern as phaseOf, with nothing to check first: a flux without a magnitude gives NaN in
  // its place and raises nothing.
  return mapArray(arrayOf(flux, "flux"), [](double v) { return observe::deltaMag(v); });
}

// The columns of the curve that the program counts in whole numbers and always fills.
bool wholeColumn(std::string_view name) {
  // Built once, on the first call. A header name missing from this set is read as float64, so a
  // new whole-number column has to be added here.
  static const std::set<std::string_view> whole{"step", "run", "pass", "contact", "lightComputed"};
  return whole.count(name) > 0;
}

// Text written through a C stream into memory.
class MemoryStream {
 public:
  // The stream keeps the addresses of data_ and size_ and writes to them later. Both are declared
  // before file_, so their initial values are set before the stream opens and cannot overwrite
  // what it stores.
  MemoryStream() : file_(open_memstream(&data_, &size_)) {
    if (file_ == nullptr) throw std::bad_alloc();
  }
  // A copy would close the stream and free the buffer twice, and the stream would still write to
  // the members of the first object.
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() {
    // Closed before the buffer is freed, because closing still writes pending text into it. After
    // text() the pointer is null and this is skipped.
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() const { return file_; }
  // Closes the stream; the text written.
  std::string_view text() {
    // Closing flushes the text and brings data_ and size_ up to date; before that they may lag
    // behind what was written. A second call finds no stream and gives the same text. The view
    // points into this object's buffer and is valid as long as the object lives.
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    return {data_ == nullptr ? "" : data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_ = nullptr;
};

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  // The loop ends at the field with no comma after it, so a line always gives at least one field.
  // "a,,b" gives "a", "" and "b", and "a," gives "a" and "". Quotes have no special meaning.
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    // For the last field comma is npos and the length is far too large; substr cuts it at the end
    // of the line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

double cellValue(std::string_view cell) {
  // NaN and not 0 for an empty cell, since 0 could be a real value of the column.
  if (cell.empty()) return std::numeric_limits<double>::quiet_NaN();
  double v = 0;
  // from_chars ignores the locale, so a decimal point is read as one even where the user's
  // language writes a comma.
  std::from_chars(cell.data(), cell.data() + cell.size(), v);
  return v;
}

// The CSV of `torvel curve` as columns: whole columns as int64, the others as float64 with
// NaN for an empty cell; each value the double nearest its text, as any CSV reader reads it.
py::dict columnsOf(std::string_view csv) {
  std::vector<std::string_view> lines;
  // Splits without copying: each line is a view into csv, which has to stay alive until the
  // columns are built. The newline at the end makes no extra line, so "a\nb\n" gives two lines and
  // a last line without a newline is kept too.
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find('\n', start);
    lines.push_back(csv.substr(start, end - start));
    start = end == std::string_view::npos ? csv.size() : end + 1;
  }
  // The first line gives the names. With no text at all, at(0) throws, which Python sees as an
  // IndexError.
  const std::vector<std::string_view> names = fieldsOf(lines.at(0));
  // Two tables share the column index, and each column fills its place in just one of them, chosen
  // by wholeColumn. The other place stays empty and is not read.
  std::vector<std::vector<double>> reals(names.size());
  std::vector<std::vector<std::int64_t>> wholes(names.size());
  for (std::size_t r = 1; r < lines.size(); ++r) {
    const std::vector<std::string_view> cells = fieldsOf(lines[r]);
    // Bounded by both counts, so a cell beyond the last name is ignored and a short row is not
    // read past its end.
    for (std::size_t c = 0; c < names.size() && c < cells.size(); ++c) {
      if (wholeColumn(names[c])) {
        // Read straight into 64 bits and not by way of a double, which cannot hold every whole
        // number above 2^53.
        std::int64_t v = 0;
        std::from_chars(cells[c].data(), cells[c].data() + cells[c].size(), v);
        wholes[c].push_back(v);
      } else {
        reals[c].push_back(cellValue(cells[c]));
      }
    }
  }
  py::dict columns;
  for (std::size_t c = 0; c < names.size(); ++c) {
    const std::string name(names[c]);
    // Both branches are wrapped as py::object because the two array types have no common type for
    // the conditional. A run with a header and no rows gives arrays of length 0.
    columns[name.c_str()] =
        wholeColumn(name) ? py::object(toArray(wholes[c])) : py::object(toArray(reals[c]));
  }
  return columns;
}

py::dict curve(const py::object& passes, const py::kwargs& params) {
  CurveOptions options;
  // Compared as Python integers, which have no upper limit, so 10**30 gets the range message and
  // not an overflow error from the conversion below.
  const py::int_ count = py::reinterpret_borrow<py::object>(passes);
  if (count < py::int_(1) || count > py::int_(kMaxPasses)) {
    throw py::value_error("passes takes a whole number from 1 to " + std::to_string(kMaxPasses) +
                          ", got " + py::repr(passes).cast<std::string>());
  }
  options.passes = count.cast<long>();
  options.settings = settingsOf(settingTexts(params));
  // The two views taken from these buffers further down are read until the return, so both objects
  // have to live to the end of the function.
  MemoryStream out, err;
  int status = 0;
  {
    // The settings are plain C++ by now and the output goes to C streams, so the run needs nothing
    // from Python.
    py::gil_scoped_release release;
    status = runCurve(options, out.file(), err.file());
  }
  // Both streams are closed here, before the status is looked at; no text may be read earlier.
  const std::string_view csv = out.text();
  std::string_view problem = err.text();
  if (status != 0) {
    // The error line was written for a terminal; without its newline it makes a one-line exception
    // message.
    if (problem.ends_with('\n')) problem.remove_suffix(1);
    throw py::value_error(std::string(problem));
  }
  return columnsOf(csv);
}

std::string pathOf(const py::object& path) {
  // os.fspath lets a pathlib.Path stand where a string may, and raises TypeError for an object
  // that is not a path.
  return py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>();
}

py::dict observationsDict(const std::vector<observe::Observation>& points, const char* value) {
  std::vector<double> time, flux, error;
  // Splits the points into three lists of equal length, so index k is the same observation in
  // each. The field named flux holds magnitudes when simulate() was asked for them, which is why
  // the caller names the second key.
  for (const observe::Observation& p : points) {
    time.push_back(p.time);
    flux.push_back(p.flux);
    error.push_back(p.error);
  }
  py::dict out;
  out["time"] = toArray(time);
  out[value] = toArray(flux);
  out["error"] = toArray(error);
  return out;
}

py::dict readFile(const py::object& path, const std::string& columns) {
  // The list of columns is judged before the file is touched, so a wrong list is reported even
  // when the path is wrong too.
  const observe::ParsedColumns parsed = observe::parseColumns(columns);
  if (!parsed.choice) throw py::value_error(parsed.error);
  // Runs Python code and so has to come before the lock is released.
  const std::string file = pathOf(path);
  observe::ObservedCurve curve;
  try {
    py::gil_scoped_release release;
    curve = observe::readCurve(file, *parsed.choice);
  } catch (const observe::ReadError& e) {
    // The release guard ends with the try block, so the lock is held again when this error is
    // made.
    throw py::value_error(e.what());
  }
  return observationsDict(curve.points, "flux");
}

// The fit's result, with what it was asked, for the fitted curve at any phase.
struct Fit {
  observe::FitResult result;
  // In seconds, 0 when none was given. Kept beside the result because light() has to average over
  // the same exposure as the fit did.
  double exposure = 0;
};

const observe::FittedValue& fitted(const Fit& fit, const char* name) {
  // A plain search by name. The reference points into the fit and is valid as long as the fit is.
  // A missing name raises KeyError in Python.
  for (const observe::FittedValue& v : fit.result.parameters) {
    if (v.name == name) return v;
  }
  throw py::key_error(name);
}

std::string pythonName(std::string name) {
  // The way back from optionName: mass-ratio becomes mass_ratio, so a name read from a result can
  // be passed as a keyword.
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

template <typename F>
py::dict valuesDict(const std::vector<observe::FittedValue>& values, F f) {
  py::dict out;
  // f chooses what to take from each value, its number, its error or a tuple, so all the dicts
  // made here share one spelling and one order of keys.
  for (const observe::FittedValue& v : values) out[py::str(pythonName(v.name))] = f(v);
  return out;
}

template <typename F>
py::array_t<double> rowArray(const Fit& fit, F f) {
  std::vector<double> values;
  values.reserve(fit.result.rows.size());
  // One number from each fitted row, in row order, so the arrays of different properties line up
  // index by index.
  for (const observe::FitRow& row : fit.result.rows) values.push_back(f(row));
  return toArray(values);
}

std::vector<std::string> namesOf(const py::object& fix) {
  std::vector<std::string> names;
  // A string is caught first because it can be iterated as well: "radius2" would otherwise become
  // seven names of one letter each.
  if (py::isinstance<py::str>(fix)) return {optionName(fix.cast<std::string>())};
  for (const auto& name : fix) names.push_back(optionName(py::str(name).cast<std::string>()));
  return names;
}

std::shared_ptr<Fit> fit(const py::object& time, const py::object& flux, const py::object& mag,
                         const py::object& error, const py::object& period, const py::object& t0,
                         bool eccentric, const py::object& fix, const py::object& exposure,
                         const py::object& loss, const py::kwargs& params) {
  // As in model(), equal tests mean that both or neither were given; the message then tells the
  // two cases apart.
  if (flux.is_none() == mag.is_none()) {
    throw py::type_error(flux.is_none() ? "neither mag nor flux given; one is needed"
                                        : "mag and flux both given; choose one");
  }
  const Array times = vectorOf(time, "time");
  const Array values = vectorOf(flux.is_none() ? mag : flux, flux.is_none() ? "mag" : "flux");
  // Held in an optional so that the converted array outlives this line; the pointer e below reads
  // from it.
  const std::optional<Array> errors =
      error.is_none() ? std::nullopt : std::optional<Array>(vectorOf(error, "error"));
  const std::size_t n = sizeOf(times);
  // Checked here because the loop below reads all the arrays with the one count n.
  if (sizeOf(values) != n || (errors && sizeOf(*errors) != n)) {
    throw py::value_error("time, " + std::string(flux.is_none() ? "mag" : "flux") +
                          (errors ? " and error" : "") + " must have the same length");
  }
  observe::FitOptions options;
  options.period = numberOf(period, "period");
  // Left unset when not given, which is how the fit knows that it has to find the minimum itself.
  if (!t0.is_none()) options.t0 = numberOf(t0, "t0");
  options.eccentric = eccentric;
  options.fix = namesOf(fix);
  if (!exposure.is_none()) options.exposure = numberOf(exposure, "exposure");
  if (!loss.is_none()) {
    // An unknown name comes back empty and is refused by its own message, so a misspelled loss
    // does not turn into the default one.
    const auto named = observe::lossNamed(py::str(loss).cast<std::string>());
    if (!named) {
      throw py::value_error("loss takes huber or cauchy, got " +
                            py::repr(loss).cast<std::string>());
    }
    options.loss = *named;
  }
  for (const auto& [key, value] : params) {
    // The value goes in as a double with its name beside it, in call order. The name is also
    // passed to numberOf, so that None is refused with the keyword the caller wrote.
    options.set.emplace_back(optionName(key.cast<std::string>()),
                             numberOf(value, key.cast<std::string>().c_str()));
  }
  auto result = std::make_shared<Fit>();
  result->exposure = options.exposure;
  // The data pointers and the choice of magnitudes are settled under the lock, so the block below
  // works on plain memory. The arrays stay alive as locals of this function.
  const double* t = times.data();
  const double* v = values.data();
  const double* e = errors ? errors->data() : nullptr;
  const bool magnitudes = flux.is_none();
  try {
    py::gil_scoped_release release;
    std::vector<observe::Observation> points(n);
    for (std::size_t k = 0; k < n; ++k) {
      // Without an error array every point gets 0, the same value read() gives when a file has no
      // error column.
      const double sigma = e != nullptr ? e[k] : 0.0;
      // A magnitude and its error are converted together, since the error in flux depends on the
      // magnitude as well.
      points[k] = magnitudes ? observe::fluxOfMagnitude(t[k], Ext(v[k]), Ext(sigma))
                             : observe::Observation{t[k], v[k], sigma};
    }
    // The longest step by far for many points, and other Python threads run meanwhile. A FitError
    // leaves the block first, which takes the lock back, and then becomes a ValueError.
    result->result = observe::fitLightCurve(points, options);
  } catch (const observe::FitError& failure) {
    throw py::value_error(failure.what());
  }
  return result;
}

py::dict simulate(const py::object& period, const py::object& t0, const py::object& span,
                  const py::object& cadence, const py::object& times, double noise,
                  const py::object& seed, double exposure, double gaps, bool mag,
                  const py::kwargs& params) {
  observe::SimulationOptions o;
  o.settings = settingTexts(params);
  // Either of the two counts as asking for a grid, so that span= without cadence= reaches the
  // message that they go together.
  const bool grid = !span.is_none() || !cadence.is_none();
  // True when both a grid and times are given, and when neither is.
  if (grid == !times.is_none()) {
    throw py::type_error("simulate takes either span= and cadence= or times=");
  }
  if (grid && (span.is_none() || cadence.is_none())) {
    throw py::type_error("span= and cadence= go together");
  }
  o.period = numberOf(period, "period");
  o.t0 = numberOf(t0, "t0");
  if (grid) {
    o.span = numberOf(span, "span");
    o.cadence = numberOf(cadence, "cadence");
  } else {
    const Array given = vectorOf(times, "times");
    // Copied into the options, so the simulation does not depend on the caller's array once the
    // lock is released.
    o.times = std::vector<double>(given.data(), given.data() + given.size());
  }
  o.noise = noise;
  const py::int_ s = py::reinterpret_borrow<py::object>(seed);
  // Compared as Python integers so that the whole unsigned 64-bit range is accepted: 2**63 passes,
  // while -1 and 2**64 get this message and do not wrap round.
  if (s < py::int_(0) || s > py::int_(UINT64_MAX)) {
    throw py::value_error("seed takes a whole number from 0 to 18446744073709551615, got " +
                          py::repr(seed).cast<std::string>());
  }
  o.seed = s.cast<std::uint64_t>();
  o.exposure = exposure;
  o.gaps = gaps;
  o.mag = mag;
  // Made from the same texts that are stored in the options, so the two describe one system.
  o.binary = systemOfTexts(o.settings);
  std::vector<observe::Observation> points;
  try {
    py::gil_scoped_release release;
    points = observe::simulate(o);
    // The points come back as flux and are converted afterwards. One that has no magnitude gives
    // an empty result and is left out, so the list can become shorter but keeps its order.
    if (mag) {
      std::vector<observe::Observation> magnitudes;
      for (const observe::Observation& p : points) {
        if (auto m = observe::asMagnitude(p)) magnitudes.push_back(*m);
      }
      points = std::move(magnitudes);
    }
  } catch (const observe::SimulationError& failure) {
    throw py::value_error(failure.what());
  }
  // The key follows the mag argument, so the dict can be unpacked into fit(), which takes either
  // name.
  return observationsDict(points, mag ? "mag" : "flux");
}

}  // namespace
}  // namespace torvel::python

// The name torvel has to match the file name of the built extension, or Python finds no init
// function when it imports it.
PYBIND11_MODULE(torvel, m) {
  using namespace torvel::python;
  namespace observe = torvel::observe;
  m.doc() = docs::kModule;
  m.attr("__version__") = TORVEL_VERSION;
  // Filled once at import by a lambda called on the spot. The names are spelled as keywords, and a
  // tuple keeps callers from changing the shared list.
  m.attr("parameter_names") = [] {
    py::list names;
    for (const std::string& name : torvel::parameterNames()) names.append(pythonName(name));
    return py::tuple(names);
  }();

  // The defaults are None and not numbers, so that model() can tell an argument left out from one
  // given. The **params need no py::arg.
  m.def("model", &model, docs::kModel, py::arg("phase") = py::none(), py::kw_only(),
        py::arg("time") = py::none(), py::arg("period") = py::none(), py::arg("t0") = py::none());
  m.def("phase", &phaseOf, docs::kPhase, py::arg("time"), py::arg("period"), py::arg("t0"));
  m.def("delta_mag", &deltaMag, docs::kDeltaMag, py::arg("flux"));
  m.def("curve", &curve, docs::kCurve, py::arg("passes") = 1);
  m.def("read", &readFile, docs::kRead, py::arg("path"),
        py::arg("columns") = std::string(observe::kDefaultColumns));
  // kw_only comes first, so even period and t0 have to be named and two plain numbers cannot be
  // swapped by mistake.
  m.def("simulate", &simulate, docs::kSimulate, py::kw_only(), py::arg("period"), py::arg("t0"),
        py::arg("span") = py::none(), py::arg("cadence") = py::none(),
        py::arg("times") = py::none(), py::arg("noise") = 0.0, py::arg("seed") = 0,
        py::arg("exposure") = 0.0, py::arg("gaps") = 0.0, py::arg("mag") = false);

  // The holder is the shared_ptr that fit() returns, and the two have to agree. No constructor is
  // bound, so a script gets a FitResult from fit() and cannot make an empty one. Registered before
  // fit() so that its generated signature can show the Python name.
  py::class_<Fit, std::shared_ptr<Fit>>(m, "FitResult", docs::kFitResult)
      .def_property_readonly(
          "parameters",
          [](const Fit& f) {
            return valuesDict(f.result.parameters,
                              [](const observe::FittedValue& v) { return v.value; });
          },
          docs::kParameters)
      .def_property_readonly(
          "errors",
          [](const Fit& f) {
            return valuesDict(f.result.parameters,
                              [](const observe::FittedValue& v) { return v.error; });
          },
          docs::kErrors)
      .def_property_readonly(
          "constraints",
          [](const Fit& f) {
            return valuesDict(f.result.parameters, [](const observe::FittedValue& v) {
              // Kind and reason travel as one tuple, so they cannot be matched to different
              // parameters.
              return py::make_tuple(observe::constraintName(v.constraint), v.why);
            });
          },
          docs::kConstraints)
      .def_property_readonly(
          "ellc",
          [](const Fit& f) {
            return valuesDict(f.result.ellc, [](const observe::FittedValue& v) { return v.value; });
          },
          docs::kEllc)
      .def_property_readonly(
          "ellc_errors",
          [](const Fit& f) {
            return valuesDict(f.result.ellc, [](const observe::FittedValue& v) { return v.error; });
          },
          docs::kEllcErrors)
      .def_property_readonly(
          "correlations",
          [](const Fit& f) {
            py::list out;
            // Both names are spelled as in the parameters dict, so either can be looked up there.
            for (const auto& c : f.result.correlations) {
              out.append(py::make_tuple(pythonName(c.first), pythonName(c.second), c.value));
            }
            return out;
          },
          docs::kCorrelations)
      .def_property_readonly(
          "chi_square", [](const Fit& f) { return f.result.chiSquare; }, "chi-square of the fit")
      .def_property_readonly(
          "reduced_chi_square", [](const Fit& f) { return f.result.reducedChiSquare; },
          "chi-square over the degrees of freedom")
      .def_property_readonly(
          "rms", [](const Fit& f) { return f.result.rms; }, "RMS of the residuals in flux")
      .def_property_readonly(
          "period", [](const Fit& f) { return f.result.period; }, "the period fitted with")
      .def_property_readonly(
          "used", [](const Fit& f) { return f.result.used; }, "the number of points fitted")
      .def_property_readonly(
          "left_out", [](const Fit& f) { return f.result.leftOut; },
          "points left out: a value not a finite number, or a negative error")
      .def_property_readonly(
          "down_weighted", [](const Fit& f) { return f.result.downWeighted; },
          "points the robust loss weighs at less than half")
      .def_property_readonly(
          "free_parameters", [](const Fit& f) { return f.result.freeParameters; },
          "the number of parameters fitted")
      .def_property_readonly(
          "equal_weights", [](const Fit& f) { return f.result.equalWeights; },
          "True when not every point had an error, so that all weighed the same")
      .def_property_readonly(
          "exchanged", [](const Fit& f) { return f.result.exchanged; },
          "True when the fit found star 2 the larger and exchanged the stars")
      .def_property_readonly(
          "loss", [](const Fit& f) { return observe::lossName(f.result.loss); },
          "the loss: squares, huber or cauchy")
      .def_property_readonly(
          "exposure_samples", [](const Fit& f) { return f.result.exposureSamples; },
          "the instants each exposure was averaged over")
      .def_property_readonly(
          "notes", [](const Fit& f) { return f.result.notes; }, "what the report notes")
      .def_property_readonly(
          "set_line", [](const Fit& f) { return observe::fitCommandLine(f.result); },
          docs::kSetLine)
      .def_property_readonly(
          "time", [](const Fit& f) { return rowArray(f, [](const auto& r) { return r.time; }); },
          "the times of the points fitted")
      .def_property_readonly(
          "phase", [](const Fit& f) { return rowArray(f, [](const auto& r) { return r.phase; }); },
          "each point's phase from the fitted primary minimum, in [0, 1)")
      .def_property_readonly(
          "observed",
          [](const Fit& f) { return rowArray(f, [](const auto& r) { return r.observed; }); },
          "the observed flux of each point")
      .def_property_readonly(
          "model", [](const Fit& f) { return rowArray(f, [](const auto& r) { return r.model; }); },
          "the fitted model's flux at each point (scaled, over its exposure)")
      .def_property_readonly(
          "residual",
          [](const Fit& f) { return rowArray(f, [](const auto& r) { return r.residual; }); },
          "observed less model, for each point")
      .def(
          "light",
          [](const Fit& f, const py::object& phase) {
            // Built from the fitted system on each call, so one call with an array of phases is
            // cheaper than many with one phase.
            const observe::LightModel light(f.result.binary);
            const double scale = fitted(f, "scale").value;
            // The exposure as a fraction of an orbit: seconds over 86400 give days, and days over
            // the period give phase. 1766 s at a period of 2.4611357 days is 0.02044 / 2.4611 =
            // 0.0083. This needs the period in days.
            const double width = f.exposure / 86400 / f.result.period;
            // The same number of instants as in the fit, so the line drawn passes through the
            // model values listed for the points.
            const int samples = f.result.exposureSamples;
            return mapArray(arrayOf(phase, "phase"),
                            [&](double p) { return scale * light.meanFlux(p, width, samples); });
          },
          docs::kLight, py::arg("phase"))
      .def(
          "report", [](const Fit& f) { return observe::fitReport(f.result); },
          "The report `torvel fit` prints, as text.")
      .def(
          "json", [](const Fit& f) { return observe::fitJson(f.result); },
          "The result as `torvel fit --json` prints it.")
      .def(
          "csv", [](const Fit& f) { return observe::fitCsv(f.result); },
          "The fitted curve as `torvel fit --output` writes it.")
      .def("__str__", [](const Fit& f) { return observe::fitReport(f.result); })
      .def("__repr__", [](const Fit& f) {
        // Short enough for the prompt: the number of points and the command line. str() gives the
        // whole report.
        return "<torvel.FitResult of " + std::to_string(f.result.used) +
               " points: " + observe::fitCommandLine(f.result) + ">";
      });

  // error stands before kw_only and so may be the fourth positional argument. fix defaults to an
  // empty tuple, which namesOf turns into no names.
  m.def("fit", &fit, docs::kFit, py::arg("time"), py::arg("flux") = py::none(),
        py::arg("mag") = py::none(), py::arg("error") = py::none(), py::kw_only(),
        py::arg("period"), py::arg("t0") = py::none(), py::arg("eccentric") = false,
        py::arg("fix") = py::tuple(), py::arg("exposure") = py::none(),
        py::arg("loss") = py::none());
}
