#include "spa/host/routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace host {

// Rounds the decimal digits of the shortest text that reads back as `value`
// (what a user typed or was shown), not the binary value itself: 2.675 is
// stored as 2.67499999999999982236431605997495353221893310546875 and a plain
// floor(x * 100 + 0.5) gives 2.67, while its shortest text "2.675" rounds to
// 2.68. Halves go away from zero; the result is the double nearest to the
// rounded decimal.
double BetterRoundTo(double value, int digits)
{
    if (!std::isfinite(value) || value == 0)
        return value;

    // Shortest round-trip text in scientific form: "d.ddde±x".
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific);
    const std::string text(buffer, written.ptr);
    const std::size_t ePos = text.find('e');
    std::string mantissa = text.substr(0, ePos);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int exponent = std::stoi(text.substr(ePos + 1));

    // mantissa[i] has the weight 10^(exponent - i); keep the digits whose
    // weight is at least 10^digits.
    const long keep = long(exponent) - digits + 1;
    if (keep >= long(mantissa.size()))
        return value; // no digit below the rounding place
    std::string kept;
    bool roundUp = false;
    if (keep >= 0) {
        kept = mantissa.substr(0, std::size_t(keep));
        roundUp = mantissa[std::size_t(keep)] >= '5';
    }
    if (kept.empty())
        kept = "0";
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0 && kept[std::size_t(i)] == '9'; --i)
            kept[std::size_t(i)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[std::size_t(i)];
    }
    if (kept.find_first_not_of('0') == std::string::npos)
        return 0.0; // no negative zero

    const std::string rounded = kept + "e" + std::to_string(digits);
    double result = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), result);
    return value < 0 ? -result : result;
}

} // namespace host
