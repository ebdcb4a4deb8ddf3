#include "ui/layer/Application.h"

namespace pagescour::ui {

void Application::SetTitle(const std::string& title) {
  title_ = title;
  TitleChanged(title);
}

}  // namespace pagescour::ui
