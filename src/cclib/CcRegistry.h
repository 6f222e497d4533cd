// CcRegistry: holds one open registry key and reads and writes its values. Holders are local
// objects of the function that uses them; the destructor closes the key.
#pragma once

#include "cclib/CcString.h"
#include "platform/registry.h"

class CcRegistry {
public:
    CcRegistry() = default;
    CcRegistry(const CcRegistry&) = delete;
    CcRegistry& operator=(const CcRegistry&) = delete;
    virtual ~CcRegistry();

    // Fails, keeping the held key, when the holder already has one.
    bool Open(win::HKEY root, const win::WCHAR* path, win::REGSAM rights);
    // Opens the key with all-access rights, creating it when it does not exist.
    bool Create(win::HKEY root, const win::WCHAR* path);
    void Close();

    // The value when it is a 4-byte REG_DWORD; the fallback in every other case.
    win::DWORD QueryDword(const win::WCHAR* name, win::DWORD fallback) const;
    void SetDword(const win::WCHAR* name, win::DWORD value);
    // Whether the key holds a value of that name, of any type and size.
    bool HasValue(const win::WCHAR* name) const;
    // REG_SZ, REG_EXPAND_SZ (unexpanded) or the first string of a REG_MULTI_SZ; else empty.
    CcString QueryString(const win::WCHAR* name) const;

    bool IsOpen() const { return keyHandle != nullptr; }
    win::REGSAM GetAccessMask() const { return accessMask; }

private:
    win::HKEY keyHandle = nullptr;
    win::REGSAM accessMask = win::KEY_ALL_ACCESS;
};
