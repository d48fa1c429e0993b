// SPDX-License-Identifier: MIT
// The error line and the plain sentence that goes with its number.
#include "screen/error_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using torvel::ErrorCode;

TEST(ErrorLine, NamesTheNumberAndThePositionWithTheirSpaces) {
  EXPECT_EQ(torvel::screen::errorLineText(ErrorCode::divisionByZero, 2345),
            "Error 11  at pgm-ctr: 2345 ");
  EXPECT_EQ(torvel::screen::errorLineText(ErrorCode::fillStoreFull, 7),
            "Error 201  at pgm-ctr: 7 ");
}

// Each number says in words what went wrong, with the typed values that lead to it.
struct Explained {
  ErrorCode code;
  const char* starts;   // the name of the fault
  const char* example;  // a value a person may have typed
};

TEST(ErrorExplanation, SaysWhatEachNumberMeansInOneSentence) {
  const Explained cases[] = {
      {ErrorCode::divisionByZero, "Division by zero:", "a mass ratio of 0"},
      {ErrorCode::divisionByZero, "Division by zero:", "an eccentricity of 1"},
      {ErrorCode::overflow, "Overflow:", "very large value"},
      {ErrorCode::invalidArgument, "Invalid operation:", "an eccentricity above 1"},
      {ErrorCode::fillStoreFull, "The fill's store ran full:", "too complicated to paint"},
  };
  for (const auto& c : cases) {
    const std::string sentence(torvel::screen::errorExplanation(c.code));
    SCOPED_TRACE(sentence);
    EXPECT_EQ(sentence.rfind(c.starts, 0), 0u);
    EXPECT_NE(sentence.find(c.example), std::string::npos);
    EXPECT_EQ(sentence.back(), '.');
    EXPECT_EQ(sentence.find('\n'), std::string::npos);
  }
}

}  // namespace
