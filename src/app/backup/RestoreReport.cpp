// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/RestoreReport.h"

#include "config/LangText.h"

std::string SkipReasonText(TSkipReason Reason) {
    // Each reason has a translation key under "Message", with the English text as fallback.
    switch (Reason) {
    case skNotAbsolute:
        return GetLangText("Message", "RestoreNotAbsolute", "not an absolute path");
    case skParentRef:
        return GetLangText("Message", "RestoreParentRef", "the path holds a \"..\" folder");
    case skLink:
        return GetLangText("Message", "RestoreLink", "a link");
    case skNoSpace:
        return GetLangText("Message", "RestoreNoSpace", "not enough free space on the disk");
    case skKeptExisting:
        return GetLangText("Message", "RestoreKeptExisting",
                           "skipped: a different file stands at this path");
    }
    // A value outside the enum yields an empty text.
    return {};
}
