// The Windows side of files, temporary files and clocks: wide names,
// attributes kept by a save, read-only files refused, a killed save.
#include "platform/file_io.h"
#include "platform/key_states.h"
#include "platform/temp_files.h"
#include "platform/tick_count.h"

#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <fstream>
#include <random>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class WindowsFilesTest : public nbx::test::TempFolderTest {
  protected:
    // A folder and a file with Russian names, whatever the system's code page.
    fs::path RussianFile() {
        const fs::path folder = folder_ / nbx::Utf8Path("Папка с текстами");
        // Only the folder is made; the file exists once a test saves it. Calling this again is
        // harmless, since create_directory does not fail on a folder that is already there.
        fs::create_directory(folder);
        return folder / nbx::Utf8Path("Письмо №1.txt");
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        // The search goes into subfolders and lists folders too. After a save to RussianFile it
        // finds two names, so a temporary file left beside the target would make a third.
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            names.push_back(entry.path().filename().native());
        }
        return names;
    }
};

TEST_F(WindowsFilesTest, RussianNamesAreWrittenAndReadWhole) {
    const fs::path file = RussianFile();
    const std::string text = "Привет\r\nмир\n\x98\x00\xff";
    nbx::SaveFile(file, text);
    EXPECT_EQ(nbx::ReadWholeFile(file), text);
    EXPECT_TRUE(nbx::FileExists(file));
    nbx::SaveFile(file, "второй");
    EXPECT_EQ(ReadFile(file), "второй");
    EXPECT_EQ(Names().size(), 2u) << "the folder and the file, nothing left beside";
}

TEST_F(WindowsFilesTest, ASavedFileKeepsItsAttributes) {
    const fs::path file = WriteFile("hidden.txt", "old");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    nbx::SaveFile(file, "new text");
    EXPECT_EQ(ReadFile(file), "new text");
    // Only the hidden attribute is compared. The archive attribute would prove little, as Windows
    // sets it itself when a file is written.
    EXPECT_NE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Access rights given to the file itself (a protected list: none from the
// folder) stay with it after a save.
TEST_F(WindowsFilesTest, ASavedFileKeepsItsAccessList) {
    const fs::path file = WriteFile("shared.txt", "old");
    EXPLICIT_ACCESS_W everyone{};
    // The entry built below keeps a pointer to this array and no copy, so the array must live
    // until SetEntriesInAclW has read it.
    wchar_t trustee[] = L"Everyone";
    ::BuildExplicitAccessWithNameW(&everyone, trustee, GENERIC_READ | GENERIC_WRITE, SET_ACCESS,
                                   NO_INHERITANCE);
    PACL list = nullptr;
    // With no old list to merge, the new list holds this one entry. The system allocates it, and
    // LocalFree gives it back.
    ASSERT_EQ(::SetEntriesInAclW(1, &everyone, nullptr, &list), static_cast<DWORD>(ERROR_SUCCESS));
    // The result is kept, not asserted, because a file system without access lists is a reason to
    // skip the test and not to fail it. The protected flag keeps entries of the folder from being
    // inherited.
    const DWORD set =
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(file.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, list, nullptr);
    ::LocalFree(list);
    // The list as the file system gives it back: one entry, protected.
    const auto ownList = [&] {
        // This will point into the descriptor, so it is read before the descriptor is freed and is
        // not freed by itself.
        PACL kept = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &kept, nullptr,
                                    &descriptor) != ERROR_SUCCESS) {
            return false;
        }
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(descriptor, &control, &revision);
        const bool own = kept != nullptr && kept->AceCount == 1 && (control & SE_DACL_PROTECTED);
        ::LocalFree(descriptor);
        return own;
    };
    // Checking the list before the save shows that this file system keeps it, so if it is gone
    // afterwards, the save lost it.
    if (set != ERROR_SUCCESS || !ownList()) {
        GTEST_SKIP() << "the file system keeps no access lists (Wine keeps none)";
    }
    nbx::SaveFile(file, "new");
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_TRUE(ownList()) << "the saved file lost its own access list";
}

TEST_F(WindowsFilesTest, AReadOnlyFileIsRefusedAndLeftAlone) {
    const fs::path file = RussianFile();
    nbx::SaveFile(file, "старый текст");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        nbx::SaveFile(file, "новый");
        FAIL() << "saved over a read-only file";
    } catch (const nbx::FileError& error) {
        // The message must name the file, and in UTF-8, whatever the system's code page.
        EXPECT_NE(std::string(error.what()).find("Письмо №1.txt"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadFile(file), "старый текст");
    EXPECT_NE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The folder and the file: a refused save must not leave a temporary file behind either.
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(WindowsFilesTest, AFileWithTwoNamesIsWrittenInPlace) {
    const fs::path file = WriteFile("first.txt", "old text, longer than the new");
    const fs::path other = folder_ / "second.txt";
    ASSERT_TRUE(::CreateHardLinkW(other.c_str(), file.c_str(), nullptr));
    // Replacing the file by a new one would leave second.txt with the old text. Writing in place
    // reaches both names, and as the new text is shorter, a missing truncation would show as a
    // tail of the old one.
    nbx::SaveFile(file, "new");
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(ReadFile(other), "new") << "both names still lead to one file";
}

TEST_F(WindowsFilesTest, LeftoversOfAKilledSaveGoAndOtherFilesStay) {
    const fs::path file = WriteFile("note.txt", "old");
    // A leftover is recognised by a dot, the file's name, another dot and six characters. "Ab3dE9"
    // fits, while "keep" has four and "Ab3dE" five, so those two files must survive.
    WriteFile(".note.txt.Ab3dE9", "left by a killed save");
    WriteFile(".note.txt.keep", "somebody's own");
    WriteFile(".note.txt.Ab3dE", "not six letters");
    nbx::SaveFile(file, "new");
    EXPECT_FALSE(fs::exists(folder_ / ".note.txt.Ab3dE9"));
    EXPECT_TRUE(fs::exists(folder_ / ".note.txt.keep"));
    EXPECT_TRUE(fs::exists(folder_ / ".note.txt.Ab3dE"));
}

TEST_F(WindowsFilesTest, FailuresAreReportedNotHidden) {
    fs::create_directory(folder_ / "folder");
    EXPECT_THROW(nbx::SaveFile(folder_ / "folder", "x"), nbx::FileError);
    EXPECT_THROW(nbx::SaveFile(folder_ / "missing" / "file.txt", "x"), nbx::FileError);
    EXPECT_THROW(nbx::ReadWholeFile(folder_ / "missing.txt"), nbx::FileError);
    EXPECT_THROW(nbx::ReadWholeFile(folder_ / "folder"), nbx::FileError);
    // A missing file is an answer here and not an error, unlike with ReadWholeFile above.
    EXPECT_EQ(nbx::ReadFileIfExists(folder_ / "missing.txt"), std::nullopt);
    const fs::path big = WriteFile("big.txt", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100.
    EXPECT_THROW(nbx::ReadWholeFile(big, 99), nbx::FileError);
    EXPECT_EQ(nbx::ReadWholeFile(big, 100).size(), 100u);
}

TEST_F(WindowsFilesTest, ReplacingWritesANewFileOrReplacesTheOld) {
    const fs::path file = RussianFile();
    // The first call finds no file and creates it, the second replaces it. Neither may leave
    // another file beside it.
    nbx::WriteFileReplacing(file, "один", nbx::FileMode::OwnerOnly);
    nbx::WriteFileReplacing(file, "два");
    EXPECT_EQ(ReadFile(file), "два");
    EXPECT_EQ(Names().size(), 2u);
}

// The probe saves 'A's and 'B's in turn until it is killed: whenever that
// happens, the file holds one text or the other, whole. Each kill comes once
// the probe has finished its first save, at any point of the saves after it.
TEST_F(WindowsFilesTest, ASaveKilledMidwayLeavesTheOldOrTheNewText) {
    // 4 << 20 is 4194304 bytes of 'A'; the probe's 'B' text is a quarter of that, 1048576. A
    // mixture of the two is therefore wrong in its length or in its letters.
    constexpr std::size_t kSize = 4 << 20;
    const fs::path file = RussianFile();
    nbx::SaveFile(file, std::string(kSize, 'A'));
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The probe must have been built into the same folder as this test program.
    const fs::path probe = fs::path(self).parent_path() / L"save_probe.exe";
    std::mt19937 random(12345);
    char held = 'A';
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // The probe starts with the letter the file does not hold, so its first finished save
        // changes the first byte, and that is how the loop below notices it.
        const wchar_t next = held == 'A' ? L'B' : L'A';
        // Both paths are quoted because the folder's name has blanks. The command is a string of
        // its own because CreateProcessW may write into the buffer it is given.
        std::wstring command = L"\"" + probe.native() + L"\" \"" + file.native() + L"\" " +
                               std::to_wstring(kSize) + L" " + next;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, nullptr, &startup, &process));
        bool saved = false;
        // 2000 waits of 10 ms make up the 20 s named in the message below.
        for (int wait = 0; wait < 2000 && !saved; ++wait) {
            ::Sleep(10);
            const std::optional<std::string> text = nbx::ReadFileIfExists(file);
            // An empty file must not count as a save: its [0] would read as NUL, which differs
            // from the held letter.
            saved = text && !text->empty() && (*text)[0] != held;
        }
        ::Sleep(random() % 150);
        ::TerminateProcess(process.hProcess, 9);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        // The probe has ended by now: TerminateProcess only asks for the end, and the wait above
        // makes sure that nothing is still writing when the file is read.
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        // The checks come after the kill and the closing of the handles, so a failed one leaves no
        // probe running.
        ASSERT_TRUE(saved) << "the probe finished no save in 20 s";
        // 9 is the status given to TerminateProcess. The probe itself returns 1 on a failed save
        // and 2 on wrong arguments, so another value means it was not running when the kill came.
        ASSERT_EQ(status, 9u) << "the probe stopped by itself";
        const std::string text = nbx::ReadWholeFile(file);
        // Comparing inside ASSERT_TRUE makes a failure print the size and not megabytes of
        // letters.
        ASSERT_TRUE(text == std::string(kSize, 'A') || text == std::string(kSize / 4, 'B'))
            << "a torn file of " << text.size() << " bytes";
        // The kill may come after any number of saves, so the letter is taken from the file and
        // not assumed to alternate.
        held = text[0];
    }
}

TEST(WindowsTemporaryFiles, TakeOnlyANameThatWasFree) {
    const fs::path folder = fs::temp_directory_path();
    const std::string folderText = folder.string();
    EXPECT_EQ(nbx::WithOneTrailingSeparator(folderText).back(), '\\');
    // Two separators of different kinds at the end are reduced to one backslash.
    EXPECT_EQ(nbx::WithOneTrailingSeparator("C:\\Temp\\/"), "C:\\Temp\\");
    // The system's temporary folder is shared and may hold files of earlier runs, so the starting
    // number is drawn and not fixed.
    const std::uint32_t first = nbx::NextRandom();
    const fs::path taken =
        nbx::CreateTempFile(folder, "noname", ".~tm", "x", [&] { return first; });
    int draws = 0;
    // The first draw repeats the number of the existing file and every later one gives its
    // successor, so exactly two draws mean one refusal and one success.
    const fs::path next = nbx::CreateTempFile(folder, "noname", ".~tm", "текст",
                                              [&] { return draws++ == 0 ? first : first + 1; });
    EXPECT_EQ(draws, 2) << "the taken name was passed over";
    EXPECT_NE(next, taken);
    // Equal lengths show that the number is padded to eight digits however small it is.
    EXPECT_EQ(next.filename().string().size(), std::string("noname00000000.~tm").size());
    std::ifstream in(next, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "текст");
    // Windows may refuse to remove a file that is still open.
    in.close();
    fs::remove(taken);
    fs::remove(next);
}

TEST(WindowsClocksAndKeys, ComeFromTheSystem) {
    const std::uint64_t before = ::GetTickCount64();
    // This reading also serves the 32-bit comparison below. There the unsigned difference stays
    // small even if the low 32 bits wrap in between: from FFFFFFFFh to 5 it is 6.
    const std::uint64_t ours = nbx::SystemTickCount();
    EXPECT_GE(ours, before);
    EXPECT_LE(ours - before, 1000u);
    // The tick count is the system's, cut to 32 bits.
    EXPECT_LE(nbx::GetTickCount() - static_cast<std::uint32_t>(ours), 1000u);
    for (const nbx::LockKey key :
         {nbx::LockKey::NumLock, nbx::LockKey::CapsLock, nbx::LockKey::ScrollLock}) {
        // The expected value keeps only the lowest bit of the Windows result, which tells whether
        // the lock is on; the bit for a key held down is masked away.
        const std::int32_t state = nbx::GetKeyState(key);
        EXPECT_TRUE(state == 0 || state == 1);
        EXPECT_EQ(state, ::GetKeyState(key == nbx::LockKey::NumLock    ? VK_NUMLOCK
                                       : key == nbx::LockKey::CapsLock ? VK_CAPITAL
                                                                       : VK_SCROLL) &
                             1);
    }
    // The array is in the order NumLock, CapsLock, ScrollLock. The values differ between the first
    // two, so swapped places would show.
    nbx::InjectKeyStates(std::array<bool, 3>{true, false, true});
    EXPECT_EQ(nbx::GetKeyState(nbx::LockKey::NumLock), 1);
    EXPECT_EQ(nbx::GetKeyState(nbx::LockKey::CapsLock), 0);
    nbx::InjectKeyStates(std::nullopt);
}

}  // namespace
