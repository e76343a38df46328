// The editor control. The document is 8-bit Windows-1251 text with CR LF line
// breaks, one byte per character; the Qt widget underneath shows Unicode and
// is known to this class only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

class QPlainTextEdit;

class TVxRichEdit : public QWidget {
    Q_OBJECT

  public:
    explicit TVxRichEdit(QWidget* owner = nullptr);

    // The whole text, every line break written as CR LF.
    std::string Text() const;
    // Replaces the whole text by `bytes` taken as plain 8-bit text; CR LF, a
    // lone CR and a lone LF each become one line break.
    void SetText(std::string_view bytes);
    void Clear();

    bool Modified() const;
    void SetModified(bool modified);

    // The font of the whole text, and the colour it is drawn in.
    QFont EditorFont() const;
    QColor FontColour() const;
    void SetEditorFont(const QFont& font, const QColor& colour);
    void SetBackgroundColour(const QColor& colour);

    // Full path of the syntax profile; set by the settings loading.
    QString SyntaxFilePath;

  private:
    QPlainTextEdit* view_;
};
