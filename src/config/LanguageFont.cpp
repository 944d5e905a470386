// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageFont.h"

#include <array>
#include <cctype>

namespace {

// One row of the name table; Name is compared without case.
struct TCharsetName {
    std::string_view Name;
    int Value;
};

// Searched in table order; the first name whose letters agree gives the number.
constexpr std::array CharsetNames{
    TCharsetName{"ANSI_CHARSET", 0},          TCharsetName{"DEFAULT_CHARSET", 1},
    TCharsetName{"SYMBOL_CHARSET", 2},        TCharsetName{"MAC_CHARSET", 77},
    TCharsetName{"SHIFTJIS_CHARSET", 128},    TCharsetName{"HANGEUL_CHARSET", 129},
    TCharsetName{"JOHAB_CHARSET", 130},       TCharsetName{"GB2312_CHARSET", 134},
    TCharsetName{"CHINESEBIG5_CHARSET", 136}, TCharsetName{"GREEK_CHARSET", 161},
    TCharsetName{"TURKISH_CHARSET", 162},     TCharsetName{"HEBREW_CHARSET", 177},
    TCharsetName{"ARABIC_CHARSET", 178},      TCharsetName{"BALTIC_CHARSET", 186},
    TCharsetName{"RUSSIAN_CHARSET", 204},     TCharsetName{"THAI_CHARSET", 222},
    TCharsetName{"EASTEUROPE_CHARSET", 238},  TCharsetName{"OEM_CHARSET", 255},
};

// Lengths are compared first so the loop can index both views alike; bytes go through unsigned
// char because toupper of a negative char is undefined.
bool SameLetters(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) {
        return false;
    }
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(A[i])) !=
            std::toupper(static_cast<unsigned char>(B[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Example: "gb2312_charset" matches the GB2312_CHARSET row through SameLetters; an empty or
// unknown name ends at LangCharset::Default.
int CharsetFromName(std::string_view Name) {
    for (const TCharsetName& entry : CharsetNames) {
        if (SameLetters(entry.Name, Name)) {
            return entry.Value;
        }
    }
    return LangCharset::Default;
}
