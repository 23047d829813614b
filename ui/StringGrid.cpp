/*
 * Holds the texts of a grid and paints the part of it in sight. Rows before computedFrom_ keep
 * their texts in a row-major vector; later rows ask a callback, with texts set over them kept in a
 * map. SetCell and Resize only mark the grid dirty, and one queued update follows however many
 * changes came first. A paint draws the header through the style, then fills each cell, gathers
 * texts of plain characters as glyphs in TGridGlyphs, draws every other text directly, and then
 * draws the gathered glyphs, the grid lines and the focus frame. Mouse and keys move the
 * selection, and ScrollTo brings it into sight; the vertical bar counts the rows below the header.
 */
#include "StringGrid.h"

#include <QFocusEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLine>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeaderV2>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <bitset>

// The texts of a view of an image are made of a few characters (hex digits, "x", blanks). Laying
// such a text out through the text engine costs several microseconds a cell; the grid instead
// places the characters' glyphs at their advances, where the font has nothing between two of them
// (kerning, a ligature): that is checked once per font, by one layout of a text that holds every
// pair. Every other text is drawn the text engine's way.
class TGridGlyphs {
  public:
    // The glyph and advance tables are indexed by character code. A glyph of 0 marks a character
    // that is never placed, so any early return leaves the characters not yet checked unplaceable.
    explicit TGridGlyphs(const QFont& font) : Font(font), raw_(QRawFont::fromFont(font)) {
        static constexpr char Plain[] = "0123456789ABCDEFx ";
        constexpr int k = sizeof Plain - 1;
        if (!raw_.isValid()) return;
        const QList<quint32> glyphs = raw_.glyphIndexesForString(QString::fromLatin1(Plain, k));
        if (glyphs.size() != k) return;
        const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
        for (int i = 0; i < k; ++i) {
            const auto c = static_cast<unsigned char>(Plain[i]);
            glyph_[c] = glyphs[i];
            advance_[c] = advances[i].x();
        }
        // Every ordered pair of the characters once (a de Bruijn sequence of order 2), laid out.
        std::string pairs;
        for (int a = 0; a < k; ++a) {
            pairs += Plain[a];
            for (int b = a + 1; b < k; ++b) {
                pairs += Plain[a];
                pairs += Plain[b];
            }
        }
        // The closing character adds the pair of the last character and the first.
        pairs += Plain[0];
        QTextLayout layout(QString::fromLatin1(pairs), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A second run or another raw font means a fallback font took part. Then no pair is
        // marked, and only one-character texts stay placeable.
        if (runs.size() != 1 || runs[0].rawFont() != raw_) return;
        const QList<quint32> laid = runs[0].glyphIndexes();
        const QList<QPointF> at = runs[0].positions();
        // A ligature would join characters into fewer glyphs, and the indexes below would no
        // longer match the characters.
        if (laid.size() != static_cast<qsizetype>(pairs.size()) || at.size() != laid.size()) return;
        for (size_t i = 0; i + 1 < pairs.size(); ++i) {
            const auto a = static_cast<unsigned char>(pairs[i]), b = static_cast<unsigned char>(pairs[i + 1]);
            // A pair counts only when both glyphs are the plain ones and the second starts exactly
            // one advance after the first, so there is no kerning between them.
            if (laid[i] == glyph_[a] && laid[i + 1] == glyph_[b] && at[i + 1].x() - at[i].x() == advance_[a])
                pair_.set(a * 128 + b);
        }
        // A character the layout gave another glyph is never placed by itself.
        std::array<quint32, 128> glyph = glyph_;
        for (size_t i = 0; i < pairs.size(); ++i)
            if (laid[i] != glyph_[static_cast<unsigned char>(pairs[i])])
                glyph[static_cast<unsigned char>(pairs[i])] = 0;
        glyph_ = glyph;
    }

    // Adds the glyphs of the text at the baseline point, if it is one of the plain texts; gives its
    // width, or -1 (and adds nothing) when it must be laid out.
    qreal Add(const std::string& text, QPointF at) {
        // The mark lets a text that fails part way take back the glyphs it already added.
        const size_t mark = Mark();
        qreal x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            // Example "0x1F": the pairs "0x", "x1" and "1F" must all be marked, and the last
            // character is checked only for its own glyph. Any character of code 128 or more goes
            // to the text engine.
            if (c >= 128 || glyph_[c] == 0 || (next != 0 && (next >= 128 || !pair_[c * 128 + next]))) {
                Back(mark);
                return -1;
            }
            glyphs_.push_back(glyph_[c]);
            // Positions are baseline points in the viewport, so Draw places the run at the origin.
            positions_.emplace_back(at.x() + x, at.y());
            x += advance_[c];
        }
        return x;
    }
    // Takes back the glyphs added since mark (a text that turned out too wide).
    size_t Mark() const { return glyphs_.size(); }
    void Back(size_t mark) {
        glyphs_.resize(mark);
        positions_.resize(mark);
    }
    // Draws the glyphs added, in the painter's pen.
    void Draw(QPainter& p) {
        // All the gathered cells go out as one glyph run. Back(0) then empties the buffers for the
        // next paint.
        if (glyphs_.empty()) return;
        QGlyphRun run;
        run.setRawFont(raw_);
        run.setGlyphIndexes(QList<quint32>(glyphs_.begin(), glyphs_.end()));
        run.setPositions(QList<QPointF>(positions_.begin(), positions_.end()));
        p.drawGlyphRun(QPointF(0, 0), run);
        Back(0);
    }

    // paintEvent compares this with the widget's font and builds a new set when they differ.
    const QFont Font;

  private:
    QRawFont raw_;
    std::array<quint32, 128> glyph_{};
    std::array<qreal, 128> advance_{};
    // Bit a * 128 + b stands for the pair of a followed by b.
    std::bitset<128 * 128> pair_; // no kerning or ligature between the two
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
};

// The default column width and the row height come from the style's header section sizes.
TStringGrid::TStringGrid(QWidget* parent, int colCount, int rowCount)
    : TControlOf(parent),
      defaultWidth_(style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeHorizontal, nullptr, this)),
      rowHeight_(style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeVertical, nullptr, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Its value is the number of rows scrolled past below the header, since TopRow is HeaderRows()
    // plus the value.
    verticalScrollBar()->setSingleStep(1); // the vertical bar counts rows
    horizontalScrollBar()->setSingleStep(20);
    Resize(colCount, rowCount);
}

TStringGrid::~TStringGrid() = default;

// Cells ----------------------------------------------------------------------------------------

void TStringGrid::Resize(int cols, int rows) {
    // Negative counts are taken as zero.
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    if (cols != cols_) ResizeCols(cols);
    if (rows != rows_) ResizeRows(rows);
    UpdateScrollBars();
    MarkDirty();
}

void TStringGrid::ResizeRows(int rows) {
    // Cutting back to computedFrom_ or fewer rows ends the computed rows: the callback and the
    // texts set over it are dropped. Otherwise only the texts set in rows that are gone are
    // dropped.
    if (rows <= computedFrom_) {
        computedFrom_ = INT_MAX;
        computed_ = {};
        setInComputed_.clear();
    } else {
        std::erase_if(setInComputed_, [rows](const auto& cell) { return cell.first.first >= rows; });
    }
    rows_ = rows;
    // StoredRows stops at computedFrom_, so computed rows never grow the vector. Example: 18
    // columns with computing from row 1 store 18 texts, whatever the row count.
    cells_.resize(static_cast<size_t>(cols_) * StoredRows());
    if (selRow_ >= rows_) selCol_ = selRow_ = -1;
}

void TStringGrid::ResizeCols(int cols) {
    const int stored = StoredRows();
    // A new column count changes the row stride, so the kept columns move into a new vector.
    // Example: 3 columns cut to 2 move cell (1, 1) from index 4 to index 3.
    std::vector<std::string> cells(static_cast<size_t>(cols) * stored);
    for (int r = 0; r < stored; ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_.swap(cells);
    // The map keys are (row, col), so second is the column.
    std::erase_if(setInComputed_, [cols](const auto& cell) { return cell.first.second >= cols; });
    cols_ = cols;
    // New columns get -1, the default width.
    widths_.resize(static_cast<size_t>(cols), -1);
    if (selCol_ >= cols_) selCol_ = selRow_ = -1;
}

std::string TStringGrid::Cell(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return {};
    if (row < computedFrom_) return cells_[static_cast<size_t>(row) * cols_ + col];
    // The empty check skips the map search in the usual case where nothing was set over computed
    // rows.
    if (!setInComputed_.empty())
        if (const auto set = setInComputed_.find({row, col}); set != setInComputed_.end()) return set->second;
    return computed_(col, row - computedFrom_);
}

void TStringGrid::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
    // In computed rows the text goes to the map, where Cell finds it before asking the callback.
    if (row < computedFrom_)
        cells_[static_cast<size_t>(row) * cols_ + col] = std::move(text);
    else
        setInComputed_[{row, col}] = std::move(text);
    MarkDirty();
}

// firstRow is clamped to the current row count, so computed rows can only start within the grid.
void TStringGrid::SetComputedRows(int firstRow, int count, TRowCells cells) {
    firstRow = std::clamp(firstRow, 0, rows_);
    ResizeRows(firstRow); // drops the stored texts of the rows taken over
    computedFrom_ = firstRow;
    computed_ = std::move(cells);
    // With computedFrom_ already set, this grows the row count without growing the stored texts.
    // Example: SetComputedRows(1, 131072, f) on a one-row grid gives 131073 rows, and only row 0
    // is stored. A negative count counts as zero.
    ResizeRows(firstRow + std::max(count, 0));
    UpdateScrollBars();
    MarkDirty();
}

// A change is painted on the next pass of the event loop, once however many cells changed.
void TStringGrid::MarkDirty() {
    // dirty_ keeps at most one queued update pending.
    if (dirty_) return;
    dirty_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Repaint may already have painted and cleared the flag, and then the queued call does
            // nothing.
            if (!dirty_) return;
            dirty_ = false;
            viewport()->update();
        },
        Qt::QueuedConnection);
}

void TStringGrid::Repaint() {
    // Clearing the flag turns the pending queued update into a no-op, and repaint paints at once.
    dirty_ = false;
    viewport()->repaint();
}

void TStringGrid::SetFixed(int cols, int rows) {
    fixedCols_ = cols;
    fixedRows_ = rows;
    // Only row 0 can be the header, whatever the fixed row count. A selection there is dropped
    // because header cells cannot be selected.
    if (selRow_ >= 0 && selRow_ < HeaderRows()) selCol_ = selRow_ = -1;
    UpdateScrollBars();
    viewport()->update();
}

// Geometry -------------------------------------------------------------------------------------

int TStringGrid::ColWidth(int col) const {
    if (col < 0 || col >= cols_) return 0;
    // A width of -1 follows the default, so a later SetDefaultColWidth changes such columns too.
    return widths_[static_cast<size_t>(col)] < 0 ? defaultWidth_ : widths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= cols_) return;
    widths_[static_cast<size_t>(col)] = std::max(width, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetDefaultColWidth(int width) {
    defaultWidth_ = std::max(width, 0);
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int height) {
    rowHeight_ = std::max(height, 1);
    UpdateScrollBars();
    viewport()->update();
}

int TStringGrid::Margin() const {
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

int TStringGrid::CellWidthFor(const std::string& text) const {
    // A margin on both sides of the text, and the grid line takes one pixel.
    return fontMetrics().horizontalAdvance(QStr(text)) + 2 * Margin() + 1;
}

int TStringGrid::TotalWidth() const {
    return ColLeft(cols_);
}

// The sum runs over every column before col, so its cost grows with the column index.
int TStringGrid::ColLeft(int col) const {
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += ColWidth(c);
    return x;
}

int TStringGrid::ColAt(int x) const {
    // The viewport x is turned into a grid x. A column of width 0 never matches.
    x += horizontalScrollBar()->value();
    for (int c = 0, left = 0; c < cols_; left += ColWidth(c++))
        if (x >= left && x < left + ColWidth(c)) return c;
    return -1;
}

// Example: with a header of height 20 and the bar at 5, TopRow is 6, and y = 45 gives 6 + 25 / 20
// = 7. The long long sum keeps a large TopRow from overflowing.
int TStringGrid::RowAt(int y) const {
    const int header = HeaderShown() ? rowHeight_ : 0;
    if (y < 0) return -1;
    if (y < header) return 0;
    const long long row = TopRow() + static_cast<long long>(y - header) / rowHeight_;
    return row < rows_ ? static_cast<int>(row) : -1;
}

int TStringGrid::FullRowsInSight() const {
    const int header = HeaderShown() ? rowHeight_ : 0;
    // At least one row, so page steps and the scroll range stay sensible in a viewport lower than
    // a row.
    return std::max((viewport()->height() - header) / rowHeight_, 1);
}

int TStringGrid::LastRowInSight() const {
    const int header = HeaderShown() ? rowHeight_ : 0;
    const int height = viewport()->height() - header;
    if (height <= 0) return TopRow() - 1;
    // A row in sight only in part counts as well. Example: height 50, row height 20 and TopRow 6
    // give 6 + 69 / 20 - 1 = 8. A viewport with no room below the header gives TopRow - 1, so a
    // loop from TopRow to it runs no times.
    const long long last = TopRow() + static_cast<long long>(height + rowHeight_ - 1) / rowHeight_ - 1;
    return static_cast<int>(std::min<long long>(last, rows_ - 1));
}

QRect TStringGrid::CellRect(int col, int row) const {
    const int header = HeaderShown() ? rowHeight_ : 0;
    const int x = ColLeft(col) - horizontalScrollBar()->value();
    // The header row sits at the top, and other rows are placed from TopRow, so rows above it get
    // a negative y. The clamp keeps y and y plus the height within int.
    const long long y = row < HeaderRows() ? 0 : header + static_cast<long long>(row - TopRow()) * rowHeight_;
    return QRect(x, static_cast<int>(std::clamp<long long>(y, INT_MIN / 2, INT_MAX / 2)), ColWidth(col),
                 rowHeight_);
}

void TStringGrid::UpdateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    const int inSight = FullRowsInSight();
    v->setPageStep(inSight);
    // Example: 131073 rows, one header row and 30 rows in sight give a maximum of 131042. There
    // TopRow is 131043, and rows 131043 to 131072 fill the view.
    v->setRange(0, std::max(rows_ - HeaderRows() - inSight, 0));
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    h->setPageStep(std::max(width, 1));
    h->setRange(0, std::max(TotalWidth() - width, 0));
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The rows in sight and the width in sight depend on the viewport's size.
    UpdateScrollBars();
}

void TStringGrid::scrollContentsBy(int, int) {
    // Every position is worked out from the scroll values, so scrolling repaints the whole
    // viewport.
    viewport()->update();
}

// Painting -------------------------------------------------------------------------------------

// The header row as the style draws a header: a section per column, and the empty area beyond.
void TStringGrid::PaintHeader(QPainter& p, int left, int right) {
    QStyleOptionHeaderV2 opt;
    opt.initFrom(this);
    // The header is never drawn hovered or focused.
    opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    opt.orientation = Qt::Horizontal;
    opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.iconAlignment = Qt::AlignVCenter;
    opt.selectedPosition = QStyleOptionHeader::NotAdjacent;
    opt.textElideMode = Qt::ElideRight;
    const int dx = horizontalScrollBar()->value();
    int x = -dx;
    for (int c = 0; c < cols_; x += ColWidth(c++)) {
        const int w = ColWidth(c);
        // Columns of width 0 and columns outside the painted span are skipped, while x still moves
        // past them.
        if (w <= 0 || x + w <= left || x > right) continue;
        opt.rect = QRect(x, 0, w, rowHeight_);
        opt.section = c;
        // The header's captions are the texts of row 0.
        opt.text = QStr(Cell(c, 0));
        opt.position = cols_ == 1       ? QStyleOptionHeader::OnlyOneSection
                       : c == 0         ? QStyleOptionHeader::Beginning
                       : c == cols_ - 1 ? QStyleOptionHeader::End
                                        : QStyleOptionHeader::Middle;
        p.save();
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        p.restore();
    }
    // Past the last column, the rest of the header band is drawn as the style's empty header area.
    if (x <= right) {
        QStyleOption empty;
        empty.initFrom(this);
        empty.state |= QStyle::State_Horizontal;
        empty.rect = QRect(x, 0, viewport()->width() - x, rowHeight_);
        p.save();
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &empty, &p, this);
        p.restore();
    }
}

// Each cell in the painted area directly: shaded when fixed, highlighted when selected, the text
// left-aligned between the margins and centred in the row, cut with an ellipsis where it does not
// fit. Only the rows in sight are asked for their texts.
void TStringGrid::paintEvent(QPaintEvent* event) {
    const QRect area = event->rect();
    QPainter p(viewport());
    p.setFont(font());
    const int header = HeaderShown() ? rowHeight_ : 0;
    if (header > 0 && area.top() < header) PaintHeader(p, area.left(), area.right());
    // With no rows below the header, only the header is drawn.
    if (cols_ == 0 || rows_ <= HeaderRows()) return;

    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QBrush fixed = palette().brush(group, QPalette::Button);
    const QBrush highlight = palette().brush(group, QPalette::Highlight);
    const QColor text = palette().color(group, QPalette::Text);
    const QColor selectedText = palette().color(group, QPalette::HighlightedText);
    const QFontMetrics fm(font());
    const int margin = Margin();
    // The text is centred in the row without its bottom pixel, which the grid line takes. Example:
    // row height 20, text height 14 and ascent 11 give (19 - 14) / 2 + 11 = 13.
    const int baseline = (rowHeight_ - 1 - fm.height()) / 2 + fm.ascent();
    const int dx = horizontalScrollBar()->value();

    // The columns and rows that meet the painted area.
    struct TCol {
        int Col, Left, Width;
    };
    std::vector<TCol> cols;
    int x = -dx;
    for (int c = 0; c < cols_; x += ColWidth(c++))
        if (ColWidth(c) > 0 && x + ColWidth(c) > area.left() && x <= area.right())
            cols.push_back({c, x, ColWidth(c)});
    // The last pixel of the last column, where the horizontal grid lines end.
    const int gridRight = x - 1;
    // A painted area that starts in the header band begins at TopRow.
    const int first = RowAt(std::max(area.top(), header)); // -1: the area is below the last row
    const int last = LastRowInSight();
    if (cols.empty() || first < 0 || first > last) return;

    QColor pen = text;
    p.setPen(pen);
    if (!glyphs_ || glyphs_->Font != font()) glyphs_ = std::make_unique<TGridGlyphs>(font());
    TGridGlyphs& glyphs = *glyphs_;
    std::vector<QLine> lines;
    // first is never below TopRow, so y starts at or below the header.
    int y = header + (first - TopRow()) * rowHeight_;
    for (int r = first; r <= last && y <= area.bottom(); ++r, y += rowHeight_) {
        for (const TCol& c : cols) {
            // The rectangle leaves out the right and bottom pixels, where the grid lines are
            // drawn.
            const QRect cell(c.Left, y, c.Width - 1, rowHeight_ - 1);
            const bool selected = c.Col == selCol_ && r == selRow_;
            // A selected cell shows the highlight, even when it is fixed.
            if (selected)
                p.fillRect(cell, highlight);
            else if (r < fixedRows_ || c.Col < fixedCols_)
                p.fillRect(cell, fixed);
            const std::string cellText = Cell(c.Col, r);
            if (cellText.empty()) continue;
            const int room = c.Width - 1 - 2 * margin;
            const QPoint at(c.Left + margin, y + baseline);
            // Gathered glyphs are drawn later in the text pen, so selected cells, which need the
            // highlighted text colour, always take the text engine's way.
            if (!selected) {
                const size_t mark = glyphs.Mark();
                const qreal width = glyphs.Add(cellText, at);
                // A plain text is gathered only when it fits whole. A text too wide is taken back
                // here, and Add has already taken back one that could not be placed, so the text
                // is drawn with an ellipsis below.
                if (width >= 0 && width <= room) continue;
                glyphs.Back(mark);
            }
            QString shown = QStr(cellText);
            if (fm.horizontalAdvance(shown) > room)
                shown = fm.elidedText(shown, Qt::ElideRight, std::max(room, 0));
            const QColor& want = selected ? selectedText : text;
            // The pen is set only when the colour changes from the last one used.
            if (want != pen) p.setPen(pen = want);
            p.drawText(at, shown);
        }
        // Each row's bottom line runs from the first painted column to the grid's right edge.
        lines.emplace_back(cols.front().Left, y + rowHeight_ - 1, gridRight, y + rowHeight_ - 1);
    }
    // The glyph run is drawn in the painter's pen, which must be the text colour again.
    if (pen != text) p.setPen(text);
    glyphs.Draw(p);
    // y is now one row below the last row painted, so bottom is that row's last pixel.
    const int bottom = y - 1;
    for (const TCol& c : cols)
        lines.emplace_back(c.Left + c.Width - 1, header, c.Left + c.Width - 1, bottom);
    QStyleOptionViewItem gridOption;
    gridOption.initFrom(this);
    p.setPen(QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &gridOption, this))));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));

    // The frame is drawn only when the selected row is among the rows painted. The rectangle
    // leaves out the grid lines.
    if (hasFocus() && selRow_ >= first && selRow_ <= last) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = CellRect(selCol_, selRow_).adjusted(0, 0, -1, -1);
        focus.state |= QStyle::State_Item;
        // The style frames the cell once the keyboard has moved the focus in the window, as
        // item views do.
        if (window()->testAttribute(Qt::WA_KeyboardFocusChange))
            focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = highlight.color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void TStringGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    // A new font or style changes the metrics that the scroll bars depend on. Palette and enabled
    // changes only need a repaint.
    case QEvent::FontChange:
    case QEvent::StyleChange:
        UpdateScrollBars();
        [[fallthrough]];
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The focus frame shows only while the grid has focus.
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Selection ------------------------------------------------------------------------------------

void TStringGrid::Select(int col, int row) {
    // Neither value is checked against the grid here; the callers clamp them or take them from a
    // hit.
    if (col == selCol_ && row == selRow_) return;
    selCol_ = col;
    selRow_ = row;
    viewport()->update();
}

void TStringGrid::ScrollTo(int col, int row) {
    QScrollBar* v = verticalScrollBar();
    // Rows are counted from the first row below the header, like the bar. A row above the view
    // goes to the top, and a row below the last full row goes to the bottom. Example: 30 full
    // rows, bar at 0, row 40 gives 40 - 1 - 30 + 1 = 10.
    const int scrolled = row - HeaderRows();
    if (scrolled < v->value())
        v->setValue(scrolled);
    else if (scrolled > v->value() + FullRowsInSight() - 1)
        v->setValue(scrolled - FullRowsInSight() + 1);
    QScrollBar* h = horizontalScrollBar();
    const int left = ColLeft(col), right = left + ColWidth(col);
    // A column wider than the viewport is aligned at its left edge, so its start stays in sight.
    if (left < h->value())
        h->setValue(left);
    else if (right > h->value() + viewport()->width())
        h->setValue(std::min(left, right - viewport()->width()));
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int col = ColAt(at.x()), row = RowAt(at.y());
    // A press on the header, or outside the rows and columns, changes no selection.
    if (col >= 0 && row >= HeaderRows()) {
        Select(col, row);
        ScrollTo(col, row);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    const int firstRow = HeaderRows(), lastRow = rows_ - 1, lastCol = cols_ - 1;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int col = selCol_, row = selRow_;
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_PageUp:
        row -= FullRowsInSight();
        break;
    case Qt::Key_PageDown:
        row += FullRowsInSight();
        break;
    case Qt::Key_Home:
        col = 0;
        if (ctrl) row = firstRow;
        break;
    case Qt::Key_End:
        col = lastCol;
        if (ctrl) row = lastRow;
        break;
    default:
        // Other keys go to the scroll area.
        return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
    // The key is accepted even when no cell can be selected, because there are no columns or no
    // rows below the header.
    if (lastRow < firstRow || lastCol < 0) return;
    // Whichever key is pressed first, it selects the first cell.
    if (selRow_ < 0) {
        col = 0; // the first key selects the first cell
        row = firstRow;
    }
    col = std::clamp(col, 0, lastCol);
    // Page keys move by the full rows in sight, and the clamp keeps the result on the last or
    // first row below the header.
    row = std::clamp(row, firstRow, lastRow);
    Select(col, row);
    ScrollTo(col, row);
}
