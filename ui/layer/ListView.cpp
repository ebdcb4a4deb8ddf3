/*
 * The list owns the rows and the menu's handlers, while the peer owns the selection and sees only
 * captions and indices. Changes made here are passed to the peer; edits and menu choices come back
 * from it by index.
 */
#include "ui/layer/ListView.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pagescour::ui {

ListView::ListView(Container& parent, std::string name, Bounds bounds,
                   std::vector<ListColumn> columns)
    : Control(&parent, std::move(name), bounds), columns_(std::move(columns)) {
  peer_ = Widgets().MakePeer(*this);
  Attach(*peer_);
}

void ListView::AppendRows(std::vector<ListRow>&& rows) {
  if (rows.empty()) return;
  // The peer is told the old count and the number to come before rows_ grows: 2 rows added to 3
  // are announced as 3 and 2.
  peer_->BeginAppend(rows_.size(), rows.size());
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  peer_->EndAppend();
}

void ListView::AppendRow(ListRow row) {
  std::vector<ListRow> one;
  one.push_back(std::move(row));
  AppendRows(std::move(one));
}

void ListView::CaptionEdited(std::size_t row, const std::string& caption) {
  if (row < rows_.size()) rows_[row].caption = caption;
}

std::vector<std::size_t> ListView::SelectedRows() const { return peer_->SelectedRows(); }

void ListView::SelectRows(std::vector<std::size_t> rows) {
  std::erase_if(rows, [this](std::size_t row) { return row >= rows_.size(); });
  // Sorting must come first because unique drops only neighbouring duplicates. On a list of 4
  // rows, {3, 1, 9, 1} ends as {1, 3}.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  peer_->SelectRows(rows);
}

void ListView::SetContextMenu(std::vector<MenuCommand> commands) {
  menu_ = std::move(commands);
  std::vector<std::string> captions;
  for (const MenuCommand& command : menu_) captions.push_back(command.caption);
  peer_->SetMenu(captions);
}

void ListView::MenuChosen(std::size_t index) {
  if (index < menu_.size() && menu_[index].OnClick) menu_[index].OnClick();
}

}  // namespace pagescour::ui
