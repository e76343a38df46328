#include "settings/system_colours.h"

#include <QApplication>
#include <QPalette>

namespace nbx {

QColor SystemColour(int index) {
    const QPalette palette = QApplication::palette();
    switch (index) {
        case 0:   // scroll bar
        case 10:  // active border
        case 11:  // inactive border
        case 15:  // button face
            return palette.color(QPalette::Button);
        case 1:   // desktop
        case 12:  // application workspace
            return palette.color(QPalette::Dark);
        case 2:   // active caption
        case 13:  // highlight
        case 27:  // gradient of the active caption
        case 29:  // menu highlight
            return palette.color(QPalette::Highlight);
        case 3:   // inactive caption
        case 28:  // gradient of the inactive caption
            return palette.color(QPalette::Mid);
        case 6:   // window frame
        case 21:  // 3D dark shadow
            return palette.color(QPalette::Shadow);
        case 7:   // menu text
        case 8:   // window text
        case 19:  // inactive caption text
            return palette.color(QPalette::WindowText);
        case 9:   // caption text
        case 14:  // highlighted text
            return palette.color(QPalette::HighlightedText);
        case 16:  // button shadow
            return palette.color(QPalette::Dark);
        case 17:  // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:  // button text
            return palette.color(QPalette::ButtonText);
        case 20:  // button highlight
            return palette.color(QPalette::Light);
        case 22:  // 3D light
            return palette.color(QPalette::Midlight);
        case 23:  // tool-tip text
            return palette.color(QPalette::ToolTipText);
        case 24:  // tool-tip background
            return palette.color(QPalette::ToolTipBase);
        case 26:  // hot-tracked item
            return palette.color(QPalette::Link);
        case 4:   // menu
        case 30:  // menu bar
            return palette.color(QPalette::Window);
        case 5:  // window background
        default:
            return palette.color(QPalette::Base);
    }
}

QColor PaintColour(std::int32_t value, int defaultIndex) {
    const std::uint32_t rgb = ResolveColour(
        value,
        [](int index) { return static_cast<std::uint32_t>(SystemColour(index).rgb() & 0xFFFFFF); },
        defaultIndex);
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

std::int32_t ValueOfColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     static_cast<std::uint32_t>(rgb.green()) << 8 |
                                     static_cast<std::uint32_t>(rgb.blue()) << 16);
}

}  // namespace nbx
