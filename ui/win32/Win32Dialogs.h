#pragma once

#include "ui/layer/Dialogs.h"

namespace pagescour::ui::win32 {

class Win32Application;

// The system's message box, the shell's folder dialog and the save dialog, owned by the main
// window.
class Win32Dialogs final : public Dialogs {
 public:
  explicit Win32Dialogs(Win32Application& application) : application_(application) {}

  Answer AskOkCancel(const std::string& text, const std::string& caption) override;
  // The shell's folder dialog with a path box (BrowseForFolder). The system's critical-error
  // boxes are off while it is open (a drive without a disk would otherwise ask), and the
  // program's other windows are disabled.
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& initial) override;
  // The system's save dialog; the extension of the chosen type is added to a name without one.
  std::optional<std::string> ChooseSaveFile(const std::string& prompt,
                                            const std::string& suggestedName) override;

 private:
  Win32Application& application_;
};

}  // namespace pagescour::ui::win32
