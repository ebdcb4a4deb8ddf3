#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/layer/Control.h"
#include "ui/layer/Toolkit.h"

namespace pagescour::ui {

struct ListColumn {
  std::string caption;
  int width = 0;  // pixels at 96 dots per inch
};

// A row: the caption (first column), the texts of the further columns, the colour
// (0xRRGGBB) its texts are drawn in where it differs from the list's font colour, and the
// tooltip it shows when the pointer rests on it (none where empty).
struct ListRow {
  std::string caption;
  std::vector<std::string> subItems;
  std::optional<std::uint32_t> color = std::nullopt;
  std::string tip = {};
};

// One entry of a list's context menu.
struct MenuCommand {
  std::string caption;
  std::function<void()> OnClick;
};

// A list in report style: a header of columns over rows that are only ever appended.
// The user may edit a row's caption in place.
class ListView : public Control {
 public:
  ListView(Container& parent, std::string name, Bounds bounds, std::vector<ListColumn> columns);

  const std::vector<ListColumn>& Columns() const { return columns_; }
  const std::vector<ListRow>& Rows() const { return rows_; }

  // Appends rows at the end; the view does not scroll to them.
  void AppendRows(std::vector<ListRow>&& rows);
  void AppendRow(ListRow row);
  // The user edited a caption in place.
  void CaptionEdited(std::size_t row, const std::string& caption);

  // The rows selected now, in ascending order; none on a list without them.
  std::vector<std::size_t> SelectedRows() const;
  // Selects exactly these rows (indices past the end are left out) and shows the first.
  void SelectRows(std::vector<std::size_t> rows);

  // The menu the list opens on a right click or the menu key.
  void SetContextMenu(std::vector<MenuCommand> commands);
  const std::vector<MenuCommand>& ContextMenu() const { return menu_; }
  // The user chose the menu's entry at index; peers report it here.
  void MenuChosen(std::size_t index);

 private:
  std::vector<ListColumn> columns_;
  std::vector<ListRow> rows_;
  std::vector<MenuCommand> menu_;
  std::unique_ptr<ListViewPeer> peer_;
};

}  // namespace pagescour::ui
