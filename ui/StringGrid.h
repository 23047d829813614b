#pragma once
// A grid of text cells that paints the rows in sight itself and keeps nothing per row beyond the
// stored texts, so that 131072 rows of 18 columns stay cheap to size, fill and scroll. Fixed rows
// and columns are drawn shaded; the first fixed row is the header, which stays in sight while the
// other rows scroll. Every row has the same height.
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"

class TGridGlyphs;

// The text of a cell of a computed row: col, and row counted from the first computed row.
using TRowCells = std::function<std::string(int col, int row)>;

class TStringGrid : public TControlOf<QAbstractScrollArea> {
  public:
    TStringGrid(QWidget* parent, int colCount, int rowCount);
    ~TStringGrid() override;
    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // Cells outside the grid are dropped when set and empty when read.
    void SetColCount(int cols) { Resize(cols, rows_); }
    void SetRowCount(int rows) { Resize(cols_, rows); }
    std::string Cell(int col, int row) const;
    // The view catches up on the next pass of the event loop, or at Repaint.
    void SetCell(int col, int row, std::string text);
    // Rows from firstRow on (the grid then has firstRow + count rows) take their texts from
    // cells, asked only for the cells shown; the stored texts of those rows are dropped. Cutting
    // the grid back to firstRow rows or fewer ends it.
    void SetComputedRows(int firstRow, int count, TRowCells cells);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    // The column width that shows the text whole in the grid's font.
    int CellWidthFor(const std::string& text) const;
    void SetDefaultColWidth(int width);
    // The height of every row, the header's too.
    void SetDefaultRowHeight(int height);
    void SetFixed(int cols, int rows);
    void Repaint();

    // What is in sight: the scrolling rows from TopRow to LastRowInSight (-1 before TopRow when
    // none), each cell's place in the viewport, and the selected cell (-1, -1 when none).
    bool HeaderShown() const { return HeaderRows() > 0 && rows_ > 0; }
    int TopRow() const { return HeaderRows() + verticalScrollBar()->value(); }
    int LastRowInSight() const;
    QRect CellRect(int col, int row) const;
    int SelectedCol() const { return selCol_; }
    int SelectedRow() const { return selRow_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int HeaderRows() const { return fixedRows_ > 0 ? 1 : 0; }
    int StoredRows() const { return std::min(rows_, computedFrom_); }
    int TotalWidth() const;
    int ColLeft(int col) const; // in the grid, before the horizontal scroll
    int ColAt(int x) const;     // in the viewport; -1 outside the columns
    int RowAt(int y) const;     // in the viewport; -1 outside the rows
    int FullRowsInSight() const;
    int Margin() const;
    void Resize(int cols, int rows);
    void ResizeCols(int cols);
    void ResizeRows(int rows);
    void MarkDirty();
    void UpdateScrollBars();
    void Select(int col, int row);
    void ScrollTo(int col, int row);
    void PaintHeader(QPainter& p, int left, int right);
    int cols_ = 0, rows_ = 0;
    int fixedCols_ = 1, fixedRows_ = 1;
    std::vector<std::string> cells_; // row-major, the rows below computedFrom_
    int computedFrom_ = INT_MAX;
    TRowCells computed_;
    std::map<std::pair<int, int>, std::string> setInComputed_; // (row, col): texts set over computed ones
    std::vector<int> widths_;                                  // -1: the default width
    int defaultWidth_, rowHeight_;
    int selCol_ = -1, selRow_ = -1;
    bool dirty_ = false;
    std::unique_ptr<TGridGlyphs> glyphs_; // for the font in force, made at the first paint
};
