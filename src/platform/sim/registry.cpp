/*
 * Keeps the simulated registry as a tree of nodes in memory and runs the Reg...W functions on it.
 * Each of those counts the call and passes it to the registry of the current Machine, where a
 * predefined key or an open handle is turned into its node. Paths are split at backslashes and
 * walked by Find, or by Make where missing keys are to be created. Changes to keys and values go
 * through Changed, which signals the matching watches and drops them, so a watch fires once. The
 * set-up methods take a root and a path instead of a handle and skip the access checks.
 */
#include "platform/sim/registry.h"

#include "platform/sim/machine.h"
#include "platform/sim/system_call.h"

#include <cstring>

namespace sim {

namespace {

constexpr LONG ERROR_KEY_DELETED = 1018;

std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    while (!path.empty()) {
        std::size_t cut = path.find(u'\\');
        std::u16string_view part = path.substr(0, cut);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (cut == std::u16string_view::npos) {
            break;
        }
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// A null name or subkey means the same as an empty one: the default value, or the key itself.
std::u16string_view View(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

struct RootName {
    const char16_t* name;
    HKEY key;
};

// The entry with the null name ends the table for the constructor's loop. LoadRegText matches root
// names against these spellings and ToRegText writes them.
const RootName* RootNames() {
    static const RootName names[] = {
        {u"HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
        {u"HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
        {u"HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
        {u"HKEY_USERS", win::HKEY_USERS},
        {nullptr, nullptr},
    };
    return names;
}

} // namespace

Registry::Registry() {
    for (const RootName* r = RootNames(); r->name != nullptr; ++r) {
        auto node = std::make_shared<Node>();
        node->name = r->name;
        roots_.emplace_back(r->key, node);
    }
}

Registry::~Registry() = default;

std::shared_ptr<Registry::Node> Registry::Root(HKEY root) const {
    for (const auto& [key, node] : roots_) {
        if (key == root) {
            return node;
        }
    }
    return nullptr;
}

// Predefined keys resolve without having been opened and carry full access. A node that has been
// deleted is still returned for its handle; Live adds the check for that.
std::shared_ptr<Registry::Node> Registry::Resolve(HKEY key, REGSAM* access) const {
    if (auto root = Root(key)) {
        if (access != nullptr) {
            *access = win::KEY_ALL_ACCESS;
        }
        return root;
    }
    auto it = handles_.find(key);
    if (it == handles_.end()) {
        return nullptr;
    }
    if (access != nullptr) {
        *access = it->second.access;
    }
    return it->second.node;
}

// Gives null when a part is missing, and takes a null from, so the result of Root can be passed
// straight in. An empty path gives from itself.
std::shared_ptr<Registry::Node> Registry::Find(std::shared_ptr<Node> from,
                                               std::u16string_view path) const {
    for (std::u16string_view part : SplitPath(path)) {
        if (!from) {
            return nullptr;
        }
        auto it = from->subkeys.find(part);
        from = it == from->subkeys.end() ? nullptr : it->second;
    }
    return from;
}

// Unlike Find, needs a from that isn't null, so callers must name a root from RootNames. Each key
// it adds is reported on its parent: creating A\B under a root reports first the root, then A.
std::shared_ptr<Registry::Node> Registry::Make(std::shared_ptr<Node> from,
                                               std::u16string_view path) {
    for (std::u16string_view part : SplitPath(path)) {
        auto it = from->subkeys.find(part);
        if (it == from->subkeys.end()) {
            auto node = std::make_shared<Node>();
            node->name = std::u16string(part);
            it = from->subkeys.emplace(node->name, node).first;
            Changed(*from, win::REG_NOTIFY_CHANGE_NAME);
        }
        from = it->second;
    }
    return from;
}

// The counter goes up by 4 and isn't turned back here, so a closed handle's number isn't given to
// another key. The handle shares ownership of the node, which therefore outlives its removal from
// the tree.
HKEY Registry::NewHandle(std::shared_ptr<Node> node, REGSAM access) {
    HKEY handle = reinterpret_cast<HKEY>(nextHandle_);
    nextHandle_ += 4;
    handles_[handle] = Handle{std::move(node), access};
    return handle;
}

// Compares addresses, not names, and tree counts as part of itself. A node already taken out of
// the tree isn't found, so a change has to be reported on one that is still in it.
bool Registry::Contains(const Node& tree, const Node& node) {
    if (&tree == &node) {
        return true;
    }
    for (const auto& [name, child] : tree.subkeys) {
        if (Contains(*child, node)) {
            return true;
        }
    }
    return false;
}

// A watch is used up by firing: it leaves the list and must be registered anew. The events are
// gathered first and signalled once the list has settled, so SetEvent doesn't run in the middle of
// erase_if.
void Registry::Fire(const std::function<bool(const Watch&)>& which) {
    std::vector<win::HANDLE> events;
    std::erase_if(watches_, [&](const Watch& watch) {
        if (!which(watch)) {
            return false;
        }
        events.push_back(watch.event);
        return true;
    });
    for (win::HANDLE event : events) {
        Machine::Current().kernel.SetEvent(event);
    }
}

void Registry::Changed(const Node& node, DWORD what) {
    if (watches_.empty()) {
        return;
    }
    Fire([&](const Watch& watch) {
        return (watch.filter & what) != 0 &&
               (watch.node.get() == &node || (watch.subtree && Contains(*watch.node, node)));
    });
}

// Works from the deepest keys up, so that a removal inside the subtree is reported while its
// parent still hangs in the tree, where subtree watches further up can find it. name is a copy
// because callers take it from the entry that is erased here.
void Registry::RemoveSubkey(Node& parent, std::u16string name) {
    auto it = parent.subkeys.find(name);
    if (it == parent.subkeys.end()) {
        return;
    }
    std::shared_ptr<Node> node = it->second;
    while (!node->subkeys.empty()) {
        std::u16string child = node->subkeys.begin()->first;
        RemoveSubkey(*node, child);
    }
    // Handles may still share the node; the flag makes Live answer ERROR_KEY_DELETED for them.
    node->deleted = true;
    parent.subkeys.erase(it);
    Changed(parent, win::REG_NOTIFY_CHANGE_NAME);
}

// --- set-up and inspection ---

void Registry::SetValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
                        std::vector<BYTE> data) {
    // Creates missing keys and ignores denied rights and refused writes, but the change fires
    // watches just as one made through a handle does.
    auto node = Make(Root(root), path);
    RegValue& value = node->values[std::u16string(name)];
    // An empty name marks an entry just made by operator[], so an existing value keeps the
    // spelling it has. For the default value the assignment changes nothing.
    if (value.name.empty()) {
        value.name = std::u16string(name);
    }
    value.type = type;
    value.data = std::move(data);
    Changed(*node, win::REG_NOTIFY_CHANGE_LAST_SET);
}

void Registry::SetDword(HKEY root, std::u16string_view path, std::u16string_view name,
                        DWORD value) {
    std::vector<BYTE> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    SetValue(root, path, name, win::REG_DWORD, std::move(bytes));
}

void Registry::SetString(HKEY root, std::u16string_view path, std::u16string_view name,
                         std::u16string_view text, DWORD type) {
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    SetValue(root, path, name, type, std::move(bytes));
}

void Registry::CreateKey(HKEY root, std::u16string_view path) {
    Make(Root(root), path);
}

void Registry::DeleteKey(HKEY root, std::u16string_view path) {
    auto parts = SplitPath(path);
    if (parts.empty()) {
        return;
    }
    std::u16string_view leaf = parts.back();
    auto parent = Find(Root(root), path.substr(0, path.size() - leaf.size()));
    if (!parent) {
        return;
    }
    auto it = parent->subkeys.find(leaf);
    if (it != parent->subkeys.end()) {
        RemoveSubkey(*parent, it->first);
    }
}

void Registry::DeleteValue(HKEY root, std::u16string_view path, std::u16string_view name) {
    if (auto node = Find(Root(root), path)) {
        if (node->values.erase(std::u16string(name)) != 0) {
            Changed(*node, win::REG_NOTIFY_CHANGE_LAST_SET);
        }
    }
}

bool Registry::KeyExists(HKEY root, std::u16string_view path) const {
    return Find(Root(root), path) != nullptr;
}

std::optional<RegValue> Registry::GetValue(HKEY root, std::u16string_view path,
                                           std::u16string_view name) const {
    auto node = Find(Root(root), path);
    if (!node) {
        return std::nullopt;
    }
    auto it = node->values.find(name);
    if (it == node->values.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<DWORD> Registry::GetDword(HKEY root, std::u16string_view path,
                                        std::u16string_view name) const {
    auto value = GetValue(root, path, name);
    // A value of another type or length is treated like a missing one, not converted.
    if (!value || value->type != win::REG_DWORD || value->data.size() != 4) {
        return std::nullopt;
    }
    DWORD result = 0;
    std::memcpy(&result, value->data.data(), 4);
    return result;
}

// Rights add up over several calls and are checked when a key is opened or created, so handles
// already open keep the access they have. They are set on this key, not on the keys below it.
void Registry::DenyAccess(HKEY root, std::u16string_view path, REGSAM rights) {
    Make(Root(root), path)->denied |= rights;
}

// SetValueEx checks this on each write, so unlike DenyAccess it also affects handles that are
// already open. Passing false lifts it.
void Registry::RefuseWrites(HKEY root, std::u16string_view path, bool refuse) {
    Make(Root(root), path)->writesRefused = refuse;
}

// --- the Advapi32 operations ---

LONG Registry::Live(HKEY key, std::shared_ptr<Node>* node, REGSAM* access) const {
    *node = Resolve(key, access);
    if (!*node) {
        return win::ERROR_INVALID_HANDLE;
    }
    return (*node)->deleted ? ERROR_KEY_DELETED : win::ERROR_SUCCESS;
}

LONG Registry::OpenKey(HKEY key, const char16_t* subKey, REGSAM desired, HKEY* result) {
    if (result == nullptr) {
        return win::ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::shared_ptr<Node> base;
    if (LONG status = Live(key, &base, nullptr); status != win::ERROR_SUCCESS) {
        return status;
    }
    auto node = Find(base, View(subKey));
    if (!node) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    // The mask leaves the low 16 bits, the rights specific to keys. KEY_READ (0x20019) and
    // KEY_WRITE (0x20006) share 0x20000, so without the mask denying writes would refuse reads
    // too.
    if ((node->denied & desired & 0xFFFF) != 0) {
        return win::ERROR_ACCESS_DENIED;
    }
    *result = NewHandle(node, desired);
    return win::ERROR_SUCCESS;
}

LONG Registry::CreateKeyEx(HKEY key, const char16_t* subKey, REGSAM desired, HKEY* result,
                           DWORD* disposition) {
    if (result == nullptr) {
        return win::ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::shared_ptr<Node> node;
    if (LONG status = Live(key, &node, nullptr); status != win::ERROR_SUCCESS) {
        return status;
    }
    bool created = false;
    // Walks the path itself instead of calling Make, because the parent's KEY_CREATE_SUB_KEY must
    // be checked before a missing part is added, and disposition needs to know whether a key was
    // made.
    for (std::u16string_view part : SplitPath(View(subKey))) {
        auto it = node->subkeys.find(part);
        if (it != node->subkeys.end()) {
            node = it->second;
            continue;
        }
        if ((node->denied & win::KEY_CREATE_SUB_KEY) != 0) {
            return win::ERROR_ACCESS_DENIED;
        }
        auto child = std::make_shared<Node>();
        child->name = std::u16string(part);
        node->subkeys.emplace(child->name, child);
        Changed(*node, win::REG_NOTIFY_CHANGE_NAME);
        node = child;
        created = true;
    }
    if ((node->denied & desired & 0xFFFF) != 0) {
        return win::ERROR_ACCESS_DENIED;
    }
    *result = NewHandle(node, desired);
    if (disposition != nullptr) {
        *disposition = created ? win::REG_CREATED_NEW_KEY : win::REG_OPENED_EXISTING_KEY;
    }
    return win::ERROR_SUCCESS;
}

LONG Registry::QueryValue(HKEY key, const char16_t* name, DWORD* type, BYTE* data,
                          DWORD* dataSize) {
    REGSAM access = 0;
    std::shared_ptr<Node> node;
    if (LONG status = Live(key, &node, &access); status != win::ERROR_SUCCESS) {
        return status;
    }
    if ((access & win::KEY_QUERY_VALUE) == 0) {
        return win::ERROR_ACCESS_DENIED;
    }
    if (data != nullptr && dataSize == nullptr) {
        return win::ERROR_INVALID_PARAMETER;
    }
    auto it = node->values.find(View(name));
    if (it == node->values.end()) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    const RegValue& value = it->second;
    DWORD size = static_cast<DWORD>(value.data.size());
    if (type != nullptr) {
        *type = value.type;
    }
    // The type has been stored by now, and the size needed goes out with the error: a 6-byte value
    // and a 4-byte buffer give a dataSize of 6 and no data, so the caller can ask again with
    // enough room. A null data asks for type and size alone and succeeds.
    if (data != nullptr && *dataSize < size) {
        *dataSize = size;
        return win::ERROR_MORE_DATA;
    }
    // An empty vector may have a null data(), which memcpy must not be given.
    if (data != nullptr && size != 0) {
        std::memcpy(data, value.data.data(), size);
    }
    if (dataSize != nullptr) {
        *dataSize = size;
    }
    return win::ERROR_SUCCESS;
}

LONG Registry::SetValueEx(HKEY key, const char16_t* name, DWORD type, const BYTE* data,
                          DWORD size) {
    REGSAM access = 0;
    std::shared_ptr<Node> node;
    if (LONG status = Live(key, &node, &access); status != win::ERROR_SUCCESS) {
        return status;
    }
    if ((access & win::KEY_SET_VALUE) == 0 || node->writesRefused) {
        return win::ERROR_ACCESS_DENIED;
    }
    // Null data with size 0 is accepted and leaves the value empty. The bytes are stored as given,
    // with no terminator added to strings.
    if (data == nullptr && size != 0) {
        return win::ERROR_INVALID_PARAMETER;
    }
    std::u16string valueName(View(name));
    RegValue& value = node->values[valueName];
    if (value.name.empty()) {
        value.name = valueName;
    }
    value.type = type;
    value.data.assign(data, data + size);
    Changed(*node, win::REG_NOTIFY_CHANGE_LAST_SET);
    return win::ERROR_SUCCESS;
}

LONG Registry::DeleteValueEx(HKEY key, const char16_t* name) {
    REGSAM access = 0;
    std::shared_ptr<Node> node;
    if (LONG status = Live(key, &node, &access); status != win::ERROR_SUCCESS) {
        return status;
    }
    if ((access & win::KEY_SET_VALUE) == 0) {
        return win::ERROR_ACCESS_DENIED;
    }
    auto it = node->values.find(View(name));
    if (it == node->values.end()) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    node->values.erase(it);
    Changed(*node, win::REG_NOTIFY_CHANGE_LAST_SET);
    return win::ERROR_SUCCESS;
}

LONG Registry::DeleteTree(HKEY key, const char16_t* subKey) {
    auto base = Resolve(key, nullptr);
    if (!base) {
        return win::ERROR_INVALID_HANDLE;
    }
    auto parts = SplitPath(View(subKey));
    // Without a subkey the key is emptied but stays in place, and handles to it go on working.
    if (parts.empty()) {
        while (!base->subkeys.empty()) {
            std::u16string child = base->subkeys.begin()->first;
            RemoveSubkey(*base, child);
        }
        base->values.clear();
        // RemoveSubkey has already reported each subkey; this adds the cleared values and is sent
        // even when nothing was there.
        Changed(*base, win::REG_NOTIFY_CHANGE_NAME | win::REG_NOTIFY_CHANGE_LAST_SET);
        return win::ERROR_SUCCESS;
    }
    std::shared_ptr<Node> parent = base;
    // Stops one part short of the end: for A\B\C, parent ends up at B, and C is the key removed
    // below.
    for (std::size_t i = 0; i + 1 < parts.size() && parent; ++i) {
        auto it = parent->subkeys.find(parts[i]);
        parent = it == parent->subkeys.end() ? nullptr : it->second;
    }
    if (!parent) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    auto it = parent->subkeys.find(parts.back());
    if (it == parent->subkeys.end()) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    RemoveSubkey(*parent, it->first);
    return win::ERROR_SUCCESS;
}

LONG Registry::CloseKey(HKEY key) {
    if (Root(key)) {
        return win::ERROR_SUCCESS;
    }
    if (handles_.erase(key) != 1) {
        return win::ERROR_INVALID_HANDLE;
    }
    // A closed handle's notifications end, signalled.
    Fire([&](const Watch& watch) { return watch.handle == key; });
    return win::ERROR_SUCCESS;
}

LONG Registry::NotifyChangeKeyValue(HKEY key, bool watchSubtree, DWORD filter, win::HANDLE event,
                                    bool asynchronous) {
    REGSAM access = 0;
    std::shared_ptr<Node> node;
    if (LONG status = Live(key, &node, &access); status != win::ERROR_SUCCESS) {
        return status;
    }
    if (!asynchronous) {
        return win::ERROR_CALL_NOT_IMPLEMENTED; // a wait that nothing in the machine could end
    }
    // At least one of the low four bits must be set; 0x10000000 may be added but isn't enough
    // alone, since 0x10000000 & 0xF is 0. Other bits are refused.
    if (event == nullptr || !Machine::Current().kernel.Owns(event) || (filter & 0xF) == 0 ||
        (filter & ~DWORD(0x1000000F)) != 0) {
        return win::ERROR_INVALID_PARAMETER;
    }
    if ((access & win::KEY_NOTIFY) == 0) {
        return win::ERROR_ACCESS_DENIED;
    }
    if (notificationsRefused) {
        return 1450; // ERROR_NO_SYSTEM_RESOURCES
    }
    // The watch shares the node, which so outlives a deletion, and keeps the handle so that
    // CloseKey can end just the watches made through it.
    watches_.push_back(Watch{key, node, watchSubtree, filter, event});
    return win::ERROR_SUCCESS;
}

} // namespace sim

namespace win {

namespace {
sim::Registry& Reg() {
    return sim::Machine::Current().registry;
}
} // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, HKEY* result) {
    // Declared first so that it spans the whole call until the return. The count goes up before
    // the operation runs, so failed calls are counted too; the functions below follow the same
    // order.
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().OpenKey(key, subKey, desired, result);
}

// The reserved, class, options and security arguments are ignored, so an option such as
// REG_OPTION_VOLATILE has no effect.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired,
                     SECURITY_ATTRIBUTES*, HKEY* result, DWORD* disposition) {
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().CreateKeyEx(key, subKey, desired, result, disposition);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().QueryValue(key, valueName, type, data, dataSize);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().SetValueEx(key, valueName, type, data, dataSize);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().DeleteValueEx(key, valueName);
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().DeleteTree(key, subKey);
}

LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD notifyFilter, HANDLE event,
                             BOOL asynchronous) {
    sim::SystemCall call;
    Reg().CountCall();
    // A BOOL is an integer, and nonzero values other than 1 count as true as well.
    return Reg().NotifyChangeKeyValue(key, watchSubtree != 0, notifyFilter, event,
                                      asynchronous != 0);
}

LONG RegCloseKey(HKEY key) {
    sim::SystemCall call;
    Reg().CountCall();
    return Reg().CloseKey(key);
}

} // namespace win
