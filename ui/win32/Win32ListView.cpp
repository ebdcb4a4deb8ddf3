/*
 * Shows the control's rows in a native report list that is told only how many rows there are: the
 * window asks for a cell's text when it needs it, and FillItem answers from list_.Rows().
 * EndAppend sends the current count, so it has to follow the adding of rows; the constructor ends
 * with it for rows that were there before the window. What the window reports arrives in Notified,
 * which hands out texts and tips, passes edited captions back to the control and lets Painting
 * colour rows. Selection and the menu work by messages sent to the window.
 */
#include "ui/win32/Win32ListView.h"

#include <vector>

#include "ui/win32/Win32Text.h"

namespace pagescour::ui::win32 {

Win32ListViewPeer::Win32ListViewPeer(Win32Toolkit& toolkit, ListView& list)
    : Win32Peer(toolkit, CreateControlWindow(toolkit, list, WC_LISTVIEWW,
                                             LVS_REPORT | LVS_EDITLABELS | LVS_OWNERDATA |
                                                 LVS_SHOWSELALWAYS | WS_TABSTOP,
                                             WS_EX_CLIENTEDGE)),
      list_(list) {
  ::SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FLATSB | LVS_EX_INFOTIP,
                 LVS_EX_FLATSB | LVS_EX_INFOTIP);
  const std::vector<ListColumn>& columns = list.Columns();
  for (std::size_t index = 0; index < columns.size(); ++index) {
    // A named string, because the column points into it until the insert message returns.
    std::wstring caption = Wide(columns[index].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption.data();
    column.cx = toolkit.Scaled(columns[index].width);
    column.iSubItem = static_cast<int>(index);
    ::SendMessageW(Handle(), LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
  }
  EndAppend();
}

// Nothing to prepare: the rows stay in the control, and EndAppend sends the new count once for the
// whole batch.
void Win32ListViewPeer::BeginAppend(std::size_t, std::size_t) {}

void Win32ListViewPeer::EndAppend() {
  // Rows are only added at the end: nothing shown changes, and the view stays where it is.
  ::SendMessageW(Handle(), LVM_SETITEMCOUNT, list_.Rows().size(),
                 LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
}

// A list view does not ask its parent for a text colour as an edit or a label does, so it is told
// here.
void Win32ListViewPeer::SetFont(const FontSpec& font) {
  Win32Peer::SetFont(font);
  ::SendMessageW(Handle(), LVM_SETTEXTCOLOR, 0, ColourOf(font.color));
}

// NMHDR is the first member of each larger structure, so the code decides which cast is valid.
LRESULT Win32ListViewPeer::Notified(NMHDR& header) {
  switch (header.code) {
    case LVN_GETDISPINFOW:
      FillItem(reinterpret_cast<NMLVDISPINFOW&>(header).item);
      return 0;
    case LVN_ENDLABELEDITW: {
      const LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
      // A null text is a cancelled edit. The list keeps no texts of its own: the row does.
      if (!item.pszText || item.iItem < 0) return FALSE;
      list_.CaptionEdited(static_cast<std::size_t>(item.iItem), Narrow(item.pszText));
      return TRUE;
    }
    case NM_CUSTOMDRAW:
      return Painting(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
    case LVN_GETINFOTIPW: {
      // The row's reason, where it has one, as the tip the pointer shows.
      auto& tip = reinterpret_cast<NMLVGETINFOTIPW&>(header);
      const std::vector<ListRow>& rows = list_.Rows();
      if (tip.iItem >= 0 && static_cast<std::size_t>(tip.iItem) < rows.size() && tip.pszText &&
          tip.cchTextMax > 0 && !rows[static_cast<std::size_t>(tip.iItem)].tip.empty()) {
        ::lstrcpynW(tip.pszText, Wide(rows[static_cast<std::size_t>(tip.iItem)].tip).c_str(),
                    tip.cchTextMax);
      }
      return 0;
    }
    default:
      return 0;
  }
}

std::vector<std::size_t> Win32ListViewPeer::SelectedRows() const {
  std::vector<std::size_t> rows;
  // The search starts after the row it is given, so -1 takes in row 0. With rows 2 and 5 selected,
  // row goes -1, 2, 5, -1, and the result is in ascending order.
  int row = -1;
  while ((row = static_cast<int>(::SendMessageW(Handle(), LVM_GETNEXTITEM, row, LVNI_SELECTED))) >=
         0) {
    rows.push_back(static_cast<std::size_t>(row));
  }
  return rows;
}

void Win32ListViewPeer::SelectRows(const std::vector<std::size_t>& rows) {
  LVITEMW state{};
  // state.state is still 0: with both bits in the mask, the first message clears the selection and
  // the focus. An empty rows therefore just deselects everything.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item -1 is every item: the old selection goes.
  ::SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(&state));
  for (std::size_t row : rows) {
    // The first row given also gets the focus and is scrolled into view below: for 4 and 7, both
    // are selected and 4 is focused.
    state.state = LVIS_SELECTED | (row == rows.front() ? LVIS_FOCUSED : 0);
    ::SendMessageW(Handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
  if (!rows.empty()) ::SendMessageW(Handle(), LVM_ENSUREVISIBLE, rows.front(), FALSE);
}

// The menu opens where the pointer is, or from the keyboard below the focused row; the choice
// is run once the menu has closed, as it may open a dialog of its own.
bool Win32ListViewPeer::ContextMenu(POINT at) {
  if (menu_.empty()) return false;
  // WM_CONTEXTMENU carries -1, -1 when it comes from the keyboard.
  if (at.x == -1 && at.y == -1) {
    // LVM_GETITEMRECT reads from the left field which part of the row is wanted, before it
    // overwrites the rectangle.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    const auto focused =
        ::SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    if (focused < 0 ||
        !::SendMessageW(Handle(), LVM_GETITEMRECT, focused, reinterpret_cast<LPARAM>(&row))) {
      // Without a focused row the menu opens at the window's top left corner.
      row = {};
    }
    at = {row.left, row.bottom};
    ::ClientToScreen(Handle(), &at);
  }
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return false;
  // Identifiers are one above the index, because TrackPopupMenu returns 0 when nothing is chosen:
  // entry 0 has identifier 1 and comes back as chosen - 1 = 0.
  for (std::size_t index = 0; index < menu_.size(); ++index) {
    ::AppendMenuW(menu, MF_STRING, index + 1, Wide(menu_[index]).c_str());
  }
  const int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                      at.y, 0, ::GetAncestor(Handle(), GA_ROOT), nullptr);
  ::DestroyMenu(menu);
  if (chosen > 0) list_.MenuChosen(static_cast<std::size_t>(chosen - 1));
  // True even when nothing was chosen: the menu was shown, and the request must not travel on to
  // another handler.
  return true;
}

// Works in two steps: the answer to CDDS_PREPAINT asks for a call per row, and that later call
// sets the row's colour. CDRF_NEWFONT makes the list take up the changed colour.
LRESULT Win32ListViewPeer::Painting(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const std::vector<ListRow>& rows = list_.Rows();
  const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
  if (row >= rows.size() || !rows[row].color) return CDRF_DODEFAULT;
  draw.clrText = ColourOf(*rows[row].color);
  return CDRF_NEWFONT;
}

// Column 0 is the caption and column n is subItems[n - 1]: with two sub-items, column 2 shows
// subItems[1] and column 3 stays blank.
void Win32ListViewPeer::FillItem(LVITEMW& item) const {
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  // Emptied first, so a missing row or column shows blank and not what the buffer held before.
  item.pszText[0] = L'\0';
  const std::vector<ListRow>& rows = list_.Rows();
  if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows.size()) return;
  const ListRow& row = rows[static_cast<std::size_t>(item.iItem)];
  const std::string* text = nullptr;
  if (item.iSubItem == 0) {
    text = &row.caption;
  } else if (static_cast<std::size_t>(item.iSubItem) <= row.subItems.size()) {
    text = &row.subItems[static_cast<std::size_t>(item.iSubItem) - 1];
  }
  if (text) ::lstrcpynW(item.pszText, Wide(*text).c_str(), item.cchTextMax);
}

}  // namespace pagescour::ui::win32
