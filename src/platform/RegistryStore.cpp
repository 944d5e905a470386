// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegistryStore.h"

#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/KnownFolders.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace {

using TTree = TRegistryStore::TTree;
using TKeyNode = TRegistryStore::TKeyNode;
using nlohmann::json;

// The only first components NormalizePath accepts. A matched root takes this spelling whatever
// case the caller used.
constexpr std::array<const char*, 7> kRootNames = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// gDefaultLock guards gDefault in both Default and SetDefault.
std::mutex gDefaultLock;
std::shared_ptr<TRegistryStore> gDefault;

// Counts UTF-8 code points by skipping continuation bytes of the form 10xxxxxx. For example, "é"
// is C3 A9, and A9 & C0 = 80, so it counts once.
std::size_t CharCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Always returns at least one part. For example, "A\\\\B" gives "A", "", "B", and an empty path
// gives one empty part.
std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = path.find('\\', start);
        parts.push_back(path.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos)
            return parts;
        start = pos + 1;
    }
}

std::string LastComponent(const std::string& path) {
    const std::size_t pos = path.rfind('\\');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Strictly below: folded must be longer and have a backslash right after the folder's text. For
// example, "a\\b\\c" is inside "a\\b", but "a\\bc" is not.
bool IsInside(const std::string& folded, const std::string& folderFolded) {
    return folded.size() > folderFolded.size() && folded[folderFolded.size()] == '\\' &&
           folded.compare(0, folderFolded.size(), folderFolded) == 0;
}

// Every key strictly below folded, in tree order.
template <class TVisit>
void ForEachBelow(const TTree& tree, const std::string& folded, TVisit visit) {
    // The tree is ordered by folded key (it has lower_bound), so all keys sharing the prefix form
    // one run that starts at lower_bound.
    const std::string prefix = folded + "\\";
    for (auto it = tree.lower_bound(prefix);
         it != tree.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        visit(it->first, it->second);
}

// Creates every missing ancestor in turn. An existing node keeps its Path, so the first spelling
// of a key wins. For example, "HKEY_CURRENT_USER\\Software\\X" ensures three nodes.
void EnsureChain(TTree& tree, const std::string& normal) {
    std::string path;
    for (std::string_view part : SplitComponents(normal)) {
        path += path.empty() ? std::string(part) : "\\" + std::string(part);
        auto [it, added] = tree.try_emplace(platform::FoldCase(path));
        if (added)
            it->second.Path = path;
    }
}

TTree RootsOnly() {
    TTree tree;
    for (const char* root : kRootNames)
        EnsureChain(tree, root);
    return tree;
}

void PutValue(TKeyNode& node, const TRegValue& value) {
    const std::string folded = platform::FoldCase(value.Name);
    // A folded name gets its rank only once, so overwriting a value keeps its place. For example,
    // with NextOrder 3 a new name gets rank 3 and NextOrder becomes 4, and setting it again
    // changes neither.
    if (node.Order.try_emplace(folded, node.NextOrder).second)
        ++node.NextOrder;
    node.Values[folded] = value;
}

bool ValidValueName(const std::string& name) {
    // The length limit counts characters, not bytes.
    return platform::IsValidUtf8(name) && CharCount(name) <= TRegistryStore::MaxValueNameChars;
}

// --- the store file ------------------------------------------------------------------------

std::string HexText(const std::string& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts upper- and lower-case digits, and an odd length or any non-hex character returns false.
// data is cleared first, so after a failure it holds only the bytes decoded so far.
bool HexData(const std::string& text, std::string& data) {
    if (text.size() % 2 != 0)
        return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    data.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        data += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::string TextToRegSz(const std::string& text) {
    // The two zero bytes form the terminating UTF-16 NUL.
    return platform::Utf8ToUtf16(text) + std::string(2, '\0');
}

// The value's text when it is exactly one NUL-terminated UTF-16 string; the store file then
// shows it readably.
bool RegSzToText(const TRegValue& value, std::string& text) {
    // Only string types whose data has an even length of at least 2 bytes can be shown as text.
    if ((value.Type != REG_SZ && value.Type != REG_EXPAND_SZ) || value.Data.size() < 2 ||
        value.Data.size() % 2 != 0)
        return false;
    text = platform::Utf16ToUtf8(std::string_view(value.Data).substr(0, value.Data.size() - 2));
    // The round trip has to give back exactly the stored bytes. Data whose last two bytes are not
    // zero, or that does not convert cleanly, fails the check and is written as hex.
    return TextToRegSz(text) == value.Data;
}

void ParseValue(const json& item, TKeyNode& node) {
    if (!item.is_object())
        return;
    const auto name = item.find("name");
    const auto type = item.find("type");
    // Items lacking a name or type, or whose type does not fit in 32 bits, are skipped without
    // error.
    if (name == item.end() || !name->is_string() || type == item.end() ||
        !type->is_number_unsigned() || type->get<std::uint64_t>() > 0xFFFFFFFFu)
        return;
    TRegValue value{
        name->get<std::string>(), static_cast<std::uint32_t>(type->get<std::uint64_t>()), {}};
    // Of two values whose names differ only in case, the first one in the file wins.
    if (!ValidValueName(value.Name) || node.Values.count(platform::FoldCase(value.Name)) != 0)
        return;
    const auto text = item.find("text");
    const auto hex = item.find("hex");
    // text is used over hex when both are present.
    if (text != item.end() && text->is_string())
        value.Data = TextToRegSz(text->get<std::string>());
    else if (hex == item.end() || !hex->is_string() ||
             !HexData(hex->get<std::string>(), value.Data))
        return;
    PutValue(node, value);
}

void ParseKey(const json& item, TTree& tree) {
    if (!item.is_object())
        return;
    const auto path = item.find("path");
    std::string normal;
    // A key whose path fails NormalizePath is skipped, and EnsureChain then creates any ancestors
    // the file does not list.
    if (path == item.end() || !path->is_string() ||
        !TRegistryStore::NormalizePath(path->get<std::string>(), normal))
        return;
    EnsureChain(tree, normal);
    TKeyNode& node = tree[platform::FoldCase(normal)];
    if (const auto grant = item.find("grant"); grant != item.end() && grant->is_number_unsigned())
        node.Grant = static_cast<std::uint32_t>(grant->get<std::uint64_t>());
    if (const auto values = item.find("values"); values != item.end() && values->is_array())
        for (const json& value : *values)
            ParseValue(value, node);
}

void ParseStore(std::string_view bytes, TTree& tree) {
    // With exceptions turned off, malformed input gives a discarded value, which is not an object,
    // so nothing is loaded and the roots alone remain.
    const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object())
        return;
    if (const auto keys = doc.find("keys"); keys != doc.end() && keys->is_array())
        for (const json& item : *keys)
            ParseKey(item, tree);
}

json ValuesJson(const TKeyNode& node) {
    std::vector<const TRegValue*> ordered;
    for (const auto& [folded, value] : node.Values)
        ordered.push_back(&value);
    // Values are sorted by their Order rank, so the file keeps creation order rather than
    // folded-name order.
    std::sort(ordered.begin(), ordered.end(), [&](const TRegValue* a, const TRegValue* b) {
        return node.Order.at(platform::FoldCase(a->Name)) <
               node.Order.at(platform::FoldCase(b->Name));
    });
    json values = json::array();
    for (const TRegValue* value : ordered) {
        json item = {{"name", value->Name}, {"type", value->Type}};
        std::string text;
        if (RegSzToText(*value, text))
            item["text"] = text;
        else
            item["hex"] = HexText(value->Data);
        values.push_back(std::move(item));
    }
    return values;
}

std::string StoreBytes(const TTree& tree) {
    json keys = json::array();
    for (const auto& [folded, node] : tree) {
        const bool root = TRegistryStore::IsPredefinedRoot(node.Path);
        // A root with no values and full access is left out, because RootsOnly recreates it on
        // load.
        if (root && node.Values.empty() && node.Grant == KEY_ALL_ACCESS)
            continue;
        json item = {{"path", node.Path}};
        if (node.Grant != KEY_ALL_ACCESS)
            item["grant"] = node.Grant;
        if (!node.Values.empty())
            item["values"] = ValuesJson(node);
        keys.push_back(std::move(item));
    }
    // The replace handler substitutes invalid UTF-8 in names or text instead of throwing.
    const json doc = {{"format", "tarnwick-registry"}, {"version", 1}, {"keys", std::move(keys)}};
    // Compact: indentation would cost a large store a good part of its read limit.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace

// --- TRegistryStore -------------------------------------------------------------------------

TRegistryStore::TRegistryStore(std::string FileName)
    : FFileName(std::move(FileName)), FTree(RootsOnly()) {}

std::shared_ptr<TRegistryStore> TRegistryStore::FromBytes(std::string_view Bytes) {
    // An empty file name makes both LoadLocked and PersistLocked return early, so this store never
    // touches disk. FLoaded is set so that the parsed tree stays the one in use.
    auto store = std::make_shared<TRegistryStore>(std::string());
    ParseStore(Bytes, store->FTree);
    store->FLoaded = true;
    return store;
}

std::shared_ptr<TRegistryStore> TRegistryStore::Default() {
    std::lock_guard lock(gDefaultLock);
    // Created on the first call, and SetDefault may replace it later. Callers already holding the
    // old pointer keep that store.
    if (!gDefault)
        gDefault =
            std::make_shared<TRegistryStore>(platform::ConfigHome() + "/Tarnwick/Registry.json");
    return gDefault;
}

void TRegistryStore::SetDefault(std::shared_ptr<TRegistryStore> Store) {
    std::lock_guard lock(gDefaultLock);
    gDefault = std::move(Store);
}

std::string TRegistryStore::ToBytes() const {
    std::lock_guard lock(FLock);
    LoadLocked();
    return StoreBytes(FTree);
}

// The root takes its spelling from kRootNames and the other components are kept as given. At most
// MaxDepth components may follow the root. For example, "hkey_current_user\\Software" becomes
// "HKEY_CURRENT_USER\\Software".
bool TRegistryStore::NormalizePath(std::string_view Path, std::string& Normal) {
    if (!platform::IsValidUtf8(Path))
        return false;
    const std::vector<std::string_view> parts = SplitComponents(Path);
    if (parts.size() > MaxDepth + 1)
        return false;
    const auto root = std::find_if(kRootNames.begin(), kRootNames.end(), [&](const char* name) {
        return platform::SameTextFolded(parts[0], name);
    });
    if (root == kRootNames.end())
        return false;
    std::string normal = *root;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Empty parts from doubled or trailing backslashes are refused.
        if (parts[i].empty() || CharCount(parts[i]) > MaxKeyNameChars)
            return false;
        normal += "\\";
        normal += parts[i];
    }
    Normal = std::move(normal);
    return true;
}

bool TRegistryStore::IsPredefinedRoot(std::string_view NormalPath) {
    return std::any_of(kRootNames.begin(), kRootNames.end(),
                       [&](const char* name) { return NormalPath == name; });
}

// Runs under FLock. FLoaded is set before reading, so a failed read is not retried on the next
// call.
void TRegistryStore::LoadLocked() const {
    if (FLoaded)
        return;
    FLoaded = true;
    if (FFileName.empty())
        return;
    std::string bytes;
    switch (platform::ReadWholeFile(FFileName, MaxFileBytes, bytes)) {
    case platform::TReadResult::rrOk:
        ParseStore(bytes, FTree);
        break;
    case platform::TReadResult::rrMissing:
        // A missing file leaves only the roots, and the first change creates the file.
        break;
    // Never replace a store we could not read with an empty one.
    case platform::TReadResult::rrFailed:
        FReadOnly = true;
        break;
    }
}

// Serialises the candidate tree rather than FTree, so a change is checked and written before it is
// committed.
bool TRegistryStore::PersistLocked(const TTree& tree) const {
    if (FFileName.empty())
        return true;
    const std::string bytes = StoreBytes(tree);
    // A file the next start could not read would cost the whole store: refuse the change.
    if (bytes.size() > MaxFileBytes)
        return false;
    std::error_code ec;
    // The result of create_directories is ignored; a folder that could not be made shows up as a
    // failed WriteFileAtomically.
    std::filesystem::create_directories(std::filesystem::path(FFileName).parent_path(), ec);
    return platform::WriteFileAtomically(FFileName, bytes);
}

// Works on a copy of the tree. FTree is replaced only when both the change and the write succeed,
// so the memory and the file never disagree after a refused change.
template <class TChange> long TRegistryStore::Change(TChange change) {
    std::lock_guard lock(FLock);
    LoadLocked();
    if (FReadOnly)
        return ERROR_ACCESS_DENIED;
    TTree tree = FTree;
    if (const long rc = change(tree); rc != ERROR_SUCCESS)
        return rc;
    if (!PersistLocked(tree))
        return ERROR_ACCESS_DENIED;
    FTree = std::move(tree);
    return ERROR_SUCCESS;
}

// Every reader finds its key the same way: Missing when it does not exist.
template <class TRead>
long TRegistryStore::ReadKey(const std::string& Path, long Missing, TRead read) const {
    std::string normal;
    // Normalising happens before the lock is taken because it needs no shared state.
    if (!NormalizePath(Path, normal))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(FLock);
    LoadLocked();
    const std::string folded = platform::FoldCase(normal);
    const auto it = FTree.find(folded);
    if (it == FTree.end())
        return Missing;
    return read(folded, it->second);
}

// Every change to one key's values finds the key the same way.
template <class TEdit> long TRegistryStore::ChangeKey(const std::string& Normal, TEdit edit) {
    // A key that is gone by the time the change runs gives ERROR_KEY_DELETED, as readers of an
    // open key expect.
    return Change([&](TTree& tree) {
        const auto key = tree.find(platform::FoldCase(Normal));
        return key == tree.end() ? ERROR_KEY_DELETED : edit(key->second);
    });
}

std::vector<std::string> TRegistryStore::SubKeyNamesLocked(const std::string& Folded) const {
    std::vector<std::string> names;
    ForEachBelow(FTree, Folded, [&](const std::string& key, const TKeyNode& node) {
        // Keeps only direct children, the keys with no further backslash after the prefix. For
        // example, below "a", "a\\b" is kept and "a\\b\\c" is not. Each name comes from Path, so
        // it keeps the stored spelling.
        if (key.find('\\', Folded.size() + 1) == std::string::npos)
            names.push_back(LastComponent(node.Path));
    });
    return names;
}

long TRegistryStore::OpenKey(const std::string& Path, std::uint32_t Rights) const {
    return ReadKey(Path, ERROR_FILE_NOT_FOUND, [&](const std::string&, const TKeyNode& node) {
        // Bits in KEY_VIEW_BITS always pass, and every other requested bit must be in the key's
        // Grant.
        return (Rights & ~KEY_VIEW_BITS & ~node.Grant) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    });
}

long TRegistryStore::CreateKey(const std::string& Path, std::uint32_t Rights, bool& Created) {
    Created = false;
    std::string normal;
    if (!NormalizePath(Path, normal))
        return ERROR_INVALID_PARAMETER;
    // An existing key answers as OpenKey does (success or ERROR_ACCESS_DENIED) with Created false,
    // and only a missing key goes on to be created.
    if (const long rc = OpenKey(normal, Rights); rc != ERROR_FILE_NOT_FOUND)
        return rc;
    const long rc = Change([&](TTree& tree) {
        // The nearest existing ancestor must allow new subkeys.
        std::string parent = normal;
        // Strips the last component until an existing key is found or only the root is left. For
        // example, "HKEY_CURRENT_USER\\A\\B" with only the root present ends at
        // "HKEY_CURRENT_USER".
        while (tree.count(platform::FoldCase(parent)) == 0 &&
               parent.find('\\') != std::string::npos)
            parent.erase(parent.rfind('\\'));
        if ((tree[platform::FoldCase(parent)].Grant & KEY_CREATE_SUB_KEY) == 0)
            return ERROR_ACCESS_DENIED;
        EnsureChain(tree, normal);
        return ERROR_SUCCESS;
    });
    Created = rc == ERROR_SUCCESS;
    return rc;
}

long TRegistryStore::DeleteTree(const std::string& Path) {
    std::string normal;
    if (!NormalizePath(Path, normal))
        return ERROR_INVALID_PARAMETER;
    // Predefined roots can never be deleted.
    if (IsPredefinedRoot(normal))
        return ERROR_ACCESS_DENIED;
    const std::string folded = platform::FoldCase(normal);
    return Change([&](TTree& tree) {
        const auto it = tree.find(folded);
        if (it == tree.end())
            return ERROR_FILE_NOT_FOUND;
        if ((it->second.Grant & KEY_DELETE) == 0)
            return ERROR_ACCESS_DENIED;
        // Keys are collected first and erased afterwards, because erasing inside ForEachBelow
        // would break its iteration.
        std::vector<std::string> doomed{folded};
        ForEachBelow(tree, folded,
                     [&](const std::string& key, const TKeyNode&) { doomed.push_back(key); });
        for (const std::string& key : doomed)
            tree.erase(key);
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::MoveTree(const std::string& OldPath, const std::string& NewPath,
                              bool DeleteOld) {
    std::string oldNormal, newNormal;
    if (!NormalizePath(OldPath, oldNormal) || !NormalizePath(NewPath, newNormal))
        return ERROR_INVALID_PARAMETER;
    const std::string oldFolded = platform::FoldCase(oldNormal);
    const std::string newFolded = platform::FoldCase(newNormal);
    // Copying a key into itself would never end.
    if (IsInside(newFolded, oldFolded) || (DeleteOld && IsPredefinedRoot(oldNormal)))
        return ERROR_INVALID_PARAMETER;
    return Change([&](TTree& tree) {
        if (tree.count(oldFolded) == 0)
            return ERROR_FILE_NOT_FOUND;
        if (tree.count(newFolded) != 0)
            return ERROR_ALREADY_EXISTS;
        // The components past oldDepth are appended to newNormal. For example, with old
        // "HKEY_CURRENT_USER\\A" (depth 2) and new "HKEY_CURRENT_USER\\Z", source
        // "HKEY_CURRENT_USER\\A\\B\\C" becomes "HKEY_CURRENT_USER\\Z\\B\\C".
        const std::size_t oldDepth = SplitComponents(oldNormal).size();
        std::vector<const TKeyNode*> sources{&tree.at(oldFolded)};
        ForEachBelow(tree, oldFolded,
                     [&](const std::string&, const TKeyNode& node) { sources.push_back(&node); });
        // All copies are built before DeleteOld erases the nodes that the pointers in sources
        // refer to.
        TTree copies;
        for (const TKeyNode* source : sources) {
            std::string path = newNormal;
            const auto parts = SplitComponents(source->Path);
            for (std::size_t i = oldDepth; i < parts.size(); ++i)
                path += "\\" + std::string(parts[i]);
            TKeyNode copy = *source;
            copy.Path = path;
            copies[platform::FoldCase(path)] = std::move(copy);
        }
        if (DeleteOld) {
            std::vector<std::string> doomed{oldFolded};
            ForEachBelow(tree, oldFolded,
                         [&](const std::string& key, const TKeyNode&) { doomed.push_back(key); });
            for (const std::string& key : doomed)
                tree.erase(key);
        }
        // EnsureChain creates any missing ancestors of the new key, and the copy of the old key
        // then overwrites the new key's own node with its grant and values.
        EnsureChain(tree, newNormal);
        for (auto& [folded, node] : copies)
            tree[folded] = std::move(node);
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::SubKeyNames(const std::string& Path, std::vector<std::string>& Names) const {
    // A missing key gives ERROR_KEY_DELETED here, unlike OpenKey's ERROR_FILE_NOT_FOUND.
    return ReadKey(Path, ERROR_KEY_DELETED, [&](const std::string& folded, const TKeyNode&) {
        Names = SubKeyNamesLocked(folded);
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::ValueNames(const std::string& Path, std::vector<std::string>& Names) const {
    return ReadKey(Path, ERROR_KEY_DELETED, [&](const std::string&, const TKeyNode& node) {
        std::vector<std::pair<std::uint64_t, std::string>> ordered;
        for (const auto& [folded, value] : node.Values)
            ordered.emplace_back(node.Order.at(folded), value.Name);
        // Ranks are unique within a key because PutValue increments NextOrder for each new name,
        // so sorting the pairs orders by rank alone.
        std::sort(ordered.begin(), ordered.end());
        Names.clear();
        for (auto& entry : ordered)
            Names.push_back(std::move(entry.second));
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::Stats(const std::string& Path, TRegKeyStats& Stats) const {
    return ReadKey(Path, ERROR_KEY_DELETED, [&](const std::string& folded, const TKeyNode& node) {
        const std::vector<std::string> keys = SubKeyNamesLocked(folded);
        Stats = {};
        // Name lengths are counted in characters and data lengths in bytes.
        Stats.NumSubKeys = static_cast<std::uint32_t>(keys.size());
        for (const std::string& key : keys)
            Stats.MaxSubKeyLen =
                std::max(Stats.MaxSubKeyLen, static_cast<std::uint32_t>(CharCount(key)));
        Stats.NumValues = static_cast<std::uint32_t>(node.Values.size());
        for (const auto& [name, value] : node.Values) {
            Stats.MaxValueLen =
                std::max(Stats.MaxValueLen, static_cast<std::uint32_t>(CharCount(value.Name)));
            Stats.MaxDataLen =
                std::max(Stats.MaxDataLen, static_cast<std::uint32_t>(value.Data.size()));
        }
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::QueryValue(const std::string& Path, const std::string& Name,
                                TRegValue& Value) const {
    return ReadKey(Path, ERROR_KEY_DELETED, [&](const std::string&, const TKeyNode& node) {
        const auto value = node.Values.find(platform::FoldCase(Name));
        if (value == node.Values.end())
            return ERROR_FILE_NOT_FOUND;
        Value = value->second;
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::SetValue(const std::string& Path, const TRegValue& Value) {
    std::string normal;
    // Both path and name are validated before the lock is taken.
    if (!NormalizePath(Path, normal) || !ValidValueName(Value.Name))
        return ERROR_INVALID_PARAMETER;
    return ChangeKey(normal, [&](TKeyNode& node) {
        // A value keeps the spelling of its name from when it was created.
        TRegValue stored = Value;
        // The match ignores case. For example, with "Path" stored, setting "PATH" replaces its
        // data but keeps the name "Path".
        if (const auto old = node.Values.find(platform::FoldCase(Value.Name));
            old != node.Values.end())
            stored.Name = old->second.Name;
        PutValue(node, stored);
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::DeleteValue(const std::string& Path, const std::string& Name) {
    std::string normal;
    if (!NormalizePath(Path, normal))
        return ERROR_INVALID_PARAMETER;
    return ChangeKey(normal, [&](TKeyNode& node) {
        const std::string folded = platform::FoldCase(Name);
        if (node.Values.erase(folded) == 0)
            return ERROR_FILE_NOT_FOUND;
        // The rank goes too, so a later value with this name is placed last.
        node.Order.erase(folded);
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::RenameValue(const std::string& Path, const std::string& OldName,
                                 const std::string& NewName) {
    std::string normal;
    if (!NormalizePath(Path, normal) || !ValidValueName(NewName))
        return ERROR_INVALID_PARAMETER;
    return ChangeKey(normal, [&](TKeyNode& node) {
        const std::string oldFolded = platform::FoldCase(OldName);
        const auto old = node.Values.find(oldFolded);
        if (old == node.Values.end())
            return ERROR_FILE_NOT_FOUND;
        // The check uses the folded new name, so a name that differs from the old one only in case
        // also finds the old entry here.
        if (node.Values.count(platform::FoldCase(NewName)) != 0)
            return ERROR_ALREADY_EXISTS;
        TRegValue renamed = old->second;
        renamed.Name = NewName;
        node.Values.erase(old);
        node.Order.erase(oldFolded);
        // PutValue gives the renamed value a new rank, so it moves to the end of the value order.
        PutValue(node, renamed);
        return ERROR_SUCCESS;
    });
}

long TRegistryStore::SetGrant(const std::string& Path, std::uint32_t Rights) {
    std::string normal;
    if (!NormalizePath(Path, normal))
        return ERROR_INVALID_PARAMETER;
    // No right of the key is checked before its Grant is replaced.
    return Change([&](TTree& tree) {
        const auto key = tree.find(platform::FoldCase(normal));
        if (key == tree.end())
            return ERROR_FILE_NOT_FOUND;
        key->second.Grant = Rights;
        return ERROR_SUCCESS;
    });
}
