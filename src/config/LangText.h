#pragma once

#include <string>

/// Text of Key in Section of the current language file, falling back to English.ini and then
/// to Default. Texts are UTF-8; any thread may call it.
std::string GetLangText(const std::string& Section, const std::string& Key,
                        const std::string& Default);
