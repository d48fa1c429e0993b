// SPDX-License-Identifier: MIT
#include "observe/reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <iterator>

#include "numeric/decimal.h"
#include "numeric/numeric.h"
#include "numeric/real.h"
#include "observe/numbers.h"
#include "text/quoted.h"

namespace torvel::observe {
namespace {

// ---------------------------------------------------------------------------------------------
// Text shown in messages.

// The program's own quoting, so that the reader's messages read as all the others do.
std::string printable(std::string_view shown, std::size_t limit) {
  return torvel::text::printable(shown, limit);
}

std::string inQuotes(std::string_view shown) {
  return torvel::text::quoted(shown);
}

// A file's name as messages show it.
std::string shownName(std::string_view name) {
  return printable(name, 400);
}

// ---------------------------------------------------------------------------------------------
// Characters and fields.

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only the ASCII letters A to Z change. Other bytes, such as those of an accented letter in UTF-8,
// must match exactly when names are compared regardless of case.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  std::size_t from = 0, to = text.size();
  while (from < to && isBlank(text[from])) ++from;
  while (to > from && isBlank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// Takes away one sign at most, so "+-5" becomes "-5" and is still not a plain run of digits to
// parseColumns.
std::string_view withoutSign(std::string_view text) {
  return !text.empty() && (text[0] == '+' || text[0] == '-') ? text.substr(1) : text;
}

// nan (any case, a sign allowed), NA (any case), "-", a run of "*", or nothing at all.
bool isMissingMark(std::string_view field) {
  if (field.empty() || field == "-") return true;
  if (field.find_first_not_of('*') == std::string_view::npos) return true;
  // The sign is dropped for nan only: "-nan" is a missing value, while "-NA" goes on to
  // scanDecimal like any other text.
  return equalsIgnoringCase(withoutSign(field), "nan") || equalsIgnoringCase(field, "na");
}

bool isInfinityWord(std::string_view field) {
  const std::string_view word = withoutSign(field);
  return equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity");
}

// A digit, or a sign or point before one: the start of a number, right or wrong.
bool beginsAsNumber(std::string_view field) {
  // Looks only at the start of the field, so a damaged number such as "12.3x" still counts as one.
  // That keeps a bad first row from being taken for a header and silently passed over.
  std::size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  if (i < field.size() && field[i] == '.') ++i;
  return i < field.size() && isDigit(field[i]);
}

// The fields of a line without its comment, at most `limit` of them: split at commas when the
// line holds one (each field without the blanks around it), else at runs of blanks.
void splitFields(std::string_view line, std::size_t limit, std::vector<std::string_view>& fields) {
  // The fields are views into `line`, so they last only as long as the text under it, which for a
  // line of LineSource is until the next call of next().
  fields.clear();
  if (line.find(',') != std::string_view::npos) {
    std::size_t from = 0;
    while (fields.size() < limit) {
      // After a comma at the very end, `from` equals the line's size: find gives npos and the last
      // field is empty. "1,2," therefore has three fields.
      const std::size_t comma = line.find(',', from);
      const std::size_t to = comma == std::string_view::npos ? line.size() : comma;
      fields.push_back(trimmed(line.substr(from, to - from)));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    return;
  }
  std::size_t i = 0;
  while (fields.size() < limit) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // Blanks at the end of the line add no field here, unlike a comma at the end above.
    if (i == line.size()) break;
    const std::size_t from = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    fields.push_back(line.substr(from, i - from));
  }
}

// How many fields the line has, for a message about a row that has too few.
std::size_t fieldCount(std::string_view line) {
  std::vector<std::string_view> fields;
  // A line of n bytes has at most n + 1 fields, so this limit never cuts the count short.
  splitFields(line, kMaxLineBytes + 1, fields);
  return fields.size();
}

// ---------------------------------------------------------------------------------------------
// Numbers.

enum class Scan { number, missing, notANumber, infinite, beyondDouble };

// `value` keeps the extended precision for magnitudes, which are still to be converted, while
// times and fluxes are taken from `rounded`. Both mean something only when kind is Scan::number.
struct Scanned {
  Scan kind = Scan::notANumber;
  Ext value;
  double rounded = 0;
  bool negative = false;  // a minus sign before a digit that is not 0
};

Scanned scanField(std::string_view field) {
  Scanned out;
  // The words come before scanDecimal so that a missing value and an infinity keep kinds of their
  // own: the first skips a row, the second stops the reading with its own message.
  if (isMissingMark(field)) {
    out.kind = Scan::missing;
    return out;
  }
  if (isInfinityWord(field)) {
    out.kind = Scan::infinite;
    return out;
  }
  const Decimal d = scanDecimal(field);
  out.kind = d.kind == Decimal::Kind::number         ? Scan::number
             : d.kind == Decimal::Kind::beyondDouble ? Scan::beyondDouble
                                                     : Scan::notANumber;
  out.value = d.value;
  out.rounded = d.rounded;
  out.negative = d.negative;
  return out;
}

// log2 10 and 0.4 ln 10, correctly rounded to Ext (the latter from its first 19 digits,
// 0.92103403719761827360719658..., within a seventh of a unit in the last place).
Ext log2Of10() {
  static const Ext value = num::log2(Ext(10));
  return value;
}
Ext twoFifthsLn10() {
  static const Ext value = num::fromDecimal(false, 9210340371976182736ull, -19);
  return value;
}

// ---------------------------------------------------------------------------------------------
// Columns.

constexpr Role kRoles[] = {Role::time, Role::mag, Role::flux, Role::error, Role::flag};
// The largest column a line can have: one of kMaxLineBytes commas has one field more.
constexpr long kMaxColumn = static_cast<long>(kMaxLineBytes) + 1;

// The spelling must match exactly, case included: "Mag" is no role, although header names may
// match regardless of case.
std::optional<Role> roleNamed(std::string_view name) {
  for (const Role role : kRoles) {
    if (name == roleName(role)) return role;
  }
  return std::nullopt;
}

// The columns of a row, counted from 0; -1 for a role not chosen.
struct Resolved {
  int time = -1, value = -1, error = -1, flag = -1;
  bool magnitudes = true;
  std::size_t needed = 0;  // the fields a row must have: the largest column chosen
};

std::string columnWord(int index) {
  return "column " + std::to_string(index + 1);
}

// The header's names as a short list for a message.
std::string headerList(const std::vector<std::string_view>& header) {
  constexpr std::size_t kShown = 8;
  std::string list;
  for (std::size_t k = 0; k < header.size() && k < kShown; ++k) {
    if (k > 0) list += ", ";
    list += inQuotes(header[k]);
  }
  if (header.size() > kShown) list += ", ... (" + std::to_string(header.size()) + " in all)";
  return list;
}

// The column the header gives `name`, or the sentence that says why it gives none.
std::optional<std::string> findName(std::string_view name,
                                    const std::vector<std::string_view>& header, int& index) {
  // Every exact match is also a loose one, and the exact ones win. With the header "Mag,mag" the
  // name "mag" finds column 2 alone, while "MAG" has no exact match and two loose ones, so it is
  // refused as ambiguous.
  std::vector<int> exact, loose;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (header[k] == name) exact.push_back(static_cast<int>(k));
    if (equalsIgnoringCase(header[k], name)) loose.push_back(static_cast<int>(k));
  }
  const std::vector<int>& found = exact.empty() ? loose : exact;
  if (found.size() == 1) {
    // `index` is written only here, so on an error the caller's value stays as it was.
    index = found[0];
    return std::nullopt;
  }
  const std::string prefix = "--columns names the column " + inQuotes(name) + ", ";
  if (found.empty()) {
    return prefix + "which the header does not have (its names: " + headerList(header) + ")";
  }
  return prefix + "which the header has more than once" +
         (exact.empty() ? " regardless of case" : "") + " (columns " +
         std::to_string(found[0] + 1) + " and " + std::to_string(found[1] + 1) + ")";
}

// The columns of `choice`, with the header's names when the file has a header, or the sentence
// that says why they cannot be found.
std::optional<std::string> resolve(const ColumnChoice& choice,
                                   const std::vector<std::string_view>* header, Resolved& out) {
  out = Resolved{};
  std::vector<int> indices;
  // Starting at -1 lets a bare first entry fall on index 0. "time,mag=5,error" gives the indices
  // 0, 4 and 5, and `needed` ends as 6.
  int previous = -1;
  for (const ColumnEntry& entry : choice.entries) {
    int index = previous + 1;
    if (entry.number > 0) {
      index = entry.number - 1;
    } else if (!entry.name.empty()) {
      if (header == nullptr) {
        return "--columns names the column " + inQuotes(entry.name) +
               ", but the file has no header line (a first line of names before the numbers)";
      }
      if (auto error = findName(entry.name, *header, index)) return error;
    }
    // `indices` grows by one for each entry, so indices[k] belongs to choice.entries[k]. Bare
    // entries can collide too: in "time=2,mag=1,error" the error follows mag onto column 2, which
    // time already has.
    for (std::size_t k = 0; k < indices.size(); ++k) {
      if (indices[k] == index) {
        return "--columns gives " + columnWord(index) + " to both " +
               std::string(roleName(choice.entries[k].role)) + " and " +
               std::string(roleName(entry.role));
      }
    }
    indices.push_back(index);
    previous = index;
    switch (entry.role) {
      case Role::time:
        out.time = index;
        break;
      case Role::mag:
      case Role::flux:
        out.value = index;
        // Magnitudes and fluxes share the one `value` column. This flag alone tells readRow
        // whether to convert it and `where` which role to name.
        out.magnitudes = entry.role == Role::mag;
        break;
      case Role::error:
        out.error = index;
        break;
      case Role::flag:
        out.flag = index;
        break;
    }
    // The largest column counts, not the last one listed, since entries may come in any order.
    // Rows are split only this far.
    const auto needed = static_cast<std::size_t>(index) + 1;
    if (needed > out.needed) out.needed = needed;
  }
  return std::nullopt;
}

// A choice with a name in it can be resolved only against a header, so parseColumns uses this to
// decide whether it can check the columns at once.
bool namesAColumn(const ColumnChoice& choice) {
  for (const ColumnEntry& entry : choice.entries) {
    if (!entry.name.empty()) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Lines.

// The lines of a stream, each at most kMaxLineBytes long, read in chunks: a line that fits a
// chunk is handed out where it lies, a longer one is gathered in a string of its own.
class LineSource {
 public:
  LineSource(std::istream& in, std::string_view name) : in_(in), name_(name) {}

  // The next line without its LF (valid until the next call); false after the last.
  bool next(std::string_view& line) {
    // Clearing the string ends the life of a line handed out from it by the previous call.
    carry_.clear();
    // Tells the end of the stream from a last line without its LF. It becomes true only once bytes
    // of this line have been seen, so a file that ends with LF gives no extra empty line.
    bool started = false;
    for (;;) {
      if (pos_ < end_) {
        const char* start = buffer_.data() + pos_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        const std::size_t length =
            lf != nullptr ? static_cast<std::size_t>(lf - start) : end_ - pos_;
        // Checked before anything is appended, so carry_ never grows past the limit however long
        // the line is. number_ still counts the lines already handed out, hence the + 1 in the
        // message.
        if (carry_.size() + length > kMaxLineBytes) {
          throw ReadError(shownName(name_) + ":" + std::to_string(number_ + 1) +
                          ": the line is longer than " + std::to_string(kMaxLineBytes) +
                          " bytes (1 MiB)");
        }
        started = true;
        if (lf != nullptr) {
          ++number_;
          pos_ += length + 1;
          // The whole line lies in the buffer, so it is handed out without a copy. The view holds
          // because the buffer is refilled only inside next().
          if (carry_.empty()) {
            line = std::string_view(start, length);
          } else {
            // The LF may be the first byte of the new chunk. `length` is then 0 and carry_ already
            // holds the whole line.
            carry_.append(start, length);
            line = carry_;
          }
          return true;
        }
        // The chunk ended inside the line. Its tail must be copied before fill() overwrites the
        // buffer.
        carry_.append(start, length);
        pos_ = end_;
      }
      if (!fill()) {
        if (!started) return false;
        ++number_;  // a last line without its LF
        line = carry_;
        return true;
      }
    }
  }

  long number() const { return number_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  bool fill() {
    // errno is cleared first so that a value left by an earlier call is not reported as the reason
    // for this failure.
    errno = 0;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const int error = errno;
    // Only bad() is a failure. A read that meets the end of the file also sets the fail bit, but
    // gcount() still tells how many bytes came; the read after that gets none and ends the loop in
    // next().
    if (in_.bad()) {
      throw ReadError(shownName(name_) + ":" + std::to_string(number_ + 1) + ": " +
                      (error != 0 ? std::strerror(error) : "the file cannot be read"));
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
  }

  std::istream& in_;
  std::string_view name_;
  std::vector<char> buffer_ = std::vector<char>(kChunk);
  // The bytes not yet handed out are those from pos_ up to end_; when the two are equal the buffer
  // is used up.
  std::size_t pos_ = 0, end_ = 0;
  std::string carry_;
  long number_ = 0;
};

// The line before its comment.
std::string_view withoutComment(std::string_view line) {
  // There is no quoting or escaping: a '#' cuts the line wherever it stands, even inside a field
  // or a header name.
  const std::size_t hash = line.find('#');
  return hash == std::string_view::npos ? line : line.substr(0, hash);
}

// Nothing but blanks, or blanks and commas (a spreadsheet's empty row).
bool isBlankLine(std::string_view text) {
  for (const char c : text) {
    if (!isBlank(c) && c != ',') return false;
  }
  return true;
}

// None of the fields begins as a number, and one at least is a word.
bool isHeader(const std::vector<std::string_view>& fields) {
  bool word = false;
  for (const std::string_view field : fields) {
    if (beginsAsNumber(field)) return false;
    if (!isMissingMark(field)) word = true;
  }
  return word;
}

// ---------------------------------------------------------------------------------------------
// Rows.

std::string_view fieldAt(const std::vector<std::string_view>& fields, int index) {
  // The index is not checked. readRow calls this only after the test of missingHere_, when every
  // chosen column is known to be present in the row.
  return fields[static_cast<std::size_t>(index)];
}

// Reads one curve and is then spent. The first line that is not blank fixes columns_, and each
// later row goes through readRow, which adds a point, counts the row as left out or throws. The
// stream, the name and the column choice are not copied, so they must outlive the reader.
class CurveReader {
 public:
  CurveReader(std::istream& in, std::string_view name, const ColumnChoice& choice)
      : lines_(in, name), name_(name), spec_(choice) {}

  ObservedCurve read() {
    std::string_view line;
    std::vector<std::string_view> fields;
    bool first = true;
    while (lines_.next(line)) {
      const std::string_view text = withoutComment(line);
      if (isBlankLine(text)) continue;
      if (first) {
        first = false;
        // This line is split in full because the header test looks at every field and
        // columns_.needed is not known yet.
        splitFields(text, kMaxLineBytes + 1, fields);
        const bool header = isHeader(fields);
        if (auto error = resolve(spec_, header ? &fields : nullptr, columns_)) fail(*error);
        // Without a header the first line goes on as data: it is split again below, up to the
        // needed column, and read as the first row.
        if (header) continue;
      }
      splitFields(text, columns_.needed, fields);
      readRow(text, fields);
    }
    if (curve_.points.empty()) throw ReadError(shownName(name_) + ": " + noPoints());
    // curve_ is a member, so it would be copied without the move. Afterwards it is left in an
    // unspecified state, so read() must not be called twice.
    return std::move(curve_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw ReadError(shownName(name_) + ":" + std::to_string(lines_.number()) + ": " + what);
  }

  // `index` must be a chosen column. It is never negative then, so it cannot match a role left at
  // -1, and resolve() has refused two roles on one column, so at most one test holds. When none
  // does, the column is that of time.
  std::string where(int index) const {
    Role role = Role::time;
    if (index == columns_.value) role = columns_.magnitudes ? Role::mag : Role::flux;
    if (index == columns_.error) role = Role::error;
    if (index == columns_.flag) role = Role::flag;
    return columnWord(index) + " (" + std::string(roleName(role)) + ")";
  }

  // The field of `index` read as a number; a missing one notes why, the first time.
  Scanned field(std::string_view text, const std::vector<std::string_view>& fields, int index) {
    const auto at = static_cast<std::size_t>(index);
    // Only a short row comes here: the split stops at columns_.needed, and each chosen index is
    // below that.
    if (at >= fields.size()) {
      noteMissing([&] {
        return "has no " + columnWord(index) + ", only " + std::to_string(fieldCount(text)) +
               " fields";
      });
      return Scanned{Scan::missing, Ext(0), 0, false};
    }
    const std::string_view f = fields[at];
    Scanned s = scanField(f);
    // fail() does not return, so the last three cases need no break. A missing value does return,
    // which lets readRow check the other fields of the row as well.
    switch (s.kind) {
      case Scan::number:
        break;
      case Scan::missing:
        noteMissing([&] {
          return f.empty() ? "has nothing in " + where(index)
                           : "has " + inQuotes(f) + " in " + where(index);
        });
        break;
      case Scan::notANumber:
        fail(where(index) + ": " + inQuotes(f) + " is not a number");
      case Scan::infinite:
        fail(where(index) + ": " + inQuotes(f) + " is not a finite number");
      case Scan::beyondDouble:
        fail(where(index) + ": " + inQuotes(f) + " is beyond the range of a double");
    }
    return s;
  }

  template <class Reason>
  void noteMissing(Reason&& reason) {
    // Set for each missing field, but the reason is built only for the first one in the whole
    // file. The text begins with "line", so firstMissing_ is never empty again and later rows cost
    // no message.
    missingHere_ = true;
    if (firstMissing_.empty()) {
      firstMissing_ = "line " + std::to_string(lines_.number()) + " " + reason();
    }
  }

  void readRow(std::string_view text, const std::vector<std::string_view>& fields) {
    missingHere_ = false;
    // All chosen fields are scanned before the row is judged. Text that is no number therefore
    // stops the reading even when the row also lacks a value or has a negative flag.
    const Scanned time = field(text, fields, columns_.time);
    const Scanned value = field(text, fields, columns_.value);
    // The default Scanned stands in for a column not chosen. Its kind is notANumber, so the code
    // below tests the column index before it uses the result.
    const Scanned error = columns_.error >= 0 ? field(text, fields, columns_.error) : Scanned{};
    const Scanned flag = columns_.flag >= 0 ? field(text, fields, columns_.flag) : Scanned{};
    // This comes before the flag, so a row that is both missing a value and flagged is counted
    // once, as missing.
    if (missingHere_) {
      ++curve_.missing;
      return;
    }
    // Returning here, before the error's sign and the flux are checked, lets a flagged row hold a
    // placeholder error such as -1.
    if (columns_.flag >= 0 && flag.negative) {
      ++curve_.flagged;
      return;
    }
    Observation point;
    point.time = time.rounded;
    const bool withError = columns_.error >= 0;
    if (withError && error.negative) {
      fail(where(columns_.error) + ": the error " + inQuotes(fieldAt(fields, columns_.error)) +
           " is negative");
    }
    if (columns_.magnitudes) {
      // The conversion starts from the unrounded `value`, so the text is not rounded to double
      // before the power is taken. Without an error column the 0 passed here gives a flux error of
      // 0.
      const Observation converted =
          fluxOfMagnitude(point.time, value.value, withError ? error.value : Ext(0));
      point.flux = converted.flux;
      // A magnitude of -1000, say, would give 10^400, while a double ends near 1.8 * 10^308.
      if (!real::isFinite(point.flux)) {
        fail(where(columns_.value) + ": the magnitude " +
             inQuotes(fieldAt(fields, columns_.value)) +
             " makes a flux beyond the range of a double");
      }
      if (withError) {
        point.error = converted.error;
        // The error can overflow although the flux does not: magnitude -770 gives 10^308, and an
        // error of 10 makes that about 9.2 * 10^308.
        if (!real::isFinite(point.error)) {
          fail(where(columns_.error) + ": the magnitude error " +
               inQuotes(fieldAt(fields, columns_.error)) +
               " makes a flux error beyond the range of a double");
        }
      }
    } else {
      // The flux is kept without a check of its sign, so zero and negative fluxes become points;
      // only the error must not be negative.
      point.flux = value.rounded;
      if (withError) point.error = error.rounded;
    }
    // A zero error is kept as +0, whatever sign the text gave it.
    point.error = point.error == 0 ? 0.0 : point.error;
    curve_.points.push_back(point);
  }

  std::string noPoints() const {
    // This is called only when no point was kept, so these two counts cover all the rows read.
    // Both are 0 when the file holds nothing but a header, comments or blank lines.
    const long rows = curve_.missing + curve_.flagged;
    if (rows == 0) return "no observations: the file has no rows of numbers";
    std::string text =
        "no observations: of its " + std::to_string(rows) + " row" + (rows == 1 ? "" : "s") + ", ";
    if (curve_.missing > 0) {
      text += std::to_string(curve_.missing) + (curve_.missing == 1 ? " lacks" : " lack") +
              " a value (the first, " + firstMissing_ + ")";
      if (curve_.flagged > 0) text += " and ";
    }
    if (curve_.flagged > 0) {
      text += std::to_string(curve_.flagged) + (curve_.flagged == 1 ? " has" : " have") +
              " a negative flag";
    }
    return text;
  }

  LineSource lines_;
  std::string_view name_;
  const ColumnChoice& spec_;
  Resolved columns_;
  ObservedCurve curve_;
  bool missingHere_ = false;
  std::string firstMissing_;
};

}  // namespace

std::string_view roleName(Role role) {
  switch (role) {
    case Role::time:
      return "time";
    case Role::mag:
      return "mag";
    case Role::flux:
      return "flux";
    case Role::error:
      return "error";
    case Role::flag:
      return "flag";
  }
  // Reached only by a Role value outside the enumerators.
  return "?";
}

ParsedColumns parseColumns(std::string_view text) {
  ParsedColumns result;
  const std::string prefix = "--columns " + inQuotes(text) + ": ";
  // Each refusal leaves `choice` unset, since result.choice is filled only at the very end; a
  // caller can go by either member.
  const auto refuse = [&](const std::string& why) {
    result.error = prefix + why;
    return result;
  };
  if (trimmed(text).empty()) return refuse("no columns; time and mag or flux are needed");

  ColumnChoice choice;
  bool seen[std::size(kRoles)] = {};
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::size_t to = comma == std::string_view::npos ? text.size() : comma;
    const std::string_view item = trimmed(text.substr(from, to - from));
    if (item.empty()) return refuse("an empty entry (two commas together, or one at an end)");
    const std::size_t equals = item.find('=');
    // Without an '=' `equals` is npos, and substr then takes the whole item as the role. Only the
    // first '=' splits, so "time=a=b" asks for a column named "a=b".
    const std::string_view roleText = trimmed(item.substr(0, equals));
    const std::optional<Role> role = roleNamed(roleText);
    if (!role) {
      return refuse(inQuotes(roleText) + " is not a role (time, mag, flux, error or flag)");
    }
    // The role's enumerator value is the index, so `seen` needs as many elements as Role has
    // enumerators; its size comes from kRoles, which must list them all.
    bool& already = seen[static_cast<std::size_t>(*role)];
    if (already) return refuse(std::string(roleName(*role)) + " is given twice");
    already = true;
    ColumnEntry entry;
    entry.role = *role;
    if (equals != std::string_view::npos) {
      const std::string_view column = trimmed(item.substr(equals + 1));
      const std::string_view digits = withoutSign(column);
      const bool whole =
          !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
      // "+3" is column 3 and "-3" is refused, while anything not made of digits alone, such as
      // "3a" or a lone "-", is kept as a header name.
      if (column.empty()) {
        return refuse(std::string(roleName(*role)) + "= names no column");
      } else if (whole && column[0] != '-') {
        long number = 0;
        for (const char c : digits) {
          // Digits stop being added once the number is past kMaxColumn, so it cannot overflow
          // however many there are: it stays at or below 1048577 * 10 + 9, which also fits an int.
          if (number <= kMaxColumn) number = number * 10 + (c - '0');
        }
        if (number == 0) return refuse("columns are counted from 1, so there is no column 0");
        if (number > kMaxColumn) {
          return refuse("column " + printable(digits, 40) +
                        " is more than a line of 1 MiB can hold");
        }
        entry.number = static_cast<int>(number);
      } else if (whole) {
        return refuse("column " + printable(column, 40) + ": columns are counted from 1");
      } else {
        entry.name = std::string(column);
      }
    }
    choice.entries.push_back(entry);
    // The test comes after the entry is stored, so a comma at the end leads to one more round,
    // where the empty item is refused.
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  const auto has = [&](Role role) { return seen[static_cast<std::size_t>(role)]; };
  if (!has(Role::time)) return refuse("no time column; time is needed");
  if (has(Role::mag) && has(Role::flux)) return refuse("mag and flux both given; choose one");
  if (!has(Role::mag) && !has(Role::flux))
    return refuse("neither mag nor flux given; one is needed");
  // With a name among the entries the check must wait for the header, because the name's position
  // also decides where a bare entry after it falls.
  if (!namesAColumn(choice)) {
    // Columns by number alone can be checked against each other before any file is read.
    Resolved resolved;
    if (auto error = resolve(choice, nullptr, resolved)) {
      // The sentence begins with --columns itself.
      result.error = "--columns " + inQuotes(text) + error->substr(std::string("--columns").size());
      return result;
    }
  }
  result.choice = std::move(choice);
  return result;
}

ObservedCurve readCurve(std::istream& in, std::string_view name, const ColumnChoice& columns) {
  return CurveReader(in, name, columns).read();
}

ObservedCurve readCurve(const std::string& path, const ColumnChoice& columns) {
  // A file that is really called "-" has to be given as "./-".
  if (path == "-") return readCurve(std::cin, "<stdin>", columns);
  std::error_code ignored;
  // Opening a folder as a stream succeeds on some systems and fails only at the first read, so it
  // is caught here. If the check itself fails, it counts as "not a folder" and the opening below
  // gives the reason.
  if (std::filesystem::is_directory(path, ignored)) {
    throw ReadError(shownName(path) + ": " + std::strerror(EISDIR));
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  // The standard does not promise that a failed open sets errno, hence the zero before it and the
  // fallback text.
  if (!in) {
    const int error = errno;
    throw ReadError(shownName(path) + ": " +
                    (error != 0 ? std::strerror(error) : "the file cannot be opened"));
  }
  return readCurve(in, path, columns);
}

// The flux error is the slope of the flux, 0.4 ln(10) * flux, times the magnitude's error.
// Magnitude 2.5 with error 0.01 gives the exponent -3.3219, the flux 0.1 and the flux error
// 0.000921. Neither result is checked for overflow here; readRow does that.
Observation fluxOfMagnitude(double time, Ext mag, Ext error) {
  // 10^(-0.4 m) = 2^(-0.4 m log2 10), the factor -0.4 as -2 (exact) and / 5.
  const Ext flux = num::exp2(mag * log2Of10() * Ext(-2) / Ext(5));
  return {time, flux.toDouble(), (twoFifthsLn10() * flux * error).toDouble()};
}

}  // namespace torvel::observe
