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
#include <QLineEdit>

namespace nbx::test {
namespace {

class FontPickerTest : public MainWindowTest {
  protected:
    FontRecord StoredFont() const {
        const auto bytes = SettingsKey().ReadBinary("Font");
        return FontRecord::Decode(bytes.value_or(std::vector<std::uint8_t>{}))
            .value_or(FontRecord{});
    }
};

TEST_F(FontPickerTest, ChoosingAFontStoresItAndKeepsTheModifiedFlag) {
    const int index = form->cfonts->findText(QStringLiteral("Liberation Serif"));
    ASSERT_GE(index, 0);
    for (const bool modified : {false, true}) {
        form->redit->SetModified(modified);
        form->cfonts->setCurrentIndex(index);
        emit form->cfonts->activated(index);
        EXPECT_EQ(form->redit->Modified(), modified);
    }
    EXPECT_EQ(form->redit->EditorFont().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(StoredFont().faceName, "Liberation Serif");
    EXPECT_EQ(RtfFontName, "Liberation Serif");
    EXPECT_EQ(form->csize->count(), 25);
    EXPECT_EQ(form->csize->itemText(21), QStringLiteral("74"));
}

TEST_F(FontPickerTest, TypedSizeCountsAndABadOneIsReported) {
    form->csize->lineEdit()->clear();
    form->csize->lineEdit()->insert(QStringLiteral("3"));
    emit form->csize->lineEdit()->textEdited(QStringLiteral("3"));
    EXPECT_EQ(form->redit->EditorFont().pointSize(), 3);
    EXPECT_EQ(StoredFont().size, 3);
    form->csize->lineEdit()->setText(QStringLiteral("3x"));
    emit form->csize->lineEdit()->textEdited(QStringLiteral("3x"));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("\"3x\" не является целым числом"));
    EXPECT_EQ(form->redit->EditorFont().pointSize(), 3);
}

TEST_F(FontPickerTest, FontDialogSizeOutsideTheListLeavesTheSizeBoxEmpty) {
    QFont chosen(QStringLiteral("Liberation Mono"));
    chosen.setPointSize(9);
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
