/*
 * Shows a frameless dialog that its button closes with accept, and makes two plain labels act as
 * links. The constructor installs the dialog as event filter on both labels, so a mouse release
 * over either reaches eventFilter, which hands the label's text on to be opened.
 */
#include "app/about.h"

#include "platform/dialogs.h"
#include "ui_about.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TAboutForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("AboutForm"));
    connect(ui->Button1, &QPushButton::clicked, this, &TAboutForm::Button1Click);
    ui->Label5->installEventFilter(this);
    ui->Label7->installEventFilter(this);
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    nbx::CentreOnOwner(*this, parentWidget());
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == ui->Label5 || watched == ui->Label7)) {
        // The visible text is itself the address, so rewording a label changes where it leads.
        Label5Click(static_cast<QLabel*>(watched)->text());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::Button1Click() {
    accept();
}

void TAboutForm::Label5Click(const QString& link) {
    QDesktopServices::openUrl(
        QUrl(link.contains(QLatin1Char('@')) ? QStringLiteral("mailto:") + link : link));
}
