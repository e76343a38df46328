/*
 * Draws a row of panels across a status bar and presents each one to screen readers as a read-only
 * label. Widths are not stored: ShownWidths works them out from the panels, the font and the bar's
 * size, and BevelRect turns them into the rectangles used for painting, partial repaints and
 * PanelRect. Changing a panel's text or spoken text goes through AnnounceSpeech, which sends a
 * name change only while accessibility is active. The accessible side is built on demand, through
 * a factory that the first bar installs.
 */
#include "editor/VxStatusBar.h"

#include <qdrawutil.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QSizeGrip>
#include <QWindow>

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

// A panel as a screen reader sees it: a label with the panel's text.
class PanelAccessible : public QAccessibleInterface {
  public:
    PanelAccessible(TVxStatusBar* bar, int index) : bar_(bar), index_(index) {}

    // Panels are only ever appended, so an index that was once valid stays valid for as long as
    // the bar lives.
    bool isValid() const override { return bar_ && index_ < bar_->PanelCount(); }
    // A panel has no QObject of its own, so Qt cannot look its interface up by object; it is
    // reached through the id it was registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? bar_->PanelSpeech(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // PanelRect answers in the bar's coordinates while accessibility wants screen ones; only
        // the corner needs mapping, the size stays the same.
        const QRect panel = bar_->PanelRect(index_);
        return QRect(bar_->mapToGlobal(panel.topLeft()), panel.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !isValid() || !bar_->isVisible();
        state.readOnly = true;
        return state;
    }

  private:
    // Turns null when the bar is destroyed, so an interface asked after that reports itself
    // invalid instead of reaching a dead widget.
    QPointer<TVxStatusBar> bar_;
    int index_;
};

// The bar as a screen reader sees it: its panels in order, then its child
// controls (the gauge and the cancel button).
class StatusBarAccessible : public QAccessibleWidget {
  public:
    explicit StatusBarAccessible(TVxStatusBar* bar)
        : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    // Registering handed the panel interfaces to Qt's accessibility cache, so they are deleted by
    // id here; otherwise they would stay there after the bar's own interface is gone.
    ~StatusBarAccessible() override {
        for (const QAccessible::Id id : panels_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override {
        return Bar()->PanelCount() + QAccessibleWidget::childCount();
    }
    // Panels take the first indexes and the base class's children follow: with 4 panels, child(4)
    // is the base class's child 0, and indexOfChild adds the 4 back.
    QAccessibleInterface* child(int index) const override {
        const int panels = Bar()->PanelCount();
        if (index < 0) {
            return nullptr;
        }
        return index < panels ? Panel(index) : QAccessibleWidget::child(index - panels);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < panels_.size(); ++i) {
            if (QAccessible::accessibleInterface(panels_[i]) == child) {
                return static_cast<int>(i);
            }
        }
        const int index = QAccessibleWidget::indexOfChild(child);
        // A negative "not found" must pass through unshifted: with 4 panels, -1 + 4 would name
        // panel 3.
        return index < 0 ? index : index + Bar()->PanelCount();
    }

    // Creates interfaces up to the index asked for, so that a position in panels_ is the panel's
    // index: Panel(2) on an empty list registers 0, 1 and 2. Each is registered once and reused
    // later.
    QAccessibleInterface* Panel(int index) const {
        while (static_cast<int>(panels_.size()) <= index) {
            panels_.push_back(QAccessible::registerAccessibleInterface(
                new PanelAccessible(Bar(), static_cast<int>(panels_.size()))));
        }
        return QAccessible::accessibleInterface(panels_[static_cast<std::size_t>(index)]);
    }

  private:
    TVxStatusBar* Bar() const { return static_cast<TVxStatusBar*>(widget()); }

    // Mutable because child() is const yet creates the interfaces on first use.
    mutable std::vector<QAccessible::Id> panels_;
};

QAccessibleInterface* StatusBarAccessibleFactory(const QString&, QObject* object) {
    auto* bar = qobject_cast<TVxStatusBar*>(object);
    // Null tells Qt that this factory does not handle the object, so it goes on to look elsewhere.
    return bar ? new StatusBarAccessible(bar) : nullptr;
}

}  // namespace

TVxStatusBar::TVxStatusBar(QWidget* owner) : QStatusBar(owner) {
    // The initialiser of a function's static runs once, so later bars do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(StatusBarAccessibleFactory);
        return true;
    }();
    (void)installed;
}

int TVxStatusBar::AddPanel(const Panel& panel) {
    panels_.push_back(panel);
    // The whole bar is repainted, because the panel that was last no longer reaches the right end.
    update();
    return PanelCount() - 1;
}

void TVxStatusBar::SetPanelSpoken(int index, const QString& spoken) {
    Panel& panel = panels_.at(static_cast<std::size_t>(index));
    // Nothing is repainted, as the spoken text is not drawn. Setting it to empty makes the panel
    // read its Text again.
    if (panel.Spoken != spoken) {
        panel.Spoken = spoken;
        AnnounceSpeech(index);
    }
}

QString TVxStatusBar::PanelSpeech(int index) const {
    const Panel& panel = panels_.at(static_cast<std::size_t>(index));
    return (panel.Spoken.isEmpty() ? panel.Text : panel.Spoken).trimmed();
}

void TVxStatusBar::AnnounceSpeech(int index) {
    if (!QAccessible::isActive()) {
        return;
    }
    // The cast fails when something other than this file's factory supplied the bar's interface;
    // no event is sent then.
    if (auto* bar =
            dynamic_cast<StatusBarAccessible*>(QAccessible::queryAccessibleInterface(this))) {
        QAccessibleEvent changed(bar->Panel(index), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void TVxStatusBar::SetPanelText(int index, const QString& text) {
    Panel& panel = panels_.at(static_cast<std::size_t>(index));
    if (panel.Text != text) {
        // Must be measured before the text is replaced, since the widths depend on it. For a panel
        // of width 50 after the first, text growing from 30 to 60 pixels takes it from 50 to 60 +
        // 8 = 68 and moves its followers by 18.
        const std::vector<int> before = ShownWidths();
        panel.Text = text;
        // A panel that grows or shrinks moves the ones after it.
        const std::vector<int> after = ShownWidths();
        if (after == before) {
            update(BevelRect(index, after));
        } else {
            update();
        }
        // With a spoken text set, the panel reads the same as before, so there is nothing to
        // announce.
        if (panel.Spoken.isEmpty()) {
            AnnounceSpeech(index);
        }
    }
}

int TVxStatusBar::UsableWidth() const {
    const auto* grip = findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly);
    // The grip's left edge bounds the panels only while it shows; a hidden grip leaves them the
    // full width.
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
        // Panel 0 gives up the excess down to a floor. Widths 300, 100 and 100 in 450 pixels are
        // 50 over, so it gets 250; in 200 pixels it stops at 40 and the others run past the end.
        // The inner min keeps a panel set narrower than 40 from being widened.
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
    // The last panel is stretched to the usable end but never cut: starting at 350 with width 100,
    // it ends at 460 when 460 is usable, and still at 448 when only 440 is.
    if (index == PanelCount() - 1) {
        right = std::max(UsableWidth(), right);
    }
    // QRect's corners are inclusive, hence the -1 on the right and bottom edges.
    return QRect(QPoint(left, kTopMargin), QPoint(right - 1, height() - 1 - kBottomMargin));
}

QRect TVxStatusBar::PanelRect(int index) const {
    // The inset of 1 matches the bevel line drawn in paintEvent and the inner area used there;
    // change them together.
    return BevelRect(index, ShownWidths()).adjusted(1, 1, -1, -1);
}

void TVxStatusBar::paintEvent(QPaintEvent* event) {
    // Drawn whole by the bar itself: the temporary messages of QStatusBar
    // have no place here (hints go to panel 0 through their own handler).
    // A panel's new text repaints that panel alone.
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    const std::vector<int> widths = ShownWidths();
    for (int i = 0; i < PanelCount(); ++i) {
        const Panel& panel = panels_[static_cast<std::size_t>(i)];
        const QRect bevel = BevelRect(i, widths);
        // Panels run left to right, so once one starts beyond the bar the rest do too.
        if (bevel.left() >= width()) {
            break;
        }
        if (!event->rect().intersects(bevel)) {
            continue;
        }
        if (panel.Bevel != PanelBevel::None) {
            qDrawShadePanel(&painter, bevel, palette(), panel.Bevel == PanelBevel::Lowered, 1);
        }
        const QRect inner = bevel.adjusted(1, 1, -1, -1);
        // The clip, pen, font and brush set for one panel, also by the owner's drawing, must not
        // carry over to the next.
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
            // Slots need a direct connection: the painter is local to this call and would be gone
            // before a queued slot ran.
            emit DrawPanel(&painter, i, inner);
        }
        painter.restore();
    }
}
