#include "spa/money/SpaMoney.h"

#include "spa/host/routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace SpaMoney {

namespace {

// An exact decimal number: its digits, least significant first (none for
// zero), times 10^exponent.
struct Decimal
{
    std::vector<std::uint8_t> digits;
    int exponent = 0;
    bool negative = false;
};

void trimLeadingZeros(Decimal &d)
{
    while (!d.digits.empty() && d.digits.back() == 0)
        d.digits.pop_back();
}

// The shortest decimal that reads back as the finite `value` (for a typed
// amount, the digits typed).
Decimal shortestDecimal(double value)
{
    Decimal d;
    if (value == 0)
        return d;
    // Scientific form "d.ddde±x".
    char buffer[64];
    char *end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                              std::chars_format::scientific).ptr;
    const char *e = std::find(buffer, end, 'e');
    for (const char *p = e; p != buffer;) {
        if (*--p != '.')
            d.digits.push_back(std::uint8_t(*p - '0'));
    }
    const char *exponentText = e + 1;
    if (*exponentText == '+')
        ++exponentText;
    int leading = 0;
    std::from_chars(exponentText, end, leading);
    d.exponent = leading - int(d.digits.size()) + 1;
    d.negative = value < 0;
    trimLeadingZeros(d);
    return d;
}

// The digits of `d` as an integer count of 10^exponent, exponent <= d's.
std::vector<std::uint8_t> alignedDigits(const Decimal &d, int exponent)
{
    std::vector<std::uint8_t> digits(std::size_t(d.exponent - exponent), 0);
    digits.insert(digits.end(), d.digits.begin(), d.digits.end());
    return digits;
}

// -1, 0 or 1 as the integer a is less than, equal to or greater than b.
int compareMagnitudes(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    auto significant = [](const std::vector<std::uint8_t> &v) {
        std::size_t n = v.size();
        while (n > 0 && v[n - 1] == 0)
            --n;
        return n;
    };
    const std::size_t na = significant(a), nb = significant(b);
    if (na != nb)
        return na < nb ? -1 : 1;
    for (std::size_t i = na; i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

Decimal add(const Decimal &a, const Decimal &b)
{
    if (a.digits.empty())
        return b;
    if (b.digits.empty())
        return a;
    Decimal sum;
    sum.exponent = std::min(a.exponent, b.exponent);
    std::vector<std::uint8_t> x = alignedDigits(a, sum.exponent);
    std::vector<std::uint8_t> y = alignedDigits(b, sum.exponent);
    sum.negative = a.negative;
    if (a.negative != b.negative && compareMagnitudes(x, y) < 0) {
        std::swap(x, y);
        sum.negative = b.negative;
    }
    // x is the larger magnitude when the signs differ.
    x.resize(std::max(x.size(), y.size()) + 1, 0);
    int carry = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int other = i < y.size() ? y[i] : 0;
        int digit = a.negative == b.negative ? x[i] + other + carry : x[i] - other - carry;
        carry = 0;
        if (digit >= 10) {
            digit -= 10;
            carry = 1;
        } else if (digit < 0) {
            digit += 10;
            carry = 1;
        }
        x[i] = std::uint8_t(digit);
    }
    sum.digits = std::move(x);
    trimLeadingZeros(sum);
    return sum;
}

Decimal multiply(const Decimal &a, const Decimal &b)
{
    Decimal product;
    if (a.digits.empty() || b.digits.empty())
        return product;
    std::vector<std::uint32_t> columns(a.digits.size() + b.digits.size(), 0);
    for (std::size_t i = 0; i < a.digits.size(); ++i) {
        for (std::size_t j = 0; j < b.digits.size(); ++j)
            columns[i + j] += std::uint32_t(a.digits[i]) * b.digits[j];
    }
    std::uint32_t carry = 0;
    for (const std::uint32_t column : columns) {
        const std::uint32_t total = column + carry;
        product.digits.push_back(std::uint8_t(total % 10));
        carry = total / 10;
    }
    product.exponent = a.exponent + b.exponent;
    product.negative = a.negative != b.negative;
    trimLeadingZeros(product);
    return product;
}

// `d` rounded to a multiple of 10^position, halves away from zero.
Decimal roundedAt(Decimal d, int position)
{
    if (d.exponent >= position)
        return d;
    const std::size_t below = std::size_t(position - d.exponent);
    const bool up = below <= d.digits.size() && d.digits[below - 1] >= 5;
    d.digits.erase(d.digits.begin(), d.digits.begin() + long(std::min(below, d.digits.size())));
    d.exponent = position;
    if (up) {
        std::size_t i = 0;
        for (; i < d.digits.size() && d.digits[i] == 9; ++i)
            d.digits[i] = 0;
        if (i == d.digits.size())
            d.digits.push_back(1);
        else
            ++d.digits[i];
    }
    trimLeadingZeros(d);
    return d;
}

// `d` as the nearest double; zero is +0.
double toDouble(const Decimal &d)
{
    if (d.digits.empty())
        return 0.0;
    std::string text;
    for (auto digit = d.digits.rbegin(); digit != d.digits.rend(); ++digit)
        text += char('0' + *digit);
    text += 'e' + std::to_string(d.exponent);
    double result = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), result).ec == std::errc::result_out_of_range)
        result = HUGE_VAL;
    return d.negative ? -result : result;
}

// The decimals of the value's DECIMAL(65,27) on the server.
constexpr int ValueScale = 27;
// A value keeps this many significant digits before it is taxed.
constexpr int ValueDigits = 15;

// The finite, non-zero `value` as the server takes it: its shortest decimal
// to ValueScale decimals, then to ValueDigits significant digits. A value
// computed from typed amounts carries binary noise in its last digits
// (0.35 less 10 % is 0.31499999999999995); 15 digits are what every double
// holds, so the noise goes and the typed amounts' decimal result stays.
Decimal trimmedValue(double value)
{
    const Decimal shortest = shortestDecimal(value);
    const int leading = shortest.exponent + int(shortest.digits.size()) - 1;
    const int position = std::max(leading - (ValueDigits - 1), -ValueScale);
    return roundedAt(roundedAt(shortest, -ValueScale), position);
}

// The server converts a DOUBLE to DECIMAL through its shortest decimal text,
// as shortestDecimal does, and keeps as many decimals as the type has. The
// value's 27 decimals hold every value of 1e-10 and more whole; a smaller
// one is 0 cents at any tax up to 100 %. ROUND then keeps 15 significant
// digits, as trimmedValue does (a scale above 27 leaves the value as it is).
// The leading digit's position is FLOOR(LOG10(|v|)) set right by comparing
// |v| with the powers of ten on each side: log10 rounds to the integer for
// values just below a power of ten (999999999999999 gives 15), which would
// cost a typed digit. POW(10, n) is the double nearest to 10^n, so the
// comparison of the doubles is that of their shortest decimals. 0 + 1
// stands in for 0, whose logarithm is NULL. The tax's 25 decimals (27 once
// divided by 100) hold every percentage of 1e-9 and more whole.
//
// The server multiplies DECIMALs in nine words of nine digits and drops low
// words of the operands when theirs do not fit. The factor's integer digits
// take a whole word, so a value below 1e18 (two words) and the two
// fractions of at most three words each fill nine at most: nothing is
// dropped. Every value a user can enter (about 2e15 at most) is far below
// that.
//
// `factor` is the DECIMAL the value is multiplied by before the cents are
// taken (empty: none); a percentage's 25 decimals make 27 once divided by
// 100, three words at most, like the tax's.
QString itemCentsSql(const QString &alias, const QString &factor)
{
    const QString magnitude = QStringLiteral("(ABS(%1.itemvalue) + (%1.itemvalue = 0))").arg(alias);
    const QString estimate = QStringLiteral("FLOOR(LOG10(%1))").arg(magnitude);
    const QString leading = QStringLiteral("(%2 - (%1 < POW(10,%2)) + (%1 >= POW(10,%2 + 1)))").arg(magnitude, estimate);
    const QString value = QStringLiteral("ROUND(CAST(%1.itemvalue AS DECIMAL(65,27)),14 - %2)").arg(alias, leading);
    return QStringLiteral("ROUND(%1%2,2)").arg(value, factor.isEmpty() ? QString() : QStringLiteral(" * ") + factor);
}

QString itemTotalCentsSql(const QString &alias)
{
    return itemCentsSql(alias, QStringLiteral("(1 + CAST(%1.taxvalue AS DECIMAL(65,25)) * 0.01)").arg(alias));
}

QString itemCommissionCentsSql(const QString &alias, const QString &percent)
{
    return itemCentsSql(alias, QStringLiteral("(CAST(%1 AS DECIMAL(65,25)) * 0.01)").arg(percent));
}

QString storedPercent(const QString &alias)
{
    return alias + QStringLiteral(".profitpercent");
}

// DECIMAL(65,30) holds every double from 1e-13 to 1e35 with all the digits of
// its shortest text, so nothing is rounded before the cents are (smaller
// values are 0 cents either way).
QString centsSql(const QString &doubleExpression)
{
    return QStringLiteral("ROUND(CAST(%1 AS DECIMAL(65,30)),2)").arg(doubleExpression);
}

QString asDoubleSql(const QString &decimalExpression)
{
    return QStringLiteral("CAST(%1 AS DOUBLE)").arg(decimalExpression);
}

} // namespace

double itemValue(double price, double quantity, double rebate, QChar rebateType)
{
    const double gross = price * quantity;
    if (rebateType == u'P')
        return gross - rebate * gross / 100;
    if (rebateType == u'I')
        return gross - rebate * quantity;
    return gross - rebate;
}

double itemTotal(double value, double taxRate)
{
    const double approximate = value * (taxRate / 100 + 1);
    // Zero, infinities and NaN stay as they are, as host::BetterRoundTo
    // leaves them.
    if (value == 0 || !std::isfinite(value) || !std::isfinite(taxRate) || !std::isfinite(approximate))
        return approximate;
    Decimal factor = shortestDecimal(taxRate);
    factor.exponent -= 2;
    factor = add(Decimal{{1}, 0, false}, factor);
    return toDouble(roundedAt(multiply(trimmedValue(value), factor), -2));
}

double itemValueCents(double value)
{
    return itemTotal(value, 0);
}

double itemCommission(double value, double percent)
{
    const double approximate = value * percent / 100;
    if (value == 0 || percent == 0)
        return 0.0;
    if (!std::isfinite(value) || !std::isfinite(percent) || !std::isfinite(approximate))
        return approximate;
    Decimal factor = shortestDecimal(percent);
    factor.exponent -= 2;
    return toDouble(roundedAt(multiply(trimmedValue(value), factor), -2));
}

double cents(double value)
{
    // Adding +0.0 turns -0.0 into 0.0.
    return host::BetterRoundTo(value, -2) + 0.0;
}

QString itemTotalSql(const QString &alias)
{
    return asDoubleSql(itemTotalCentsSql(alias));
}

QString sumOfItemTotalsSql(const QString &alias)
{
    return asDoubleSql(QStringLiteral("SUM(%1)").arg(itemTotalCentsSql(alias)));
}

QString itemValueSql(const QString &alias)
{
    return asDoubleSql(itemCentsSql(alias, QString()));
}

QString sumOfItemValuesSql(const QString &alias)
{
    return asDoubleSql(QStringLiteral("SUM(%1)").arg(itemCentsSql(alias, QString())));
}

QString itemCommissionSql(const QString &alias)
{
    return asDoubleSql(itemCommissionCentsSql(alias, storedPercent(alias)));
}

QString sumOfItemCommissionsSql(const QString &alias)
{
    return sumOfItemCommissionsAtSql(alias, storedPercent(alias));
}

QString sumOfItemCommissionsAtSql(const QString &alias, const QString &percent)
{
    return asDoubleSql(QStringLiteral("SUM(%1)").arg(itemCommissionCentsSql(alias, percent)));
}

QString sumOfPaymentsSql(const QString &alias)
{
    return asDoubleSql(QStringLiteral("SUM(%1)").arg(centsSql(alias + QStringLiteral(".paymentvalue"))));
}

QString keptValueCentsSql(const QString &alias)
{
    return QStringLiteral("(%1 * 100)").arg(itemCentsSql(alias, QString()));
}

QString keptTotalCentsSql(const QString &alias)
{
    return QStringLiteral("(%1 * 100)").arg(itemTotalCentsSql(alias));
}

QString keptCommissionCentsSql(const QString &alias)
{
    return QStringLiteral("(%1 * 100)").arg(itemCommissionCentsSql(alias, storedPercent(alias)));
}

QString keptPaymentCentsSql(const QString &alias)
{
    return QStringLiteral("(%1 * 100)").arg(centsSql(alias + QStringLiteral(".paymentvalue")));
}

// Divided in DECIMAL, exactly (two decimals), then converted once, as the
// sums of DECIMAL cents are.
QString moneyOfCentsSql(const QString &cents)
{
    return asDoubleSql(QStringLiteral("(%1) / 100").arg(cents));
}

} // namespace SpaMoney
