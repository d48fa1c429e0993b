// SPDX-License-Identifier: MIT
// Reading the light curves observers exchange as text: one measurement a row, in columns.
//
// The file. Lines end with LF (a CR before it is a blank); a `#` starts a comment that runs to
// the end of the line, and a line that is blank once the comment is taken away (or holds only
// commas, a spreadsheet's empty row) is passed over.
// A line that holds a comma is split at its commas (the blanks around each field are not part
// of it, so an empty field is possible); any other line is split at runs of blanks and tabs. A
// line may have at most kMaxLineBytes bytes: a longer one is an error, read no further than
// that, so the memory a reading needs is the points it keeps and one line.
//
// The header. The first line that is not passed over is a header when none of its fields
// begins as a number does (a digit, or a sign or point before one) and at least one of them is
// a word other than the marks of a missing value below: "BJD mag err" or "time,flux,error" is
// a header, "7064.07 nan 0.001" and "7064.07 12.3x 0.001" are rows. Its fields name the columns,
// for --columns to choose by name.
//
// The columns. --columns lists roles, comma-separated, each ROLE or ROLE=COLUMN: ROLE one of
// time, mag, flux, error, flag, COLUMN a number counted from 1 or a name of the header (the
// exact name, or else the only one that matches it regardless of case). A bare ROLE takes the
// column after the previous entry's, the first one column 1: "time,mag,error" means columns 1,
// 2 and 3. time is needed, and exactly one of mag and flux; error and flag may be left out
// (the error is then 0 and every row is kept). Only the chosen columns are read; the others may
// hold anything.
//
// The numbers. An optional sign, digits with at most one point (at least one digit), and an
// optional exponent: a letter e, E, d or D, an optional sign, at least one digit. No hex, no
// thousands separators, nothing after the number. The value is the nearest Ext to the decimal
// (num::fromDecimal), then rounded to double; beyond 19 significant digits the further digits
// are dropped, the exponent counting the dropped whole digits. Nineteen digits are two more
// than any double needs: the result differs from the nearest double to the full text only when
// that text lies within about one part in 10^18 of a point halfway between two doubles, and
// every build reads the same text to the same bits.
//
// The values. A magnitude m (relative to the light out of eclipse) becomes the flux 10^(-0.4 m)
// and its error s the flux error 0.4 ln(10) flux s, both computed in Ext before the rounding
// to double. A flux column is taken as it is, relative to the light out of eclipse.
//
// Rows left out, counted in the result:
// - missing: a chosen field is absent (the row has too few fields), empty (between commas) or
//   a mark of a missing value: nan (any case, with or without a sign), NA (any case), `-`, or
//   a run of `*` (a Fortran field too narrow for its number). Counted whatever the flag says.
// - flagged: the flag is negative (-0 is not). The fields of such a row must still read as
//   numbers or missing marks, but their values are not judged (a flagged row may carry a
//   placeholder such as a negative error).
// These are the ways observers' files say "no value here", so they are skipped. Anything else
// that is wrong means the file is not what --columns says it is (a wrong column, a text field,
// a damaged file), and skipping it would hide that: it stops the reading with a ReadError, its
// message `FILE:LINE: what is wrong` with LINE counted from 1. Such are a chosen field that is
// no number (`12.3x`, `0x1p3`, `5 0` from a decimal comma, which splits the line at it), an
// infinite one (inf, infinity), one beyond the range of a double (one below it is 0), a
// negative error, a magnitude that gives a flux or a flux error beyond a double, a line too
// long, and a --columns name the header does not resolve. A file with no point left is an
// error too, `FILE: no observations: ...`, which counts the rows left out and names the first
// missing value, so that a --columns that asks for one column too many shows at once. A file
// that cannot be opened, or a folder, is `FILE: ` and the system's reason.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/numeric.h"
#include "observe/observations.h"

namespace torvel::observe {

// What a column holds.
enum class Role { time, mag, flux, error, flag };

// The role's name as --columns spells it.
std::string_view roleName(Role role);

// One entry of --columns: the role and where its column is, by number, by a header name or
// (neither) right after the previous entry's column.
struct ColumnEntry {
  Role role = Role::time;
  int number = 0;    // counted from 1; 0 when the entry names its column or gives none
  std::string name;  // a header name; empty when the entry does not name one
};

// The columns a --columns text chooses, in the order it lists them.
struct ColumnChoice {
  std::vector<ColumnEntry> entries;
};

// The default of --columns: time, magnitude and its error in the first three columns.
inline constexpr std::string_view kDefaultColumns = "time,mag,error";

// A --columns text read, or the sentence that says why it is refused (an unknown role, a role
// named twice, both mag and flux or neither, no time, column 0, two roles on one column, ...).
struct ParsedColumns {
  std::optional<ColumnChoice> choice;
  std::string error;  // empty when choice is set
};
ParsedColumns parseColumns(std::string_view text);

// A file that cannot be read as a light curve; what() is the whole message.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest line read, in bytes before its LF: 1 MiB.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// The light curve in the file at `path` ("-": standard input, named <stdin> in messages).
ObservedCurve readCurve(const std::string& path, const ColumnChoice& columns);

// A magnitude and its error as the point the reader makes of them (see "The values" above): the
// flux 10^(-0.4 mag) and the flux error, either of which may be beyond the range of a double.
Observation fluxOfMagnitude(double time, Ext mag, Ext error);

// The light curve in `in`, named `name` in messages.
ObservedCurve readCurve(std::istream& in, std::string_view name, const ColumnChoice& columns);

}  // namespace torvel::observe
