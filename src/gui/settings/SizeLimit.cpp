#include "gui/settings/SizeLimit.h"

#include <QRegularExpression>

TSizeLimit ReadSizeLimit(const QString& Number, int Unit, const QString& UnitText) {
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!whole.match(Number).hasMatch())
        return {};
    bool fits = false;
    const qlonglong number = Number.toLongLong(&fits);
    const std::int64_t factor = Unit >= 0 && Unit < static_cast<int>(SizeUnitFactors.size())
                                    ? SizeUnitFactors[static_cast<std::size_t>(Unit)]
                                    : 1;
    std::int64_t size = 0;
    if (!fits || __builtin_mul_overflow(static_cast<std::int64_t>(number), factor, &size))
        return {TSizeState::ssTooLarge, -1, {}};
    if (size == -1)
        return {};
    return {TSizeState::ssLimit, size, (Number + UnitText).toStdString()};
}

TSizeField SizeFieldFor(const std::string& Text, std::int64_t Size, const QStringList& Units,
                        bool LastUnitWins) {
    if (Text.empty())
        return {0, Size >= 0 ? QString::number(Size) : QString()};
    const QString stored = QString::fromStdString(Text);
    int found = -1;
    for (int unit = 0; unit < Units.size(); ++unit) {
        if (Units[unit].isEmpty() || !stored.contains(Units[unit]))
            continue;
        found = unit;
        if (!LastUnitWins)
            break;
    }
    if (found < 0)
        return {};
    return {found, stored.left(stored.size() - Units[found].size())};
}
