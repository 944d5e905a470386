/*
 * Maps each skip reason to its translated message, with English fallback text; a value outside the
 * enum gives an empty string.
 */
#include "app/RestoreReport.h"

#include "config/LangText.h"

std::string SkipReasonText(TSkipReason Reason) {
    switch (Reason) {
    case skNotAbsolute:
        return GetLangText("Message", "RestoreNotAbsolute", "not an absolute path");
    case skParentRef:
        return GetLangText("Message", "RestoreParentRef", "the path holds a \"..\" folder");
    case skLink:
        return GetLangText("Message", "RestoreLink", "a link");
    }
    return {};
}
