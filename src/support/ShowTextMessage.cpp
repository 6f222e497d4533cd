#include "support/ShowTextMessage.h"

#include "platform/dialogs.h"
#include "platform/strings.h"
#include "support/CTextMgr.h"

namespace {
constexpr int kBoxTextSize = 260;
}

int ShowTextMessage(CTextMgr& textMgr, const win::WCHAR* textKey, win::UINT style) {
    // Each lookup reuses the manager's buffer: copy the caption before the text is looked up.
    win::WCHAR caption[kBoxTextSize];
    win::StringCchCopyW(caption, kBoxTextSize, textMgr.GetText(u"IDS_APP_TITLE"));
    win::WCHAR text[kBoxTextSize];
    win::StringCchCopyW(text, kBoxTextSize, textMgr.GetText(textKey));
    int answer = win::MessageBoxW(nullptr, text, caption, style);
    return answer == win::IDOK || answer == win::IDYES ? 1 : 0;
}
