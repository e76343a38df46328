// The settings file: its layout, names without regard to case, broken files.
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using nbx::RegistryKey;
using nbx::RegistryStore;
using nbx::RegValueKind;

namespace {

// Pins down the settings file as registry export text, and how the store behaves when that file is
// missing, damaged or shared. The tests reach it from two sides: through keys opened from a store,
// and as raw bytes with WriteFile and ReadFile, so the layout is checked apart from the code that
// parses it. A key answers from what it last read, while a write reads the file again before
// changing it; several tests depend on that difference.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix";

// Each call to Store or OpenKey builds a new store on the same path, so a value checked through a
// second call does not come from the key object that wrote it.
class RegistryStoreTest : public nbx::test::TempFolderTest {
  protected:
    fs::path File() const { return folder_ / "Norbix.reg"; }
    RegistryStore Store() const { return RegistryStore(File()); }
    // With `create` left at true the key is put into the file even before it has a value. Pass
    // false where a missing key must show as missing.
    RegistryKey OpenKey(bool create = true) const { return Store().Open(kKey, create); }
};

std::vector<std::uint8_t> Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // 37 is odd, so the sequence 11, 48, 85 and so on repeats only after 256 bytes; a lost or
        // swapped byte shows up in a comparison.
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits at the line feed alone: a carriage return would stay at the end of its line,
    // and a final line feed adds no empty line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// "Norbix.reg.broken-" and a time stamp YYYYMMDD-HHMMSS.
bool IsSetAsideName(const std::string& name) {
    const std::string prefix = "Norbix.reg.broken-";
    // Eight date digits, a dash and six time digits make 15 characters. The shape is checked, not
    // whether the date exists, and a name with anything after the time fails.
    if (name.size() != prefix.size() + 15 || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const bool dash = i == prefix.size() + 8;
        if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

TEST_F(RegistryStoreTest, WrittenValuesReadBackFromANewStore) {
    // Holds the hard cases for escaping: quotes, single and double backslashes, text outside
    // ASCII, and a final backslash that, left unescaped, would swallow the closing quote.
    const std::string tricky = "C:\\Путь\\\"в кавычках\" \\\\ конец\\";
    const std::vector<std::uint8_t> binary = Bytes(100);
    {
        RegistryKey key = OpenKey();
        key.WriteInteger("WheelSpeed", 10);
        key.WriteInteger("Negative", -1);
        key.WriteString("Text", tricky);
        key.WriteString("Empty", "");
        key.WriteBinary("Blob", binary);
        key.WriteBinary("NoBytes", std::vector<std::uint8_t>{});
    }
    const RegistryKey key = OpenKey(false);
    ASSERT_TRUE(key.Exists());
    EXPECT_EQ(key.ReadInteger("WheelSpeed"), 10);
    EXPECT_EQ(key.ReadInteger("Negative"), -1);
    EXPECT_EQ(key.ReadString("Text"), tricky);
    EXPECT_EQ(key.ReadString("Empty"), "");
    EXPECT_EQ(key.ReadBinary("Blob"), binary);
    EXPECT_EQ(key.ReadBinary("NoBytes"), std::vector<std::uint8_t>{});
    EXPECT_TRUE(key.SkippedLines().empty());

    const std::string text = ReadFile(File());
    // rfind from position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix]\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\n\"WheelSpeed\"=dword:0000000a\n"), std::string::npos) << text;
    // A negative number is stored as its 32-bit two's complement pattern, in lower-case hex with
    // eight digits.
    EXPECT_NE(text.find("\n\"Negative\"=dword:ffffffff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\"Text\"=\"C:\\\\Путь\\\\\\\"в кавычках\\\" \\\\\\\\ конец\\\\\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\"NoBytes\"=hex:\n"), std::string::npos) << text;
    // The binary value spreads over continuation lines of at most 80 columns.
    const std::vector<std::string> lines = Lines(text);
    const auto blob = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("\"Blob\"=hex:", 0) == 0;
    });
    ASSERT_NE(blob, lines.end());
    int continued = 0;
    // A trailing backslash promises another line, which must be indented by two blanks. The loop
    // stops at the first line without one, the end of the value.
    for (auto line = blob; line->back() == '\\'; ++line) {
        EXPECT_LE(line->size(), 80u) << *line;
        EXPECT_EQ(std::next(line)->rfind("  ", 0), 0u) << *std::next(line);
        ++continued;
    }
    // 100 bytes need 200 digits and 99 commas. At 80 columns that takes at least four lines, so at
    // least three of them end in a backslash.
    EXPECT_GE(continued, 3);
}

TEST_F(RegistryStoreTest, NamesMatchWithoutCaseAndKeepTheFirstSpelling) {
    RegistryKey key = OpenKey();
    key.WriteInteger("Cp_numpart", 300);
    // Finds the value written a line earlier: the number becomes 20, but the file keeps the
    // spelling Cp_numpart.
    key.WriteInteger("CP_numpart", 20);
    key.WriteString("Шрифт", "первый");
    key.WriteString("шРИФТ", "второй");
    // Ё and ё lie 0x50 code points apart, while А to Я lie 0x20 from their small letters, so
    // folding Cyrillic by one fixed distance would miss this pair.
    key.WriteString("Ёлка", "a");
    key.WriteString("ёЛКА", "b");

    // The path of a key is matched without regard to case too, and opening it in another spelling
    // does not change the one in the file.
    const RegistryKey again = Store().Open("hkey_current_user\\SOFTWARE\\quorvane\\NORBIX", false);
    ASSERT_TRUE(again.Exists());
    EXPECT_EQ(again.ReadInteger("cp_NUMPART"), 20);
    EXPECT_EQ(again.ReadString("ШРИФТ"), "второй");
    EXPECT_EQ(again.ReadString("ёлка"), "b");
    ASSERT_EQ(again.Values().size(), 3u);
    // Values come back in the order of their first writing; writing again does not move them.
    EXPECT_EQ(again.Values()[0].name, "Cp_numpart");
    EXPECT_EQ(again.Values()[1].name, "Шрифт");
    EXPECT_EQ(again.Values()[2].name, "Ёлка");

    const std::string text = ReadFile(File());
    EXPECT_EQ(text.find("CP_numpart"), std::string::npos) << text;
    EXPECT_EQ(text.find("hkey_current_user"), std::string::npos) << text;
}

TEST_F(RegistryStoreTest, ReadsAHandWrittenExport) {
    // Gathers forms the reader has to accept without reporting a line: a byte order mark, CRLF
    // line ends, a comment, hex in either case, a hex value over three lines, a dword of one
    // digit, blanks around the equals sign, and HKCU as the short form of the root.
    WriteFile("Norbix.reg",
              "\xEF\xBB\xBFREGEDIT4\r\n"
              "\r\n"
              "; written by hand\r\n"
              "[HKEY_CURRENT_USER\\Software\\Quorvane]\r\n"
              "\"Other\"=dword:00000001\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix]\r\n"
              "@=\"default\"\r\n"
              "\"Font\"=hex:0a,00,00,00,0B,43,6f,75,72,\\\r\n"
              "  69,65,72,20,\\\r\n"
              "  4e,65,77\r\n"
              "\"Short\"=hex:ff\r\n"
              "\"CP_total\"=dword:00003A98\r\n"
              "\"Path\"=\"C:\\\\Program Files\\\\\\\"Norbix\\\"\"\r\n"
              "\"Loose\"=\"C:\\dir\"\r\n"
              "\"Spaced\" = dword:2\r\n"
              "\r\n"
              "[HKCU\\Software\\Quorvane\\Norbix\\Sub]\r\n"
              "\"Deeper\"=\"x\"\r\n");
    const RegistryKey key = OpenKey(false);
    ASSERT_TRUE(key.Exists());
    EXPECT_TRUE(key.SkippedLines().empty());
    // The empty name stands for the key's default value, written as @ in the file.
    EXPECT_EQ(key.ReadString(""), "default");
    // The three lines give 9, 4 and 3 bytes, joined into one value of 16.
    EXPECT_EQ(key.ReadBinary("Font"),
              (std::vector<std::uint8_t>{0x0a, 0, 0, 0, 0x0b, 'C', 'o', 'u', 'r', 'i', 'e', 'r',
                                         ' ', 'N', 'e', 'w'}));
    EXPECT_EQ(key.ReadBinary("Short"), std::vector<std::uint8_t>{0xff});
    EXPECT_EQ(key.ReadInteger("Cp_total"), 15000);
    EXPECT_EQ(key.ReadString("Path"), "C:\\Program Files\\\"Norbix\"");
    // In the file this backslash stands single before a letter. It starts no escape there and is
    // kept as it is.
    EXPECT_EQ(key.ReadString("Loose"), "C:\\dir");
    EXPECT_EQ(key.ReadInteger("Spaced"), 2);
    // A key sees its own section and nothing else: Other belongs to its parent, Deeper to a key
    // below it.
    EXPECT_FALSE(key.ValueExists("Other"));
    EXPECT_FALSE(key.ValueExists("Deeper"));
    EXPECT_EQ(Store()
                  .Open("HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix\\Sub", false)
                  .ReadString("Deeper"),
              "x");
    EXPECT_EQ(Store().Open("HKEY_CURRENT_USER\\Software\\Quorvane", false).ReadInteger("Other"), 1);
}

TEST_F(RegistryStoreTest, KindsAreKeptApart) {
    RegistryKey key = OpenKey();
    // Each value is some form of 5, so nothing but the kind tells them apart.
    key.WriteValues({{"N", 5}, {"S", std::string("5")}, {"B", std::vector<std::uint8_t>{5}}});
    EXPECT_EQ(key.KindOf("n"), RegValueKind::Integer);
    EXPECT_EQ(key.KindOf("s"), RegValueKind::String);
    EXPECT_EQ(key.KindOf("b"), RegValueKind::Binary);
    EXPECT_EQ(key.KindOf("missing"), std::nullopt);
    // Reading as the wrong kind gives nullopt, the same as for a missing value; the text "5" is
    // not converted. KindOf tells the two cases apart.
    EXPECT_EQ(key.ReadInteger("S"), std::nullopt);
    EXPECT_EQ(key.ReadString("B"), std::nullopt);
    EXPECT_EQ(key.ReadBinary("N"), std::nullopt);
    // A write of another kind replaces the value.
    key.WriteString("n", "now text");
    EXPECT_EQ(OpenKey().ReadString("N"), "now text");
}

TEST_F(RegistryStoreTest, BadLinesAreSkippedReportedAndKept) {
    const std::string bad[] = {
        "this is no value",        "\"Bad\"=dword:xyz",          "\"TooLong\"=dword:123456789",
        "\"Open\"=\"never closed", "\"Trailing\"=\"text\" junk", "\"Multi\"=hex(7):61,00,00,00",
        "\"BadHex\"=hex:0a,zz",    "\"Cut\"=hex:0a,\\",          "[]",
    };
    std::string content = "REGEDIT4\n\n\"Orphan\"=dword:00000001\n\n[" + std::string(kKey) + "]\n";
    for (const std::string& line : bad) {
        // Good comes again before each bad line, so reading must pick up after every one of them.
        // The line after Cut, whose backslash promises more hex, is such a Good line or another
        // section's start, and the report must still hold the Cut line alone.
        content += "\"Good\"=dword:00000007\n" + line + "\n";
    }
    // "[]" names no key, so the section is opened again here. Both stretches under the same
    // heading count as one key.
    content += "[" + std::string(kKey) + "]\n\"Last\"=\"after the broken section\"\n";
    WriteFile("Norbix.reg", content);

    RegistryKey key = OpenKey(false);
    ASSERT_TRUE(key.Exists());
    EXPECT_EQ(key.ReadInteger("Good"), 7);
    EXPECT_EQ(key.ReadString("Last"), "after the broken section");
    // The extra one is Orphan, which stands before any section and so belongs to no key.
    ASSERT_EQ(key.SkippedLines().size(), std::size(bad) + 1);
    EXPECT_EQ(key.SkippedLines()[0].lineNumber, 3u);
    EXPECT_EQ(key.SkippedLines()[0].text, "\"Orphan\"=dword:00000001");
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_EQ(key.SkippedLines()[i + 1].lineNumber, 7 + 2 * i);
        EXPECT_EQ(key.SkippedLines()[i + 1].text, bad[i]);
        // Cuts out the text between the first two quotes, Bad for the second entry. A line without
        // quotes gives the rest of itself, which must not exist as a name either.
        EXPECT_FALSE(key.ValueExists(bad[i].substr(1, bad[i].find('"', 1) - 1))) << bad[i];
    }

    // A write keeps what it could not read, for the user to mend.
    key.WriteInteger("New", 1);
    const std::string text = ReadFile(File());
    for (const std::string& line : bad) {
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    }
    const RegistryKey again = OpenKey(false);
    // The same number again: the lines went back into the file and are still reported, not
    // silently turned into values.
    EXPECT_EQ(again.SkippedLines().size(), std::size(bad) + 1);
    EXPECT_EQ(again.ReadInteger("Good"), 7);
    EXPECT_EQ(again.ReadInteger("New"), 1);
}

TEST_F(RegistryStoreTest, UnreadableFileIsReportedNeverOverwrittenAndSetAside) {
    // The junk entry states its length, 3 + 8 = 11 bytes, because its first byte is a null, at
    // which a plain C string would end.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix]\n\"A\"=dword:00000001\n"},
        {"other header", "REGEDIT5\n\n[HKEY_CURRENT_USER\\X]\n"},
        {"binary junk", std::string("\x00\x01\x02REGEDIT4", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round leaves a good settings file and a set-aside copy behind, so each case
        // starts with an empty folder.
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        WriteFile("Norbix.reg", c.content);
        EXPECT_THROW(OpenKey(), nbx::UnreadableSettingsFile);
        try {
            // Opening without creating meets the same refusal. The exception carries the path, and
            // its message names the file so that the user can find it.
            OpenKey(false);
        } catch (const nbx::UnreadableSettingsFile& error) {
            EXPECT_EQ(error.path(), File());
            EXPECT_NE(std::string(error.what()).find(File().string()), std::string::npos);
        }
        EXPECT_THROW(Store().DeleteKey(kKey), nbx::UnreadableSettingsFile);
        // Neither the failed opens nor the failed delete may have changed a byte.
        EXPECT_EQ(ReadFile(File()), c.content);

        // Setting aside keeps the content under a dated name in the same folder and frees the old
        // name, so the next open can start a new file.
        const fs::path aside = Store().SetAside();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(aside.parent_path(), folder_);
        EXPECT_TRUE(IsSetAsideName(aside.filename().string())) << aside;
        EXPECT_EQ(ReadFile(aside), c.content);
        EXPECT_FALSE(fs::exists(File()));

        RegistryKey key = OpenKey();
        key.WriteString("ins", "");
        EXPECT_TRUE(OpenKey(false).ValueExists("ins"));
        // A readable file is not set aside.
        EXPECT_TRUE(Store().SetAside().empty());
        EXPECT_TRUE(fs::exists(File()));
    }
}

TEST_F(RegistryStoreTest, SettingAsideTwiceInOneSecondKeepsBoth) {
    WriteFile("Norbix.reg", "first broken");
    const fs::path first = Store().SetAside();
    WriteFile("Norbix.reg", "second broken");
    // This call usually falls in the same second as the first, so a name built from the time alone
    // would clash. The second copy has to get another name and leave the first as it was.
    const fs::path second = Store().SetAside();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(first), "first broken");
    EXPECT_EQ(ReadFile(second), "second broken");
    EXPECT_TRUE(Store().SetAside().empty());  // nothing left to set aside
}

TEST_F(RegistryStoreTest, KeyWrittenBeforeTheFileBrokeRefusesToOverwriteIt) {
    RegistryKey key = OpenKey();
    WriteFile("Norbix.reg", "garbage");
    // The key was opened while nothing was wrong. The write reads the file again, finds the
    // garbage and throws, where writing from the key's memory would have destroyed it.
    EXPECT_THROW(key.WriteInteger("A", 1), nbx::UnreadableSettingsFile);
    EXPECT_EQ(ReadFile(File()), "garbage");
}

TEST_F(RegistryStoreTest, EmptyFileHoldsNoKeys) {
    // Blank lines alone count as a file without keys, although there is no header. Other text
    // without a header is refused.
    WriteFile("Norbix.reg", "\n  \n");
    EXPECT_FALSE(OpenKey(false).Exists());
    OpenKey().WriteInteger("A", 1);
    EXPECT_EQ(OpenKey(false).ReadInteger("A"), 1);
}

TEST_F(RegistryStoreTest, FirstWriteCreatesMissingFoldersPrivately) {
    const fs::path file = folder_ / "config" / "Quorvane" / "Norbix.reg";
    RegistryKey key = RegistryStore(file).Open(kKey, true);
    key.WriteInteger("A", 1);
    EXPECT_EQ(RegistryStore(file).Open(kKey, false).ReadInteger("A"), 1);
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "config").c_str(), &info), 0);
    // The mask leaves the permission bits: 0700 for each new folder and 0600 for the file give
    // access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder_ / "config" / "Quorvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryStoreTest, MissingKeyOpenedWithoutCreatingRefusesWrites) {
    RegistryKey key = OpenKey(false);
    EXPECT_FALSE(key.Exists());
    EXPECT_FALSE(key.ValueExists("A"));
    // A write does not quietly create a key that was opened without creation, while deleting from
    // a missing key merely returns false. Neither leaves a file behind.
    EXPECT_THROW(key.WriteInteger("A", 1), nbx::FileError);
    EXPECT_FALSE(key.DeleteValue("A"));
    EXPECT_FALSE(fs::exists(File()));

    // Opening with creation makes the key, even before it holds a value.
    EXPECT_TRUE(OpenKey(true).Exists());
    EXPECT_TRUE(OpenKey(false).Exists());
    // The parent exists because a key lies below it, though nobody created it. Norb is only the
    // beginning of the name Norbix, and names count whole.
    EXPECT_TRUE(Store().Open("HKCU\\Software\\Quorvane", false).Exists());
    EXPECT_FALSE(Store().Open("HKCU\\Software\\Quorvane\\Norb", false).Exists());
}

TEST_F(RegistryStoreTest, KeyAnswersFromWhatItReadAndWritesKeepOthersValues) {
    // Both keys are opened before either writes, so each holds its own picture of the file.
    RegistryKey first = OpenKey();
    RegistryKey second = OpenKey();
    second.WriteInteger("FromSecond", 2);
    EXPECT_FALSE(first.ValueExists("FromSecond"));  // read before the write
    first.WriteInteger("FromFirst", 1);
    // The write read the file again: the other copy's value survived.
    EXPECT_EQ(first.ReadInteger("FromSecond"), 2);
    const RegistryKey fresh = OpenKey(false);
    EXPECT_EQ(fresh.ReadInteger("FromFirst"), 1);
    EXPECT_EQ(fresh.ReadInteger("FromSecond"), 2);
}

TEST_F(RegistryStoreTest, DeleteValueAndDeleteKey) {
    RegistryKey key = OpenKey();
    key.WriteValues({{"A", 1}, {"B", 2}});
    EXPECT_TRUE(key.DeleteValue("a"));
    EXPECT_FALSE(key.DeleteValue("a"));
    EXPECT_FALSE(key.ValueExists("A"));
    EXPECT_EQ(OpenKey().ReadInteger("B"), 2);
    EXPECT_FALSE(OpenKey().ValueExists("A"));

    Store().Open(std::string(kKey) + "\\Sub\\Deeper", true).WriteInteger("X", 1);
    // This key's path begins with the same text but is a sibling. Deleting must go by whole path
    // parts, taking Sub\Deeper and sparing Norbix2.
    Store().Open(std::string(kKey) + "2", true).WriteInteger("Sibling", 1);
    EXPECT_TRUE(Store().DeleteKey("HKCU\\SOFTWARE\\Quorvane\\Norbix"));
    EXPECT_FALSE(OpenKey(false).Exists());
    EXPECT_FALSE(Store().Open(std::string(kKey) + "\\Sub\\Deeper", false).Exists());
    EXPECT_EQ(Store().Open(std::string(kKey) + "2", false).ReadInteger("Sibling"), 1);
    EXPECT_FALSE(Store().DeleteKey(kKey));
}

TEST_F(RegistryStoreTest, TextThatCannotBeStoredIsRefusedAndChangesNothing) {
    RegistryKey key = OpenKey();
    key.WriteInteger("Kept", 1);
    const std::string before = ReadFile(File());
    EXPECT_THROW(key.WriteString("Line", "two\nlines"), std::invalid_argument);
    // These bytes are not valid UTF-8: 0xE0 opens a sequence of three bytes, and 0xE1 cannot
    // continue it.
    EXPECT_THROW(key.WriteString("Bytes", "\xE0\xE1"), std::invalid_argument);
    EXPECT_THROW(key.WriteInteger("Bad\nName", 1), std::invalid_argument);
    // One bad value stops the whole batch.
    EXPECT_THROW(key.WriteValues({{"Good", 1}, {"Bad", std::string("a\rb")}}),
                 std::invalid_argument);
    // Two backslashes in a row leave an empty part in the path.
    EXPECT_THROW(Store().Open("HKCU\\\\Software", true), std::invalid_argument);
    EXPECT_THROW(Store().Open("", true), std::invalid_argument);
    EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(RegistryStoreTest, UnchangedValuesLeaveTheFileAlone) {
    // dword:1 is not how the store writes a number, which takes eight digits, so even a rewrite
    // with the same values would change the bytes.
    WriteFile("Norbix.reg", "REGEDIT4\r\n\r\n[" + std::string(kKey) + "]\r\n\"A\"=dword:1\r\n");
    const std::string before = ReadFile(File());
    RegistryKey key = OpenKey();
    key.WriteInteger("a", 1);
    EXPECT_EQ(ReadFile(File()), before);
    key.WriteInteger("a", 2);
    EXPECT_EQ(OpenKey(false).ReadInteger("A"), 2);
}

TEST_F(RegistryStoreTest, WritesThroughASymbolicLinkKeepTheLink) {
    fs::create_directory(folder_ / "real");
    // The link is made before its target exists, so the first write has to create the file at the
    // far end. Putting a new file in place under the link's own name would replace the link.
    fs::create_symlink(folder_ / "real" / "Norbix.reg", File());
    OpenKey().WriteInteger("A", 1);
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(RegistryStore(folder_ / "real" / "Norbix.reg").Open(kKey, false).ReadInteger("A"), 1);
}

TEST(RegistryStorePath, FollowsTheBaseDirectoryRules) {
    // Copies the text, since later setenv calls may invalidate the pointer from getenv, and keeps
    // an unset variable apart from an empty one.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> config = saved("XDG_CONFIG_HOME");
    const std::optional<std::string> home = saved("HOME");

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
    EXPECT_EQ(RegistryStore::DefaultPath(), fs::path("/elsewhere/config/Quorvane/Norbix.reg"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    // An empty or relative XDG_CONFIG_HOME counts as unset, and the path falls back to .config
    // under HOME.
    EXPECT_EQ(RegistryStore::DefaultPath(), fs::path("/home/someone/.config/Quorvane/Norbix.reg"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(RegistryStore::DefaultPath(), fs::path("/home/someone/.config/Quorvane/Norbix.reg"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStore::DefaultPath(), fs::path("/home/someone/.config/Quorvane/Norbix.reg"));

    // A variable that was not set before is removed again, not left empty. The checks above are
    // EXPECTs, so a failing one does not skip the restoring.
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    restore("XDG_CONFIG_HOME", config);
    restore("HOME", home);
}

}  // namespace
