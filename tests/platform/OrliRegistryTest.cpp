// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OrliRegistry.h"

#include "../common/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Key path below the current-user root; later tests show that lookups of it ignore case.
const std::string kKey = "SOFTWARE\\Orlimen\\Tarnwick";

// Each test gets its own temporary folder and a store kept in Registry.json inside it; FreshStore
// builds another store over the same file, so reading through it proves the data reached the disk.
class OrliRegistryTest : public ::testing::Test {
protected:
    std::string StoreFile() const { return Folder / "Registry.json"; }
    std::shared_ptr<TRegistryStore> FreshStore() const {
        return std::make_shared<TRegistryStore>(StoreFile());
    }
    // Put writes raw bytes with any type code straight into the store, around the typed writers,
    // so tests can set up values such as a big-endian DWORD; a failed ASSERT here ends only Put,
    // not the calling test.
    void Put(const std::string& name, std::uint32_t type, const std::string& data) {
        ASSERT_EQ(Store->SetValue("HKEY_CURRENT_USER\\" + kKey, {name, type, data}), ERROR_SUCCESS);
    }

    TTempFolder Folder;
    // Folder is declared before Store, so it already exists when the initializer calls FreshStore
    // and reads its path.
    std::shared_ptr<TRegistryStore> Store = FreshStore();
};

// A first registry object writes one value with each typed writer and goes out of scope; every
// value is then read back through a new store over the same file.
TEST_F(OrliRegistryTest, TypedValuesSurviveInTheStoreFile) {
    {
        TOrliRegistry reg(Store);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        EXPECT_TRUE(reg.WriteString("Text", "Grüße"));
        EXPECT_TRUE(reg.WriteString("Bom", "\uFEFF!"));
        EXPECT_TRUE(reg.WriteExpandString("Path", "%HOME%/x"));
        EXPECT_TRUE(reg.WriteInteger("IsJP", -1));
        EXPECT_TRUE(reg.WriteBool("Flag", true));
        EXPECT_TRUE(reg.WriteInteger64("Big", 1LL << 40));
        EXPECT_TRUE(reg.WriteFloat("Float", 2.5));
        EXPECT_TRUE(reg.WriteCurrency("Money", 12.3456));
        EXPECT_TRUE(reg.WriteDateTime("When", 45000.75));
        EXPECT_TRUE(reg.WriteBinaryData("Blob", std::string("\0\x01\xFF", 3)));
    }
    // The path begins with a backslash, so it is looked up from the root, and its case differs
    // from the one written, so the match ignores case.
    TOrliRegistry reg(FreshStore());
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\ORLIMEN\\tarnwick"));
    std::string text, path, blob;
    std::int32_t number = 0;
    std::int64_t big = 0;
    bool flag = false;
    double real = 0, money = 0, when = 0;
    // Value names also ignore case: "text" finds "Text".
    EXPECT_TRUE(reg.ReadString("text", text));
    EXPECT_EQ(text, "Grüße");
    // A leading U+FEFF character is kept as data through the round trip and not dropped as a
    // byte-order mark.
    EXPECT_TRUE(reg.ReadString("Bom", text));
    EXPECT_EQ(text, "\uFEFF!");
    EXPECT_TRUE(reg.ReadString("Path", path));
    EXPECT_EQ(path, "%HOME%/x");
    EXPECT_TRUE(reg.ReadInteger("IsJP", number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(reg.ReadBool("Flag", flag) && flag);
    EXPECT_TRUE(reg.ReadInteger64("Big", big));
    EXPECT_EQ(big, 1LL << 40);
    EXPECT_TRUE(reg.ReadFloat("Float", real));
    EXPECT_EQ(real, 2.5);
    EXPECT_TRUE(reg.ReadCurrency("Money", money));
    EXPECT_DOUBLE_EQ(money, 12.3456);
    EXPECT_TRUE(reg.ReadDateTime("When", when));
    EXPECT_EQ(when, 45000.75);
    EXPECT_TRUE(reg.ReadBinaryData("Blob", blob));
    EXPECT_EQ(blob, std::string("\0\x01\xFF", 3));
    EXPECT_EQ(reg.GetDataType("Text"), REG_SZ);
    // The size is counted in UTF-16 bytes, not in the seven bytes "Grüße" takes as UTF-8.
    EXPECT_EQ(reg.GetDataSize("Text"), 12); // five UTF-16 units and the final NUL
    // -1 is the answer for a value that does not exist.
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    std::vector<std::string> names;
    EXPECT_TRUE(reg.GetValueNames(names));
    // Value names come back in the order they were written, not sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"Text", "Bom", "Path", "IsJP", "Flag", "Big",
                                               "Float", "Money", "When", "Blob"}));
}

// Raw bytes of one type, with the text GetDataAsString must give without and with the type prefix.
struct TTextCase {
    std::uint32_t Type;
    std::string Data;
    const char* Plain;
    const char* Prefixed;
};

TEST_F(OrliRegistryTest, GetDataAsStringByType) {
    // The prefixed form writes values in the style of .reg files. Traces: the REG_SZ bytes are
    // UTF-16LE, so the plain text stops at the first NUL unit and gives "ab"; the DWORD bytes 0A
    // 00 00 00 read little-endian give 10; the big-endian type is shown as raw hex, and its plain
    // number reads the bytes little-endian, 0x01000000 = 16777216; the QWORD has 1 in byte five,
    // 2^40 = 1099511627776; REG_MULTI_SZ has no text form and shows hex bytes even without the
    // prefix.
    const TTextCase cases[] = {
        {REG_SZ, std::string("a\0b\0\0\0c\0\0\0", 10), "ab", "ab"}, // ends at the first NUL
        {REG_EXPAND_SZ, std::string("%\0\0\0", 4), "%", "hex(2):25,00,00,00"},
        {REG_DWORD, std::string("\x0A\0\0\0", 4), "10", "dword:0000000a"},
        {REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4), "4294967295", "dword:ffffffff"},
        {REG_DWORD_BIG_ENDIAN, std::string("\0\0\0\x01", 4), "16777216", "hex(5):00,00,00,01"},
        {REG_QWORD, std::string("\0\0\0\0\0\x01\0\0", 8), "1099511627776",
         "hex(b):00,00,00,00,00,01,00,00"},
        {REG_BINARY, std::string("\x0A\xFF", 2), "0A,FF", "hex(3):0A,FF"},
        {REG_MULTI_SZ, std::string("a\0\0\0", 4), "61,00,00,00", "hex(7):61,00,00,00"},
        {REG_BINARY, std::string(), "", "hex(3):"},
    };
    TOrliRegistry reg(Store);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    for (const TTextCase& c : cases) {
        // The same name "V" is overwritten each round, so every round checks only the latest type
        // and bytes.
        Put("V", c.Type, c.Data);
        EXPECT_EQ(reg.GetDataAsString("V", false), c.Plain) << c.Type;
        EXPECT_EQ(reg.GetDataAsString("V", true), c.Prefixed) << c.Type;
    }
    // A missing value gives an empty string, with no prefix either.
    EXPECT_EQ(reg.GetDataAsString("Missing", true), "");
}

// A reader given a value of another type returns false and leaves its output argument as it was.
TEST_F(OrliRegistryTest, ReadersRefuseOtherTypesAndLeaveTheirOutput) {
    TOrliRegistry reg(Store);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Number", 5);
    reg.WriteString("Text", "x");
    Put("BigEndian", REG_DWORD_BIG_ENDIAN, std::string("\x01\0\0\0", 4));
    std::string text = "untouched";
    std::int32_t number = 42;
    EXPECT_FALSE(reg.ReadString("Number", text));
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(reg.ReadInteger("Text", number));
    EXPECT_EQ(number, 42);
    // No byte swap happens: the stored bytes 01 00 00 00 read little-endian give 1.
    EXPECT_TRUE(reg.ReadInteger("BigEndian", number)); // the bytes as stored
    EXPECT_EQ(number, 1);
}

TEST_F(OrliRegistryTest, KeyPathsAndCurrentPath) {
    TOrliRegistry reg(Store);
    // With no key open, a path without a leading backslash starts at the root.
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE");
    // The trailing backslash is dropped from the path that CurrentPath reports.
    ASSERT_TRUE(reg.OpenKey("Orlimen\\", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Orlimen");
    ASSERT_TRUE(reg.CreateKey("Tarnwick")); // the open key stays
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Orlimen");
    ASSERT_TRUE(reg.CreateKey("Alpha"));
    std::vector<std::string> names;
    EXPECT_TRUE(reg.GetKeyNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Tarnwick"}));
    // HasSubKeys reports on the open key, which now holds Alpha and Tarnwick; GetKeyNames lists
    // them sorted, not in the order they were made.
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_TRUE(reg.KeyExists("TARNWICK"));
    // With a leading backslash the path starts at the root, where there is no Tarnwick, and the
    // miss is kept in LastError.
    EXPECT_FALSE(reg.KeyExists("\\Tarnwick")); // from the root
    EXPECT_EQ(reg.LastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(reg.OpenKey("\\Software\\orlimen\\tarnwick", false));
    // CurrentPath keeps the case given in the call, without the leading backslash, not the case of
    // the stored key.
    EXPECT_EQ(reg.CurrentPath(), "Software\\orlimen\\tarnwick");
    EXPECT_FALSE(reg.OpenKey("\\No\\Such", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\orlimen\\tarnwick"); // a failed open keeps the key
    // A doubled backslash makes an empty component, which is rejected even when creation is
    // allowed.
    EXPECT_FALSE(reg.OpenKey("a\\\\b", true));
    EXPECT_EQ(reg.LastError(), ERROR_INVALID_PARAMETER);
    // Changing the root closes the open key, so CurrentKey reads 0.
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_EQ(reg.CurrentKey(), 0u);
    EXPECT_EQ(reg.RootKeyName(), "HKEY_CLASSES_ROOT");
    // kKey exists only below HKEY_CURRENT_USER.
    EXPECT_FALSE(reg.KeyExists(kKey)); // a different root
}

// The store keeps a grant per key; this registry object asks for KEY_ALL_ACCESS together with the
// 64-bit view flag.
TEST_F(OrliRegistryTest, ReadOnlyOpenFallsBackToTheRightsTheKeyGrants) {
    const std::string full = "HKEY_CURRENT_USER\\" + kKey;
    bool created = false;
    ASSERT_EQ(Store->CreateKey(full, KEY_ALL_ACCESS, created), ERROR_SUCCESS);
    ASSERT_EQ(Store->SetGrant(full, KEY_QUERY_VALUE), ERROR_SUCCESS);
    TOrliRegistry reg(Store, KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    // A key that grants only query rights refuses both the checking read-only open and a normal
    // open.
    EXPECT_FALSE(reg.OpenKeyReadOnlyCheck(kKey));
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_EQ(reg.LastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    // Access narrows to the granted rights, and the view flag that was asked for is kept.
    EXPECT_EQ(reg.Access(), KEY_QUERY_VALUE | KEY_WOW64_64KEY);
    EXPECT_FALSE(reg.WriteString("x", "y"));
    EXPECT_EQ(reg.LastError(), ERROR_ACCESS_DENIED);
    std::vector<std::string> names;
    EXPECT_FALSE(reg.GetKeyNames(names)); // enumerating needs more than query

    // A second object built with the default access also opens read-only and takes the key's grant
    // as its access.
    ASSERT_EQ(Store->SetGrant(full, 0x20009), ERROR_SUCCESS);
    TOrliRegistry second(Store);
    ASSERT_TRUE(second.OpenKeyReadOnly(kKey));
    EXPECT_EQ(second.Access(), 0x20009u);
}

TEST_F(OrliRegistryTest, DeleteMoveAndRename) {
    TOrliRegistry reg(Store);
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    reg.WriteString("deep", "1");
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    reg.WriteInteger("top", 7);

    EXPECT_FALSE(reg.MoveKey("\\A", "\\A\\B\\Inside", true)); // into itself: never ends
    // The refused move leaves the source tree whole.
    EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));
    ASSERT_TRUE(reg.CreateKey("\\Taken"));
    // Moving onto a key that already exists fails instead of merging into it or replacing it.
    EXPECT_FALSE(reg.MoveKey("\\A", "\\Taken", true));
    EXPECT_EQ(reg.LastError(), ERROR_ALREADY_EXISTS);
    // The move carries the whole tree, sub-keys and values alike, and removes the source.
    ASSERT_TRUE(reg.MoveKey("\\A", "\\Moved", true));
    EXPECT_FALSE(reg.KeyExists("\\A"));
    ASSERT_TRUE(reg.OpenKey("\\Moved\\B\\C", false));
    // Value lookup ignores case: "DEEP" finds "deep".
    EXPECT_EQ(reg.GetDataAsString("DEEP", false), "1");
    ASSERT_TRUE(reg.OpenKey("\\Moved", false));
    EXPECT_EQ(reg.GetDataAsString("top", false), "7");

    // "other" is written first, so renaming to "Other" collides with it when case is ignored.
    reg.WriteString("other", "o");
    EXPECT_FALSE(reg.RenameValue("top", "Other")); // the new name exists
    EXPECT_TRUE(reg.RenameValue("top", "renamed"));
    // The renamed value keeps its type.
    EXPECT_EQ(reg.GetDataType("renamed"), REG_DWORD);
    EXPECT_FALSE(reg.ValueExists("top"));
    EXPECT_FALSE(reg.RenameValue("missing", "x"));

    TOrliRegistry other(Store);
    // A second object on the same store deletes the tree that reg has open; reg notices on its
    // next write, so objects sharing one store see each other's changes.
    ASSERT_TRUE(other.DeleteKey("\\Moved"));
    EXPECT_FALSE(other.KeyExists("\\Moved\\B\\C"));
    EXPECT_FALSE(reg.WriteString("late", "x")); // its key is gone
    EXPECT_EQ(reg.LastError(), ERROR_KEY_DELETED);
    EXPECT_FALSE(other.DeleteKey("\\")); // a root cannot go
}

TEST_F(OrliRegistryTest, OneCallReadersAnswerDefaults) {
    // SetDefault installs the store used by registry objects built without one and by the one-call
    // readers; it is reset to null at the end.
    TRegistryStore::SetDefault(Store);
    {
        TOrliRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteInteger("IsJP", 1);
        reg.WriteString("Name", "x");
    }
    std::string text = "?";
    // RegReadInt returns the stored DWORD, or the given default -1 when the value is not a DWORD
    // or the key is missing.
    EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, kKey, "IsJP", true, -1), 1);
    EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, kKey, "Name", true, -1), -1); // not a DWORD
    EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, "SOFTWARE\\Missing", "IsJP", true, -1), -1);
    EXPECT_TRUE(RegReadText(HKEY_CURRENT_USER, kKey, "IsJP", true, text));
    EXPECT_EQ(text, "1");
    // With this argument false, a missing value still counts as success and sets the text to
    // empty.
    EXPECT_TRUE(RegReadText(HKEY_CURRENT_USER, kKey, "Missing", false, text));
    EXPECT_EQ(text, "");
    // kKey does not exist below HKEY_CLASSES_ROOT, so the read fails.
    EXPECT_FALSE(RegReadText(HKEY_CLASSES_ROOT, kKey, "IsJP", true, text));
    TRegistryStore::SetDefault(nullptr);
}

TEST_F(OrliRegistryTest, UnavailableOperationsFailWithACode) {
    TOrliRegistry reg(Store);
    std::string text;
    // Without an open key, reads fail with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(reg.ReadString("x", text)); // no key open
    EXPECT_EQ(reg.LastError(), ERROR_INVALID_HANDLE);
    using TCall = bool (*)(TOrliRegistry&);
    // Connecting to a remote registry and loading, unloading, saving, restoring or replacing a
    // hive each fail with ERROR_NOT_SUPPORTED and a message that is not empty.
    const TCall calls[] = {[](TOrliRegistry& r) { return r.RegistryConnect("\\\\server"); },
                           [](TOrliRegistry& r) { return r.LoadKey("k", "/tmp/hive"); },
                           [](TOrliRegistry& r) { return r.UnLoadKey("k"); },
                           [](TOrliRegistry& r) { return r.SaveKey("k", "/tmp/hive"); },
                           [](TOrliRegistry& r) { return r.RestoreKey("k", "/tmp/hive"); },
                           [](TOrliRegistry& r) { return r.ReplaceKey("k", "/tmp/a", "/tmp/b"); }};
    for (TCall call : calls) {
        EXPECT_FALSE(call(reg));
        EXPECT_EQ(reg.LastError(), ERROR_NOT_SUPPORTED);
        EXPECT_FALSE(reg.LastErrorMsg().empty());
    }
    // An unknown root handle has no name, and every open below it fails with ERROR_INVALID_HANDLE.
    reg.SetRootKey(0x1234);
    EXPECT_EQ(reg.RootKeyName(), "");
    EXPECT_FALSE(reg.OpenKey(kKey, true));
    EXPECT_EQ(reg.LastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegAccessFor("Software\\Wow6432Node\\X", true, true), KEY_READ); // never WOW64
    // For these two calls the result is read access and full access, and neither carries a view
    // flag.
    EXPECT_EQ(RegAccessFor("Software\\X", false, true), KEY_ALL_ACCESS);
}

TEST_F(OrliRegistryTest, DamagedOrUnwritableStores) {
    // The text stops after "x": with no closing brackets, the file as a whole is not JSON.
    Folder.Write("garbage.json",
                 "{\"keys\": [1, {\"path\": 5}, {\"path\": \"HKEY_CURRENT_USER\\\\Ok\","
                 " \"values\": [{\"name\": \"v\", \"type\": 4, \"hex\": \"0700\"},"
                 " {\"name\": \"bad\", \"type\": 1, \"hex\": \"zz\"}]}], \"x\": ");
    TOrliRegistry truncated(std::make_shared<TRegistryStore>(Folder / "garbage.json"));
    EXPECT_FALSE(truncated.OpenKey("Ok", false)); // not JSON at all: an empty store

    // The same content closed properly: entries of the wrong shape, a number and a numeric path,
    // are skipped, and so is a value whose hex does not decode, while the well-formed key and
    // value still load.
    Folder.Write("partial.json",
                 "{\"keys\": [1, {\"path\": 5}, {\"path\": \"HKEY_CURRENT_USER\\\\Ok\","
                 " \"values\": [{\"name\": \"v\", \"type\": 4, \"hex\": \"0700\"},"
                 " {\"name\": \"bad\", \"type\": 1, \"hex\": \"zz\"}]}]}");
    TOrliRegistry partial(std::make_shared<TRegistryStore>(Folder / "partial.json"));
    ASSERT_TRUE(partial.OpenKey("Ok", false));
    // Type 4 is REG_DWORD, and the bytes 07 00 read little-endian give 7.
    EXPECT_EQ(partial.GetDataAsString("v", false), "7");
    EXPECT_FALSE(partial.ValueExists("bad"));

    // A folder sits where the store file should be, so the store can be neither read nor written:
    // the open fails with access denied, and the folder is left in place.
    std::filesystem::create_directories(Folder / "dir.json");
    TOrliRegistry unreadable(std::make_shared<TRegistryStore>(Folder / "dir.json"));
    EXPECT_FALSE(unreadable.OpenKey(kKey, true));
    EXPECT_EQ(unreadable.LastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory(Folder / "dir.json"));

    Folder.Write("file", "");
    // The store's path runs through a regular file, so the file can never be made; the failed
    // create also leaves no key in memory.
    TOrliRegistry blocked(std::make_shared<TRegistryStore>(Folder / "file/Registry.json"));
    EXPECT_FALSE(blocked.OpenKey(kKey, true));
    EXPECT_FALSE(blocked.KeyExists(kKey)); // nothing half done
}

// A store of many values just below the read limit: a change writes it back in a form the
// next start can still read (indentation alone would push it over), and a change that would
// push it over is refused rather than leave a store that cannot be read.
TEST_F(OrliRegistryTest, AStoreNearTheReadLimitStaysReadable) {
    // Each value holds 180 characters, so 500 values make a key of roughly 100 KB in compact JSON.
    const std::string text(180, 't');
    std::string file = "{\"format\":\"tarnwick-registry\",\"version\":1,\"keys\":[";
    int values = 0;
    // The check runs before each key is added and stops at 1 MiB below MaxFileBytes; since one key
    // is far less than 1 MiB, the file stays below the limit.
    for (int key = 0; file.size() < TRegistryStore::MaxFileBytes - (1u << 20); ++key) {
        file += (key ? ",{" : "{") + std::string("\"path\":\"HKEY_CURRENT_USER\\\\Big\\\\K") +
                std::to_string(key) + "\",\"values\":[";
        for (int i = 0; i < 500; ++i, ++values)
            file += (i ? ",{" : "{") + std::string("\"name\":\"v") + std::to_string(i) +
                    "\",\"type\":1,\"text\":\"" + text + "\"}";
        file += "]}";
    }
    file += "]}";
    Folder.Write("Registry.json", file);
    // Every key holds exactly 500 values, so the number of keys follows from the number of values.
    const int keys = values / 500;

    auto store = FreshStore();
    // A small change must succeed, and the store then writes the whole file back.
    ASSERT_EQ(store->SetValue("HKEY_CURRENT_USER\\Big\\K0", {"new", REG_DWORD, "\x01\0\0\0"}),
              ERROR_SUCCESS);
    // Too much for the limit: refused, in memory and on disk.
    const std::string tooMuch(1u << 20, 'x');
    // 1 MiB of binary data cannot fit under the limit however compactly it is written, so the
    // write fails and the value is not kept in memory either.
    EXPECT_NE(store->SetValue("HKEY_CURRENT_USER\\Big\\K0", {"huge", REG_BINARY, tooMuch}),
              ERROR_SUCCESS);
    TRegValue value;
    EXPECT_EQ(store->QueryValue("HKEY_CURRENT_USER\\Big\\K0", "huge", value), ERROR_FILE_NOT_FOUND);

    // The file written back stays within the read limit.
    EXPECT_LE(std::filesystem::file_size(StoreFile()), TRegistryStore::MaxFileBytes);
    // A fresh store reloads the file: the small value, the last value of the last key and the full
    // count of keys must all be there, and the refused value must not.
    const auto again = FreshStore();
    ASSERT_EQ(again->QueryValue("HKEY_CURRENT_USER\\Big\\K0", "new", value), ERROR_SUCCESS);
    EXPECT_EQ(value.Type, REG_DWORD);
    const std::string last = "HKEY_CURRENT_USER\\Big\\K" + std::to_string(keys - 1);
    ASSERT_EQ(again->QueryValue(last, "v499", value), ERROR_SUCCESS);
    EXPECT_EQ(value.Type, REG_SZ);
    EXPECT_EQ(again->QueryValue("HKEY_CURRENT_USER\\Big\\K0", "huge", value), ERROR_FILE_NOT_FOUND);
    std::vector<std::string> names;
    ASSERT_EQ(again->SubKeyNames("HKEY_CURRENT_USER\\Big", names), ERROR_SUCCESS);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(keys));
}

} // namespace
