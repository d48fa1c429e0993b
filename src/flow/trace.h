// The step trace: one CSV row per step of the main cycle, with every real as its stored
// single-precision value, printed so that it reads back exactly. The curve command writes it
// to standard output, the program's --trace option to a file.
#pragma once

#include <optional>
#include <string>

#include "flow/main_cycle.h"
#include "platform/replacing_file.h"

namespace torvel {

// The header line, without the line end.
std::string traceHeader();

// One row, without the line end.
std::string traceRow(const StepResult& step);

// A trace file written under a temporary name and renamed into place when finished, so no
// half-written file ever stands under the requested name.
class TraceFile final : public StepSink {
 public:
  // Creates the temporary file and writes the header; returns a message on failure.
  std::optional<std::string> open(const std::string& path);
  void write(const StepResult& step) override;
  // Renames the finished file into place; returns a message on failure.
  std::optional<std::string> finish();
  // Removes the temporary file without publishing it.
  void abandon();
  bool isOpen() const { return file_.stream() != nullptr; }

 private:
  platform::ReplacingFile file_;
};

}  // namespace torvel
