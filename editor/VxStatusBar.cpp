#include "editor/VxStatusBar.h"

#include <qdrawutil.h>
#include <QFontMetrics>
#include <QPainter>
#include <QSizeGrip>

#include <algorithm>
#include <vector>

namespace {

// Panels sit this far below the top and above the bottom of the bar, and this
// far apart, as the status bars the layout was drawn for do.
constexpr int kTopMargin = 2;
constexpr int kBottomMargin = 1;
constexpr int kGap = 2;
// Room around a panel's text: the gap, the bevel and the text's indent.
constexpr int kTextRoom = kGap + 2 + 4;
// Panel 0 never shrinks below this.
constexpr int kLeastHintWidth = 40;

}  // namespace

TVxStatusBar::TVxStatusBar(QWidget* owner) : QStatusBar(owner) {}

int TVxStatusBar::AddPanel(const Panel& panel) {
    panels_.push_back(panel);
    update();
    return PanelCount() - 1;
}

void TVxStatusBar::SetPanelText(int index, const QString& text) {
    Panel& panel = panels_.at(static_cast<std::size_t>(index));
    if (panel.Text != text) {
        const std::vector<int> before = ShownWidths();
        panel.Text = text;
        // A panel that grows or shrinks moves the ones after it.
        const std::vector<int> after = ShownWidths();
        if (after == before) {
            update(BevelRect(index, after));
        } else {
            update();
        }
    }
}

int TVxStatusBar::UsableWidth() const {
    const auto* grip = findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly);
    return grip != nullptr && grip->isVisible() ? grip->x() : width();
}

std::vector<int> TVxStatusBar::ShownWidths() const {
    std::vector<int> widths;
    const QFontMetrics metrics(font());
    int total = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const Panel& panel = panels_[static_cast<std::size_t>(i)];
        int shown = panel.Width;
        if (i > 0 && panel.Style == PanelStyle::Text) {
            shown = std::max(shown, metrics.horizontalAdvance(panel.Text) + kTextRoom);
        }
        widths.push_back(shown);
        total += shown;
    }
    if (!widths.empty() && total > UsableWidth()) {
        widths[0] =
            std::max(std::min(widths[0], kLeastHintWidth), widths[0] - (total - UsableWidth()));
    }
    return widths;
}

QRect TVxStatusBar::BevelRect(int index, const std::vector<int>& widths) const {
    int left = 0;
    for (int i = 0; i < index; ++i) {
        left += widths[static_cast<std::size_t>(i)];
    }
    int right = left + widths.at(static_cast<std::size_t>(index)) - kGap;
    if (index == PanelCount() - 1) {
        right = std::max(UsableWidth(), right);
    }
    return QRect(QPoint(left, kTopMargin), QPoint(right - 1, height() - 1 - kBottomMargin));
}

QRect TVxStatusBar::PanelRect(int index) const {
    return BevelRect(index, ShownWidths()).adjusted(1, 1, -1, -1);
}

void TVxStatusBar::paintEvent(QPaintEvent*) {
    // Drawn whole by the bar itself: the temporary messages of QStatusBar
    // have no place here (hints go to panel 0 through their own handler).
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const std::vector<int> widths = ShownWidths();
    for (int i = 0; i < PanelCount(); ++i) {
        const Panel& panel = panels_[static_cast<std::size_t>(i)];
        const QRect bevel = BevelRect(i, widths);
        if (bevel.left() >= width()) {
            break;
        }
        if (panel.Bevel != PanelBevel::None) {
            qDrawShadePanel(&painter, bevel, palette(), panel.Bevel == PanelBevel::Lowered, 1);
        }
        const QRect inner = bevel.adjusted(1, 1, -1, -1);
        painter.save();
        painter.setClipRect(inner);
        if (panel.Style == PanelStyle::Text) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(inner.adjusted(2, 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, panel.Text);
        } else {
            painter.setFont(font());
            painter.setBrush(palette().button());
            painter.setPen(palette().color(QPalette::WindowText));
            emit DrawPanel(&painter, i, inner);
        }
        painter.restore();
    }
}
