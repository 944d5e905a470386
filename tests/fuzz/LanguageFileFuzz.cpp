// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the language-file parser and the locale-name table: any bytes must
// parse without crashing, hanging or reading out of bounds.
#include "config/LanguageFile.h"
#include "config/LanguageIds.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const TLanguageFile file = TLanguageFile::Parse(bytes);
    for (const auto& [section, key] : file.Names()) {
        (void)file.Value(section, key);
    }
    (void)file.Value(u"Translation", u"LangCode");
    (void)LanguageIdForLocale(bytes.substr(0, 64));
    return 0;
}
