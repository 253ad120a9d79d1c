// The score of a suggestion (SpellEngine.h): 100 - 10 x the edit distance.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// Damerau-Levenshtein distance over code points, letters compared without
// regard to case.
int SpellEditDistance(std::string_view a, std::string_view b);
int16_t SuggestionScore(std::string_view word, std::string_view suggestion);

}  // namespace vantrel
