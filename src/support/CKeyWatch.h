// CKeyWatch: the registry's change notification on one key, kept across the key's deletion and
// creation. While the key is absent the nearest key above it is watched (with its subtree), so
// that the key's creation shows; while it exists, the key above it is watched as well, for its
// names only, because the deletion of a key without subkeys signals the watch above it and not
// necessarily the key's own. After every reported change the key is opened afresh.
#pragma once

#include "platform/types.h"

class CKeyWatch {
public:
    // `subtree`: changes in the key's subkeys count too.
    CKeyWatch(win::HKEY root, const win::WCHAR* path, bool subtree)
        : root(root), path(path), subtree(subtree) {}
    CKeyWatch(const CKeyWatch&) = delete;
    CKeyWatch& operator=(const CKeyWatch&) = delete;
    ~CKeyWatch();

    // Asks for the next change; false when that is not possible now (try again later).
    bool Arm();
    // Whether a change was reported since Arm; the watch then needs arming again.
    bool TakeChange();
    bool IsArmed() const { return armed; }
    // A wait elsewhere took this watch's signal (`handle` is what it woke on): the change
    // counts as reported, and the watch needs arming again.
    bool TakeSignal(win::HANDLE handle);
    // Signalled at a change while armed, for a loop that waits on it (null before the first Arm).
    win::HANDLE WaitHandle() const { return event; }
    // Whether the key itself is open (not only a key above it).
    bool IsOnKey() const { return onKey; }

private:
    void Close();

    win::HKEY root;
    const win::WCHAR* path;
    bool subtree;
    win::HKEY key = nullptr;
    win::HKEY above = nullptr;
    win::HANDLE event = nullptr;
    bool armed = false;
    bool onKey = false;
};
