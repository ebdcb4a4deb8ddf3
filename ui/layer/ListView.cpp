#include "ui/layer/ListView.h"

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

}  // namespace pagescour::ui
