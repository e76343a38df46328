// The font picker: the font box, the size box and the font dialog.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "platform/registry_store.h"
#include "settings/settings_defaults.h"
#include "settings/settings_records.h"
#include "syntax/qevSyntax.h"
#include "tests/support/window_test.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>

namespace nbx::test {
namespace {

class FontPickerTest : public MainWindowTest {
  protected:
    FontRecord StoredFont() const {
        // A missing value is read as empty bytes, and bytes that do not decode give the default
        // FontRecord, so a stored default looks the same as nothing usable stored.
        const auto bytes = SettingsKey().ReadBinary("Font");
        return FontRecord::Decode(bytes.value_or(std::vector<std::uint8_t>{}))
            .value_or(FontRecord{});
    }
};

TEST_F(FontPickerTest, ChoosingAFontStoresItAndKeepsTheModifiedFlag) {
    const int index = form->cfonts->findText(QStringLiteral("Liberation Serif"));
    ASSERT_GE(index, 0);
    // Runs the choice with the flag off and then on, since a font change must neither set nor
    // clear it.
    for (const bool modified : {false, true}) {
        form->redit->SetModified(modified);
        form->cfonts->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // test sends it.
        emit form->cfonts->activated(index);
        EXPECT_EQ(form->redit->Modified(), modified);
    }
    EXPECT_EQ(form->redit->EditorFont().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(StoredFont().faceName, "Liberation Serif");
    EXPECT_EQ(form->RtfFontName, "Liberation Serif");
    EXPECT_EQ(form->csize->count(), 25);
    // Indexes count from zero: 74 is the twenty-second of the 25 sizes.
    EXPECT_EQ(form->csize->itemText(21), QStringLiteral("74"));
}

// The user types into the size box, then confirms with Enter.
void TypeSize(QComboBox& box, const QString& text) {
    QLineEdit* edit = box.lineEdit();
    edit->clear();
    // Key by key, so that whatever the box does on each change runs as it would for a user.
    // toLatin1 limits the text to Latin-1 characters.
    for (const QChar c : text) {
        QTest::keyClick(edit, c.toLatin1());
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST_F(FontPickerTest, TypedSizesCountAndABadOneIsSaidOnceOnConfirming) {
    form->show();
    // Typed sizes that begin a longer one of the list stay as typed.
    TypeSize(*form->csize, QStringLiteral("25"));
    EXPECT_EQ(form->redit->EditorFont().pointSize(), 25);
    // Qt's default completer for an editable box would fill in the rest of a longer entry while
    // the user types.
    EXPECT_EQ(form->csize->completer(), nullptr);
    // Leaves 3 as the last good size, which the bad entries below must fall back to.
    TypeSize(*form->csize, QStringLiteral("3"));
    EXPECT_EQ(form->redit->EditorFont().pointSize(), 3);
    EXPECT_EQ(StoredFont().size, 3);
    EXPECT_TRUE(dialogs->messages.empty());

    struct Bad {
        const char* typed;
        const char* message;
    };
    // One entry that is no number, one below the range and two above it; 4097 together with the
    // accepted 4096 at the end pins the upper limit.
    const Bad bad[] = {
        {"3x", "\"3x\" не является целым числом"},
        {"0", "Размер шрифта должен быть от 1 до 4096."},
        {"99999", "Размер шрифта должен быть от 1 до 4096."},
        {"4097", "Размер шрифта должен быть от 1 до 4096."},
    };
    for (const Bad& b : bad) {
        // Cleared so that the count below covers this entry alone. No answer is queued, so the
        // message must be an OK-only notice or ScriptedDialogs fails the test.
        dialogs->messages.clear();
        TypeSize(*form->csize, QString::fromUtf8(b.typed));
        // One message for the whole entry, not one per key.
        ASSERT_EQ(dialogs->messages.size(), 1u) << b.typed;
        EXPECT_EQ(dialogs->messages[0].text, QString::fromUtf8(b.message));
        // Typing 99999 passes through 9, 99 and 999, all within the range, yet after Enter the
        // editor and the settings must hold 3.
        EXPECT_EQ(form->redit->EditorFont().pointSize(), 3) << b.typed;
        EXPECT_EQ(StoredFont().size, 3) << b.typed;
        EXPECT_EQ(form->csize->currentText(), QStringLiteral("3"));
    }
    dialogs->messages.clear();
    TypeSize(*form->csize, QStringLiteral("4096"));
    EXPECT_EQ(form->redit->EditorFont().pointSize(), 4096);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(FontPickerTest, AStoredSizeTheEditorCannotDrawIsReplaced) {
    FontRecord huge;
    huge.faceName = "Liberation Mono";
    huge.size = 99999;
    const auto bytes = huge.Encode();
    // Written straight to the settings, past the checks of the size box, so that LoadFontParams
    // itself has to reject the size.
    SettingsKey().WriteBinary("Font", bytes);
    form->LoadFontParams();
    // Expects the default size of a fresh FontRecord in its place, and one message about it.
    EXPECT_EQ(form->redit->EditorFont().pointSize(), FontRecord{}.size);
    EXPECT_EQ(dialogs->messages.size(), 1u);
}

TEST_F(FontPickerTest, FontDialogOpensOnTheEditorsFontAndOkWithoutAChangeKeepsIt) {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Liberation Mono", "DejaVu Sans Mono", "Courier New"}) {
        QFont font(QString::fromLatin1(family));
        font.setPointSize(11);
        form->redit->SetEditorFont(font, Qt::black);
        form->SaveFontParams();
        const auto stored = SettingsKey().ReadBinary("Font");
        // Each pass leaves two requests behind; without this the next one would count three.
        dialogs->fontRequests.clear();
        // Cancelled: this first round only records the font the dialog would open on.
        dialogs->fontAnswers.push_back(std::nullopt);
        form->N36->trigger();
        ASSERT_EQ(dialogs->fontRequests.size(), 1u);
        const QFont shown = dialogs->fontRequests[0];
        // A family and a style the dialog lists, the one the editor draws with.
        EXPECT_TRUE(families.contains(shown.family())) << family;
        // QFontInfo names the family really drawn, which differs from the requested one when that
        // is not installed.
        EXPECT_EQ(shown.family(), QFontInfo(font).family());
        EXPECT_TRUE(QFontDatabase::styles(shown.family()).contains(shown.styleName())) << family;
        const QFont face = QFontDatabase::font(shown.family(), shown.styleName(), 11);
        EXPECT_FALSE(face.italic()) << family;
        EXPECT_FALSE(face.bold()) << family;
        EXPECT_EQ(shown.pointSize(), 11);
        // The real dialog selects it.
        QFontDialog dialog;
        dialog.setCurrentFont(shown);
        EXPECT_EQ(dialog.currentFont().family(), shown.family()) << family;
        EXPECT_EQ(dialog.currentFont().styleName(), shown.styleName()) << family;
        EXPECT_FALSE(dialog.currentFont().italic()) << family;

        // OK without a change: nothing changes, not even a stand-in's name.
        dialogs->fontAnswers.push_back(dialog.currentFont());
        form->N36->trigger();
        // The dialog answered with the family really drawn, but the editor must keep the name it
        // was given: where Courier New is missing, it still stays Courier New.
        EXPECT_EQ(form->redit->EditorFont().family(), QString::fromLatin1(family));
        EXPECT_EQ(SettingsKey().ReadBinary("Font"), stored);
    }
}

TEST_F(FontPickerTest, TheFontBoxDrawsEachNameOnce) {
    form->FontExample.clear();
    const QString name = QStringLiteral("Liberation Sans");
    const QSize size(300, 18);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.font = form->cfonts->font();
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Text, Qt::black);
    option.state = QStyle::State_Enabled;
    QStandardItemModel model;
    model.appendRow(new QStandardItem(name));

    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&drawn);
        form->cfonts->itemDelegate()->paint(&painter, option, model.index(0, 0));
    }
    // The reference picture: the name drawn once in Arial, one pixel in from the top left.
    QImage once(size, QImage::Format_RGB32);
    once.fill(Qt::white);
    {
        QPainter painter(&once);
        painter.setPen(Qt::black);
        QFont arial = option.font;
        arial.setFamily(QStringLiteral("Arial"));
        painter.setFont(arial);
        painter.drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, name);
    }
    // No ink beyond the one name: a second copy a pixel off would add some.
    int extra = 0;
    int ink = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool dark = qGray(drawn.pixel(x, y)) < 128;
            ink += dark;
            // Counts only dark pixels that are light in the reference. Missing ink does not show
            // here, so the check on ink below keeps a blank drawing from passing.
            extra += dark && qGray(once.pixel(x, y)) >= 128;
        }
    }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(extra, 0);
}

// 9 is not in the size list: the box goes blank, while the editor and the settings still take the
// size.
TEST_F(FontPickerTest, FontDialogSizeOutsideTheListLeavesTheSizeBoxEmpty) {
    QFont chosen(QStringLiteral("Liberation Mono"));
    chosen.setPointSize(9);
    // TearDown fails the test if this answer is not taken, so the trigger must open the dialog.
    dialogs->fontAnswers.push_back(chosen);
    form->N36->trigger();
    EXPECT_EQ(form->redit->EditorFont().pointSize(), 9);
    EXPECT_EQ(form->csize->currentText(), QString());
    EXPECT_EQ(form->cfonts->currentText(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(StoredFont().faceName, "Liberation Mono");
    EXPECT_EQ(StoredFont().size, 9);
    EXPECT_FALSE(form->redit->Modified());
}

}  // namespace
}  // namespace nbx::test
