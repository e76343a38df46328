/*
 * One constructor builds both dialogs: the kind decides whether the replace field and its two
 * buttons are created, and their pointers stay null otherwise. Clicks become the signals find and
 * replace, which carry no arguments, so a receiver asks the getters for the text and options, and
 * these read the widgets at that moment. Whether one match or all are meant is the exception: it
 * is kept in replaceAll_, which is set before replace goes out.
 */
#include "platform/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace nbx {

FindReplaceDialog::FindReplaceDialog(Kind kind, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), kind_(kind) {
    setObjectName(kind == Kind::Find ? QStringLiteral("FindDialog1")
                                     : QStringLiteral("ReplaceDialog1"));
    setWindowTitle(kind == Kind::Find ? QStringLiteral("Найти") : QStringLiteral("Заменить"));
    setModal(false);

    // Created without a parent: options->addLayout takes it over below, and the dialog's own
    // layout takes over options in turn.
    auto* fields = new QGridLayout;
    // The labels name their fields for a screen reader.
    auto* findLabel = new QLabel(QStringLiteral("Образец:"), this);
    fields->addWidget(findLabel, 0, 0);
    FindEdit = new QLineEdit(this);
    findLabel->setBuddy(FindEdit);
    fields->addWidget(FindEdit, 0, 1);
    if (kind == Kind::Replace) {
        auto* replaceLabel = new QLabel(QStringLiteral("Заменить на:"), this);
        fields->addWidget(replaceLabel, 1, 0);
        ReplaceEdit = new QLineEdit(this);
        replaceLabel->setBuddy(ReplaceEdit);
        fields->addWidget(ReplaceEdit, 1, 1);
    }
    WholeWord = new QCheckBox(QStringLiteral("Только слово целиком"), this);
    MatchCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    // Both buttons have the group box as parent, which makes them exclude each other: checking one
    // unchecks the other. With Down checked at the start, up() is false until the user picks Up.
    Up = new QRadioButton(QStringLiteral("Вверх"), direction);
    Down = new QRadioButton(QStringLiteral("Вниз"), direction);
    Down->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(Up);
    directionLayout->addWidget(Down);

    auto* options = new QVBoxLayout;
    options->addLayout(fields);
    options->addWidget(WholeWord);
    options->addWidget(MatchCase);
    options->addWidget(direction);

    auto* buttons = new QVBoxLayout;
    FindNextButton = new QPushButton(QStringLiteral("Найти далее"), this);
    // Enter pressed in a text field clicks this button.
    FindNextButton->setDefault(true);
    buttons->addWidget(FindNextButton);
    connect(FindNextButton, &QPushButton::clicked, this, &FindReplaceDialog::find);
    if (kind == Kind::Replace) {
        ReplaceButton = new QPushButton(QStringLiteral("Заменить"), this);
        ReplaceAllButton = new QPushButton(QStringLiteral("Заменить все"), this);
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        // The flag is written on both paths and before the signal, since a directly connected slot
        // runs inside emit and would otherwise read the value of an earlier click.
        connect(ReplaceButton, &QPushButton::clicked, this, [this] {
            replaceAll_ = false;
            emit replace();
        });
        connect(ReplaceAllButton, &QPushButton::clicked, this, [this] {
            replaceAll_ = true;
            emit replace();
        });
    }
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    // Hiding, unlike reject(), sets no result and emits neither rejected nor finished.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(CancelButton);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    // The stretch of 1 gives extra width to the fields, while the buttons keep theirs.
    layout->addLayout(options, 1);
    layout->addLayout(buttons);
}

QString FindReplaceDialog::findText() const {
    return FindEdit->text();
}

QString FindReplaceDialog::replaceText() const {
    // The find dialog has no such field and gives an empty string, the same as a replace field
    // left blank.
    return ReplaceEdit ? ReplaceEdit->text() : QString();
}

bool FindReplaceDialog::matchCase() const {
    return MatchCase->isChecked();
}

bool FindReplaceDialog::wholeWord() const {
    return WholeWord->isChecked();
}

bool FindReplaceDialog::up() const {
    return Up->isChecked();
}

}  // namespace nbx
