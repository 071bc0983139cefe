// The order of level ids within a category: text order in the manner of a culture-aware string
// comparison, not numeric (L10 sorts before L9). Any thread.
#pragma once

#include <string_view>

namespace tintaro {

// Negative, zero or positive as `a` sorts before, with or after `b`.
//
// The rule, as a culture-aware comparison gives it for the ASCII ids the catalogue uses:
//   1. characters are compared one by one by class first: punctuation, symbols and white space,
//      then digits, then letters, then any other (non-ASCII) byte;
//   2. within a class, letters compare case-insensitively and everything else by its code;
//   3. a text that is a prefix of the other sorts first;
//   4. only when the texts are equal ignoring case does case decide: at the first difference the
//      lower-case letter sorts first ("l1" before "L1"), and identical texts compare equal.
int CompareLevelIds(std::string_view a, std::string_view b);

struct LevelIdLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareLevelIds(a, b) < 0;
  }
};

}  // namespace tintaro
