/*
 * Adds the separator only where the last backslash is not already the final character.
 */
#include "cclib/CcStringPath.h"

#include "platform/strings.h"

void CcStringPath::AddBackslash() {
    int length = GetLength();
    if (length == 0) {
        return;
    }
    const win::WCHAR* last = win::wcsrchr(charData, u'\\');
    if (last == nullptr || last != charData + length - 1) {
        Append(1, u"\\");
    }
}
