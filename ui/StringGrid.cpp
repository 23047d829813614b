#include "StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr Qt::Alignment CellAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// Paints a cell as the style's item delegate does (shaded when fixed, highlighted when selected,
// the text left-aligned and centred in the row height), but directly: a view of an image shows a
// thousand cells at a time, and the style's own way costs several microseconds a cell. A text
// that does not fit, and the cell with the focus frame, go the style's way.
class TGridCellDelegate : public QStyledItemDelegate {
  public:
    explicit TGridCellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (option.state & QStyle::State_HasFocus) return QStyledItemDelegate::paint(p, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFontMetrics& fm = option.fontMetrics;
        const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
        if (fm.horizontalAdvance(text) > room.width()) return QStyledItemDelegate::paint(p, option, index);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (selected)
            p->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        else if (const QVariant back = index.data(Qt::BackgroundRole); back.canConvert<QBrush>())
            p->fillRect(option.rect, qvariant_cast<QBrush>(back));
        if (text.isEmpty()) return;
        p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(option.font);
        const int baseline = option.rect.top() + (option.rect.height() - fm.height()) / 2 + fm.ascent();
        p->drawText(QPoint(room.left(), baseline), text);
    }

  private:
    QTableView* view_;
};

} // namespace

QVariant TStringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row() + HeaderRows();
    if (role == Qt::DisplayRole) return QStr(Cell(index.column(), row));
    if (role == Qt::BackgroundRole && (row < fixedRows_ || index.column() < fixedCols_))
        return QApplication::palette().button();
    return {};
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || HeaderRows() == 0) return {};
    if (role == Qt::DisplayRole) return QStr(Cell(section, 0));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(CellAlignment);
    return {};
}

// Rows and columns are inserted and removed rather than reset, so the view keeps its column widths.
void TStringGridModel::Resize(int cols, int rows) {
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols != cols_) ResizeCols(cols);
    if (rows != rows_) ResizeRows(rows);
}

void TStringGridModel::ResizeRows(int rows) {
    const int from = ViewRows(rows_), to = ViewRows(rows);
    if (to > from) beginInsertRows({}, from, to - 1);
    if (to < from) beginRemoveRows({}, to, from - 1);
    if (rows <= computedFrom_) {
        computedFrom_ = INT_MAX;
        computed_ = {};
        setInComputed_.clear();
    } else {
        std::erase_if(setInComputed_, [rows](const auto& cell) { return cell.first.first >= rows; });
    }
    rows_ = rows;
    cells_.resize(static_cast<size_t>(cols_) * StoredRows());
    if (to > from) endInsertRows();
    if (to < from) endRemoveRows();
    if (rows_ > 0) HeaderChanged();
}

void TStringGridModel::ResizeCols(int cols) {
    if (cols > cols_)
        beginInsertColumns({}, cols_, cols - 1);
    else
        beginRemoveColumns({}, cols, cols_ - 1);
    const int stored = StoredRows();
    std::vector<std::string> cells(static_cast<size_t>(cols) * stored);
    for (int r = 0; r < stored; ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_.swap(cells);
    std::erase_if(setInComputed_, [cols](const auto& cell) { return cell.first.second >= cols; });
    const bool grew = cols > cols_;
    cols_ = cols;
    if (grew)
        endInsertColumns();
    else
        endRemoveColumns();
}

std::string TStringGridModel::Cell(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return {};
    if (row < computedFrom_) return cells_[static_cast<size_t>(row) * cols_ + col];
    if (const auto set = setInComputed_.find({row, col}); set != setInComputed_.end()) return set->second;
    return computed_(col, row - computedFrom_);
}

void TStringGridModel::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
    if (row < computedFrom_)
        cells_[static_cast<size_t>(row) * cols_ + col] = std::move(text);
    else
        setInComputed_[{row, col}] = std::move(text);
    if (row < HeaderRows()) emit headerDataChanged(Qt::Horizontal, col, col);
    MarkDirty();
}

void TStringGridModel::SetComputedRows(int firstRow, int count, TRowCells cells) {
    firstRow = std::clamp(firstRow, 0, rows_);
    ResizeRows(firstRow); // drops the stored texts of the rows taken over
    computedFrom_ = firstRow;
    computed_ = std::move(cells);
    ResizeRows(firstRow + std::max(count, 0));
    MarkDirty();
}

void TStringGridModel::MarkDirty() {
    if (dirty_) return;
    dirty_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

void TStringGridModel::Flush() {
    if (!dirty_) return;
    dirty_ = false;
    if (rowCount() > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, cols_ - 1), {Qt::DisplayRole});
}

void TStringGridModel::SetFixed(int cols, int rows) {
    const bool hadHeader = HeaderRows() > 0, header = rows > 0;
    // The header row leaves the view's rows for its header, or comes back as their first row.
    if (header != hadHeader && rows_ > 0) {
        if (header)
            beginRemoveRows({}, 0, 0);
        else
            beginInsertRows({}, 0, 0);
    }
    fixedCols_ = cols;
    fixedRows_ = rows;
    if (header != hadHeader && rows_ > 0) {
        if (header)
            endRemoveRows();
        else
            endInsertRows();
    }
    HeaderChanged();
}

void TStringGridModel::HeaderChanged() {
    if (HeaderRows() > 0 && cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

TStringGrid::TStringGrid(QWidget* parent, int colCount, int rowCount)
    : TControlOf(parent), model_(new TStringGridModel(this)) {
    model_->Resize(colCount, rowCount);
    setModel(model_);
    verticalHeader()->hide();
    // Uniform row heights keep sizing and scrolling independent of the row count.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(CellAlignment);
    horizontalHeader()->setVisible(model_->FixedRows() > 0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setItemDelegate(new TGridCellDelegate(this));
}

int TStringGrid::CellWidthFor(const std::string& text) const {
    // The view keeps a margin on both sides of the text, and the grid line takes one pixel.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(QStr(text)) + 2 * margin + 1;
}

void TStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

void TStringGrid::SetFixed(int cols, int rows) {
    model_->SetFixed(cols, rows);
    horizontalHeader()->setVisible(rows > 0);
    viewport()->update();
}

void TStringGrid::Repaint() {
    model_->Flush();
    viewport()->repaint();
}
