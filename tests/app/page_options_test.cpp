// SPDX-License-Identifier: MIT
#include "app/page_options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/typed_value.h"

namespace torvel {
namespace {

using Given = std::vector<std::pair<std::string, std::string>>;

// Checks how parsePageParameters turns a list of name and value pairs into page options. The
// result carries both the options and a list of problems, so a test first looks at the problems
// and then at the options. Accepted lists must leave the problems empty. Refused ones go through a
// table that runs one parameterised test body, which looks for a telling part of the message
// rather than its full wording.
TEST(PageOptions, NoParametersRunTheDefaults) {
  const PageParameters p = parsePageParameters({});
  EXPECT_TRUE(p.problems.empty());
  EXPECT_TRUE(p.options.settings.empty());
  EXPECT_FALSE(p.options.script.has_value());
  EXPECT_EQ(p.options.speed, 60);
  EXPECT_FALSE(p.options.square);
  EXPECT_FALSE(p.options.mute);
}

TEST(PageOptions, EveryParameterIsRead) {
  const PageParameters p = parsePageParameters(Given{{"set", "inclination=85"},
                                                     {"set", "eccentricity=0.3"},
                                                     {"set", "periapsis=&H5A"},
                                                     {"keys", "{enter}{wait 5}1"},
                                                     {"speed", "0"},
                                                     {"aspect", "1:1"},
                                                     {"mute", ""}});
  // The message is built only when the assertion fails, so front() is never called on an empty
  // list.
  ASSERT_TRUE(p.problems.empty()) << p.problems.front();
  // The values are read as the dialogue reads a typed line: "&H5A" is 90.
  ASSERT_EQ(p.options.settings.size(), 3u);
  // The settings keep the order they were given in, not the order of their numbers: 1, 3, 2.
  EXPECT_EQ(p.options.settings[0].number, 1);
  EXPECT_TRUE(p.options.settings[0].value == 85);
  EXPECT_EQ(p.options.settings[1].number, 3);
  // 0.3 has no exact binary form, so the expected value is made from the same text instead of a
  // double literal.
  EXPECT_TRUE(p.options.settings[1].value == testing::typedValue("0.3"));
  EXPECT_EQ(p.options.settings[2].number, 2);
  EXPECT_TRUE(p.options.settings[2].value == 90);
  ASSERT_TRUE(p.options.script.has_value());
  // {enter}, {wait 5} and 1 make one entry each; the wait's count adds none.
  EXPECT_EQ(p.options.script->size(), 3u);
  // Zero is a speed of its own and must not fall back to the default of 60.
  EXPECT_EQ(p.options.speed, 0);
  EXPECT_TRUE(p.options.square);
  EXPECT_TRUE(p.options.mute);
}

TEST(PageOptions, AnEmptyKeyScriptIsAScript) {
  const PageParameters p = parsePageParameters(Given{{"keys", ""}});
  EXPECT_TRUE(p.problems.empty());
  // An empty script must stay distinct from no script, which leaves the optional unset.
  EXPECT_TRUE(p.options.script.has_value());
}

struct BadCase {
  const char* name;
  Given given;
  const char* problem;  // a part of the one problem reported
};

class BadPageParameters : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPageParameters, AreReportedNotIgnored) {
  const PageParameters p = parsePageParameters(GetParam().given);
  // Stops the test here on a wrong count, since the next line indexes the first problem.
  ASSERT_EQ(p.problems.size(), 1u);
  EXPECT_NE(p.problems[0].find(GetParam().problem), std::string::npos) << p.problems[0];
}

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits or
// underscores. The strings with a NUL need an explicit length: a, NUL and {bogus make 8 bytes. In
// TooLong, keys and its value fill the limit exactly (4 + limit - 4), and mute goes past it.
// ManyParameters holds 150000 unknown names, yet must give one problem, not one for each.
INSTANTIATE_TEST_SUITE_P(
    Table, BadPageParameters,
    ::testing::Values(
        BadCase{"Unknown", {{"colour", "red"}}, "unknown parameter 'colour'"},
        BadCase{"SetWithoutValue", {{"set", "inclination="}}, "needs a value"},
        BadCase{"SetWithoutEquals", {{"set", "inclination"}}, "NAME=VALUE"},
        BadCase{"SetUnknownName", {{"set", "mass=3"}}, "unknown parameter 'mass'"},
        BadCase{"BadScript", {{"keys", "{wait"}}, "bad key script"},
        BadCase{"SpeedNotANumber", {{"speed", "fast"}}, "speed="},
        BadCase{"SpeedNegative", {{"speed", "-1"}}, "speed="},
        BadCase{"SpeedTooHigh", {{"speed", "100001"}}, "speed="},
        BadCase{"SpeedEmpty", {{"speed", ""}}, "speed="},
        BadCase{"AspectOther", {{"aspect", "16:9"}}, "aspect="},
        BadCase{"MuteValue", {{"mute", "loud"}}, "mute"},
        BadCase{"SpeedTwice", {{"speed", "10"}, {"speed", "20"}}, "more than once"},
        BadCase{"KeysTwice", {{"keys", "a"}, {"keys", "b"}}, "more than once"},
        // A NUL does not cut a value short (keys=a%00%7Bbogus).
        BadCase{"NulInValue",
                {{"keys", std::string("a\0{bogus", 8)}},
                "the parameter 'keys' holds a NUL character"},
        BadCase{"NulInName", {{std::string("mute\0", 5), ""}}, "NUL character"},
        // Too long an address is refused whole, however many parameters it has.
        BadCase{"TooLong",
                {{"keys", std::string(kMaxPageParameterBytes - 4, 'a')}, {"mute", ""}},
                "the address is too long"},
        BadCase{"ManyParameters", Given(150000, {"a", "1"}), "the address is too long"}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

TEST(PageOptions, EveryProblemIsReportedInOrder) {
  const PageParameters p =
      parsePageParameters(Given{{"speed", "x"}, {"aspect", "2:1"}, {"set", "inclination=80"}});
  // The valid third parameter adds no problem after two bad ones.
  ASSERT_EQ(p.problems.size(), 2u);
  EXPECT_NE(p.problems[0].find("speed="), std::string::npos);
  EXPECT_NE(p.problems[1].find("aspect="), std::string::npos);
}

}  // namespace
}  // namespace torvel
