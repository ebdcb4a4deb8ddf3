#pragma once

// The result list's context menu, used as the user uses it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/MainWindow.h"

namespace pagescour::ui::testing {

// Chooses the entry with this caption; a menu without it fails the test.
inline void ChooseMenu(MainWindow& form, const std::string& caption) {
  const std::vector<MenuCommand>& menu = form.ResultList.ContextMenu();
  for (std::size_t index = 0; index < menu.size(); ++index) {
    if (menu[index].caption == caption) return form.ResultList.MenuChosen(index);
  }
  ADD_FAILURE() << "no menu entry " << caption;
}

}  // namespace pagescour::ui::testing
