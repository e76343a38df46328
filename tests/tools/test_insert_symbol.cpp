// The insert-symbol window of the main window.
#include "app/main.h"
#include "editor/VxRichEdit.h"
#include "tests/support/window_test.h"
#include "tests/tools/cp1251.h"
#include "tools/isymb.h"
#include "ui_isymb.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <QTest>
#include <set>

#include <functional>

namespace nbx::test {
namespace {

// Opens the insert-symbol window from the main window's menu and checks its grid, its preview
// label and what its buttons and mouse clicks do to the editor's text. WithWindow queues a
// callback, triggers the menu action and checks that the callback ran; most of the checks sit
// inside that callback, while the window is open. The grid lays out the codes of an 8-bit page
// from 1 upwards, 16 to a row, so a cell's code is row * 16 + column + 1, and the last cell, which
// would be 256, stands for code 0.
class InsertSymbolTest : public MainWindowTest {
  protected:
    // Opens the window through its menu item and hands it to `act`.
    void WithWindow(const std::function<void(TInsSmb&)>& act) {
        // Captured by reference, so the callback has to run before WithWindow returns. The flag
        // also keeps a test from passing when no window opened and its checks were skipped.
        bool shown = false;
        dialogs->modalActions.push_back([&](QDialog& dialog) {
            shown = true;
            act(dynamic_cast<TInsSmb&>(dialog));
        });
        form->N38->trigger();
        EXPECT_TRUE(shown);
    }

    // The point is in the coordinates of the grid's viewport, so mouse events that use it must be
    // sent to the viewport and not to the window.
    static QPoint CellCentre(const TInsSmb& window, int row, int column) {
        const QTableWidget* grid = window.ui->StringGrid1;
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
};

// A screen reader reads each cell by its character and code; a character
// without a shape by what it is.
TEST_F(InsertSymbolTest, EveryCellHasADistinctName) {
    WithWindow([&](TInsSmb& window) {
        const QTableWidget* grid = window.ui->StringGrid1;
        std::set<QString> names;
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QString name =
                    grid->item(row, column)->data(Qt::AccessibleTextRole).toString();
                // insert().second is false for a name already in the set, which is how two cells
                // with the same name are caught.
                EXPECT_TRUE(names.insert(name).second) << name.toStdString();
                for (const QChar c : name) {
                    // A control character copied into the name as it stands would fail here; cell
                    // (0, 0) therefore has to be described in words.
                    EXPECT_TRUE(c.isPrint()) << row << "," << column;
                }
            }
        }
        EXPECT_EQ(grid->item(0, 0)->data(Qt::AccessibleTextRole).toString(),
                  QStringLiteral("Управляющий символ, код 1"));
        EXPECT_EQ(grid->item(1, 15)->data(Qt::AccessibleTextRole).toString(),
                  QStringLiteral("Пробел, код 32"));
        EXPECT_EQ(grid->item(4, 0)->data(Qt::AccessibleTextRole).toString(),
                  QStringLiteral("A, код 65"));
        EXPECT_EQ(grid->item(15, 15)->data(Qt::AccessibleTextRole).toString(),
                  QStringLiteral("Пусто, код 0"));
        window.reject();
    });
}

TEST_F(InsertSymbolTest, WindowLayout) {
    ASSERT_TRUE(form->N38->isEnabled());
    WithWindow([&](TInsSmb& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Вставка символа"));
        // The height of 395 is what puts the preview, placed at y = 400 below, out of view.
        EXPECT_EQ(window.size(), QSize(397, 395));
        const QTableWidget* grid = window.ui->StringGrid1;
        EXPECT_EQ(grid->geometry(), QRect(28, 12, 336, 336));
        EXPECT_EQ(grid->rowCount(), 16);
        EXPECT_EQ(grid->columnCount(), 16);
        // All 256 cells fit without scrolling.
        EXPECT_TRUE(
            grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(15, 15))));
        EXPECT_EQ(grid->font().family(), form->cfonts->currentText());
        EXPECT_EQ(window.ui->Panel1->font().family(), grid->font().family());
        EXPECT_EQ(window.ui->Panel1->font().pointSize(), 22);
        // The preview starts below the visible client area.
        EXPECT_EQ(window.ui->Panel1->geometry(), QRect(0, 400, 33, 33));
        EXPECT_EQ(window.ui->Button1->text(), QStringLiteral("Вставить"));
        EXPECT_EQ(window.ui->Button2->text(), QStringLiteral("Закрыть"));
        window.reject();
    });
}

TEST_F(InsertSymbolTest, CellsHoldTheCodePageInOrder) {
    struct Cell {
        int row;
        int column;
        QString text;
    };
    // Row and column give the code: (9, 7) is 9 * 16 + 7 + 1 = 152 = 0x98, and (11, 15) is 176 +
    // 16 = 192 = 0xC0. The expected text is the Unicode character for that code.
    const Cell cells[] = {
        {0, 0, QString(QChar(1))},
        {3, 0, QStringLiteral("1")},
        {4, 0, QStringLiteral("A")},
        {9, 7, QString(QChar(0x0098))},  // 0x98, unassigned in the code page
        {11, 15, QStringLiteral("А")},   // 0xC0, Cyrillic
        {15, 14, QStringLiteral("я")},   // 0xFF
        {15, 15, QString()},             // code 0 shows nothing
    };
    WithWindow([&](TInsSmb& window) {
        for (const Cell& cell : cells) {
            const QTableWidgetItem* item = window.ui->StringGrid1->item(cell.row, cell.column);
            // Stops before the null item would be read. The assertion leaves only the callback,
            // not the whole test.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), cell.text) << cell.row << ", " << cell.column;
        }
        window.reject();
    });
}

TEST_F(InsertSymbolTest, InsertPressedThreeTimesInsertsThreeTimesAtTheCaret) {
    form->redit->SetText("[]");
    // The caret goes between the brackets, so text inserted in a wrong place or order would show.
    form->redit->SetSelStart(1);
    WithWindow([&](TInsSmb& window) {
        window.ui->StringGrid1->setCurrentCell(4, 0);
        for (int i = 0; i < 3; ++i) {
            window.ui->Button1->click();
        }
        // Inserting leaves the window open, and the caret moves past each inserted character:
        // three times A, then the Cyrillic letter after them.
        EXPECT_TRUE(window.isVisible());
        window.ui->StringGrid1->setCurrentCell(13, 15);  // 0xE0
        window.ui->Button1->click();
        window.reject();
    });
    EXPECT_EQ(form->redit->Text(), Cp1251("[AAAа]"));
}

TEST_F(InsertSymbolTest, InsertReplacesTheSelection) {
    form->redit->SetText("abcd");
    form->redit->SetSelStart(1);
    // Selects "bc", which the single character 1 from cell (3, 0), code 49, then replaces.
    form->redit->SetSelLength(2);
    WithWindow([&](TInsSmb& window) {
        window.ui->StringGrid1->setCurrentCell(3, 0);
        window.ui->Button1->click();
        window.reject();
    });
    EXPECT_EQ(form->redit->Text(), "a1d");
}

TEST_F(InsertSymbolTest, CodeZeroInsertsNothing) {
    form->redit->SetText("abcd");
    form->redit->SetSelStart(1);
    WithWindow([&](TInsSmb& window) {
        window.ui->StringGrid1->setCurrentCell(15, 15);
        window.ui->Button1->click();
        // With nothing selected code 0 leaves the text alone. The selection made next starts at
        // the same offset 1 and covers "bc", so the second press leaves "ad".
        EXPECT_EQ(form->redit->Text(), "abcd");
        // A selection is replaced by nothing.
        form->redit->SetSelLength(2);
        window.ui->Button1->click();
        window.reject();
    });
    EXPECT_EQ(form->redit->Text(), "ad");
}

TEST_F(InsertSymbolTest, DoubleClickInsertsTheCellsCharacter) {
    form->redit->SetText("");
    WithWindow([&](TInsSmb& window) {
        QWidget* viewport = window.ui->StringGrid1->viewport();
        // The plain click comes first, as with a real mouse. One C in the result shows that this
        // click alone inserts nothing.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(window, 4, 2));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, CellCentre(window, 4, 2));
        EXPECT_TRUE(window.isVisible());
        window.reject();
    });
    EXPECT_EQ(form->redit->Text(), "C");
}

TEST_F(InsertSymbolTest, PreviewFollowsThePointerAndPressesToggleIt) {
    WithWindow([&](TInsSmb& window) {
        QWidget* viewport = window.ui->StringGrid1->viewport();
        QLabel* preview = window.ui->Panel1;
        const QPoint point = CellCentre(window, 4, 1);  // "B"
        QTest::mouseMove(viewport, point);
        EXPECT_EQ(preview->text(), QStringLiteral("B"));
        // The point is relative to the grid, which sits at (28, 12) in the window; the preview
        // appears 16 pixels right of and below the pointer. Moving the grid in the form means
        // changing these numbers too.
        EXPECT_EQ(preview->pos(), point + QPoint(28 + 16, 12 + 16));

        // Outside the grid it moves out of sight.
        QTest::mouseMove(&window, QPoint(5, 360));
        EXPECT_EQ(preview->x(), 400);

        // Qt's isVisible stays true for a widget that lies outside its parent's area, so moving
        // the preview away and hiding it are two different states.
        ASSERT_TRUE(preview->isVisible());
        QTest::mousePress(viewport, Qt::LeftButton, {}, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
        EXPECT_FALSE(preview->isVisible());
        QTest::mousePress(viewport, Qt::RightButton, {}, point);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, point);
        EXPECT_TRUE(preview->isVisible());
        window.reject();
    });
}

TEST_F(InsertSymbolTest, CloseClosesTheWindow) {
    form->redit->SetText("text");
    WithWindow([&](TInsSmb& window) {
        window.ui->Button2->click();
        EXPECT_FALSE(window.isVisible());
        // Closing with the button gives the same result code as reject().
        EXPECT_EQ(window.result(), QDialog::Rejected);
    });
    EXPECT_EQ(form->redit->Text(), "text");
}

}  // namespace
}  // namespace nbx::test
