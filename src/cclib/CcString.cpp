/*
 * Implements sharing and copy-on-write for the string blocks. Copies share a counted block, and a
 * writer that finds the count above 1 or the capacity too small moves to a block of its own first.
 * AllocBuffer only replaces charData, so the methods that grow or unshare a string keep the old
 * block until its text is copied and then release it. Direct writing goes through GetBuffer and
 * ends with ReleaseBuffer, which recomputes the length.
 */
#include "cclib/CcString.h"

#include "cclib/CcException.h"
#include "platform/strings.h"
#include "platform/sync.h"

#include <new>

namespace {

// The header and a single zero character, laid out as every other block.
struct EmptyBlock {
    CcStringData header;
    win::WCHAR zero[2];
};

// The count of -1 keeps this block out of the sharing branches, which ask for a count above 0, and
// the capacity of 0 sends any non-empty text to a new block.
EmptyBlock emptyStringData = {{-1, 0, 0}, {0, 0}};

// Rounds short lengths up so that small appends seldom reallocate: 65 gives 128, while 600 stays
// 600.
int CapacityFor(int length) {
    if (length <= 64) {
        return 64;
    }
    if (length <= 128) {
        return 128;
    }
    if (length <= 256) {
        return 256;
    }
    if (length <= 512) {
        return 512;
    }
    return length;
}

} // namespace

const CcStringData* CcString::EmptyData() {
    return &emptyStringData.header;
}

CcString::CcString() : charData(emptyStringData.header.Chars()) {}

CcString::CcString(const win::WCHAR* text) : CcString() {
    int n = text == nullptr ? 0 : win::lstrlenW(text);
    if (n != 0) {
        AllocBuffer(n);
        for (int i = 0; i < n; ++i) {
            charData[i] = text[i];
        }
    }
}

CcString::CcString(const CcString& other) : CcString() {
    CcStringData* block = other.Data();
    if (block->refCount > 0) {
        charData = other.charData;
        win::InterlockedIncrement(&block->refCount);
    } else {
        Assign(win::lstrlenW(other.charData), other.charData);
    }
}

CcString& CcString::operator=(const CcString& other) {
    // Strings already sharing a block are left alone; releasing first could free the very block
    // about to be shared.
    if (this != &other && charData != other.charData) {
        CcStringData* block = other.Data();
        if (block->refCount > 0) {
            Release();
            charData = other.charData;
            win::InterlockedIncrement(&block->refCount);
        } else {
            Assign(win::lstrlenW(other.charData), other.charData);
        }
    }
    return *this;
}

CcString::~CcString() {
    Release();
}

int CcString::GetLength() const {
    return Data()->length;
}

bool CcString::IsEmptyBlock() const {
    return Data() == &emptyStringData.header;
}

void CcString::ReleaseBlock(CcStringData* block) {
    if (block == &emptyStringData.header) {
        return;
    }
    // The decremented count is tested in the same atomic step, so just one of several holders
    // frees the block.
    if (win::InterlockedDecrement(&block->refCount) <= 0) {
        delete[] reinterpret_cast<unsigned char*>(block);
    }
}

void CcString::Release() {
    ReleaseBlock(Data());
    charData = emptyStringData.header.Chars();
}

// Does not release the current block: the caller must have saved it or hold the empty one. If
// memory runs out, charData is still unchanged.
void CcString::AllocBuffer(int length) {
    if (length <= 0) {
        charData = emptyStringData.header.Chars();
        return;
    }
    int capacity = CapacityFor(length);
    // The extra character is the terminating zero: a length of 10 gets capacity 64 and room for 65
    // characters.
    std::size_t bytes = sizeof(CcStringData) + sizeof(win::WCHAR) * (std::size_t(capacity) + 1);
    auto* raw = new (std::nothrow) unsigned char[bytes];
    if (raw == nullptr) {
        throw CcExceptionMemory();
    }
    auto* block = reinterpret_cast<CcStringData*>(raw);
    block->refCount = 1;
    block->length = length;
    block->capacity = capacity;
    block->Chars()[length] = 0;
    charData = block->Chars();
}

void CcString::Assign(int count, const win::WCHAR* text) {
    if (count < 0) {
        count = 0;
    }
    CcStringData* block = Data();
    if (block->refCount > 1 || count > block->capacity) {
        // The new block is taken before the old one is given up, so that text may point into
        // the old block.
        CcString fresh;
        fresh.AllocBuffer(count);
        for (int i = 0; i < count; ++i) {
            fresh.charData[i] = text[i];
        }
        Release();
        charData = fresh.charData;
        // The block now belongs to this string; without this reset the destructor of fresh would
        // free it.
        fresh.charData = emptyStringData.header.Chars();
        return;
    }
    if (IsEmptyBlock()) {
        return; // nothing to copy, and the shared empty block is never written
    }
    for (int i = 0; i < count; ++i) {
        charData[i] = text[i];
    }
    block->length = count;
    charData[count] = 0;
}

void CcString::Append(int count, const win::WCHAR* text) {
    if (count <= 0) {
        return;
    }
    CcStringData* block = Data();
    // The empty block fails this test, since its capacity is 0 and count is at least 1.
    if (block->refCount <= 1 && block->length + count <= block->capacity) {
        for (int i = 0; i < count; ++i) {
            charData[block->length + i] = text[i];
        }
        block->length += count;
        charData[block->length] = 0;
        return;
    }
    win::WCHAR* oldChars = charData;
    int oldLength = block->length;
    AllocBuffer(oldLength + count);
    for (int i = 0; i < oldLength; ++i) {
        charData[i] = oldChars[i];
    }
    for (int i = 0; i < count; ++i) {
        charData[oldLength + i] = text[i];
    }
    // Released last, because text may point into the old block.
    ReleaseBlock(block);
}

// Returns an unshared buffer for at least minimumCapacity characters, keeping the present text.
win::WCHAR* CcString::GetBuffer(int minimumCapacity) {
    CcStringData* block = Data();
    if (block->refCount > 1 || block->capacity < minimumCapacity) {
        win::WCHAR* oldChars = charData;
        int oldLength = block->length;
        AllocBuffer(minimumCapacity > oldLength ? minimumCapacity : oldLength);
        for (int i = 0; i < oldLength; ++i) {
            charData[i] = oldChars[i];
        }
        charData[oldLength] = 0;
        // AllocBuffer recorded the requested size as the length; the real text is still the old
        // one.
        Data()->length = oldLength;
        ReleaseBlock(block);
    }
    return charData;
}

void CcString::ReleaseBuffer() {
    if (IsEmptyBlock()) {
        return;
    }
    // The string may have been copied since GetBuffer, so it is unshared before its length
    // changes.
    if (Data()->refCount > 1) {
        CcStringData* shared = Data();
        win::WCHAR* oldChars = charData;
        int oldLength = shared->length;
        AllocBuffer(oldLength);
        for (int i = 0; i < oldLength; ++i) {
            charData[i] = oldChars[i];
        }
        ReleaseBlock(shared);
        // A shared block of length 0 leads back to the static empty block, which must not be
        // written.
        if (IsEmptyBlock()) {
            return;
        }
    }
    CcStringData* block = Data();
    // The writer may have filled the whole block: the search stops at the capacity, where the
    // block always has room for the terminating zero.
    int n = 0;
    while (n < block->capacity && charData[n] != 0) {
        ++n;
    }
    block->length = n;
    charData[n] = 0;
}
