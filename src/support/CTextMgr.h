// CTextMgr: keyed texts of one section of an INI file (setting.ini's "Daemon" texts, and the
// settings' integers read as text).
//
// Every lookup reads the file again. A text is at most 511 characters; the four characters
// backslash, r, backslash, n in it become a carriage return and a line feed (no other escape
// exists). The text returned stays valid until the next GetText on the same manager.
#pragma once

#include "platform/types.h"

class CTextMgr {
public:
    static constexpr int kNameSize = 260; // file path and section, with the zero
    static constexpr int kTextSize = 512; // a looked-up text, with the zero

    // Both names are cut to 259 characters.
    CTextMgr(const win::WCHAR* filePath, const win::WCHAR* sectionName);
    virtual ~CTextMgr();
    CTextMgr(const CTextMgr&) = delete;
    CTextMgr& operator=(const CTextMgr&) = delete;

    void SetSection(const win::WCHAR* sectionName);
    // Never null: the empty text when the file, the section or the key is missing.
    const win::WCHAR* GetText(const win::WCHAR* key);

private:
    win::WCHAR filePath[kNameSize];
    win::WCHAR section[kNameSize];
    win::WCHAR* textBuffer;
    int textBufferSize;
};
