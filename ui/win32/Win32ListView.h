#pragma once

#include <string>
#include <vector>

#include "ui/layer/ListView.h"
#include "ui/win32/Win32Peer.h"

namespace pagescour::ui::win32 {

// A report-style list view that reads its rows from the control when it draws them (owner
// data), so appending to a list of a hundred thousand rows copies nothing. Captions are
// editable in place; the edit goes back into the control's rows. A row with a colour of its
// own is drawn in it.
class Win32ListViewPeer final : public Win32Peer<ListViewPeer> {
 public:
  Win32ListViewPeer(Win32Toolkit& toolkit, ListView& list);
  void BeginAppend(std::size_t first, std::size_t count) override;
  void EndAppend() override;
  void SetFont(const FontSpec& font) override;
  LRESULT Notified(NMHDR& header) override;
  std::vector<std::size_t> SelectedRows() const override;
  void SelectRows(const std::vector<std::size_t>& rows) override;
  void SetMenu(const std::vector<std::string>& captions) override { menu_ = captions; }
  bool ContextMenu(POINT at) override;

 private:
  void FillItem(LVITEMW& item) const;
  LRESULT Painting(NMLVCUSTOMDRAW& draw) const;
  ListView& list_;
  std::vector<std::string> menu_;
};

}  // namespace pagescour::ui::win32
