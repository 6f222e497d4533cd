// The simulated registry: keys, values with their type and bytes, handles with access rights,
// keys that refuse rights, and .reg files ("Windows Registry Editor Version 5.00") in and out.
#pragma once

#include "platform/registry.h"
#include "platform/sim/text.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using win::BYTE;
using win::DWORD;
using win::HKEY;
using win::LONG;
using win::REGSAM;

struct RegValue {
    std::u16string name; // as first written; lookups ignore case
    DWORD type = win::REG_NONE;
    std::vector<BYTE> data;
};

// A malformed .reg file: the message names the file and the line.
class RegFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Set-up and inspection for tests and scenarios. Paths are "Software\Korvane\Orientix".
    void SetValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
                  std::vector<BYTE> data);
    void SetDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value);
    // Stores the text with its terminating zero, as RegSetValueExW callers do.
    void SetString(HKEY root, std::u16string_view path, std::u16string_view name,
                   std::u16string_view text, DWORD type = win::REG_SZ);
    void CreateKey(HKEY root, std::u16string_view path);
    void DeleteKey(HKEY root, std::u16string_view path);
    void DeleteValue(HKEY root, std::u16string_view path, std::u16string_view name);
    bool KeyExists(HKEY root, std::u16string_view path) const;
    std::optional<RegValue> GetValue(HKEY root, std::u16string_view path,
                                     std::u16string_view name) const;
    std::optional<DWORD> GetDword(HKEY root, std::u16string_view path,
                                  std::u16string_view name) const;
    // Opening or creating the key (which must exist or is created) with any of these rights
    // fails with ERROR_ACCESS_DENIED, as for a user whom the key's ACL does not grant them.
    void DenyAccess(HKEY root, std::u16string_view path, REGSAM rights);
    // Writes through handles of the key, also ones opened before, fail with
    // ERROR_ACCESS_DENIED (a key whose rights were taken away while it was open, a full or
    // read-only hive); opening it still succeeds.
    void RefuseWrites(HKEY root, std::u16string_view path, bool refuse = true);
    std::size_t OpenHandleCount() const { return handles_.size(); }

    // .reg files: UTF-16LE with BOM as regedit writes them, or UTF-8 written by hand.
    void LoadRegFile(const std::filesystem::path& file);
    void LoadRegText(std::u16string_view text, std::string_view sourceName = "<inline>");
    std::u16string ToRegText() const;
    void SaveRegFile(const std::filesystem::path& file) const; // UTF-16LE with BOM

    // The Advapi32 operations, as the seam's sim backend calls them.
    LONG OpenKey(HKEY key, const char16_t* subKey, REGSAM desired, HKEY* result);
    LONG CreateKeyEx(HKEY key, const char16_t* subKey, REGSAM desired, HKEY* result,
                     DWORD* disposition);
    LONG QueryValue(HKEY key, const char16_t* name, DWORD* type, BYTE* data, DWORD* dataSize);
    LONG SetValueEx(HKEY key, const char16_t* name, DWORD type, const BYTE* data, DWORD size);
    LONG DeleteValueEx(HKEY key, const char16_t* name);
    LONG DeleteTree(HKEY key, const char16_t* subKey);
    LONG CloseKey(HKEY key);
    LONG NotifyChangeKeyValue(HKEY key, bool watchSubtree, DWORD filter, win::HANDLE event,
                              bool asynchronous);
    // How many Advapi32 registry calls the program has made.
    std::uint64_t CallCount() const { return calls_; }
    void CountCall() { ++calls_; }
    // While set, RegNotifyChangeKeyValue fails with ERROR_NO_SYSTEM_RESOURCES, as when the
    // kernel's pool for the waits is used up.
    bool notificationsRefused = false;
    // The change notifications waiting for a change.
    std::size_t PendingNotificationCount() const { return watches_.size(); }

private:
    struct Node {
        std::u16string name;
        std::map<std::u16string, std::shared_ptr<Node>, NoCaseLess> subkeys;
        std::map<std::u16string, RegValue, NoCaseLess> values;
        REGSAM denied = 0;
        bool writesRefused = false;
        bool deleted = false;
    };
    struct Handle {
        std::shared_ptr<Node> node;
        REGSAM access = 0;
    };

    struct Watch {
        HKEY handle;
        std::shared_ptr<Node> node;
        bool subtree;
        DWORD filter;
        win::HANDLE event;
    };

    std::shared_ptr<Node> Root(HKEY root) const;
    // A change of the node's values (REG_NOTIFY_CHANGE_LAST_SET) or subkeys
    // (REG_NOTIFY_CHANGE_NAME): the watches of the node, and of the keys above it that watch
    // their subtree, are signalled and end.
    void Changed(const Node& node, DWORD what);
    // Deletes the subkey and everything below it, the deepest keys first, as RegDeleteTreeW
    // does: each deletion is a change of names in the key above it. As in Wine's server, a
    // watch on a deleted key's own handle is not signalled (it ends only when the handle is
    // closed); a key that had subkeys signals its own watches as those go first.
    void RemoveSubkey(Node& parent, std::u16string name);
    void Fire(const std::function<bool(const Watch&)>& which);
    static bool Contains(const Node& tree, const Node& node);
    std::shared_ptr<Node> Resolve(HKEY key, REGSAM* access) const;
    // The live key behind a handle, or the error a Windows call answers for the handle.
    LONG Live(HKEY key, std::shared_ptr<Node>* node, REGSAM* access) const;
    std::shared_ptr<Node> Find(std::shared_ptr<Node> from, std::u16string_view path) const;
    std::shared_ptr<Node> Make(std::shared_ptr<Node> from, std::u16string_view path);
    HKEY NewHandle(std::shared_ptr<Node> node, REGSAM access);
    void WriteNode(std::u16string& out, const std::u16string& path, const Node& node) const;

    std::vector<std::pair<HKEY, std::shared_ptr<Node>>> roots_;
    std::map<HKEY, Handle> handles_;
    std::vector<Watch> watches_;
    std::uint64_t calls_ = 0;
    std::uintptr_t nextHandle_ = 0x1000;
};

} // namespace sim
