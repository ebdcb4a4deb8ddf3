#include "ui/headless/ScriptedDialogs.h"

#include <utility>

namespace pagescour::ui::headless {

void ScriptedDialogs::AnswerQuestion(Answer answer, std::function<void()> whileOpen) {
  questions_.push_back({answer, std::move(whileOpen)});
}

void ScriptedDialogs::AnswerFolder(std::optional<std::string> folder,
                                   std::function<void()> whileOpen) {
  folders_.push_back({std::move(folder), std::move(whileOpen)});
}

Answer ScriptedDialogs::AskOkCancel(const std::string& text, const std::string& caption) {
  history_.push_back({Shown::Kind::Question, text, caption});
  if (questions_.empty()) {
    ++unexpected_;
    return Answer::Cancel;
  }
  QuestionAnswer next = std::move(questions_.front());
  questions_.pop_front();
  if (next.whileOpen) next.whileOpen();
  return next.answer;
}

std::optional<std::string> ScriptedDialogs::ChooseFolder(const std::string& prompt,
                                                         const std::string& initial) {
  history_.push_back({Shown::Kind::Folder, prompt, initial});
  if (folders_.empty()) {
    ++unexpected_;
    return std::nullopt;
  }
  FolderAnswer next = std::move(folders_.front());
  folders_.pop_front();
  if (next.whileOpen) next.whileOpen();
  return next.folder;
}

}  // namespace pagescour::ui::headless
