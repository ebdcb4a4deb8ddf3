/*
 * Each kind of dialog draws on its own first-in, first-out queue, so the order of a script matters
 * within a kind but not between kinds. The Answer methods fill the queues; opening a dialog first
 * records it in the history, then takes the front answer. With its queue empty, a dialog counts as
 * unexpected and is cancelled at once instead of waiting.
 */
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
  // The answer leaves the queue before whileOpen runs, so a callback that opens another question
  // gets the next answer, not this one again.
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

void ScriptedDialogs::AnswerSaveFile(std::optional<std::string> file) {
  files_.push_back(std::move(file));
}

std::optional<std::string> ScriptedDialogs::ChooseSaveFile(const std::string& prompt,
                                                           const std::string& suggestedName) {
  history_.push_back({Shown::Kind::SaveFile, prompt, suggestedName});
  if (files_.empty()) {
    ++unexpected_;
    return std::nullopt;
  }
  std::optional<std::string> next = std::move(files_.front());
  files_.pop_front();
  return next;
}

}  // namespace pagescour::ui::headless
