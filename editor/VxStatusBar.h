// The status line: a row of panels of fixed widths, some drawn by their owner,
// with room for child controls (the progress gauge and the cancel button)
// placed over them.
#pragma once

#include <QStatusBar>
#include <QString>

#include <vector>

class QPainter;

class TVxStatusBar : public QStatusBar {
    Q_OBJECT

  public:
    enum class PanelStyle { Text, OwnerDraw };
    enum class PanelBevel { Lowered, Raised, None };

    struct Panel {
        int Width = 50;
        PanelStyle Style = PanelStyle::Text;
        PanelBevel Bevel = PanelBevel::Lowered;
        QString Text = {};
        // What a screen reader reads for the panel when its drawing shows
        // more than its text (the lock keys' state); the text when empty.
        QString Spoken = {};
    };

    // Any widget can hold child controls here, so unlike its model this bar
    // needs nothing to accept them.
    explicit TVxStatusBar(QWidget* owner = nullptr);

    // Appends a panel; returns its index.
    int AddPanel(const Panel& panel);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    const Panel& Panels(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
    // Repaints the panel when its text changes.
    void SetPanelText(int index, const QString& text);
    void SetPanelSpoken(int index, const QString& spoken);
    // The panel as a screen reader reads it.
    QString PanelSpeech(int index) const;
    // The panel's area inside its bevel, in the bar's coordinates; the last
    // panel reaches to the right end of the bar.
    QRect PanelRect(int index) const;

  signals:
    // Asks the owner to draw an owner-drawn panel into `rect` with `canvas`,
    // which starts with the bar's font and a button-face brush.
    void DrawPanel(QPainter* canvas, int panel, const QRect& rect);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The panel's area with its bevel, given the widths of ShownWidths.
    QRect BevelRect(int index, const std::vector<int>& widths) const;
    // What each panel takes: its width, or more where its text needs it (not
    // the hint panel, 0, whose text is as long as a hint). When the bar is too
    // narrow for all, panel 0 gives way, so the panels to its right stay in
    // sight.
    std::vector<int> ShownWidths() const;
    // Tells a screen reader that the panel reads differently now.
    void AnnounceSpeech(int index);
    // The bar's width left of the size grip.
    int UsableWidth() const;

    std::vector<Panel> panels_;
};
