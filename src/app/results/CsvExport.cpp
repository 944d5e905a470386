// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/CsvExport.h"

#include "config/TextFormat.h"
#include "config/VisibleText.h"
#include "platform/LocaleInfo.h"

#include <QSaveFile>
#include <QString>

namespace {

std::string Line(const std::array<std::string, 4>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + TCsvExport::Field(fields[i]);
    return line + "\r\n";
}

} // namespace

std::string TCsvExport::Field(const std::string& Text) {
    std::string field = "\"";
    for (const char c : Text)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

std::string TCsvExport::BuildCsv(const THeaders& Headers, std::span<const TItemRow> Rows,
                                 const std::string& LocaleName) {
    const platform::TNumberSeparators separators = platform::NumberSeparators(LocaleName);
    std::string text = Line(Headers);
    for (const TItemRow& row : Rows) {
        const TDuplicateFile& file = *row.DupFile;
        // The path as the list shows it: a spreadsheet would otherwise show a reversed name
        // or break the record at a line break, and bytes that are not UTF-8 spoil the file.
        text += Line({VisibleText(file.FileName()), FormatFileSize(file.FileSize, separators),
                      DateTimeText(file.LastTime, LocaleName),
                      DateTimeText(file.CreateTime, LocaleName)});
    }
    return text;
}

std::string TCsvExport::WriteCsv(const std::string& FileName, const THeaders& Headers,
                                 std::span<const TItemRow> Rows) {
    const std::string text = BuildCsv(Headers, Rows);
    QSaveFile file(QString::fromStdString(FileName));
    // A file the user may write but whose folder he may not still gets written, in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        const std::string error = file.errorString().toStdString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString().toStdString();
    return {};
}
