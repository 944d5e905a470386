// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../common/TempFolder.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

/// UTF-16LE bytes with byte-order mark and CR LF line ends for a UTF-8 text with "\n" lines,
/// as the language files are stored.
inline std::string Utf16File(const std::string& Utf8Text, bool Bom = true) {
    QString text = QString::fromStdString(Utf8Text);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    std::string bytes = Bom ? std::string("\xFF\xFE", 2) : std::string();
    for (QChar c : text) {
        bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
        bytes.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

/// A private folder of language files for one test, removed afterwards.
class TLanguageFolderTest : public ::testing::Test {
protected:
    void WriteBytes(const std::string& Name, const std::string& Bytes) const {
        std::ofstream(Folder / Name, std::ios::binary) << Bytes;
    }
    void WriteLanguage(const std::string& Name, const std::string& Utf8Text) const {
        WriteBytes(Name, Utf16File(Utf8Text));
    }

    TTempFolder FTempFolder;
    std::filesystem::path Folder{FTempFolder.Path()};
};
