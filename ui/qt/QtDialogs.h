#pragma once

#include "ui/layer/Dialogs.h"

namespace pagescour::ui::qt {

// Qt's own modal dialogs, over the active window. Qt's rather than the desktop's, so
// their buttons follow the program's Chinese translation.
class QtDialogs final : public Dialogs {
 public:
  Answer AskOkCancel(const std::string& text, const std::string& caption) override;
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& initial) override;
  std::optional<std::string> ChooseSaveFile(const std::string& prompt,
                                            const std::string& suggestedName) override;
};

}  // namespace pagescour::ui::qt
