// SPDX-License-Identifier: MIT
// Reading observed light curves: the --columns text, the fields and numbers of a row, the rows
// left out and the errors with their lines, a real K2 light curve, folding, and the same bits
// on every build.
#include "observe/reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "observe/folding.h"
#include "observe/numbers.h"

namespace torvel::observe {
namespace {

const std::string kHd23642 = std::string(TORVEL_SOURCE_DIR) + "/data/hd23642-k2.txt";

// A text that does not parse is recorded as a failure with the parser's message, and an empty
// choice is returned so that the optional is never dereferenced while empty.
ColumnChoice columns(std::string_view text) {
  const ParsedColumns parsed = parseColumns(text);
  EXPECT_TRUE(parsed.choice.has_value()) << parsed.error;
  return parsed.choice.value_or(ColumnChoice{});
}

ObservedCurve readText(const std::string& text, std::string_view columnText) {
  // The name given here, test.txt, is what the expected messages below begin with; a change must
  // be made in both places.
  std::istringstream in(text);
  return readCurve(in, "test.txt", columns(columnText));
}

// The message of the ReadError that reading `text` raises, or "(no error)".
std::string readError(const std::string& text, std::string_view columnText) {
  // Only ReadError is turned into text. An exception of another type passes through and fails the
  // test that called this.
  try {
    readText(text, columnText);
  } catch (const ReadError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(ColumnsText, ChoosesColumnsByNumberByNameAndByOrder) {
  struct Case {
    const char* text;
    std::vector<ColumnEntry> entries;
  };
  // In an expected entry, number 0 and an empty name mean that the text gave neither. Entries keep
  // the order in which they were typed, blanks around them are dropped, and a plus sign before a
  // number is allowed.
  const Case cases[] = {
      {"time,mag,error", {{Role::time, 0, ""}, {Role::mag, 0, ""}, {Role::error, 0, ""}}},
      {" time = 2 , flux=5 ", {{Role::time, 2, ""}, {Role::flux, 5, ""}}},
      {"time=BJD,flux=F", {{Role::time, 0, "BJD"}, {Role::flux, 0, "F"}}},
      {"flag=4,time,mag=+7,error",
       {{Role::flag, 4, ""}, {Role::time, 0, ""}, {Role::mag, 7, ""}, {Role::error, 0, ""}}},
  };
  for (const Case& c : cases) {
    const ParsedColumns parsed = parseColumns(c.text);
    ASSERT_TRUE(parsed.choice.has_value()) << c.text << ": " << parsed.error;
    // The sizes must match before the loop, which indexes both vectors by the expected one's
    // length.
    ASSERT_EQ(parsed.choice->entries.size(), c.entries.size()) << c.text;
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(parsed.choice->entries[k].role, c.entries[k].role) << c.text << " entry " << k;
      EXPECT_EQ(parsed.choice->entries[k].number, c.entries[k].number) << c.text << " entry " << k;
      EXPECT_EQ(parsed.choice->entries[k].name, c.entries[k].name) << c.text << " entry " << k;
    }
  }
}

TEST(ColumnsText, RefusesABadTextWithASentence) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The whole sentence is compared, quoted text included. In the last case the bare mag takes the
  // column after time=2, which is 3, and so clashes with error=3 although no number was typed
  // twice.
  const Case cases[] = {
      {"", "--columns '': no columns; time and mag or flux are needed"},
      {"time,mag,,error",
       "--columns 'time,mag,,error': an empty entry (two commas together, or "
       "one at an end)"},
      {"time,mag,",
       "--columns 'time,mag,': an empty entry (two commas together, or one at an "
       "end)"},
      {"time,magnitude",
       "--columns 'time,magnitude': 'magnitude' is not a role (time, mag, flux, "
       "error or flag)"},
      {"Time,mag", "--columns 'Time,mag': 'Time' is not a role (time, mag, flux, error or flag)"},
      {"time,mag,mag", "--columns 'time,mag,mag': mag is given twice"},
      {"time,mag,flux", "--columns 'time,mag,flux': mag and flux both given; choose one"},
      {"time,error", "--columns 'time,error': neither mag nor flux given; one is needed"},
      {"mag,error", "--columns 'mag,error': no time column; time is needed"},
      {"time=0,mag", "--columns 'time=0,mag': columns are counted from 1, so there is no column 0"},
      {"time=-2,mag", "--columns 'time=-2,mag': column -2: columns are counted from 1"},
      {"time=,mag", "--columns 'time=,mag': time= names no column"},
      {"time=99999999999999999999,mag",
       "--columns 'time=99999999999999999999,mag': column 99999999999999999999 is more than a "
       "line of 1 MiB can hold"},
      {"time=2,mag=2", "--columns 'time=2,mag=2' gives column 2 to both time and mag"},
      {"time=2,mag,error=3", "--columns 'time=2,mag,error=3' gives column 3 to both mag and error"},
  };
  for (const Case& c : cases) {
    const ParsedColumns parsed = parseColumns(c.text);
    EXPECT_FALSE(parsed.choice.has_value()) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
}

TEST(Reader, ReadsHeadersNamesCommasCommentsAndMissingValues) {
  struct Point {
    // The error is 0 in the expected points when no error column is chosen.
    double time, flux, error;
  };
  struct Case {
    const char* name;
    const char* columns;
    const char* text;
    std::vector<Point> points;
    long missing, flagged;
  };
  // A bare role takes the column after the entry before it: with time=bjd on the header HJD BJD F,
  // time is column 2 and flux column 3, so the row 1 2 3 gives time 2 and flux 3. In the flag
  // case, rows 1 and 4 are flagged; row 5 is flagged too but lacks its flux, so it counts as
  // missing together with row 6, whose flag is nan. The row of bare commas counts as neither.
  const Case cases[] = {
      {"blanks, tabs, comments, CR LF and no LF at the end",
       "time,flux,error",
       "# a comment\n\n  1.5\t0.9  0.01 # a remark\r\n   \n2 1.0 0",
       {{1.5, 0.9, 0.01}, {2, 1, 0}},
       0,
       0},
      {"a header chosen by name, in another order",
       "time=BJD,flux=F,error=sigma",
       "F BJD sigma other\n0.9 10 0.02 x\n0.8 11 0.03 y\n",
       {{10, 0.9, 0.02}, {11, 0.8, 0.03}},
       0,
       0},
      {"a name matched regardless of case, a bare role after it",
       "time=bjd,flux",
       "HJD BJD F\n1 2 3\n",
       {{2, 3, 0}},
       0,
       0},
      {"a header skipped when chosen by number",
       "time=2,flux=1",
       "F,T\n0.5,7\n",
       {{7, 0.5, 0}},
       0,
       0},
      {"commas, blanks around them, an empty row of commas",
       "time,flux,error",
       "t, f, e\n 1 , 0.5 ,0.1\n,,\n2,0.6,0.2,extra\n",
       {{1, 0.5, 0.1}, {2, 0.6, 0.2}},
       0,
       0},
      {"missing: empty, nan, NA, -, ***, too few fields",
       "time,flux,error",
       "1,,0.1\n2 nan 0.1\n3 NaN 0.1\n4 -NAN 0.1\n5 NA 0.1\n6 - 0.1\n7 *** 0.1\n8 1\n9 1 0.5\n",
       {{9, 1, 0.5}},
       8,
       0},
      {"flags: negative out, -0 and positive in, missing counted first",
       "time,flux,error,flag",
       "1 1 0 -1\n2 1 0 -0\n3 1 0 5\n4 1 0 -0.001\n5 nan 0 -1\n6 1 0 nan\n",
       {{2, 1, 0}, {3, 1, 0}},
       2,
       2},
      {"a flagged row's values are not judged",
       "time,flux,error,flag",
       "1 1 -5 -1\n2 1 0 0\n",
       {{2, 1, 0}},
       0,
       1},
      {"the first line of numbers and missing marks is a row",
       "time,flux",
       "1 nan\n2 3\n",
       {{2, 3, 0}},
       1,
       0},
      {"exponents, signs, points, a negative zero error",
       "time,flux,error",
       "1e1 +.5 -0\n-2.5E-1 5. 0d0\n",
       {{10, 0.5, 0}, {-0.25, 5, 0}},
       0,
       0},
  };
  for (const Case& c : cases) {
    const ObservedCurve curve = readText(c.text, c.columns);
    // A wrong number of points ends the test here, before the loop could index past the end.
    ASSERT_EQ(curve.points.size(), c.points.size()) << c.name;
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      // Plain numbers must arrive as the exact nearest double, so no tolerance is given.
      EXPECT_EQ(curve.points[k].time, c.points[k].time) << c.name << ", point " << k;
      EXPECT_EQ(curve.points[k].flux, c.points[k].flux) << c.name << ", point " << k;
      EXPECT_EQ(curve.points[k].error, c.points[k].error) << c.name << ", point " << k;
      // An error typed as -0 must come back as positive zero, which the equality above cannot tell
      // apart.
      EXPECT_FALSE(std::signbit(curve.points[k].error)) << c.name << ", point " << k;
    }
    EXPECT_EQ(curve.missing, c.missing) << c.name;
    EXPECT_EQ(curve.flagged, c.flagged) << c.name;
  }
}

TEST(Reader, TurnsMagnitudesIntoFluxAndFluxErrors) {
  // The expected values follow flux = 10^(-0.4 mag) and flux error = 0.4 ln(10) flux times the
  // magnitude error. Magnitude 2.5 therefore gives flux 0.1, and its error of 0.1 is scaled by
  // that flux as well.
  const ObservedCurve curve =
      readText("0 0 0.01\n1 2.5 0.1\n2 -1 0\n3 1e-400 0\n", "time,mag,error");
  ASSERT_EQ(curve.points.size(), 4u);
  EXPECT_EQ(curve.points[0].flux, 1.0);
  EXPECT_NEAR(curve.points[0].error, 0.4 * std::log(10.0) * 0.01, 4e-18);
  // The flux must be the very double that the literal 0.1 denotes, not merely one close to it.
  EXPECT_EQ(curve.points[1].flux, 0.1);
  EXPECT_NEAR(curve.points[1].error, 0.4 * std::log(10.0) * 0.1 * 0.1, 4e-18);
  // Doubles between 2 and 4 are about 4.4e-16 apart, so the tolerance is barely more than half a
  // step.
  EXPECT_NEAR(curve.points[2].flux, 2.5118864315095801111, 2.3e-16);  // 10^0.4
  EXPECT_EQ(curve.points[2].error, 0.0);
  // The magnitude 1e-400 underflows to 0 and is read as such, not refused, which leaves a flux of
  // exactly 1.
  EXPECT_EQ(curve.points[3].flux, 1.0);
}

TEST(Reader, StopsAtAFaultWithItsFileAndLine) {
  struct Case {
    const char* columns;
    const char* text;
    const char* error;
  };
  // Comment and blank lines count in the line numbers. One comma makes the whole line
  // comma-separated, so in "5 0,1 0.1" the first field is "5 0". Control bytes are shown escaped
  // in the message. Magnitude -800 means a flux of 10^320, past the largest double; at -700 the
  // flux of 10^280 fits, but its product with the error 1e300 does not. A name is matched exactly
  // first and regardless of case only if that finds nothing: x in the header X x x is ambiguous
  // between columns 2 and 3, not 1.
  const Case cases[] = {
      {"time,mag,error", "# c\n1 0 0.1\n2 12.3x 0.1\n",
       "test.txt:3: column 2 (mag): '12.3x' is not a number"},
      {"time,mag,error", "1 0 0.1\n2 0 0.1\n3 0 0.1 # fine\n\n5 0,1 0.1\n",
       "test.txt:5: column 1 (time): '5 0' is not a number"},
      {"time,mag", "1 0x1p3\n", "test.txt:1: column 2 (mag): '0x1p3' is not a number"},
      {"time,mag", "1 1e\n", "test.txt:1: column 2 (mag): '1e' is not a number"},
      {"time,mag", "1 .\n", "test.txt:1: column 2 (mag): '.' is not a number"},
      {"time,mag", "1 1.2.3\n", "test.txt:1: column 2 (mag): '1.2.3' is not a number"},
      {"time,mag", "1 --1\n", "test.txt:1: column 2 (mag): '--1' is not a number"},
      {"time,mag", "1 \x1b[31m\n", "test.txt:1: column 2 (mag): '\\x1b[31m' is not a number"},
      {"time,mag", "t m\nx 1\n", "test.txt:2: column 1 (time): 'x' is not a number"},
      {"time,flux", "1 -inf\n", "test.txt:1: column 2 (flux): '-inf' is not a finite number"},
      {"time,flux", "1e309 1\n",
       "test.txt:1: column 1 (time): '1e309' is beyond the range of a double"},
      {"time,flux,error,flag", "1 1 1 1e99999999999\n",
       "test.txt:1: column 4 (flag): '1e99999999999' is beyond the range of a double"},
      {"time,flux,error", "1 1 0.1\n2 1 -0.001\n",
       "test.txt:2: column 3 (error): the error '-0.001' is negative"},
      {"time,mag,error", "1 -800 0\n",
       "test.txt:1: column 2 (mag): the magnitude '-800' makes a flux beyond the range of a "
       "double"},
      {"time,mag,error", "1 -700 1e300\n",
       "test.txt:1: column 3 (error): the magnitude error '1e300' makes a flux error beyond the "
       "range of a double"},
      {"time=BJD,mag", "1 2\n",
       "test.txt:1: --columns names the column 'BJD', but the file has no header line (a first "
       "line of names before the numbers)"},
      {"time=BJD,mag", "# t m\n\nHJD mag\n1 2\n",
       "test.txt:3: --columns names the column 'BJD', which the header does not have (its "
       "names: 'HJD', 'mag')"},
      {"time=t,mag", "t T\n1 2\n", "(no error)"},
      {"time=T1,mag", "T1 x T1\n1 2 3\n",
       "test.txt:1: --columns names the column 'T1', which the header has more than once "
       "(columns 1 and 3)"},
      {"time=x,mag", "X x x\n1 2 3\n",
       "test.txt:1: --columns names the column 'x', which the header has more than once "
       "(columns 2 and 3)"},
      {"time=y,mag", "Y z Y\n1 2 3\n",
       "test.txt:1: --columns names the column 'y', which the header has more than once "
       "regardless of case (columns 1 and 3)"},
      {"time=a,mag=b", "b a\n1 2\n", "(no error)"},
      {"time=a,flux", "a b\n1 2\n", "(no error)"},
      {"time=a,mag=1", "a b\n1 2\n", "test.txt:1: --columns gives column 1 to both time and mag"},
  };
  for (const Case& c : cases) {
    // Cases whose expected text is "(no error)" must be read without a fault; they show what lies
    // just inside the rules.
    EXPECT_EQ(readError(c.text, c.columns), c.error) << c.columns << " on " << c.text;
  }
}

TEST(Reader, SaysWhyAFileGaveNoPoints) {
  struct Case {
    const char* columns;
    const char* text;
    const char* error;
  };
  // Header lines are not counted as rows, though they do count in the line number. Only the first
  // row that lacks a value is described, and the verb follows the count. With time=b the bare flux
  // falls on column 3, which a row of two fields does not have, so that row is missing a value and
  // is not a fault.
  const Case cases[] = {
      {"time,mag", "", "test.txt: no observations: the file has no rows of numbers"},
      {"time,mag", "# only\n\n  \n", "test.txt: no observations: the file has no rows of numbers"},
      {"time,mag", "time mag\n", "test.txt: no observations: the file has no rows of numbers"},
      {"time,mag,error,flag", "1 2 3\n4 5 6\n",
       "test.txt: no observations: of its 2 rows, 2 lack a value (the first, line 1 has no "
       "column 4, only 3 fields)"},
      {"time,mag,error,flag", "t m e f\n1 nan 3 0\n4 5 6 -1\n",
       "test.txt: no observations: of its 2 rows, 1 lacks a value (the first, line 2 has 'nan' "
       "in column 2 (mag)) and 1 has a negative flag"},
      {"time,mag,error", "1,2,\n",
       "test.txt: no observations: of its 1 row, 1 lacks a value "
       "(the first, line 1 has nothing in column 3 (error))"},
      {"time=b,flux", "a b\n1 2\n",
       "test.txt: no observations: of its 1 row, 1 lacks a value (the first, line 2 has no "
       "column 3, only 2 fields)"},
      {"time,mag,error,flag", "1 2 3 -1\n1 2 3 -2\n",
       "test.txt: no observations: of its 2 rows, 2 have a negative flag"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readError(c.text, c.columns), c.error) << c.columns << " on " << c.text;
  }
}

TEST(Reader, RefusesALineLongerThanOneMebibyte) {
  // A line of exactly 1 MiB is read: a flux of a million digits, which underflows to 0.
  const std::string longest = "3 0." + std::string(kMaxLineBytes - 5, '0') + "1";
  // Four characters, then 1048576 - 5 zeros, then the closing 1 make exactly the limit.
  ASSERT_EQ(longest.size(), kMaxLineBytes);
  // The line is followed by a line feed and still accepted, so the limit counts the bytes before
  // the line end.
  const ObservedCurve curve = readText("1 1\n2 1\n" + longest + "\n", "time,flux");
  ASSERT_EQ(curve.points.size(), 3u);
  EXPECT_EQ(curve.points[2].flux, 0.0);
  // One digit more is refused, with the line's own number, even though good rows stand before and
  // after it.
  EXPECT_EQ(readError("1 1\n2 1\n" + longest + "1\n4 1\n", "time,flux"),
            "test.txt:3: the line is longer than 1048576 bytes (1 MiB)");
  // Also without a line end, where the last line is gathered from the last chunks.
  EXPECT_EQ(readError("1 1\n" + longest + " ", "time,flux"),
            "test.txt:2: the line is longer than 1048576 bytes (1 MiB)");
}

TEST(Reader, ReadsAFileByItsPathAndNamesOneItCannotOpen) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("torvel-reader-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "curve.csv").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before readCurve opens it.
  std::ofstream(file) << "time,flux\n1,0.5\n";
  const ObservedCurve curve = readCurve(file, columns("time,flux"));
  ASSERT_EQ(curve.points.size(), 1u);
  EXPECT_EQ(curve.points[0].flux, 0.5);

  const auto openError = [](const std::string& path) -> std::string {
    try {
      readCurve(path, columns("time,flux"));
    } catch (const ReadError& error) {
      return error.what();
    }
    return "(no error)";
  };
  // The message is the path followed by the system's own wording for the failure.
  EXPECT_EQ(openError((dir / "absent.txt").string()),
            (dir / "absent.txt").string() + ": No such file or directory");
  // On Linux a directory can be opened for reading and fails only when it is read, so this covers
  // a failure that comes after the open.
  EXPECT_EQ(openError(dir.string()), dir.string() + ": Is a directory");
  std::filesystem::remove_all(dir);
}

// The demonstration data: 2,814 K2 measurements of HD 23642, 10 of them flagged -1.
TEST(Reader, ReadsTheK2LightCurveOfHd23642) {
  const ObservedCurve curve = readCurve(kHd23642, columns("time,mag,error,flag"));
  // The points and the flagged rows add up to the file's 2814 rows, with none missing a value.
  EXPECT_EQ(curve.points.size(), 2804u);
  EXPECT_EQ(curve.flagged, 10);
  EXPECT_EQ(curve.missing, 0);
  // The first row: 7064.068193 -0.0019 0.00097 5.
  const Observation& first = curve.points.front();
  // The time has to be the double nearest the decimal in the file, hence the exact comparison.
  EXPECT_EQ(first.time, 7064.068193);
  // 10^0.00076 and 0.4 ln(10) 10^0.00076 0.00097, to 20 digits, within half a unit of the
  // double's last place.
  EXPECT_NEAR(first.flux, 1.0017514967524157436, 1.2e-16);
  EXPECT_NEAR(first.error, 0.00089496780856295523532, 0.6e-19);
  // The last: 7132.637103 -0.0019 0.00095 1.
  EXPECT_EQ(curve.points.back().time, 7132.637103);

  // Without the flag every row is a point. Column 5, the phase the file's author computed on
  // the ephemeris of their own fit, lies 2e-5 to 5e-5 before the fold on the published one
  // (the fit's period is some 1.6e-6 d shorter): a fold that is off by any whole step of the
  // procedure, a period or a sign, would be far outside that.
  const ObservedCurve all = readCurve(kHd23642, columns("time,mag"));
  // The phase column is read under the role flux because a flux is stored as it stands, whereas
  // mag would be converted. Both readings keep every row, so index k means the same row in each.
  const ObservedCurve phases = readCurve(kHd23642, columns("time,flux=5"));
  ASSERT_EQ(all.points.size(), 2814u);
  ASSERT_EQ(phases.points.size(), 2814u);
  for (std::size_t k = 0; k < phases.points.size(); ++k) {
    const double phase = phaseOf(phases.points[k].time, 2.4611357, 7119.52217);
    double apart = std::fabs(phase - phases.points[k].flux);
    // Phases lie on a circle: 0.99999 and 0.00001 differ by 0.99998 as numbers but by only 0.00002
    // around the wrap.
    apart = std::fmin(apart, 1 - apart);
    EXPECT_LE(apart, 5e-5) << "row " << k;
  }
}

// The fractional part of (time - t0) / period, exactly, by integer arithmetic on the doubles
// scaled by 2^56 (each must be a whole multiple of 2^-56, and below 2^70).
double exactPhase(double time, double period, double t0) {
  // The __extension__ mark keeps pedantic builds from warning about a type outside the standard.
  __extension__ typedef __int128 i128;
  // Scaling by a power of two changes only the exponent, so nothing is rounded. A value below 2^70
  // becomes one below 2^126, and the difference of two such still fits in the signed 128 bits.
  const auto scaled = [](double v) { return static_cast<i128>(std::ldexp(v, 56)); };
  const i128 p = scaled(period);
  i128 rest = (scaled(time) - scaled(t0)) % p;
  // The remainder takes the sign of the dividend, so a time before t0 gives a negative one. With
  // period 4 and a time 1 before t0 it is -1, which becomes 3 and a phase of 0.75.
  if (rest < 0) rest += p;
  // Rounding enters only here, in the two conversions and the division.
  return static_cast<double>(rest) / static_cast<double>(p);
}

TEST(Folding, GivesPhasesInZeroToOneAccurateFarFromT0) {
  struct Case {
    double time, period, t0, phase;
  };
  // For time 1, period 4 and t0 2 the quotient is -0.25, whose phase is 0.75. In the last case
  // 100.25 / 0.5 is 200.5 periods, a phase of 0.5.
  const Case cases[] = {
      {10, 4, 2, 0.0},
      {3, 4, 2, 0.25},
      {1, 4, 2, 0.75},
      {-2, 4, 2, 0.0},
      {2 - 1e-300, 4, 2, 0.0},  // just before t0 the phase rounds to 1, which is 0
      {100.375, 0.5, 0.125, 0.5},
  };
  for (const Case& c : cases) {
    const double phase = phaseOf(c.time, c.period, c.t0);
    EXPECT_NEAR(phase, c.phase, 1e-15) << c.time;
    // The tolerance above would let a tiny negative number pass for phase 0, so the half-open
    // range from 0 to 1 is checked by itself.
    EXPECT_GE(phase, 0.0) << c.time;
    EXPECT_LT(phase, 1.0) << c.time;
  }
  // 10,000 periods of 0.1 (not a binary fraction) after t0, plus a quarter: the quotient in
  // double arithmetic would lose some 1e-12 of phase here.
  const double period = 0.1, t0 = 0.3;
  const double time = 1000.325;  // 10000.25 periods after t0, to the doubles nearest
  // The phase is compared with the exact one of the doubles themselves, not with 0.25: none of the
  // three decimals is a binary fraction, and their rounding, magnified by the many periods, moves
  // the true phase.
  EXPECT_NEAR(phaseOf(time, period, t0), exactPhase(time, period, t0), 1e-15);
  // Before t0 the count is -1000.625 / 0.1, or -10006.25 periods, so the phase comes out near
  // 0.75.
  EXPECT_NEAR(phaseOf(-time, period, t0), exactPhase(-time, period, t0), 1e-15);
  // A time that is not a number must give a phase that is not one either, instead of some ordinary
  // value.
  EXPECT_TRUE(std::isnan(phaseOf(std::nan(""), 1, 0)));
}

TEST(Folding, RefusesAPeriodThatIsNotPositiveAndFinite) {
  // An empty result means the ephemeris is accepted.
  EXPECT_EQ(badEphemeris(2.4611357, 7119.52217), std::nullopt);
  // HUGE_VAL is infinity here. NaN is listed because every ordering comparison with it is false,
  // so a test for period <= 0 alone would let it through.
  for (const double period : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
    EXPECT_EQ(badEphemeris(period, 0),
              "the period (--period) must be a finite number greater than 0")
        << period;
  }
  EXPECT_EQ(badEphemeris(1, std::nan("")), "the time of phase 0 (--t0) must be a finite number");
  // Zero and negative times of phase 0 are legitimate, so only the values that are not finite are
  // refused.
  EXPECT_EQ(badEphemeris(1, -HUGE_VAL), "the time of phase 0 (--t0) must be a finite number");
}

// A digest of the bits of what was read: the x86-64 build, the software arithmetic, ARM64 and
// WebAssembly must all give this same number.
std::uint64_t digest(std::uint64_t h, double v) {
  // Copying the bits makes the digest tell 0.0 from -0.0 and see a change in the last place,
  // neither of which a printed value would reliably show.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  // The product wraps modulo 2^64. As the multiplier is odd, two different values met with the
  // same h always lead to different results, and the order of the values matters too.
  return (h ^ bits) * 0x100000001b3ULL;
}

TEST(Reader, GivesTheSameBitsOnEveryBuild) {
  std::uint64_t curve = 0xcbf29ce484222325ULL;
  // The curve returned by readCurve lives until the loop ends because points is a data member of
  // it; a function returning a reference to the points would not extend its life in the same way.
  for (const Observation& p : readCurve(kHd23642, columns("time,mag,error,flag")).points) {
    curve = digest(digest(digest(curve, p.time), p.flux), p.error);
  }
  // Numbers of many shapes: long digit strings, far exponents, magnitudes across the range.
  std::ostringstream text;
  // For k = 7 the magnitude and error read -0.733103e2 and 0.17. The largest product, 2999 *
  // 104729 = 314082271, fits in an int; a loop running past k = 20505 would overflow it.
  for (int k = 0; k < 3000; ++k) {
    // A time of 25 digits, a magnitude below 100 in size, an error of 0 to 0.3.
    text << 7000 + k << ".1234567890123456789012 " << (k % 7 == 0 ? "-" : "") << "0."
         << (k * 104729 % 1000000007) << "e" << (k % 4 - 1) << " 0." << k % 3 << k << "\n";
  }
  std::uint64_t numbers = 0xcbf29ce484222325ULL;
  for (const Observation& p : readText(text.str(), "time,mag,error").points) {
    numbers = digest(digest(digest(numbers, p.time), p.flux), p.error);
  }
  // These numbers pin the data file, the conversions and the order in which fields are digested. A
  // deliberate change to one of them needs a new number, which every build must then reproduce.
  EXPECT_EQ(curve, 4584002788731880779ULL);
  EXPECT_EQ(numbers, 17028913792968770824ULL);
}

}  // namespace
}  // namespace torvel::observe
