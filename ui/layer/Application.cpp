/*
 * Keeps the title before telling the backend, and supplies the timerless default of RunLater.
 */
#include "ui/layer/Application.h"

namespace pagescour::ui {

void Application::SetTitle(const std::string& title) {
  title_ = title;
  TitleChanged(title);
}

bool Application::RunLater(std::chrono::milliseconds, std::function<void()>) { return false; }

}  // namespace pagescour::ui
