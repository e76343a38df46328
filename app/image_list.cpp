/*
 * Supplies the icon for an image number, preferring the desktop theme's icon and otherwise
 * painting a small framed label. The table position is the image number, so rows can't be
 * reordered or inserted in the middle without changing the pictures of existing commands. Icons
 * are built anew on each call, and painting pixmaps needs the GUI application object to exist
 * first.
 */
#include "app/image_list.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace nbx {
namespace {

// The label is required even beside a theme name, since it is drawn whenever the theme lacks that
// icon.
struct Image {
    const char* themeName;  // nullptr: drawn
    const char* label;      // the drawn picture's text
};

// Numbers the command tables use: 0-8, 12-14, 16, 17, 19, 20, 26, 27, 30,
// 34-36; the others are drawn from their label so that every number has one.
constexpr Image kImages[kImageCount] = {
    {"edit-cut", "X"},                 // 0
    {"edit-copy", "C"},                // 1
    {"edit-paste", "V"},               // 2
    {"edit-undo", "<"},                // 3
    {"edit-redo", ">"},                // 4
    {"edit-delete", "Del"},            // 5
    {"document-new", "N"},             // 6
    {"document-open", "O"},            // 7
    {"document-save", "S"},            // 8
    {"document-save-as", "S"},         // 9
    {"format-text-bold", "B"},         // 10
    {"format-text-italic", "I"},       // 11
    {"edit-find", "F"},                // 12
    {"edit-find-replace", "R"},        // 13
    {"document-print", "P"},           // 14
    {"document-print-preview", "P"},   // 15
    {"help-contents", "?"},            // 16
    {"help-about", "i"},               // 17
    {"go-jump", "#"},                  // 18
    {nullptr, "866"},                  // 19 Dos -> Win
    {nullptr, "KOI"},                  // 20 Koi8 -> Win
    {"format-text-underline", "U"},    // 21
    {"format-justify-left", "L"},      // 22
    {"format-justify-center", "C"},    // 23
    {"format-justify-right", "R"},     // 24
    {"insert-text", "T"},              // 25
    {"preferences-system", "..."},     // 26 options
    {nullptr, "Авт"},                  // 27 Авто -> Win
    {"insert-object", "Ω"},            // 28
    {"x-office-calendar", "D"},        // 29
    {nullptr, "Win"},                  // 30 Win1251
    {"zoom-in", "+"},                  // 31
    {"zoom-out", "-"},                 // 32
    {"view-refresh", "R"},             // 33
    {nullptr, "UNI"},                  // 34 Unicode
    {nullptr, "RTF"},                  // 35 Plain text / RTF view
    {nullptr, "htm"},                  // 36 HTML preview
    {"accessories-text-editor", "A"},  // 37
};

QIcon DrawnIcon(const char* label) {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x00, 0x00, 0x80));
    // The frame runs from 0.5 to 15.5 across and 2.5 to 13.5 down, centred on (8, 8) like the text
    // rectangle below, so the label sits in its middle.
    painter.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
    QFont font(QStringLiteral("Tahoma"));
    // Length is measured after decoding, not in UTF-8 bytes: "Ω" is one character and gets 9
    // pixels, while "Авт" is three and gets 7 to fit the frame.
    font.setPixelSize(QString::fromUtf8(label).size() > 2 ? 7 : 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, QString::fromUtf8(label));
    return QIcon(pixmap);
}

}  // namespace

QIcon ImageListIcon(int index) {
    // The default image of -1 ends here with a null icon, leaving the action without a picture;
    // the upper bound keeps the table lookup in range.
    if (index < 0 || index >= kImageCount) {
        return QIcon();
    }
    const Image& image = kImages[index];
    if (image.themeName) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(image.themeName));
        // The theme lookup returns a null icon for a name it can't supply, and control then falls
        // through to the drawn label.
        if (!themed.isNull()) {
            return themed;
        }
    }
    return DrawnIcon(image.label);
}

}  // namespace nbx
