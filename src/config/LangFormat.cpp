// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangFormat.h"

QString FormatLangText(const QString& Pattern, std::initializer_list<std::int64_t> Values) {
    QString out;
    out.reserve(Pattern.size() + 16);
    auto next = Values.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern.at(i);
        const QChar following = i + 1 < Pattern.size() ? Pattern.at(i + 1) : QChar();
        if (c == u'%' && following == u'%') {
            out += u'%';
            ++i;
        } else if (c == u'%' && following == u'd' && next != Values.end()) {
            out += QString::number(*next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}
