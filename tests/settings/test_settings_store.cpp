// What every settings store must do, run against the store of the system it
// is built for: the settings file here, the registry on Windows.
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <stdexcept>

#include "tests/support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using nbx::RegData;
using nbx::RegistryKey;
using nbx::RegistryStore;
using nbx::RegValue;
using nbx::RegValueKind;

// The root is written out in full here, while ValuesAndKeysAreDeleted deletes through the short
// form HKCU, so a store has to take both as one root.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix";

// Gives a repeatable pattern, (i * 37 + 11) modulo 256: 11, 48, 85 and so on, with i = 7 giving
// 270 and so 14. As 37 is odd, 256 bytes in a row are all different, which is why Bytes(256) holds
// each byte value exactly once.
std::vector<std::uint8_t> Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return bytes;
}

#ifdef _WIN32
// A private copy of the registry's roots under a key of its own, removed
// afterwards through the real registry.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random number keeps runs on one machine, even at the same time, out of each other's
        // keys.
        sandbox_ = "Software\\NorbixTests\\" + std::to_string(std::random_device()());
    }
    void TearDown() override { RegistryStore({}).DeleteKey("HKEY_CURRENT_USER\\" + sandbox_); }
    RegistryStore Store() const { return RegistryStore(nbx::Utf8Path(sandbox_)); }
    // Where the store keeps `kKey`, for the registry's own calls.
    std::wstring RealKey() const { return nbx::Utf8Path(sandbox_ + "\\" + kKey).native(); }

  private:
    std::string sandbox_;
};

// A value of a kind the program never writes, put there by hand: a text
// with variables reads as text, the others are left out and left alone.
TEST_F(SettingsStoreTest, ValuesOfOtherKindsAreLeftAlone) {
    // RegOpenKeyExW opens a key but does not create it, so the store has to make the key first.
    Store().Open(kKey, true).WriteInteger("WheelSpeed", 2);
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, RealKey().c_str(), 0,
                              KEY_SET_VALUE | KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    const std::uint64_t wide = 5;
    ::RegSetValueExW(key, L"Big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide);
    // The written \0 at the end and the one the compiler adds make the two zeros that close a
    // REG_MULTI_SZ list; sizeof counts both.
    const wchar_t lines[] = L"one\0two\0";
    ::RegSetValueExW(key, L"Lines", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(lines),
                     sizeof lines);
    const wchar_t expandable[] = L"%TEMP%\\Норбикс";
    ::RegSetValueExW(key, L"Folder", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expandable),
                     sizeof expandable);

    RegistryKey read = Store().Open(kKey, false);
    EXPECT_EQ(read.ReadString("Folder"), "%TEMP%\\Норбикс");
    EXPECT_FALSE(read.ValueExists("Big"));
    EXPECT_FALSE(read.ValueExists("Lines"));
    // A write through the store must touch its own value alone. A store that rewrote the key from
    // the values it understands would lose Big and Lines, which the queries below would notice.
    read.WriteInteger("WheelSpeed", 3);
    DWORD type = 0;
    EXPECT_EQ(::RegQueryValueExW(key, L"Big", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_QWORD));
    EXPECT_EQ(::RegQueryValueExW(key, L"Lines", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    ::RegCloseKey(key);
}
#else
class SettingsStoreTest : public nbx::test::TempFolderTest {
  protected:
    // Each call makes a new store on the same file, so what one store object wrote is read back by
    // another.
    RegistryStore Store() const { return RegistryStore(folder_ / "Norbix.reg"); }
};
#endif

TEST_F(SettingsStoreTest, EveryStoredValueReadsBackWithItsKind) {
    std::vector<RegValue> values = nbx::DefaultSettings();
    values.push_back({"Panels", Bytes(64)});
    values.push_back({"PosData", Bytes(16)});
    Store().Open(kKey, true).WriteValues(values);

    const RegistryKey key = Store().Open(kKey, false);
    ASSERT_TRUE(key.Exists());
    // The lookups below would not notice a surplus value, so the count is compared first.
    ASSERT_EQ(key.Values().size(), values.size());
    for (const RegValue& value : values) {
        SCOPED_TRACE(value.name);
        EXPECT_EQ(key.KindOf(value.name), nbx::KindOf(value.data));
        const RegValue* read = nullptr;
        // Lookups by name ignore case, so they cannot show how a name was stored. Walking the
        // values and comparing exactly can.
        for (const RegValue& stored : key.Values()) {
            read = stored.name == value.name ? &stored : read;
        }
        ASSERT_NE(read, nullptr) << "spelled as written";
        EXPECT_EQ(read->data, value.data);
    }
    // One value, two spellings.
    EXPECT_EQ(key.ReadInteger("CP_numpart"), 300);
    EXPECT_EQ(key.ReadInteger("cp_TOTAL"), 15000);
}

TEST_F(SettingsStoreTest, DataAtItsLimitsSurvives) {
    // The empty text and the empty byte array must come back as two different kinds, since the
    // comparison below covers the kind as well as the content. INT32_MIN and -1 show that the sign
    // survives.
    const std::vector<RegValue> values = {
        {"Smallest", INT32_MIN},
        {"Largest", INT32_MAX},
        {"Minus one", -1},
        {"Empty", std::string()},
        {"Русский", std::string("Текст «в кавычках» и ё")},
        {"No bytes", std::vector<std::uint8_t>()},
        {"Every byte", Bytes(256)},
    };
    Store().Open(kKey, true).WriteValues(values);
    const RegistryKey key = Store().Open(kKey, false);
    for (const RegValue& value : values) {
        SCOPED_TRACE(value.name);
        const RegValue* read = nullptr;
        for (const RegValue& stored : key.Values()) {
            read = stored.name == value.name ? &stored : read;
        }
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->data, value.data);
    }
    // Names are matched without regard to case outside ASCII too: the value was stored with a
    // capital Р.
    EXPECT_EQ(key.ReadString("русский"), "Текст «в кавычках» и ё");
}

TEST_F(SettingsStoreTest, AValueOfAnotherKindReadsAsMissing) {
    RegistryKey key = Store().Open(kKey, true);
    key.WriteString("FontExample", "AaBbZz123");
    EXPECT_EQ(key.ReadInteger("FontExample"), std::nullopt);
    EXPECT_EQ(key.ReadBinary("FontExample"), std::nullopt);
    EXPECT_EQ(key.ReadString("fontexample"), "AaBbZz123");
    EXPECT_FALSE(key.ValueExists("Missing"));
    EXPECT_EQ(key.KindOf("Missing"), std::nullopt);
}

TEST_F(SettingsStoreTest, MissingKeyIsNotCreatedUnlessAsked) {
    RegistryKey missing = Store().Open(kKey, false);
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(missing.Values().empty());
    // Writing through a key that was opened without being created throws, while deleting from it
    // just returns false. The check after these two shows that neither attempt created the key.
    EXPECT_THROW(missing.WriteInteger("A", 1), nbx::FileError);
    EXPECT_FALSE(missing.DeleteValue("A"));
    EXPECT_FALSE(Store().Open(kKey, false).Exists());

    EXPECT_TRUE(Store().Open(kKey, true).Exists());
    EXPECT_TRUE(Store().Open(kKey, false).Exists());
}

TEST_F(SettingsStoreTest, ValuesAndKeysAreDeleted) {
    RegistryKey key = Store().Open(kKey, true);
    key.WriteValues({{"A", 1}, {"B", 2}});
    // A key below kKey, to show later that deleting a parent takes the whole tree with it.
    Store().Open(std::string(kKey) + "\\Sub", true).WriteInteger("C", 3);

    EXPECT_TRUE(key.DeleteValue("a"));
    EXPECT_FALSE(key.DeleteValue("a"));
    EXPECT_FALSE(Store().Open(kKey, false).ValueExists("A"));
    EXPECT_EQ(Store().Open(kKey, false).ReadInteger("B"), 2);

    EXPECT_TRUE(Store().DeleteKey("HKCU\\Software\\Quorvane"));
    EXPECT_FALSE(Store().Open(kKey, false).Exists());
    EXPECT_FALSE(Store().Open(std::string(kKey) + "\\Sub", false).Exists());
    // Already gone with its parent, and deleting a missing key is reported by false, not by an
    // exception.
    EXPECT_FALSE(Store().DeleteKey(kKey));
}

TEST_F(SettingsStoreTest, AKeyAnswersFromWhatItReadUntilItWrites) {
    RegistryKey first = Store().Open(kKey, true);
    first.WriteInteger("A", 1);
    RegistryKey second = Store().Open(kKey, false);
    second.WriteInteger("B", 2);

    EXPECT_FALSE(first.ValueExists("B"));
    // The copy held by first still lacks B at this point. The write must add C to what is stored
    // now, not put the old copy back, or B would be lost and the count below would be 2.
    first.WriteInteger("C", 3);
    EXPECT_EQ(first.ReadInteger("B"), 2) << "a write reads the key again";
    EXPECT_EQ(Store().Open(kKey, false).Values().size(), 3u);
}

TEST_F(SettingsStoreTest, TextThatCannotBeStoredIsRefusedAndChangesNothing) {
    RegistryKey key = Store().Open(kKey, true);
    key.WriteInteger("Kept", 1);
    // The good value stands before the bad one on purpose: the whole batch must be refused, so
    // Fine may not be stored by the time Broken is found.
    EXPECT_THROW(key.WriteValues({{"Fine", 2}, {"Broken", std::string("two\nlines")}}),
                 std::invalid_argument);
    // The byte 0xFF never occurs in UTF-8, so this name is refused as the text with a line break
    // was.
    EXPECT_THROW(key.WriteString("Bad\xff", "x"), std::invalid_argument);
    EXPECT_THROW(Store().Open("\\", true), std::invalid_argument);
    EXPECT_FALSE(Store().Open(kKey, false).ValueExists("Fine"));
    EXPECT_EQ(Store().Open(kKey, false).Values().size(), 1u);
}

}  // namespace
