// SPDX-License-Identifier: GPL-3.0-or-later
// Copied into an installed tree's bin folder and run there: prints the language folder the
// programs find from that place and the languages it offers, one "base=native" per line.
#include "config/LangText.h"

#include <iostream>

int main() {
    std::cout << "folder " << LanguageFolder().string() << '\n';
    for (const TLanguageEntry& language : ListLanguages())
        std::cout << language.BaseName << '=' << language.NativeName << '\n';
    return 0;
}
