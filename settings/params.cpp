/*
 * Runs the settings dialog. When it is shown, FormShow lists the syntax profiles and ReadParams
 * loads the stored settings into the controls. Button1 saves them, carries out a pending choice
 * about the file manager entry and makes the owner load the settings again; Button2 closes without
 * any of this. The background colour and the choice about the entry wait in panelColour_ and
 * shellVerbChoice_ until then. The entry is a file of its own, apart from the settings.
 */
#include "settings/params.h"

#include "app/main.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/program_data.h"
#include "settings/colour_text.h"
#include "settings/open_with.h"
#include "settings/settings_access.h"
#include "settings/system_colours.h"
#include "ui_params.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The user's own data folder, by default ~/.local/share on Linux, so no administrator rights are
// needed. encodeName turns the Qt string into the bytes that file names use.
std::filesystem::path OpenWithEntryPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/applications");
    return std::filesystem::path(QFile::encodeName(folder).toStdString()) / nbx::kOpenWithEntryName;
}

// The desktop's menus learn of the entry at once where the tool is present.
void RefreshDesktopDatabase(const std::filesystem::path& folder) {
    // An empty result means the tool is not on the PATH, and the step is skipped. It runs
    // detached, so the dialog neither waits for it nor learns how it ended.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty()) {
        QProcess::startDetached(tool, {QFile::decodeName(folder.c_str())});
    }
}

// The lists of the form of new documents, in the order of the values stored.
constexpr const char* kEncodingTitles[] = {"Windows-1251", "DOS (CP866)", "KOI8-R",
                                           "UTF-8",        "UTF-16LE",    "UTF-16BE"};
// The position in the list is the number stored, so "LF (Linux)" is saved as 1. Reordering either
// list would change the meaning of settings already saved.
constexpr const char* kLineEndTitles[] = {"CR LF (Windows)", "LF (Linux)", "CR (Mac)"};

}  // namespace

TParamForm::TParamForm(TForm1* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TParamForm>()),
      owner_(owner) {
    // Creates the controls, so it must come before the connections and list items below.
    ui->setupUi(this);
    setObjectName(QStringLiteral("ParamForm"));
    connect(ui->Button1, &QPushButton::clicked, this, &TParamForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TParamForm::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TParamForm::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TParamForm::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TParamForm::Button5Click);
    connect(ui->TrackBar1, &QSlider::valueChanged, this, &TParamForm::TrackBar1Change);
    connect(ui->TrackBar2, &QSlider::valueChanged, this, &TParamForm::TrackBar2Change);
    // Room for the default divisor of 300, which "OK" would otherwise cut to
    // the old end of 100.
    ui->TrackBar2->setMaximum(1000);
    connect(ui->CheckBox9, &QCheckBox::toggled, this, &TParamForm::CheckBox9Click);
    for (const char* title : kEncodingTitles) {
        ui->ComboBox2->addItem(QString::fromUtf8(title));
    }
    for (const char* title : kLineEndTitles) {
        ui->ComboBox3->addItem(QString::fromUtf8(title));
    }
}

TParamForm::~TParamForm() = default;

void TParamForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    nbx::CentreOnOwner(*this, owner_);
}

// The list is emptied first, or a second showing would repeat its names. It must be full before
// ReadParams runs, which looks up the stored profile in it.
void TParamForm::FormShow() {
    ui->ComboBox1->clear();
    // The user's profiles and the program's, each name once, sorted.
    QStringList names;
    for (const QString& path : nbx::SyntaxProfileFolders()) {
        const QDir folder(path);
        for (const QFileInfo& entry : folder.entryInfoList(
                 {QStringLiteral("*.syn")},
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // Only the last extension is dropped: "c.old.syn" is listed as "c.old". Letter case is
            // ignored, so when two folders hold "Pascal.syn" and "pascal.syn", the spelling from
            // the earlier folder stays.
            if (!names.contains(entry.completeBaseName(), Qt::CaseInsensitive)) {
                names << entry.completeBaseName();
            }
        }
    }
    names.sort(Qt::CaseInsensitive);
    ui->ComboBox1->addItems(names);
    ReadParams();
}

void TParamForm::ReadParams() {
    const auto key = nbx::OpenSettingsKey(this, false);
    // Without a key the controls keep what they show.
    if (!key) {
        return;
    }
    nbx::SettingsReader values(*key);
    // A value beyond a range shows at its nearest end; the labels follow
    // their track bars from the start, also when the position stays the same.
    ui->TrackBar1->setValue(values.Integer("CP_total"));
    TrackBar1Change(ui->TrackBar1->value());
    ui->TrackBar2->setValue(values.Integer("CP_numpart"));
    TrackBar2Change(ui->TrackBar2->value());
    ui->CheckBox1->setChecked(values.Flag("AutoDetectCP"));
    ui->CheckBox2->setChecked(values.Flag("ShowCPDlg"));
    ui->CheckBox9->setChecked(values.AddedFlag("DetectWholeText"));
    // Called directly because toggled is emitted only on a change; a box already in the stored
    // state would not update the sliders.
    CheckBox9Click(ui->CheckBox9->isChecked());
    ui->CheckBox3->setChecked(values.Flag("DrawDosTables"));
    ui->UpDown1->setValue(values.Integer("WheelSpeed"));
    ui->CheckBox4->setChecked(values.Flag("StdBar"));
    ui->CheckBox5->setChecked(values.Flag("FormatBar"));
    ui->CheckBox6->setChecked(values.Flag("StatBar"));
    // The setting holds a file name, the list bare names: "Pascal.syn" is looked up as "Pascal",
    // in any letter case. A profile that is not listed gives index -1, which selects nothing.
    const QString profile = QFileInfo(values.Text("SyntaxFile")).completeBaseName();
    ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(profile, Qt::MatchFixedString));
    ui->CheckBox13->setChecked(values.Flag("AutoSyntax"));
    auto colour = nbx::TextToColour(values.Text("EditColor").toStdString());
    // Text that is no colour falls back to the window background and is marked, so that the
    // ReportReplaced call at the end takes it into account.
    if (!colour) {
        values.MarkReplaced("EditColor");
        colour = nbx::SystemColourValue(nbx::kSysWindow);
    }
    SetPanelColour(*colour);
    ui->CheckBox7->setChecked(values.Flag("MenuBar"));
    ui->CheckBox8->setChecked(values.Flag("ShowFullPath"));
    // Stored in milliseconds, shown in whole minutes: 300000 shows as 5, and 90000 as 1.
    ui->SpinEdit1->setValue(values.Integer("AutoSaveDelay") / 60000);
    ui->Edit4->setText(values.Text("SyntaxMask"));
    ui->Edit3->setText(values.Text("FontExample"));
    // Read from the key itself, not through the reader; a missing value counts as off.
    ui->CheckBox10->setChecked(key->ReadInteger("HtmlJavaScript").value_or(0) != 0);
    // As the window read them: a settings file of before has none.
    ui->ComboBox2->setCurrentIndex(static_cast<int>(owner_->NewFileForm.encoding));
    ui->ComboBox3->setCurrentIndex(static_cast<int>(owner_->NewFileForm.lineEnd));
    values.ReportReplaced(this);
}

void TParamForm::SaveParams() {
    auto key = nbx::OpenSettingsKey(this, false);
    if (!key) {
        return;
    }
    bool wholeNumber = false;
    // Text that is not a whole number turns autosave off. The product is made in 64 bits and then
    // limited: 35792 minutes would be 2147520000 ms, beyond 32 bits, and is stored as 2147483647.
    const int minutes = ui->SpinEdit1->cleanText().toInt(&wholeNumber);
    // Negative minutes switch autosave off, as 0 does.
    const std::int32_t delay = wholeNumber
                                   ? static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                         std::int64_t{std::max(minutes, 0)} * 60000, 0, INT32_MAX))
                                   : 0;
    // A ticked box is stored as 1, a clear one as 0.
    const auto flag = [](const QCheckBox* box) { return std::int32_t{box->isChecked()}; };
    // Names and units must match those in ReadParams: a control that is read there but missing
    // here would lose the user's change. The colour comes from panelColour_, since the panel holds
    // only the painted form.
    const std::vector<nbx::RegValue> values = {
        {"CP_total", ui->TrackBar1->value()},
        {"CP_numpart", ui->TrackBar2->value()},
        {"AutoDetectCP", flag(ui->CheckBox1)},
        {"ShowCPDlg", flag(ui->CheckBox2)},
        {"DetectWholeText", flag(ui->CheckBox9)},
        {"DrawDosTables", flag(ui->CheckBox3)},
        {"WheelSpeed", ui->UpDown1->value()},
        {"StdBar", flag(ui->CheckBox4)},
        {"FormatBar", flag(ui->CheckBox5)},
        {"StatBar", flag(ui->CheckBox6)},
        {"MenuBar", flag(ui->CheckBox7)},
        {"SyntaxFile", (ui->ComboBox1->currentText() + QStringLiteral(".syn")).toStdString()},
        {"AutoSyntax", flag(ui->CheckBox13)},
        {"EditColor", nbx::ColourToText(panelColour_)},
        {"ShowFullPath", flag(ui->CheckBox8)},
        {"AutoSaveDelay", delay},
        {"SyntaxMask", ui->Edit4->text().toStdString()},
        {"FontExample", ui->Edit3->text().toStdString()},
        {"HtmlJavaScript", flag(ui->CheckBox10)},
        {"NewFileEncoding", ui->ComboBox2->currentIndex()},
        {"NewFileLineEnd", ui->ComboBox3->currentIndex()},
    };
    // All values go out in one call, under the name of the first, CP_total.
    nbx::WriteSetting(this, values.front().name, [&] { key->WriteValues(values); });
}

void TParamForm::Button1Click() {
    SaveParams();
    // Empty unless Button3 or Button4 was pressed, so by default the entry is left as it is.
    if (shellVerbChoice_) {
        RegisterShellVerb(*shellVerbChoice_);
    }
    // Must follow SaveParams, because the owner reads the values back from the settings.
    owner_->LoadParams(TForm1::FontLoading::kKeep);
    accept();
}

void TParamForm::Button2Click() {
    reject();
}

// Only notes the wish to install the entry; nothing on disk changes before Button1. Button4 notes
// the opposite, and the later press wins.
void TParamForm::Button3Click() {
    shellVerbChoice_ = true;
}

void TParamForm::Button4Click() {
    shellVerbChoice_ = false;
}

void TParamForm::Button5Click() {
    // A cancelled dialog gives no value and leaves both the panel and the remembered colour alone.
    // The chosen colour also becomes the starting point for the next time.
    if (const auto chosen = nbx::Dialogs().ChooseColour(this, lastDialogColour_)) {
        lastDialogColour_ = *chosen;
        SetPanelColour(nbx::ValueOfColour(*chosen));
    }
}

void TParamForm::CheckBox9Click(bool wholeText) {
    // The sliders set the sampling rule, which the whole text replaces.
    for (QWidget* sampling : std::initializer_list<QWidget*>{
             ui->Label1, ui->Label3, ui->TrackBar1, ui->Label2, ui->Label4, ui->TrackBar2}) {
        // Disabled sliders keep their positions and SaveParams still stores them, so clearing the
        // box brings the earlier sampling rule back.
        sampling->setEnabled(!wholeText);
    }
}

void TParamForm::TrackBar1Change(int position) {
    ui->Label3->setText(QString::number(position));
}

void TParamForm::TrackBar2Change(int position) {
    ui->Label4->setText(QString::number(position));
}

// Keeps the value in its stored form next to the painted one. For a system colour such as
// 0xFF000005 the palette gets just a paintable colour, so saving from the panel would lose the
// link to the system's setting.
void TParamForm::SetPanelColour(std::int32_t colour) {
    panelColour_ = colour;
    QPalette palette = ui->Panel1->palette();
    palette.setColor(QPalette::Window, nbx::PaintColour(colour));
    ui->Panel1->setPalette(palette);
}

void TParamForm::RegisterShellVerb(bool install) {
    const std::filesystem::path entry = OpenWithEntryPath();
    try {
        if (install) {
            // The folder may not exist yet; when it does, this call changes nothing.
            std::filesystem::create_directories(entry.parent_path());
            // The entry records where the program is now, so after the program moves it has to be
            // installed again.
            const QString program = QCoreApplication::applicationFilePath();
            nbx::WriteFileReplacing(
                entry, nbx::OpenWithDesktopEntry(QFile::encodeName(program).toStdString()));
        } else {
            // An entry that is not there is no error: remove then returns false without throwing.
            std::filesystem::remove(entry);
        }
    } catch (const std::exception& error) {
        // Also shown when OpenWithDesktopEntry refuses the program's path, for example one that
        // contains the character 0x01.
        nbx::Dialogs().MessageBox(
            this,
            QStringLiteral("Не удалось изменить команду \"%1\": %2")
                .arg(QString::fromUtf8(nbx::kOpenWithName), QString::fromUtf8(error.what())),
            QStringLiteral("Ошибка"), nbx::MessageIcon::Error, nbx::kButtonOk);
        // Ends this step alone: Button1Click still reloads the settings and closes the dialog.
        return;
    }
    // Runs after a removal as well, so that the menus drop the entry.
    RefreshDesktopDatabase(entry.parent_path());
}
