// Money and the figures a ticket carries: each amount converted once, where it is cut, into a
// fixed-point value; posting and the commission reckon with the values and never read text.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "air/where.hpp"

namespace varnok::air {

// An amount of the record's currency in millionths of its unit: every amount a record writes
// (three decimals at most) and every sum of them is exact, and a posted column's value is the
// nearest to that exact amount, as the record's text gives it.
class Money {
public:
    static constexpr std::int64_t kPerUnit = 1'000'000;

    constexpr Money() = default;
    static constexpr Money units(std::int64_t whole) { return Money(whole * kPerUnit); }

    // A decimal as the record writes it: blanks about it, a sign, digits with an optional point
    // and an optional exponent. Nothing for any other text, for more than six decimals and for
    // an amount beyond a hundred thousand million.
    static std::optional<Money> parse(std::string_view text);
    // The amount a value comes to at three decimals, rounded as the books' "0.000" form rounds
    // (to four decimals, then to three, ties to even at each).
    static Money roundedToThousandths(long double value);

    // The value in extended precision: the same a conversion of its text gives, since both are
    // the one nearest to the exact amount.
    long double value() const { return static_cast<long double>(millionths_) / static_cast<long double>(kPerUnit); }
    // A double column's value, through the extended value as the columns have always taken it.
    double toDouble() const { return static_cast<double>(value()); }
    bool isZero() const { return millionths_ == 0; }

    // General form ("27.5", "100", "-3.25") and the books' form ("27.500").
    std::string general() const;
    std::string fixed() const;

    friend constexpr Money operator+(Money a, Money b) { return Money(a.millionths_ + b.millionths_); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.millionths_ - b.millionths_); }
    constexpr Money operator-() const { return Money(-millionths_); }
    Money& operator+=(Money other) {
        millionths_ += other.millionths_;
        return *this;
    }
    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(std::int64_t millionths) : millionths_(millionths) {}
    std::int64_t millionths_ = 0;
};

namespace detail {
std::optional<Money> figureValue(std::string_view text, const Money*);
std::optional<long double> figureValue(std::string_view text, const long double*);
[[noreturn]] void notAFigure(const std::string& written, const char* field, const Where& where);
}  // namespace detail

// A figure of a ticket: the text as the record (or the settling) writes it, kept for showing,
// and its value, converted when the figure is made. A text that is no figure keeps its failure
// for the moment a rule asks for the value: a figure no rule reads fails nobody, and one that is
// read fails naming its field and the place in the record it was cut from.
template <class V>
class Figure {
public:
    Figure() = default;
    // A figure from its text, cut from `where` (nowhere for one the program writes itself).
    Figure(std::string written, Where where = {})
        : written_(std::move(written)),
          value_(detail::figureValue(written_, static_cast<const V*>(nullptr))),
          where_(where) {}
    Figure(const char* written) : Figure(std::string(written)) {}
    // A figure worked out from others: its value, and the text the record's form gives it.
    static Figure of(V value, const std::string& written) {
        Figure f;
        f.written_ = written;
        f.value_ = value;
        return f;
    }

    // The value; a ConversionError naming `field` and the place when the text is no figure.
    V get(const char* field) const {
        if (!value_) detail::notAFigure(written_, field, where_);
        return *value_;
    }
    // The value, or nothing when the text is no figure.
    const std::optional<V>& converted() const { return value_; }
    const std::string& written() const { return written_; }
    bool empty() const { return written_.empty(); }
    const Where& where() const { return where_; }

private:
    std::string written_;
    std::optional<V> value_;
    Where where_;
};

// An amount of money, and a rate (a commission's percentage), which is no money.
using Amount = Figure<Money>;
using Rate = Figure<long double>;

// An amount worked out from others, written in general form ("27.5"); and one rounded to the
// books' three decimals and written so ("27.500").
inline Amount generalAmount(Money m) { return Amount::of(m, m.general()); }
inline Amount fixedAmount(long double value) {
    const Money m = Money::roundedToThousandths(value);
    return Amount::of(m, m.fixed());
}
inline Amount fixedAmount(Money m) { return fixedAmount(m.value()); }
// A rate as the settling works it out in double: the value its general text shows, which is what
// the old program's percentages always came to.
Rate generalRate(long double value);

}  // namespace varnok::air
