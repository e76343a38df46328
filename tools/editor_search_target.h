// The editor control as the find and replace commands see it.
#pragma once

#include "tools/text_search.h"

class TVxRichEdit;

namespace nbx {

class EditorSearchTarget : public SearchTarget {
  public:
    explicit EditorSearchTarget(TVxRichEdit& editor) : editor_(editor) {}

    // The text the control keeps beside the widget, read chunk by chunk.
    std::unique_ptr<PiecedText> Text() override;
    std::size_t SelectionStart() const override;
    std::size_t SelectionLength() const override;
    void SetSelection(Selection selection) override;
    void ReplaceSelection(std::string_view bytes) override;
    void ReplacePlaces(const std::vector<std::size_t>& starts, std::size_t length,
                       std::string_view with) override;
    void BeginUndoStep() override;
    // An information box or a question, owned by the editor.
    bool Tell(SearchNote note, std::string_view what, std::size_t count) override;

  private:
    TVxRichEdit& editor_;
};

}  // namespace nbx
