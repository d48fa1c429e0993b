// The error line and the plain sentence that goes with its number.
#include "screen/error_line.h"

#include <gtest/gtest.h>

#include <string>

namespace torvel::screen {
namespace {

struct ErrorCase {
  ErrorCode code;
  int stopPosition;
  const char* line;
  const char* opening;  // how the sentence starts
  const char* example;  // a value that causes it, named in the sentence
};

TEST(ErrorLine, EachNumberHasItsLineAndItsOwnSentence) {
  const ErrorCase cases[] = {
      {ErrorCode::invalidArgument, 2121, "Error 5  at pgm-ctr: 2121 ",
       "Invalid operation:", "eccentricity above 1"},
      {ErrorCode::overflow, 1401, "Error 6  at pgm-ctr: 1401 ", "Overflow:", "too large"},
      {ErrorCode::divisionByZero, 2106, "Error 11  at pgm-ctr: 2106 ",
       "Division by zero:", "mass ratio of 0"},
      {ErrorCode::fillStoreFull, 3101, "Error 201  at pgm-ctr: 3101 ", "The fill's store is full",
       "fill"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorLineText(c.code, c.stopPosition), c.line);
    const std::string sentence(errorExplanation(c.code));
    EXPECT_EQ(sentence.rfind(c.opening, 0), 0u) << sentence;
    EXPECT_NE(sentence.find(c.example), std::string::npos) << sentence;
    EXPECT_EQ(sentence.back(), '.') << sentence;
    EXPECT_EQ(sentence.find('\n'), std::string::npos) << sentence;
  }
}

}  // namespace
}  // namespace torvel::screen
