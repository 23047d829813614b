#pragma once
// A grid of text cells backed by a table model (no item object per cell), so that 131072 rows of
// 18 columns stay cheap to size, fill and scroll. Fixed rows and columns are drawn shaded; every
// row has the same height.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <string>
#include <vector>

#include "Control.h"

class TStringGridModel : public QAbstractTableModel {
  public:
    explicit TStringGridModel(QObject* parent) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }
    QVariant data(const QModelIndex& index, int role) const override;

    void Resize(int cols, int rows);
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);
    // Tells the view about the cells set since the last call.
    void Flush();
    int FixedCols = 1, FixedRows = 1;

  private:
    void ResizeCols(int cols);
    int cols_ = 0, rows_ = 0;
    std::vector<std::string> cells_; // row-major
    bool dirty_ = false;
};

class TStringGrid : public TControlOf<QTableView> {
  public:
    TStringGrid(QWidget* parent, int colCount, int rowCount);
    int ColCount() const { return model_->columnCount(); }
    int RowCount() const { return model_->rowCount(); }
    // Cells outside the grid are dropped when set and empty when read.
    void SetColCount(int cols) { model_->Resize(cols, RowCount()); }
    void SetRowCount(int rows) { model_->Resize(ColCount(), rows); }
    const std::string& Cell(int col, int row) const { return model_->Cell(col, row); }
    // The view catches up on the next pass of the event loop, or at Repaint.
    void SetCell(int col, int row, std::string text) { model_->SetCell(col, row, std::move(text)); }
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    void SetDefaultColWidth(int width) { horizontalHeader()->setDefaultSectionSize(width); }
    void SetDefaultRowHeight(int height) { verticalHeader()->setDefaultSectionSize(height); }
    void SetFixed(int cols, int rows);
    void Repaint();

  private:
    TStringGridModel* model_;
};
