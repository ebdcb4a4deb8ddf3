/*
 * Shows a list control as a Qt table whose model holds no rows of its own: cells, colours and tips
 * are looked up in the control when the view asks for them. An edit made in place goes the other
 * way, to the control's CaptionEdited, and a menu choice goes to its MenuChosen. The view relies
 * on being told when the row count changes, so new rows must reach the control between BeginAppend
 * and EndAppend.
 */
#include "ui/qt/QtListView.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <algorithm>

namespace pagescour::ui::qt {

// A valid parent is a cell, and the cells of a flat table have no children.
int ListRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.Rows().size());
}

int ListRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.Columns().size());
}

// Column 0 is the caption and column n is subItems[n - 1], so column 3 reads subItems[2]; a row
// with fewer sub-items is blank there. An invalid QVariant leaves the look to the view. A row past
// the end makes at() throw.
QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ListRow& row = list_.Rows().at(static_cast<std::size_t>(index.row()));
  if (role == Qt::ForegroundRole) {
    return row.color ? QVariant(QColor(static_cast<QRgb>(*row.color))) : QVariant();
  }
  if (role == Qt::ToolTipRole) return row.tip.empty() ? QVariant() : QVariant(FromLocal(row.tip));
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (index.column() == 0) return FromLocal(row.caption);
  const auto sub = static_cast<std::size_t>(index.column() - 1);
  return sub < row.subItems.size() ? FromLocal(row.subItems[sub]) : QString();
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const auto column = static_cast<std::size_t>(section);
  return column < list_.Columns().size() ? FromLocal(list_.Columns()[column].caption) : QVariant();
}

Qt::ItemFlags ListRowsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == 0) flags |= Qt::ItemIsEditable;
  return flags;
}

// The control gets the new caption before dataChanged is emitted, since the view then reads the
// cell back from the control.
bool ListRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::EditRole) return false;
  list_.CaptionEdited(static_cast<std::size_t>(index.row()), ToLocal(value.toString()));
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

// Qt takes the last row as inclusive: 5 rows added to 100 are 100 to 104. The count must be at
// least 1, or the last row would come before the first.
void ListRowsModel::BeginAppend(std::size_t first, std::size_t count) {
  beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void ListRowsModel::EndAppend() { endInsertRows(); }

QtListViewPeer::QtListViewPeer(const QtToolkit& toolkit, ListView& list)
    : QtPeer(toolkit, list, new QTableView(ParentWidgetOf(list))), list_(list), model_(list) {
  // A table view lays out rows by arithmetic, so appending to a long list costs the same
  // as to a short one.
  auto* view = static_cast<QTableView*>(Widget());
  // The model is set before the column widths, as the header has no sections to size without it.
  view->setModel(&model_);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setCornerButtonEnabled(false);
  view->verticalHeader()->hide();
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view->horizontalHeader()->setStretchLastSection(false);
  for (std::size_t column = 0; column < list.Columns().size(); ++column) {
    view->setColumnWidth(static_cast<int>(column), toolkit.Scaled(list.Columns()[column].width));
  }
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view,
                   [this](const QPoint& at) { ShowMenu(at); });
}

std::vector<std::size_t> QtListViewPeer::SelectedRows() const {
  std::vector<std::size_t> rows;
  const auto* view = static_cast<const QTableView*>(Widget());
  // The selection model promises no order for these, hence the sort below.
  for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
    rows.push_back(static_cast<std::size_t>(index.row()));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void QtListViewPeer::SelectRows(const std::vector<std::size_t>& rows) {
  auto* view = static_cast<QTableView*>(Widget());
  QItemSelectionModel* selection = view->selectionModel();
  selection->clearSelection();
  for (std::size_t row : rows) {
    // The Rows flag widens column 0 to the whole row; SelectedRows reports only rows selected in
    // full.
    selection->select(model_.index(static_cast<int>(row), 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  if (rows.empty()) return;
  const QModelIndex first = model_.index(static_cast<int>(rows.front()), 0);
  // NoUpdate moves the current cell, where the keyboard carries on, without changing the selection
  // just made.
  selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  view->scrollTo(first);
}

void QtListViewPeer::SetMenu(const std::vector<std::string>& captions) { menu_ = captions; }

// Takes a point in the viewport's coordinates. The chosen action's position in the list is the
// caption's index, so equal captions stay distinct; a dismissed menu gives null and reports
// nothing.
void QtListViewPeer::ShowMenu(const QPoint& at) {
  if (menu_.empty()) return;
  auto* view = static_cast<QTableView*>(Widget());
  QMenu menu(view);
  menu.setObjectName(QStringLiteral("ResultListMenu"));
  std::vector<QAction*> actions;
  for (const std::string& caption : menu_) actions.push_back(menu.addAction(FromLocal(caption)));
  // The choice runs once the menu is gone: it may open a dialog of its own.
  QAction* chosen = menu.exec(view->viewport()->mapToGlobal(at));
  const auto found = std::find(actions.begin(), actions.end(), chosen);
  if (chosen && found != actions.end()) {
    list_.MenuChosen(static_cast<std::size_t>(found - actions.begin()));
  }
}

void QtListViewPeer::SetFont(const FontSpec& font) {
  QtPeer::SetFont(font);
  // Rows as tall as a line of the list's font, as a report list has them.
  auto* view = static_cast<QTableView*>(Widget());
  view->verticalHeader()->setMinimumSectionSize(1);
  // With a 14-pixel line at scale 1.25 a row is 14 + 3 = 17 pixels, as 2.5 rounds to 3.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + Toolkit().Scaled(2));
}

void QtListViewPeer::BeginAppend(std::size_t first, std::size_t count) {
  model_.BeginAppend(first, count);
}

void QtListViewPeer::EndAppend() { model_.EndAppend(); }

}  // namespace pagescour::ui::qt
