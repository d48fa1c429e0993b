// SPDX-License-Identifier: MIT
// The two implementations of Ext, the x87 hardware and the software one, on any operands the
// fuzzer makes: every operation must give the same bits in both. The input's bytes are, in
// order, two values in the 10-byte x87 encoding (significand first, then sign and exponent),
// a power of two, a float, a double and an integer; missing bytes read as zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check.h"
#include "support/ext_agreement.h"

namespace {

// Reads the next `size` bytes into `out`, as far as the input goes.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <typename T>
  T next() {
    T value{};
    const std::size_t take = sizeof value < size_ ? sizeof value : size_;
    std::memcpy(&value, data_, take);
    data_ += take;
    size_ -= take;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using torvel::ext_agreement::Operands;
  Reader in(data, size);
  Operands o;
  o.a.significand = in.next<std::uint64_t>();
  o.a.signExponent = in.next<std::uint16_t>();
  o.b.significand = in.next<std::uint64_t>();
  o.b.signExponent = in.next<std::uint16_t>();
  o.n = in.next<std::int32_t>();
  o.floatBits = in.next<std::uint32_t>();
  o.doubleBits = in.next<std::uint64_t>();
  o.integer = in.next<std::uint64_t>();
  const std::string disagreement = torvel::ext_agreement::firstDisagreement(o);
  torvel::fuzz::check(disagreement.empty(), [&] { return disagreement; });
  return 0;
}
