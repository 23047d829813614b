#pragma once
// A grid of text cells backed by a table model (no item object per cell), so that 131072 rows of
// 18 columns stay cheap to size, fill and scroll. Fixed rows and columns are drawn shaded; the
// first fixed row is the header, which stays in sight while the other rows scroll. Every row has
// the same height.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Control.h"

// The text of a cell of a computed row: col, and row counted from the first computed row.
using TRowCells = std::function<std::string(int col, int row)>;

class TStringGridModel : public QAbstractTableModel {
  public:
    explicit TStringGridModel(QObject* parent) : QAbstractTableModel(parent) {}
    // The view sees the rows below the header row; the header row is the view's header.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ViewRows(rows_);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int Rows() const { return rows_; }
    void Resize(int cols, int rows);
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, std::string text);
    // Rows from firstRow on (the grid then has firstRow + count rows) take their texts from
    // cells, asked only for the cells shown; the stored texts of those rows are dropped. Cutting
    // the grid back to firstRow rows or fewer ends it.
    void SetComputedRows(int firstRow, int count, TRowCells cells);
    // Tells the view about the cells set since the last call.
    void Flush();
    void SetFixed(int cols, int rows);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }

  private:
    int HeaderRows() const { return fixedRows_ > 0 ? 1 : 0; }
    int ViewRows(int rows) const { return std::max(rows - HeaderRows(), 0); }
    int StoredRows() const { return std::min(rows_, computedFrom_); }
    void ResizeCols(int cols);
    void ResizeRows(int rows);
    void MarkDirty();
    void HeaderChanged();
    int cols_ = 0, rows_ = 0;
    int fixedCols_ = 1, fixedRows_ = 1;
    std::vector<std::string> cells_; // row-major, the rows below computedFrom_
    int computedFrom_ = INT_MAX;
    TRowCells computed_;
    std::map<std::pair<int, int>, std::string> setInComputed_; // (row, col): texts set over computed ones
    bool dirty_ = false;
};

class TStringGrid : public TControlOf<QTableView> {
  public:
    TStringGrid(QWidget* parent, int colCount, int rowCount);
    int ColCount() const { return model_->columnCount(); }
    int RowCount() const { return model_->Rows(); }
    // Cells outside the grid are dropped when set and empty when read.
    void SetColCount(int cols) { model_->Resize(cols, RowCount()); }
    void SetRowCount(int rows) { model_->Resize(ColCount(), rows); }
    std::string Cell(int col, int row) const { return model_->Cell(col, row); }
    // The view catches up on the next pass of the event loop, or at Repaint.
    void SetCell(int col, int row, std::string text) { model_->SetCell(col, row, std::move(text)); }
    void SetComputedRows(int firstRow, int count, TRowCells cells) {
        model_->SetComputedRows(firstRow, count, std::move(cells));
    }
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    // The column width that shows the text whole in the grid's font.
    int CellWidthFor(const std::string& text) const;
    void SetDefaultColWidth(int width) { horizontalHeader()->setDefaultSectionSize(width); }
    void SetDefaultRowHeight(int height);
    void SetFixed(int cols, int rows);
    void Repaint();

  private:
    TStringGridModel* model_;
};
