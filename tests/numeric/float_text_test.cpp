// SPDX-License-Identifier: MIT
// The trace's text of a float (and of a double) against the general conversion it replaces
// (std::to_chars of the value as a double, general format, precision 9), which must give the very
// same bytes.
//
// The normal run compares a broad sample of bit patterns: a stride through all of them, the
// ends of every binary exponent, the neighbours of every power of ten and of values whose
// tenth digit is a 5, and random ones. TORVEL_EXHAUSTIVE_FLOAT_TEXT=1 compares all 2^32 (about
// a minute on eight cores in a release build).

#include "numeric/float_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace torvel::num {
namespace {

// The text, checked to stay within its bounds: at most `most` characters, and nothing written
// beyond the room the formatter asks for.
template <typename T>
std::string checkedText(T v, char* (*write)(char*, T), std::size_t most) {
  char buffer[kFloat9Room + 8];
  std::memset(buffer, '#', sizeof buffer);
  const char* end = write(buffer, v);
  EXPECT_LE(end - buffer, static_cast<std::ptrdiff_t>(most));
  EXPECT_EQ(std::string_view(buffer + kFloat9Room, 8), "########");
  return std::string(static_cast<const char*>(buffer), end);
}

std::string fast(float v) {
  return checkedText(v, writeFloat9, kFloat9TextMax);
}
std::string fastDouble(double v) {
  return checkedText(v, writeDouble9, kDouble9TextMax);
}

std::string generalDouble(double v) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9);
  return std::string(buffer, result.ptr);
}
std::string general(float v) {
  return generalDouble(static_cast<double>(v));
}

float fromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// The first pattern of [from, to) whose texts differ, if any.
std::optional<std::uint32_t> firstMismatch(std::uint64_t from, std::uint64_t to) {
  char a[kFloat9Room], b[64];
  for (std::uint64_t bits = from; bits < to; ++bits) {
    const float v = fromBits(static_cast<std::uint32_t>(bits));
    const char* endA = writeFloat9(a, v);
    const char* endB =
        std::to_chars(b, b + sizeof b, static_cast<double>(v), std::chars_format::general, 9).ptr;
    if (std::string_view(a, static_cast<std::size_t>(endA - a)) !=
        std::string_view(b, static_cast<std::size_t>(endB - b))) {
      return static_cast<std::uint32_t>(bits);
    }
  }
  return std::nullopt;
}

TEST(FloatTextTest, WritesWhatPrintfsNineDigitGeneralFormatWrites) {
  const std::pair<float, std::string_view> rows[] = {
      {0.0F, "0"},
      {-0.0F, "-0"},
      {1.0F, "1"},
      {-2.5F, "-2.5"},
      {1.5e-5F, "1.49999996e-05"},
      {0.5F, "0.5"},
      {0.00015F, "0.000150000007"},
      {100.0F, "100"},
      {0.1F, "0.100000001"},
      {1.0F / 3, "0.333333343"},
      {123456789.0F, "123456792"},
      {999999999.0F, "1e+09"},  // the float is 1e9 exactly
      {1e9F, "1e+09"},
      {1.5e10F, "1.50000005e+10"},
      {0.0001F, "9.99999975e-05"},
      {0.00012345F, "0.000123449994"},
      {1e-5F, "9.99999975e-06"},
      {16777216.0F, "16777216"},
      {3.40282347e38F, "3.40282347e+38"},
      {1.17549435e-38F, "1.17549435e-38"},
      {fromBits(1), "1.40129846e-45"},
      {fromBits(0x7F800000), "inf"},
      {fromBits(0xFF800000), "-inf"},
      {fromBits(0x7FC00000), "nan"},
      {fromBits(0xFFC00000), "-nan"},
      {-6.28318548F, "-6.28318548"},
      {27.000002F, "27.0000019"},
  };
  for (const auto& [value, text] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fast(value), text);
    EXPECT_EQ(general(value), text);  // the examples are right about the old conversion too
  }
}

TEST(FloatTextTest, MatchesTheGeneralConversionOnABroadSampleOfBitPatterns) {
  std::vector<std::uint32_t> patterns;
  // A stride through every pattern, both signs.
  for (std::uint64_t bits = 0; bits <= UINT32_MAX; bits += 4099) {
    patterns.push_back(static_cast<std::uint32_t>(bits));
  }
  // The ends of every binary exponent, where the decimal exponent estimate is closest to wrong.
  for (std::uint32_t biased = 0; biased < 256; ++biased) {
    for (std::uint32_t f = 0; f < 64; ++f) {
      patterns.push_back(biased << 23 | f);
      patterns.push_back(biased << 23 | (0x7FFFFF - f));
    }
  }
  // Around every power of ten and every value with a 5 in its tenth digit that a float comes
  // near: the roundings that carry into a new digit and the ties.
  const auto around = [&](double x) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(x));
    for (std::uint32_t d = 0; d < 8; ++d) {
      patterns.push_back(bits + d);
      patterns.push_back(bits - d);
    }
  };
  for (int exponent = -45; exponent <= 38; ++exponent) {
    const double power = std::stod("1e" + std::to_string(exponent));
    around(power);
    around(power * 9.999999995);
    for (int i = 1; i < 1000; i += 7) around(power * (1 + (i + 0.5) * 1e-9));
  }
  // Floats with few significant bits, whose exact values end in a 5 soonest.
  for (std::uint32_t biased = 100; biased < 200; ++biased) {
    for (std::uint32_t top = 0; top < 256; ++top) patterns.push_back(biased << 23 | top << 15);
  }
  std::mt19937 random(9);
  for (int i = 0; i < 300000; ++i) patterns.push_back(static_cast<std::uint32_t>(random()));

  std::size_t mismatches = 0;
  for (const std::uint32_t bits : patterns) {
    for (const std::uint32_t sign : {0U, 0x80000000U}) {
      const float v = fromBits(bits ^ sign);
      const std::string a = fast(v), b = general(v);
      if (a != b && ++mismatches <= 10) {
        ADD_FAILURE() << "bits " << std::hex << (bits ^ sign) << ": " << a << " instead of " << b;
      }
    }
  }
  EXPECT_EQ(mismatches, 0U) << "of " << 2 * patterns.size();
}

TEST(FloatTextTest, MatchesTheGeneralConversionOnEveryBitPattern) {
  const char* wanted = std::getenv("TORVEL_EXHAUSTIVE_FLOAT_TEXT");
  if (wanted == nullptr || std::string_view(wanted) != "1") {
    GTEST_SKIP() << "set TORVEL_EXHAUSTIVE_FLOAT_TEXT=1 to compare all 2^32 patterns";
  }
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> mismatch{kAll};  // the lowest pattern found to differ
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::uint64_t from; (from = next.fetch_add(kChunk)) < kAll;) {
        if (const auto bits = firstMismatch(from, from + kChunk)) {
          std::uint64_t seen = mismatch.load();
          while (*bits < seen && !mismatch.compare_exchange_weak(seen, *bits)) {
          }
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  if (mismatch.load() != kAll) {
    const float v = fromBits(static_cast<std::uint32_t>(mismatch.load()));
    FAIL() << "bits " << std::hex << mismatch.load() << ": " << fast(v) << " instead of "
           << general(v);
  }
}

TEST(FloatTextTest, DoublesWriteWhatPrintfsNineDigitGeneralFormatWrites) {
  const std::pair<double, std::string_view> rows[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {0.1, "0.1"},
      {2.0 / 3, "0.666666667"},
      {0.000123456789012, "0.000123456789"},
      {0.0000123456789012, "1.23456789e-05"},
      {0.125, "0.125"},
      {0.7, "0.7"},
      {0.0001, "0.0001"},
      {123456789.0, "123456789"},
      {1e300, "1e+300"},
      {-5e-324, "-4.94065646e-324"},
      {1.0 / 0.0, "inf"},
  };
  for (const auto& [value, text] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fastDouble(value), text);
    EXPECT_EQ(generalDouble(value), text);
  }
}

TEST(FloatTextTest, DoublesMatchTheGeneralConversionOnABroadSample) {
  std::vector<double> values;
  std::mt19937_64 random(15);
  // Random patterns of every exponent, both signs.
  for (int i = 0; i < 300000; ++i) values.push_back(std::bit_cast<double>(random()));
  // The trace's columns: ratios of floats (the flux) and magnitudes of them, over the whole
  // range the fast path covers and beyond it.
  std::uniform_real_distribution<float> unit(0, 1);
  for (int i = 0; i < 300000; ++i) {
    const float a = unit(random), b = unit(random);
    values.push_back(static_cast<double>(a) / static_cast<double>(b));
    values.push_back(
        static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random()))));
  }
  // Uniform values in each decade from 1e-30 to 1e12.
  for (int exponent = -30; exponent <= 12; ++exponent) {
    const double power = std::stod("1e" + std::to_string(exponent));
    std::uniform_real_distribution<double> decade(power, 10 * power);
    for (int i = 0; i < 5000; ++i) values.push_back(decade(random));
    // Near every tie and carry: values whose tenth digit is a 5, and the neighbours of the
    // powers of ten.
    for (const double x : {power, power * 9.999999995}) {
      const auto bits = std::bit_cast<std::uint64_t>(x);
      for (std::uint64_t d = 0; d < 8; ++d) {
        values.push_back(std::bit_cast<double>(bits + d));
        values.push_back(std::bit_cast<double>(bits - d));
      }
    }
    for (int i = 1; i < 1000; i += 7) values.push_back(power * (1 + (i + 0.5) * 1e-9));
  }
  // Doubles with few significant bits, whose exact values end in a 5 soonest.
  for (std::uint64_t biased = 900; biased < 1100; ++biased) {
    for (std::uint64_t top = 0; top < 1024; ++top) {
      values.push_back(std::bit_cast<double>(biased << 52 | top << 42));
    }
  }
  std::size_t mismatches = 0;
  for (const double v : values) {
    for (const double signed_ : {v, -v}) {
      const std::string a = fastDouble(signed_), b = generalDouble(signed_);
      if (a != b && ++mismatches <= 10) {
        ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(signed_) << ": " << a
                      << " instead of " << b;
      }
    }
  }
  EXPECT_EQ(mismatches, 0U) << "of " << 2 * values.size();
}

}  // namespace
}  // namespace torvel::num
