// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/SizeLimit.h"

#include <QRegularExpression>

namespace {

// A unit index outside SizeUnitFactors counts as a factor of 1.
std::int64_t FactorOf(int Unit) {
    return Unit >= 0 && Unit < static_cast<int>(SizeUnitFactors.size())
               ? SizeUnitFactors[static_cast<std::size_t>(Unit)]
               : 1;
}

bool IsWholeNumber(const QString& Number) {
    // \A and \z anchor the whole string, so inner or surrounding spaces fail the match;
    // ReadSizeLimit trims the text first.
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    return whole.match(Number).hasMatch();
}

// True when Number (a whole decimal number) times the unit's factor is Size.
bool GivesSize(const QString& Number, int Unit, std::int64_t Size) {
    // toLongLong reports a value outside qlonglong's range through fits, and
    // __builtin_mul_overflow catches a product that overflows.
    bool fits = false;
    const qlonglong number = Number.toLongLong(&fits);
    std::int64_t product = 0;
    return fits &&
           !__builtin_mul_overflow(static_cast<std::int64_t>(number), FactorOf(Unit), &product) &&
           product == Size;
}

TSizeField FieldForSize(const QString& Text, std::int64_t Size) {
    // -1 stands for no limit, and it gives an empty field.
    if (Size == -1)
        return {};
    static const QRegularExpression leading(QStringLiteral("\\A[+-]?[0-9]+"));
    // Only the leading signed digits of the stored text are used. Example: "15 xx" gives "15".
    const QString typed = leading.match(Text).captured();
    // The number as it was typed is kept if some unit reproduces Size with it; units are tried
    // from index 0 upwards.
    for (int unit = 0; !typed.isEmpty() && unit < static_cast<int>(SizeUnitFactors.size()); ++unit)
        if (GivesSize(typed, unit, Size))
            return {unit, typed};
    // Otherwise the largest unit whose factor divides Size exactly is chosen. Size 0 skips this
    // loop and is shown as "0" in unit 0.
    for (int unit = static_cast<int>(SizeUnitFactors.size()) - 1; unit > 0; --unit)
        if (Size != 0 && Size % FactorOf(unit) == 0)
            return {unit, QString::number(Size / FactorOf(unit))};
    return {0, QString::number(Size)};
}

} // namespace

TSizeLimit ReadSizeLimit(const QString& Number, int Unit, const QString& UnitText) {
    const QString number = Number.trimmed();
    if (number.isEmpty())
        return {};
    // Anything other than an optional sign and digits, such as "1.5" or "12a", is rejected.
    if (!IsWholeNumber(number))
        return {TSizeState::ssNotANumber, -1, {}};
    bool fits = false;
    const qlonglong value = number.toLongLong(&fits);
    std::int64_t size = 0;
    // A number beyond qlonglong's range, or a product that overflows, both count as too large.
    if (!fits || __builtin_mul_overflow(static_cast<std::int64_t>(value), FactorOf(Unit), &size))
        return {TSizeState::ssTooLarge, -1, {}};
    // A product of -1 would be mistaken for the no-limit value, so it is treated like an empty
    // field.
    if (size == -1)
        return {};
    // The stored text joins the number and the unit text with no separator; SizeFieldFor later
    // splits it by finding the unit text.
    return {TSizeState::ssLimit, size, (number + UnitText).toStdString()};
}

QRegularExpression SizeFieldPattern() {
    // The pattern allows surrounding spaces, an optional sign and zero or more digits, so an empty
    // or half-typed field matches.
    return QRegularExpression(QStringLiteral("\\s*[+-]?[0-9]*\\s*"));
}

TSizeField SizeFieldFor(const std::string& Text, std::int64_t Size, const QStringList& Units,
                        bool LastUnitWins) {
    // Without stored text, the field shows Size in unit 0, or stays empty when Size is negative.
    if (Text.empty())
        return {0, Size >= 0 ? QString::number(Size) : QString()};
    const QString stored = QString::fromStdString(Text);
    int found = -1;
    for (int unit = 0; unit < Units.size(); ++unit) {
        // Empty unit texts are skipped, since contains() would match them in any text.
        if (Units[unit].isEmpty() || !stored.contains(Units[unit]))
            continue;
        found = unit;
        if (!LastUnitWins)
            break;
    }
    if (found >= 0) {
        // This assumes the unit text ends the stored text. Example: "10xx" with unit text "xx"
        // leaves "10".
        const QString number = stored.left(stored.size() - Units[found].size());
        // The split is used only if the number times the unit's factor gives Size back; otherwise
        // the stored text does not match the value, and FieldForSize chooses the field instead.
        if (IsWholeNumber(number) && GivesSize(number, found, Size))
            return {found, number};
    }
    return FieldForSize(stored, Size);
}
