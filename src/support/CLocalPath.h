// CLocalPath: finds a data file in the language folder of the machine's system default language.
//
// Language.ini in the program folder maps language identifiers ("0x0407", four lowercase hex
// digits; the lookup ignores case) and "Default" to folder names below the program folder, in
// its section "Folder". Nothing is cached: every call reads Language.ini and tests the file again.
#pragma once

#include "platform/types.h"

class CLocalPath {
public:
    CLocalPath() = default;
    virtual ~CLocalPath() = default;

    // output: 260 characters. 1 with the data file's full path when the language's folder, or
    // else the default folder, holds it as a file; 0 with the empty text when neither does.
    int GetLocalFilePath(win::WCHAR* output, const win::WCHAR* fileName) const;
};
