#pragma once

#include <QAbstractTableModel>

#include "ui/layer/ListView.h"
#include "ui/qt/QtPeer.h"

namespace pagescour::ui::qt {

// The control's rows as a Qt table, read in place: a hundred thousand rows are not copied.
class ListRowsModel final : public QAbstractTableModel {
 public:
  explicit ListRowsModel(ListView& list) : list_(list) {}

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  void BeginAppend(std::size_t first, std::size_t count);
  void EndAppend();

 private:
  ListView& list_;
};

// A report-style list: a header over rows, the first column editable in place.
class QtListViewPeer final : public QtPeer<ListViewPeer> {
 public:
  QtListViewPeer(const QtToolkit& toolkit, ListView& list);
  void BeginAppend(std::size_t first, std::size_t count) override;
  void EndAppend() override;
  void SetFont(const FontSpec& font) override;
  std::vector<std::size_t> SelectedRows() const override;
  void SelectRows(const std::vector<std::size_t>& rows) override;
  void SetMenu(const std::vector<std::string>& captions) override;

 private:
  void ShowMenu(const QPoint& at);

  ListView& list_;
  ListRowsModel model_;
  std::vector<std::string> menu_;
};

}  // namespace pagescour::ui::qt
