// The status line of the main window: its panels, the refresh and the
// owner-drawn panels.
#include "app/main.h"

#include "codepage/shown_characters.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "editor/document.h"
#include "editor/status_line.h"
#include "platform/key_states.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// The panel's text in its document's charset.
QString FromBytes(std::string_view bytes, nbx::TextCharset charset) {
    // UTF-8 is decoded in one go because a character may span several bytes; in the other charsets
    // a byte is one character and goes through the table by itself.
    if (charset == nbx::TextCharset::kUtf8) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const nbx::ShownCharacters& shown = nbx::ShownCharacters::Of(charset);
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // The cast matters where char is signed: byte 0xC0 would otherwise arrive as a negative number
    // instead of 192.
    for (const char byte : bytes) {
        text += QChar(shown.CharacterOf(static_cast<unsigned char>(byte)));
    }
    return text;
}

// Positions in the panel list of CreateStatusLine, counted from 0. A panel inserted or moved there
// shifts these, and also the numbers 4 to 6 of the lock-key panels, which are written out in
// UpdateStatusLine and LockKeyPanelText.
constexpr int kCaretPanel = 1;
constexpr int kModifiedPanel = 3;
constexpr int kEncodingPanel = 7;
constexpr int kLineEndPanel = 8;

}  // namespace

// The editor `redit` must exist before this runs, since its signals are connected here. PopupMenu1
// is looked up only when the menu is asked for.
void TForm1::CreateStatusLine() {
    NewStatusBar1 = new TVxStatusBar(this);
    NewStatusBar1->setObjectName(QStringLiteral("NewStatusBar1"));
    NewStatusBar1->setFixedHeight(19);
    NewStatusBar1->setProperty("tag", 1);
    NewStatusBar1->setAccessibleName(QStringLiteral("Строка состояния"));
    using Style = TVxStatusBar::PanelStyle;
    using Bevel = TVxStatusBar::PanelBevel;
    const QString dashes = QStringLiteral("-----");
    // The order fixes each panel's number. The starred panel is 3 and the three dashed ones are 4
    // to 6; being OwnerDraw, they are painted by NewStatusBar1DrawPanel, and the dashes are not
    // what it draws.
    for (const TVxStatusBar::Panel& panel : {
             TVxStatusBar::Panel{.Width = 250, .Bevel = Bevel::Raised},
             TVxStatusBar::Panel{.Width = 90},
             TVxStatusBar::Panel{.Width = 50},
             TVxStatusBar::Panel{
                 .Width = 20, .Style = Style::OwnerDraw, .Text = QStringLiteral("*")},
             TVxStatusBar::Panel{.Width = 35, .Style = Style::OwnerDraw, .Text = dashes},
             TVxStatusBar::Panel{.Width = 40, .Style = Style::OwnerDraw, .Text = dashes},
             TVxStatusBar::Panel{.Width = 50, .Style = Style::OwnerDraw, .Text = dashes},
             TVxStatusBar::Panel{.Width = 60, .Text = QStringLiteral("enc")},
             TVxStatusBar::Panel{.Width = 90},
         }) {
        NewStatusBar1->AddPanel(panel);
    }
    connect(NewStatusBar1, &TVxStatusBar::DrawPanel, this, &TForm1::NewStatusBar1DrawPanel);
    // The long part of the current hint goes to the first panel.
    connect(NewStatusBar1, &QStatusBar::messageChanged, this, &TForm1::ApplicationEvents1Hint);
    // The bars' menu opens over the status line too.
    NewStatusBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(NewStatusBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(NewStatusBar1->mapToGlobal(at)); });
    setStatusBar(NewStatusBar1);

    // Shown over panel 0 during long operations.
    Gauge1 = new QProgressBar(NewStatusBar1);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // Placed by hand, not by a layout: 1 to 249 fits inside the 250 of panel 0, so a new width
    // there needs a new geometry here.
    Gauge1->setGeometry(1, 3, 248, 14);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: palette(button);"
                       " text-align: center; }"
                       " QProgressBar::chunk { background: palette(highlight); }"));
    Gauge1->hide();

    // The cancel button over panel 1 and those after it; whoever shows it
    // sets its caption.
    SpeedButton1 = new QToolButton(NewStatusBar1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(252, 2, 177, 17);
    QFont small(QStringLiteral("Small Fonts"));
    small.setPixelSize(9);
    SpeedButton1->setFont(small);
    SpeedButton1->setAutoFillBackground(true);
    SpeedButton1->hide();

    // Refreshes without a key event, so that a caret moved by the mouse or a lock key switched in
    // another program shows after at most about 0.7 seconds.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(700);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    Timer2->start();

    connect(redit, &TVxRichEdit::Change, this, &TForm1::reditChange);
    // Press and release share one slot, as both just refresh the line. A key held down thus keeps
    // the caret panel moving, and the release reads the caret once more.
    connect(redit, &TVxRichEdit::KeyDown, this, &TForm1::reditKeyUp);
    connect(redit, &TVxRichEdit::KeyUp, this, &TForm1::reditKeyUp);
    connect(redit, &TVxRichEdit::KeyPress, this, &TForm1::reditKeyPress);
    // The encoding is read when the signal comes, so the message names that of the document then
    // open. UpdateStatusLine does not write panel 0, so the timer leaves the message standing.
    connect(redit, &TVxRichEdit::CharactersRefused, this, [this] {
        NewStatusBar1->SetPanelText(
            0, QStringLiteral("Символов нет в кодировке %1: не вставлены (\"Сохранить как...\" "
                              "в UTF-8 сохранит любые)")
                   .arg(QString::fromLatin1(nbx::EncodingName(Document.form.encoding))));
    });
}

void TForm1::PollKeyStates() {
    // Each call overwrites the previous state, so a caller looking for a change must compare the
    // two right after calling. The order Num, Caps, Scroll matches panels 4, 5 and 6: panel number
    // minus 4 is the index.
    PrevKeyState = KeyState;
    KeyState = {nbx::GetKeyState(nbx::LockKey::NumLock), nbx::GetKeyState(nbx::LockKey::CapsLock),
                nbx::GetKeyState(nbx::LockKey::ScrollLock)};
}

void TForm1::UpdateStatusLine() {
    const nbx::CaretPoint caret = redit->CaretPos();
    const std::int32_t lineLength = redit->LineLength(caret.Line);
    // Reads just the few bytes the panel can show, however long the line. With the caret at column
    // 5 of a line of 7, two bytes are asked for; at the end of the line the string stays empty,
    // which CaretPanelText shows as code 0.
    const std::string atCaret =
        caret.Column < lineLength
            ? redit->TextRange(redit->LineIndex(caret.Line) + caret.Column,
                               std::min<std::int32_t>(nbx::kCaretBytes, lineLength - caret.Column))
            : std::string();
    const std::optional<std::string> caretText = nbx::CaretPanelText(
        caret.Column, caret.Line, static_cast<std::size_t>(lineLength), atCaret, redit->Charset());
    // Returning here also skips the panels below, which keep what they show until a refresh finds
    // the caret within its line.
    if (!caretText) {
        return;  // the caret lies past the end of its line
    }
    NewStatusBar1->SetPanelText(kCaretPanel, FromBytes(*caretText, redit->Charset()));
    PollKeyStates();
    // The lock-key names are painted by hand, so a switched key needs a repaint of its own;
    // without a change the poll costs none.
    if (KeyState != PrevKeyState) {
        NewStatusBar1->update();
    }
    // The greyed look says nothing to a screen reader, so the state is passed on as words as well.
    for (int panel = 4; panel <= 6; ++panel) {
        NewStatusBar1->SetPanelSpoken(
            panel, QString::fromStdString(nbx::LockKeyPanelSpeech(
                       panel, KeyState[static_cast<std::size_t>(panel - 4)] != 0)));
    }
    NewStatusBar1->SetPanelText(kModifiedPanel,
                                QString::fromLatin1(nbx::ModifiedPanelText(redit->Modified())));
    // The encoding Save writes in, but in the page views, which say which
    // view they are.
    const bool pageView =
        Document.viewEncoding == nbx::kViewRtf || Document.viewEncoding == nbx::kViewHtml;
    NewStatusBar1->SetPanelText(
        kEncodingPanel, QString::fromLatin1(pageView ? nbx::EncodingPanelText(Document.viewEncoding)
                                                     : nbx::EncodingName(Document.form.encoding)));
    NewStatusBar1->SetPanelText(kLineEndPanel,
                                QString::fromUtf8(nbx::LineEndPanelText(Document.form)));
}

// Paints the lock-key panels and the modified mark; for other panel numbers it draws nothing. The
// lock-key names come from LockKeyPanelText, while the mark is taken from the panel's own text as
// last set by reditChange or UpdateStatusLine.
void TForm1::NewStatusBar1DrawPanel(QPainter* canvas, int panel, const QRect& rect) {
    // Rectangles are taken as their model had them, the right edge exclusive.
    const int left = rect.left();
    // QRect::right() would give one less: a panel from 100 with width 35 ends at 134 there, but at
    // 135 here, as CentredTextLeft expects.
    const int right = rect.left() + rect.width();
    if (const char* name = nbx::LockKeyPanelText(panel)) {
        // Asked again at paint time, since a repaint may come from the window system long after
        // the last refresh.
        PollKeyStates();
        const QString text = QString::fromLatin1(name);
        const QFontMetrics metrics(canvas->font());
        const int width = metrics.horizontalAdvance(text);
        const QRect place(nbx::CentredTextLeft(left, right, width), 3, width + 1, metrics.height());
        // Greyed in the style's own look for disabled text while the key is off.
        const bool on = KeyState[static_cast<std::size_t>(panel - 4)] != 0;
        QPalette colours = palette();
        // The colour group picks the text colour, while the `on` argument below tells the style
        // whether to treat the text as enabled; the two must agree.
        colours.setCurrentColorGroup(on ? QPalette::Active : QPalette::Disabled);
        style()->drawItemText(canvas, place, Qt::AlignLeft | Qt::AlignTop, colours, on, text,
                              QPalette::WindowText);
    } else if (panel == kModifiedPanel) {
        QFont symbol(QStringLiteral("Symbol"), 10);
        symbol.setBold(true);
        canvas->setFont(symbol);
        const QString text = NewStatusBar1->Panels(panel).Text;
        // Measured with the same font the painter was just given, or the mark would sit off
        // centre. An empty text has width 0 and leaves the panel blank.
        const QFontMetrics metrics(symbol);
        const int width = metrics.horizontalAdvance(text);
        canvas->drawText(QRect(nbx::CentredTextLeft(left, right, width), rect.top() - 1, width + 1,
                               metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }
}

// Sets the mark at once on an edit, without reading the caret or the lock keys; those follow with
// the key events or the timer.
void TForm1::reditChange() {
    NewStatusBar1->SetPanelText(kModifiedPanel,
                                QString::fromLatin1(nbx::ModifiedPanelText(redit->Modified())));
}

void TForm1::reditKeyPress(char) {
    UpdateStatusLine();
}

void TForm1::reditKeyUp(int) {
    UpdateStatusLine();
}

void TForm1::Timer2Timer() {
    UpdateStatusLine();
}
