/*
 * Gives each byte one integer weight that puts its class above its case-folded code, so the first
 * unequal weight settles the order. Length and then case are looked at only when no weight
 * differs.
 */
#include "coloring/level_order.h"

#include <algorithm>

namespace tintaro {
namespace {

bool IsUpper(unsigned char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(unsigned char c) {
  return c >= 'a' && c <= 'z';
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

int ClassOf(unsigned char c) {
  if (c >= 0x80) return 3;
  if (IsUpper(c) || IsLower(c)) return 2;
  if (IsDigit(c)) return 1;
  return 0;
}

// The primary weight: class, then the case-folded code.
int PrimaryWeight(unsigned char c) {
  const unsigned char folded = IsUpper(c) ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  // The folded code stays below 256, so it can't outweigh the class: '9' gives 1 * 256 + 57 = 313,
  // while 'a' and 'A' both give 2 * 256 + 97 = 609.
  return ClassOf(c) * 256 + folded;
}

}  // namespace

int CompareLevelIds(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int wa = PrimaryWeight(static_cast<unsigned char>(a[i]));
    const int wb = PrimaryWeight(static_cast<unsigned char>(b[i]));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Equal ignoring case: the first case difference decides, lower case first.
  for (std::size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Equal weights with different bytes can only be the two cases of one letter, so if a's is not
    // lower case, b's is.
    if (ca != cb) return IsLower(ca) ? -1 : 1;
  }
  return 0;
}

}  // namespace tintaro
