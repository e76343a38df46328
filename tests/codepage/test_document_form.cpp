// Files come back as they were: each document keeps its file's encoding,
// byte-order mark and line ends, a Unicode document every character, and
// Save As and the line-end command change the form on purpose.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "editor/document.h"
#include "tests/support/iconv_text.h"
#include "tests/support/russian_sample.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

#include <string>
#include <vector>

namespace nbx::test {
namespace {

// Each test works on the main window's form and queues dialog answers beforehand. The usual path
// is to write bytes to a file, open it, perhaps edit, save, and compare the bytes on disk.
class DocumentFormTest : public MainWindowTest {
  protected:
    // Opened without QIODevice::Text, so Qt translates no line ends and the comparison sees the
    // bytes as they lie on disk. A failed open is recorded as a test failure but doesn't stop the
    // test; the result is then empty.
    std::string ReadBack(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
};

// One way to store a text: the converter's name for it, the byte-order mark put before the
// converted text, and the encoding the editor must report after opening. The mark is already in
// file bytes and must not go through the converter.
struct Encoding {
    const char* name;
    const char* iconv;
    std::string mark;
    FileEncoding form;
};

// The tests below pick rows by index, for example 1 for CP866, so a new row belongs at the end.
// The two UTF-8 rows expect the same FileEncoding and differ only in the mark.
const Encoding kEncodings[] = {
    {"Windows-1251", "CP1251", "", FileEncoding::kWin1251},
    {"CP866", "CP866", "", FileEncoding::kCp866},
    {"KOI8-R", "KOI8-R", "", FileEncoding::kKoi8r},
    {"UTF-8", "UTF-8", "", FileEncoding::kUtf8},
    {"UTF-8 with a mark", "UTF-8", "\xEF\xBB\xBF", FileEncoding::kUtf8},
    {"UTF-16LE", "UTF-16LE", "\xFF\xFE", FileEncoding::kUtf16Le},
    {"UTF-16BE", "UTF-16BE", "\xFE\xFF", FileEncoding::kUtf16Be},
};

// Also picked by index in the large-file test: 0 is LF, 1 is CR LF, 2 is CR.
const struct {
    const char* name;
    const char* bytes;
    LineEnd lineEnd;
} kLineEnds[] = {
    {"LF", "\n", LineEnd::kLf},
    {"CR LF", "\r\n", LineEnd::kCrLf},
    {"CR", "\r", LineEnd::kCr},
};

// Russian prose in three lines, the DOS one with a box of line drawing.
std::string Lines(const Encoding& encoding, const std::string& lineEnd, bool finalBreak, bool nul,
                  const std::string& secondLineStart = "") {
    // The sample's own trailing breaks are removed so that finalBreak alone decides how the file
    // ends.
    std::string prose = kRussianParagraph;
    while (prose.ends_with('\n') || prose.ends_with('\r')) {
        prose.pop_back();
    }
    // The prose is split at its first ". ": the full stop stays on the first line and the space is
    // dropped. With "A. B. C", find gives 1, so this line takes "A." and the last one starts at 3
    // with "B. C".
    std::string text = prose.substr(0, prose.find(". ") + 1) + lineEnd + secondLineStart +
                       "Вторая строка, ёлки-палки." + lineEnd;
    if (encoding.form == FileEncoding::kCp866) {
        text += "┌──┬──┐ │ ║ ╔═╗ ░▒▓" + lineEnd;
    }
    if (nul) {
        // The length is passed explicitly because a string made from the bare literal would end at
        // the embedded zero. sizeof counts the terminating zero as well, hence the minus 1.
        text += std::string("с нулём\0внутри", sizeof("с нулём\0внутри") - 1) + lineEnd;
    }
    text += prose.substr(prose.find(". ") + 2);
    if (finalBreak) {
        text += lineEnd;
    }
    // The whole text, line ends included, is converted in one go, so in UTF-16 each CR, LF and NUL
    // takes two bytes. The mark goes in front afterwards.
    return encoding.mark + Iconv("UTF-8", encoding.iconv, text);
}

// Runs 7 encodings by 3 line ends, with and without a final break and a NUL: 84 files. Besides the
// bytes, it checks that opening alone doesn't mark the document as modified and that no message
// appears.
TEST_F(DocumentFormTest, OpenedAndSavedWithoutAnEditGivesTheSameBytes) {
    for (const Encoding& encoding : kEncodings) {
        for (const auto& lineEnd : kLineEnds) {
            for (const bool finalBreak : {true, false}) {
                for (const bool nul : {false, true}) {
                    SCOPED_TRACE(std::string(encoding.name) + ", " + lineEnd.name +
                                 (finalBreak ? ", final break" : "") + (nul ? ", NUL" : ""));
                    const std::string bytes = Lines(encoding, lineEnd.bytes, finalBreak, nul);
                    const QString path = WriteFile(QStringLiteral("doc.txt"), bytes);
                    form->OpenFile(path);
                    EXPECT_EQ(form->redit->Form().encoding, encoding.form);
                    EXPECT_EQ(form->redit->Form().lineEnd, lineEnd.lineEnd);
                    EXPECT_FALSE(form->redit->Modified());
                    form->FSaveExecute();
                    EXPECT_EQ(ReadBack(path), bytes);
                    EXPECT_TRUE(dialogs->messages.empty());
                }
            }
        }
    }
}

// A file of some mebibytes goes into the editor in blocks converted side by
// side; their ends fall inside lines, CR LFs and characters of every form.
TEST_F(DocumentFormTest, ALargeFileOpenedAndSavedGivesTheSameBytes) {
    // Each pair holds an index into kEncodings and one into kLineEnds: {2, 0} is KOI8-R with LF,
    // {5, 0} is UTF-16LE with LF. Reordering either table silently changes what is tested here.
    const struct {
        std::size_t encoding;
        std::size_t lineEnd;
    } cases[] = {{2, 0}, {3, 0}, {0, 1}, {1, 2}, {5, 0}, {4, 1}};
    for (const auto& c : cases) {
        const Encoding& encoding = kEncodings[c.encoding];
        SCOPED_TRACE(std::string(encoding.name) + ", " + kLineEnds[c.lineEnd].name);
        const std::string lines = Lines(encoding, kLineEnds[c.lineEnd].bytes, true, false);
        std::string bytes = lines;
        // The sample is repeated until the file has at least 3 MiB. It ends with a line break, so
        // the copies join between lines.
        while (bytes.size() < (std::size_t{3} << 20)) {
            // The mark may stand only at the start of the file, so each further copy is added
            // without it. For encodings with an empty mark this adds the whole sample.
            bytes += lines.substr(encoding.mark.size());
        }
        const QString path = WriteFile(QStringLiteral("large.txt"), bytes);
        form->OpenFile(path);
        EXPECT_EQ(form->redit->Form().encoding, encoding.form);
        EXPECT_FALSE(form->redit->Modified());
        form->FSaveExecute();
        // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a failure doesn't print
        // megabytes of text.
        EXPECT_TRUE(ReadBack(path) == bytes);
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

// The five breaks are three LF, one CR LF and one CR, so LF wins. The mixture is remembered only
// as a flag: saving writes LF at all five places.
TEST_F(DocumentFormTest, AMixedFileComesBackInItsMostFrequentLineEnd) {
    const std::string utf8 = "один\nдва\r\nтри\nчетыре\rпять\n";
    const QString path = WriteFile(QStringLiteral("mixed.txt"), utf8);
    form->OpenFile(path);
    EXPECT_EQ(form->redit->Form().lineEnd, LineEnd::kLf);
    EXPECT_TRUE(form->redit->Form().mixedLineEnds);
    form->UpdateStatusLine();
    EXPECT_EQ(form->NewStatusBar1->Panels(8).Text, QStringLiteral("LF (смеш.)"));
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(path), "один\nдва\nтри\nчетыре\nпять\n");
}

// One word put at the start of the second line changes only that line's bytes.
TEST_F(DocumentFormTest, AnEditChangesOnlyTheBytesOfItsLine) {
    const std::string word = "Слово ";
    for (const Encoding& encoding : kEncodings) {
        for (const auto& lineEnd : kLineEnds) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + lineEnd.name);
            const QString path =
                WriteFile(QStringLiteral("doc.txt"), Lines(encoding, lineEnd.bytes, true, false));
            form->OpenFile(path);
            const bool unicode = form->redit->Charset() == TextCharset::kUtf8;
            // Line numbers start at 0, so LineIndex(1) is the offset of the second line's first
            // character.
            form->redit->SetSelStart(form->redit->LineIndex(1));
            // Text handed to the editor must be in the document's own charset. That is
            // Windows-1251 for all three 8-bit encodings, CP866 and KOI8-R files included; their
            // own code page returns only on saving.
            form->redit->SetSelText(unicode ? word : Iconv("UTF-8", "CP1251", word));
            form->FSaveExecute();
            // The expected file is built afresh with the word at the start of line two, so a
            // changed byte anywhere else fails as well.
            EXPECT_EQ(ReadBack(path), Lines(encoding, lineEnd.bytes, true, false, word));
        }
    }
}

TEST_F(DocumentFormTest, AUtf8FileKeepsEveryCharacter) {
    const std::string bytes = "Галочка ✓, стрелка →, ½, 中文 и 😀\nвторая строка\n";
    const QString path = WriteFile(QStringLiteral("u.txt"), bytes);
    form->OpenFile(path);
    EXPECT_EQ(form->Document.viewEncoding, kViewUtf8);
    EXPECT_EQ(form->redit->Text(), "Галочка ✓, стрелка →, ½, 中文 и 😀\r\nвторая строка\r\n");
    EXPECT_TRUE(dialogs->messages.empty());
    // A position after the emoji counts its four bytes.
    const std::int32_t end = form->redit->LineIndex(1) - 2;
    // LineIndex(1) is 60 here; stepping back over CR LF gives 58, just behind the emoji. Offsets
    // count UTF-8 bytes, not characters.
    form->redit->SetSelStart(end);
    form->redit->SetSelText("! Ещё ✓");
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(path), "Галочка ✓, стрелка →, ½, 中文 и 😀! Ещё ✓\nвторая строка\n");
    // The whole-text tools pass what Windows-1251 lacks through unchanged.
    form->EnUpper->trigger();
    EXPECT_EQ(form->redit->Text(), "ГАЛОЧКА ✓, СТРЕЛКА →, ½, 中文 И 😀! ЕЩЁ ✓\r\nВТОРАЯ СТРОКА\r\n");
    // UpdateActions comes before every Undo in these tests, since QAction ignores trigger() while
    // the action is disabled.
    form->UpdateActions();
    form->EUndo->trigger();
    EXPECT_EQ(form->redit->Text(), "Галочка ✓, стрелка →, ½, 中文 и 😀! Ещё ✓\r\nвторая строка\r\n");
}

// A DOS table shows its real line drawing and comes back whole; drawing it
// with look-alikes is a step of its own that Undo takes back.
TEST_F(DocumentFormTest, DosBoxDrawingIsShownAndTheLookAlikesAreUndoable) {
    const Encoding& dos = kEncodings[1];
    const std::string bytes = Lines(dos, "\r\n", true, false);
    const QString path = WriteFile(QStringLiteral("dos.txt"), bytes);
    form->OpenFile(path);
    ASSERT_EQ(form->redit->Form().encoding, FileEncoding::kCp866);
    // The editor holds an 8-bit text for this document, so the real line drawing is looked for in
    // a UTF-8 rendering of it. This copy is also the reference for the later checks.
    const std::string shown = *form->redit->TextIn(TextCharset::kUtf8);
    EXPECT_NE(shown.find("┌──┬──┐ │ ║ ╔═╗ ░▒▓"), std::string::npos);
    // The euro sign is no character of CP866: typed, it is refused.
    form->redit->SetSelStart(0);
    // The event goes to the focus proxy, the widget that takes the keyboard for the editor.
    // Key_unknown leaves the event's text as the only thing that says what was typed.
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("€"));
    QCoreApplication::sendEvent(form->redit->focusProxy(), &euro);
    EXPECT_EQ(*form->redit->TextIn(TextCharset::kUtf8), shown);
    // The counterpart to the euro: CP866 has this letter, so it must be inserted at offset 0. This
    // shows that the refusal above was about the character and not about the way the key was sent.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ж"));
    QCoreApplication::sendEvent(form->redit->focusProxy(), &letter);
    EXPECT_EQ(*form->redit->TextIn(TextCharset::kUtf8), "Ж" + shown);

    // Clears the change made by the typed letter, then opens the file again so that the next part
    // starts from the unedited text.
    form->redit->SetModified(false);
    form->OpenFile(path);

    ASSERT_TRUE(form->DrawDosTables);
    // Going to the Windows view and back to DOS makes two undoable steps, so two Undos are needed
    // below before the real line drawing is back.
    form->EnWin1->trigger();
    form->EnDos->trigger();
    EXPECT_EQ(form->redit->TextIn(TextCharset::kUtf8)->find("┌"), std::string::npos);
    form->UpdateActions();
    form->EUndo->trigger();
    form->UpdateActions();
    form->EUndo->trigger();
    EXPECT_EQ(*form->redit->TextIn(TextCharset::kUtf8), shown);
}

// A line or paragraph separator inside a UTF-8 text is a character of it, no
// line break.
TEST_F(DocumentFormTest, SeparatorCharactersOfAUtf8TextStay) {
    const std::string bytes = "один\u2028два\u2029три\n";
    const QString path = WriteFile(QStringLiteral("sep.txt"), bytes);
    form->OpenFile(path);
    // The only break is the final LF, and no empty line is counted after it. Were the two
    // separators taken as breaks, the count would be 3.
    EXPECT_EQ(form->redit->LineCount(), 1);
    form->redit->SetSelStart(11);  // after "один" (8 bytes) and its separator (3)
    form->redit->SetSelText("+");
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(path), "один\u2028+два\u2029три\n");
}

// The highlighter's RTF carries a Unicode document's bytes through unchanged.
TEST_F(DocumentFormTest, HighlightingKeepsEveryCharacterOfAUnicodeDocument) {
    // The source contains braces on purpose: they delimit groups in RTF, so they survive only if
    // the highlighter escapes them.
    const std::string source = "begin { Привет ✓ 中 } x := 'ёлка'; end.\n";
    form->OpenFile(WriteFile(QStringLiteral("u.pas"), source));
    ASSERT_EQ(form->redit->Charset(), TextCharset::kUtf8);
    form->pascal1->trigger();
    EXPECT_EQ(form->redit->Text(), "begin { Привет ✓ 中 } x := 'ёлка'; end.\r\n");
}

// Switching the view by hand reads the file's bytes in another code page;
// Undo brings the Unicode text and its form back.
TEST_F(DocumentFormTest, SwitchingTheViewOfAUnicodeDocumentAndBack) {
    const std::string bytes =
        "\xEF\xBB\xBF"
        "Привет ✓\n";
    form->OpenFile(WriteFile(QStringLiteral("doc.txt"), bytes));
    ASSERT_EQ(form->Document.viewEncoding, kViewUtf8);
    // Kept as the reference for both ways back to Unicode: Undo, and automatic detection.
    const std::string decoded = form->redit->Text();
    form->EnWin1->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewWin);
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kWin1251);
    // The three mark bytes now count as text, and the UTF-8 bytes stand unconverted as
    // Windows-1251 characters. Only the line end differs from the file, as the editor holds CR LF.
    EXPECT_EQ(form->redit->Text(),
              "\xEF\xBB\xBF"
              "Привет ✓\r\n");  // the bytes, shown raw
    form->UpdateActions();
    form->EUndo->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewUtf8);
    EXPECT_EQ(form->redit->Text(), decoded);
    // Undo must restore the form along with the text: without this flag the next save would drop
    // the mark.
    EXPECT_TRUE(form->redit->Form().byteOrderMark);
    // "Авто" recognises UTF-8 too.
    form->EnWin1->trigger();
    form->EnAutoWin->trigger();
    EXPECT_EQ(form->Document.viewEncoding, kViewUtf8);
    EXPECT_EQ(form->redit->Text(), decoded);
}

TEST_F(DocumentFormTest, SaveAsWritesTheChosenEncodingAndLineEnds) {
    const QString path = WriteFile(QStringLiteral("u.txt"), "Привет, мир\nвторая\n");
    form->OpenFile(path);
    // Windows-1251 with CR LF; the lists are preselected with the document's form.
    dialogs->saveAnswers.push_back(FileDialogAnswer{PathOf(QStringLiteral("w.txt")), 1, {2, 1}});
    // The answer has to be queued before the command runs. Its {2, 1} are positions in the
    // dialog's two lists, encoding and line end. They aren't kEncodings indexes: Windows-1251 is 2
    // here but 0 there.
    form->N5Click();
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    ASSERT_EQ(dialogs->saveRequests[0].choices.size(), 2u);
    EXPECT_EQ(
        dialogs->saveRequests[0].choices[0].items[dialogs->saveRequests[0].choices[0].selected],
        QStringLiteral("UTF-8"));
    EXPECT_EQ(
        dialogs->saveRequests[0].choices[1].items[dialogs->saveRequests[0].choices[1].selected],
        QStringLiteral("LF (Linux, macOS)"));
    EXPECT_EQ(ReadBack(PathOf(QStringLiteral("w.txt"))),
              Iconv("UTF-8", "CP1251", "Привет, мир\r\nвторая\r\n"));
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kWin1251);
    // Save As converts the open document too, not just the file: the editor's text is now
    // Windows-1251 and still has CR LF inside.
    EXPECT_EQ(form->redit->Text(), Iconv("UTF-8", "CP1251", "Привет, мир\r\nвторая\r\n"));
    EXPECT_FALSE(form->redit->Modified());
    // Back to UTF-16BE with LF.
    dialogs->saveAnswers.push_back(FileDialogAnswer{PathOf(QStringLiteral("b.txt")), 1, {6, 0}});
    form->N5Click();
    // The mark is written although the document had none before; it comes with the choice of
    // UTF-16BE.
    EXPECT_EQ(ReadBack(PathOf(QStringLiteral("b.txt"))),
              "\xFE\xFF" + Iconv("UTF-8", "UTF-16BE", "Привет, мир\nвторая\n"));
    EXPECT_EQ(form->Document.viewEncoding, kViewUni);
}

TEST_F(DocumentFormTest, SaveAsRefusesACodePageThatLacksACharacter) {
    // The check mark has no place in KOI8-R, which is entry 4 of the encoding list.
    form->OpenFile(WriteFile(QStringLiteral("u.txt"), "Галочка ✓\n"));
    dialogs->messageAnswers.push_back(kButtonOk);
    dialogs->saveAnswers.push_back(FileDialogAnswer{PathOf(QStringLiteral("k.txt")), 1, {4, 0}});
    form->N5Click();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("KOI")));
    // The refusal must come before anything is written, so no file is left behind, and the open
    // document keeps its encoding.
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("k.txt"))));
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kUtf8);
}

TEST_F(DocumentFormTest, TheLineEndCommandIsAnUndoableStep) {
    const QString path = WriteFile(QStringLiteral("u.txt"), "один\nдва\n");
    form->OpenFile(path);
    form->LineEndCrLf1->trigger();
    // The text in the editor reads the same after the command, yet the file's bytes would change,
    // so the document has to count as modified.
    EXPECT_TRUE(form->redit->Modified());
    EXPECT_EQ(form->redit->Form().lineEnd, LineEnd::kCrLf);
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(path), "один\r\nдва\r\n");
    form->UpdateActions();
    // The step can still be undone after the save in between, and the next save writes LF again.
    form->EUndo->trigger();
    EXPECT_EQ(form->redit->Form().lineEnd, LineEnd::kLf);
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(path), "один\nдва\n");
}

// New documents are UTF-8 with LF unless the settings say otherwise; a
// plain ASCII file then opens as UTF-8 too, and stays byte for byte.
TEST_F(DocumentFormTest, NewDocumentsTakeTheFormOfTheSettings) {
    // The order matters: the values are stored first, LoadParams reads them into the form, and
    // only then does a new document take them up.
    SettingsKey().WriteInteger("NewFileEncoding", static_cast<int>(FileEncoding::kUtf8));
    SettingsKey().WriteInteger("NewFileLineEnd", static_cast<int>(LineEnd::kLf));
    form->LoadParams(TForm1::FontLoading::kKeep);
    form->FNewExecute();
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kUtf8);
    EXPECT_EQ(form->redit->Form().lineEnd, LineEnd::kLf);
    form->redit->SetText("Текст ✓\r\n");
    // The document has no file name yet, so Save asks for one. With the empty choice list the file
    // keeps the document's own form, UTF-8 with LF.
    dialogs->saveAnswers.push_back(FileDialogAnswer{PathOf(QStringLiteral("n.txt")), 1, {}});
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(PathOf(QStringLiteral("n.txt"))), "Текст ✓\n");

    const QString ascii = WriteFile(QStringLiteral("a.txt"), "plain\n");
    form->OpenFile(ascii);
    // Plain ASCII bytes are the same in UTF-8 and in the 8-bit code pages, so the content can't
    // decide and the setting does. It matters once a letter is added: "Ж" is then saved as the two
    // bytes D0 96.
    EXPECT_EQ(form->redit->Form().encoding, FileEncoding::kUtf8);
    form->redit->SetSelStart(0);
    form->redit->SetSelText("Ж");
    form->FSaveExecute();
    EXPECT_EQ(ReadBack(ascii), "Жplain\n");
}

}  // namespace
}  // namespace nbx::test
