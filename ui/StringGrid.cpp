#include "StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>

namespace {
const std::string kEmpty;
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QStr(Cell(index.column(), index.row()));
    if (role == Qt::BackgroundRole && (index.row() < FixedRows || index.column() < FixedCols))
        return QApplication::palette().button();
    return {};
}

// Rows and columns are inserted and removed rather than reset, so the view keeps its column widths.
void TStringGridModel::Resize(int cols, int rows) {
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols != cols_) ResizeCols(cols);
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        cells_.resize(static_cast<size_t>(cols_) * rows);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        cells_.resize(static_cast<size_t>(cols_) * rows);
        rows_ = rows;
        endRemoveRows();
    }
}

void TStringGridModel::ResizeCols(int cols) {
    if (cols > cols_)
        beginInsertColumns({}, cols_, cols - 1);
    else
        beginRemoveColumns({}, cols, cols_ - 1);
    std::vector<std::string> cells(static_cast<size_t>(cols) * rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_.swap(cells);
    const bool grew = cols > cols_;
    cols_ = cols;
    if (grew)
        endInsertColumns();
    else
        endRemoveColumns();
}

const std::string& TStringGridModel::Cell(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return kEmpty;
    return cells_[static_cast<size_t>(row) * cols_ + col];
}

void TStringGridModel::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
    cells_[static_cast<size_t>(row) * cols_ + col] = std::move(text);
    if (!dirty_) {
        dirty_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

void TStringGridModel::Flush() {
    if (!dirty_) return;
    dirty_ = false;
    if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole});
}

TStringGrid::TStringGrid(QWidget* parent, int colCount, int rowCount)
    : TControlOf(parent), model_(new TStringGridModel(this)) {
    model_->Resize(colCount, rowCount);
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Uniform row heights keep sizing and scrolling independent of the row count.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
}

void TStringGrid::SetFixed(int cols, int rows) {
    model_->FixedCols = cols;
    model_->FixedRows = rows;
    viewport()->update();
}

void TStringGrid::Repaint() {
    model_->Flush();
    viewport()->repaint();
}
