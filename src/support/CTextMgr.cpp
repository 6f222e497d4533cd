/*
 * Looks up texts in one section of an INI file through a single buffer that belongs to the
 * manager. GetText overwrites that buffer at each call, then turns written line breaks into real
 * ones in place. SetSection affects later lookups only, and leaves the last text as it was.
 */
#include "support/CTextMgr.h"

#include "platform/profile.h"
#include "platform/strings.h"

#include <new>

namespace {

// Replaces each backslash-r-backslash-n, left to right and without overlap, by CR LF.
void ReplaceLineBreaks(win::WCHAR* text) {
    // Writing into the text being read is possible because four characters become two, so out
    // never passes in. A lone backslash is copied unchanged.
    win::WCHAR* out = text;
    for (const win::WCHAR* in = text; *in != 0;) {
        if (in[0] == u'\\' && in[1] == u'r' && in[2] == u'\\' && in[3] == u'n') {
            *out++ = u'\r';
            *out++ = u'\n';
            in += 4;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
}

} // namespace

CTextMgr::CTextMgr(const win::WCHAR* filePathText, const win::WCHAR* sectionName)
    : filePath{}, section{}, textBuffer(nullptr), textBufferSize(kTextSize) {
    win::StringCchCopyW(filePath, kNameSize, filePathText);
    win::StringCchCopyW(section, kNameSize, sectionName);
    // Without its buffer the manager still answers, with the empty text.
    textBuffer = new (std::nothrow) win::WCHAR[static_cast<unsigned>(textBufferSize)];
    if (textBuffer != nullptr) {
        textBuffer[0] = 0;
    }
}

CTextMgr::~CTextMgr() {
    delete[] textBuffer;
}

void CTextMgr::SetSection(const win::WCHAR* sectionName) {
    win::StringCchCopyW(section, kNameSize, sectionName);
}

const win::WCHAR* CTextMgr::GetText(const win::WCHAR* key) {
    if (textBuffer == nullptr) {
        return u"";
    }
    textBuffer[0] = 0;
    win::GetPrivateProfileStringW(section, key, u"", textBuffer,
                                  static_cast<win::DWORD>(textBufferSize), filePath);
    ReplaceLineBreaks(textBuffer);
    return textBuffer;
}
