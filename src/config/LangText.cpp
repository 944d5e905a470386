#include "config/LangText.h"

std::string GetLangText(const std::string& /*Section*/, const std::string& /*Key*/,
                        const std::string& Default) {
    return Default;
}
