// CcString: a reference-counted UTF-16 string with copy-on-write.
//
// The characters live in a block whose header (CcStringData) lies directly in front of them, so
// charData can be handed to any platform operation that takes a zero-terminated wide text.
// Every empty string points at the one static emptyStringData block, which is never counted
// and never released.
#pragma once

#include "platform/types.h"

struct CcStringData {
    win::LONG refCount; // holders sharing the block; -1 for emptyStringData
    win::LONG length;   // characters in use, without the terminating zero
    win::LONG capacity; // characters that fit, without the terminating zero

    win::WCHAR* Chars() { return reinterpret_cast<win::WCHAR*>(this + 1); }
};

static_assert(sizeof(CcStringData) == 12);

class CcString {
public:
    CcString();
    CcString(const win::WCHAR* text);
    CcString(const CcString& other);
    CcString& operator=(const CcString& other);
    virtual ~CcString();

    int GetLength() const;
    const win::WCHAR* c_str() const { return charData; }
    operator const win::WCHAR*() const { return charData; }

    void Assign(int count, const win::WCHAR* text);
    void Append(int count, const win::WCHAR* text);
    win::WCHAR* GetBuffer(int minimumCapacity);
    void ReleaseBuffer();
    void Release();

    // For tests and diagnostics: the block's header.
    const CcStringData* GetData() const { return Data(); }
    static const CcStringData* EmptyData();

protected:
    void AllocBuffer(int length);
    CcStringData* Data() const { return reinterpret_cast<CcStringData*>(charData) - 1; }
    bool IsEmptyBlock() const;
    static void ReleaseBlock(CcStringData* block);

    win::WCHAR* charData;
};
