#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/layer/Dialogs.h"

namespace pagescour::ui::headless {

// Dialogs that answer from a script instead of waiting for a user. Each answer may first
// run something, as the UI thread's loop would while the real dialog is open.
class ScriptedDialogs final : public Dialogs {
 public:
  struct Shown {
    enum class Kind { Question, Folder, SaveFile } kind;
    std::string text;     // the question, or the folder prompt
    std::string caption;  // the question's caption, the folder preselected, the name offered
  };

  void AnswerQuestion(Answer answer, std::function<void()> whileOpen = {});
  // nullopt cancels the folder dialog.
  void AnswerFolder(std::optional<std::string> folder, std::function<void()> whileOpen = {});

  // nullopt cancels the save dialog.
  void AnswerSaveFile(std::optional<std::string> file);

  Answer AskOkCancel(const std::string& text, const std::string& caption) override;
  std::optional<std::string> ChooseFolder(const std::string& prompt,
                                          const std::string& initial) override;
  std::optional<std::string> ChooseSaveFile(const std::string& prompt,
                                            const std::string& suggestedName) override;

  // Every dialog opened so far, oldest first.
  const std::vector<Shown>& History() const { return history_; }
  // Answers scripted but not used yet.
  std::size_t Unused() const { return questions_.size() + folders_.size() + files_.size(); }
  // Dialogs opened without a scripted answer; they were cancelled.
  std::size_t Unexpected() const { return unexpected_; }

 private:
  struct QuestionAnswer {
    Answer answer;
    std::function<void()> whileOpen;
  };
  struct FolderAnswer {
    std::optional<std::string> folder;
    std::function<void()> whileOpen;
  };
  std::deque<QuestionAnswer> questions_;
  std::deque<FolderAnswer> folders_;
  std::deque<std::optional<std::string>> files_;
  std::vector<Shown> history_;
  std::size_t unexpected_ = 0;
};

}  // namespace pagescour::ui::headless
