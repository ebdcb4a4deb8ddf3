#pragma once

#include <optional>
#include <string>

namespace pagescour::ui {

enum class Answer { Ok, Cancel };

// The modal dialogs a form may open. Backends show real ones; tests put in a scripted set
// so that a handler which asks gets its answer without a modal loop.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A question with the buttons OK and Cancel, OK the default, no icon.
  virtual Answer AskOkCancel(const std::string& text, const std::string& caption) = 0;

  // A folder picker over the whole file system. initial, when not empty, is an existing
  // folder to select at the start. The chosen folder's full path, or nullopt on cancel.
  virtual std::optional<std::string> ChooseFolder(const std::string& prompt,
                                                  const std::string& initial) = 0;

  // A save dialog offering "CSV (*.csv)" and "文本 (*.txt)", asking before it replaces a
  // file. The chosen file's full path, with the chosen type's extension where the user gave
  // none; nullopt on cancel.
  virtual std::optional<std::string> ChooseSaveFile(const std::string& prompt,
                                                    const std::string& suggestedName) = 0;
};

// The folder selection forms use: offers folder when it names an existing folder and
// empties it otherwise; on OK, folder becomes the choice and the result is true; on cancel
// it stays as it is then (possibly emptied) and the result is false.
bool SelectDirectory(Dialogs& dialogs, const std::string& prompt, std::string& folder);

}  // namespace pagescour::ui
