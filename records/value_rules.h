// The ranges of an animal's fields: one rule per field that every road storing it keeps to (the
// record pages, the automation setters, both exchange readers, the text import; the schema states
// the same), so that whatever can be stored exports and imports back, and whatever cannot is
// refused where it is typed, with the field's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

struct CWholeRange {
    const char* field;  // as a refusal names it
    int64_t min, max;
};

// Litter size (OneOf) and the reason for departure by its number.
inline constexpr CWholeRange kLitterSizeRange{"litter size", 0, INT32_MAX};
inline constexpr CWholeRange kDepartReasonRange{"reason for departure", 0, INT32_MAX};

inline bool InRange(const CWholeRange& range, int64_t value) {
    return value >= range.min && value <= range.max;
}
// The whole number the text holds (blanks around it allowed, nothing else), within the range.
bool ParseWholeInRange(WStringView text, const CWholeRange& range, int64_t& value);
// "the litter size '-1' is not a whole number from 0 to 2147483647"
std::string WholeRangeRefusal(const CWholeRange& range, WStringView text);
// A refusal as a message of its own: "The litter size '-1' is ... to 2147483647."
WString RefusalMessage(const std::string& refusal);

// A litter size no road takes, which an older file may hold (scripts could store a negative one),
// is written as not set: the lists and the text export show it empty, the exchange file as 0.
int32_t WrittenLitterSize(int32_t stored);

// A Signet figure: not entered, or a number of magnitude below 10^15, which the exchange file writes
// with two decimals and its schema takes. Infinite figures that older files hold are still read.
inline constexpr double kFigureLimit = 1e15;
bool IsStorableFigure(double value);
// What the exchange file holds and its readers take: a storable figure or an infinite one. A finite
// figure beyond the limit, which an older file may hold, is written as not entered.
bool IsExchangedFigure(double value);
// "the AWT '1e23' is not a number between -1000000000000000 and 1000000000000000"
std::string FigureRefusal(const std::string& field, WStringView text);
// The figure that a decimal text (all of it, as strtod took it) stands for: a number just inside the
// limit that reads as the limit itself, such as 999999999999999.99, is kept as the figure next to it
// inside, so that the text's own value decides, as the schema's does.
double FigureOfDecimal(std::string_view decimal, double read);

// The one rule for a tattoo, kept by every road that makes or renames an animal: it holds something
// besides blanks, and no control character nor anything that is not a character (the exchange file
// would bring such a tattoo back as another). Empty when the tattoo may be kept, else the refusal's
// words, the same on every road (RefusalMessage makes them a sentence).
std::string TattooFault(WStringView tattoo);
bool IsStorableTattoo(WStringView tattoo);
inline constexpr char kNoTattooRefusal[] = "the animal has no tattoo";
inline constexpr char kControlInTattooRefusal[] =
    "the tattoo holds a control character (a line end, a tab or another that cannot be seen)";
inline constexpr char kNotCharacterInTattooRefusal[] = "the tattoo holds something that is not a character";
// The breed's own rule, the one the Add dialog asks: true only when the flock's plug-in refuses the
// tattoo (a flock without one has no rule to refuse by).
class IFlockDocument;
bool BreedRefusesTattoo(IFlockDocument* doc, WStringView tattoo);
// "the tattoo '-lead' is not in this breed's standard format"
std::string TattooRefusal(WStringView tattoo);

// The parameters an event holds: the exchange file numbers them from 0 to 255.
inline constexpr size_t kMaxEventParameters = 256;
// "an event holds at most 256 parameters, not 300"
std::string ParameterCountRefusal(size_t count);
