/*
 * Wraps one registry key handle, where a null handle means that no key is held and makes the reads
 * give their fallback, false or an empty string. Open and Create fill the handle only while it is
 * null, so a holder must be closed before it can take another key. The value methods work on
 * whatever key is held, and the destructor closes it on every way out of the caller's scope.
 */
#include "cclib/CcRegistry.h"

#include <cstring>

CcRegistry::~CcRegistry() {
    Close();
}

bool CcRegistry::Open(win::HKEY root, const win::WCHAR* path, win::REGSAM rights) {
    if (keyHandle != nullptr) {
        return false;
    }
    // The key goes into a local first, so the members change only after success.
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(root, path, 0, rights, &key) != win::ERROR_SUCCESS) {
        keyHandle = nullptr;
        return false;
    }
    keyHandle = key;
    accessMask = rights;
    return true;
}

bool CcRegistry::Create(win::HKEY root, const win::WCHAR* path) {
    if (keyHandle != nullptr) {
        return false; // a second key would leak the first
    }
    win::WCHAR emptyClass[1] = {0};
    win::HKEY key = nullptr;
    win::DWORD disposition = 0;
    if (win::RegCreateKeyExW(root, path, 0, emptyClass, win::REG_OPTION_NON_VOLATILE,
                             win::KEY_ALL_ACCESS, nullptr, &key,
                             &disposition) != win::ERROR_SUCCESS) {
        keyHandle = nullptr;
        return false;
    }
    // accessMask needs no update: it is KEY_ALL_ACCESS whenever no key is held, and that is what
    // was asked for here.
    keyHandle = key;
    return true;
}

// May be called repeatedly; the null handle stops a second RegCloseKey.
void CcRegistry::Close() {
    if (keyHandle != nullptr) {
        win::RegCloseKey(keyHandle);
        keyHandle = nullptr;
        accessMask = win::KEY_ALL_ACCESS;
    }
}

win::DWORD CcRegistry::QueryDword(const win::WCHAR* name, win::DWORD fallback) const {
    if (keyHandle == nullptr) {
        return fallback;
    }
    win::DWORD value = 0;
    win::DWORD type = win::REG_NONE;
    // On input the size limits the write to the 4 bytes of value; on output it is the size of the
    // stored data, checked below because a REG_DWORD can be stored shorter.
    win::DWORD size = sizeof(value);
    if (win::RegQueryValueExW(keyHandle, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value),
                              &size) != win::ERROR_SUCCESS ||
        type != win::REG_DWORD || size != sizeof(value)) {
        return fallback;
    }
    return value;
}

bool CcRegistry::HasValue(const win::WCHAR* name) const {
    return keyHandle != nullptr && win::RegQueryValueExW(keyHandle, name, nullptr, nullptr, nullptr,
                                                         nullptr) == win::ERROR_SUCCESS;
}

void CcRegistry::SetDword(const win::WCHAR* name, win::DWORD value) {
    if (keyHandle != nullptr) {
        win::RegSetValueExW(keyHandle, name, 0, win::REG_DWORD,
                            reinterpret_cast<const win::BYTE*>(&value), sizeof(value));
    }
}

CcString CcRegistry::QueryString(const win::WCHAR* name) const {
    CcString result;
    if (keyHandle == nullptr) {
        return result;
    }
    win::DWORD type = win::REG_NONE;
    // The first call passes no buffer and only fetches type and size in bytes.
    win::DWORD size = 0;
    if (win::RegQueryValueExW(keyHandle, name, nullptr, &type, nullptr, &size) !=
            win::ERROR_SUCCESS ||
        (type != win::REG_SZ && type != win::REG_EXPAND_SZ && type != win::REG_MULTI_SZ)) {
        return result;
    }
    // Room for every byte of the data (an odd count rounds up) and a terminating zero. The
    // buffer is zeroed first, so a value without a zero of its own still ends behind its data.
    int chars = static_cast<int>((size + 1) / 2) + 1;
    win::WCHAR* buffer = result.GetBuffer(chars);
    std::memset(buffer, 0, sizeof(win::WCHAR) * static_cast<std::size_t>(chars));
    win::DWORD readSize = size;
    win::RegQueryValueExW(keyHandle, name, nullptr, &type, reinterpret_cast<win::BYTE*>(buffer),
                          &readSize);
    // Sets the length to the first zero, which is what cuts a REG_MULTI_SZ down to its first
    // string.
    result.ReleaseBuffer();
    return result;
}
