// SPDX-License-Identifier: MIT
// The step trace: one CSV row per step of the main cycle, with every real as its stored
// single-precision value, printed so that it reads back exactly. The curve command writes it
// to standard output, the program's --trace option to a file.
#pragma once

#include <optional>
#include <string>

#include "flow/main_cycle.h"
#include "output/output_file.h"

namespace torvel {

// The header line, without the line end.
std::string traceHeader();

// Appends one row, without the line end, to `out`. A text kept from row to row (cleared, not
// freed) makes this allocation-free once it has grown to a row's length.
void appendTraceRow(std::string& out, const StepResult& step);

// One row, without the line end.
std::string traceRow(const StepResult& step);

// A trace file written through the output layer: a file is replaced only when the trace is
// complete, a device or pipe is written as the run goes.
class TraceFile final : public StepSink {
 public:
  // Opens the output and writes the header; returns a message on failure.
  std::optional<std::string> open(const std::string& path);
  std::optional<std::string> open(const platform::OutputTarget& target);
  void write(const StepResult& step) override;
  // Publishes the finished file; returns a message when anything could not be written.
  std::optional<std::string> finish();
  // Removes the temporary file without publishing it.
  void abandon();
  bool isOpen() const { return file_.isOpen(); }

 private:
  platform::OutputFile file_;
};

}  // namespace torvel
