#include "editor/VxStatusBar.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QSizeGrip>

#include <algorithm>

namespace {

// Panels sit this far below the top and above the bottom of the bar, and this
// far apart, as the status bars the layout was drawn for do.
constexpr int kTopMargin = 2;
constexpr int kBottomMargin = 1;
constexpr int kGap = 2;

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
        panel.Text = text;
        update(BevelRect(index));
    }
}

QRect TVxStatusBar::BevelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i) {
        left += panels_[static_cast<std::size_t>(i)].Width;
    }
    int right = left + panels_.at(static_cast<std::size_t>(index)).Width - kGap;
    if (index == PanelCount() - 1) {
        right = width();
        const auto* grip = findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly);
        if (grip != nullptr && grip->isVisible()) {
            right = grip->x();
        }
        right = std::max(right, left + panels_.back().Width - kGap);
    }
    return QRect(QPoint(left, kTopMargin), QPoint(right - 1, height() - 1 - kBottomMargin));
}

QRect TVxStatusBar::PanelRect(int index) const {
    return BevelRect(index).adjusted(1, 1, -1, -1);
}

void TVxStatusBar::paintEvent(QPaintEvent*) {
    // Drawn whole by the bar itself: the temporary messages of QStatusBar
    // have no place here (hints go to panel 0 through their own handler).
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < PanelCount(); ++i) {
        const Panel& panel = panels_[static_cast<std::size_t>(i)];
        const QRect bevel = BevelRect(i);
        if (bevel.left() >= width()) {
            break;
        }
        if (panel.Bevel != PanelBevel::None) {
            qDrawShadePanel(&painter, bevel, palette(), panel.Bevel == PanelBevel::Lowered, 1);
        }
        const QRect inner = PanelRect(i);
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
