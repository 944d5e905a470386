// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocaleInfo.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace platform {
namespace {

QLocale LocaleFor(const std::string& name) {
    return name.empty() ? QLocale::system() : QLocale(QString::fromStdString(name));
}

// Walks a Qt date-time pattern, handing each unquoted run of one letter to visit, which
// returns its replacement; quoted literals pass unchanged.
template <class TVisit> QString MapPatternTokens(const QString& pattern, TVisit visit) {
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end + 1;
            out += pattern.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype j = i;
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        out += c.isLetter() ? visit(c, j - i) : pattern.mid(i, j - i);
        i = j;
    }
    return out;
}

// Windows shows four-digit years in its short date; CLDR often gives two ("M/d/yy").
QString WidenYear(const QString& pattern) {
    return MapPatternTokens(pattern, [](QChar c, qsizetype n) {
        return c == u'y' && n == 2 ? QStringLiteral("yyyy") : QString(n, c);
    });
}

// CLDR's long time carries the zone ("HH:mm:ss t", "H:mm:ss (t)", "t HH:mm:ss"); our
// long time is hours, minutes and seconds only.
QString DropTimeZone(const QString& pattern) {
    QString out = MapPatternTokens(
        pattern, [](QChar c, qsizetype n) { return c == u't' ? QString() : QString(n, c); });
    out.remove(QStringLiteral("()"));
    return out.simplified();
}

} // namespace

TNumberSeparators NumberSeparators(const std::string& localeName) {
    const QLocale locale = LocaleFor(localeName);
    return {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

std::string ShortDatePattern(const std::string& localeName) {
    return WidenYear(LocaleFor(localeName).dateFormat(QLocale::ShortFormat)).toStdString();
}

std::string LongTimePattern(const std::string& localeName) {
    return DropTimeZone(LocaleFor(localeName).timeFormat(QLocale::LongFormat)).toStdString();
}

std::string ShortDateText(int year, int month, int day, const std::string& localeName) {
    const QLocale locale = LocaleFor(localeName);
    const QString pattern = WidenYear(locale.dateFormat(QLocale::ShortFormat));
    return locale.toString(QDate(year, month, day), pattern).toStdString();
}

std::string LongTimeText(int hour, int minute, int second, const std::string& localeName) {
    const QLocale locale = LocaleFor(localeName);
    const QString pattern = DropTimeZone(locale.timeFormat(QLocale::LongFormat));
    return locale.toString(QTime(hour, minute, second), pattern).toStdString();
}

} // namespace platform
