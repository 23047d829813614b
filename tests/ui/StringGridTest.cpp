// The grid keeps nothing per row and paints the rows in sight: sizing and filling a code-flash
// view of 131072 rows stays cheap.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <malloc.h>
#include <set>
#include <string>

#include "Form.h"
#include "StringGrid.h"
#include "UiTestSupport.h"

namespace {

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
  public:
    TPaintCounter(QWidget* w, int& count) : count_(count) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count_;
        return false;
    }

  private:
    int& count_;
};

class Grid : public ::testing::Test {
  protected:
    void SetUp() override { EnsureQtApp(); }
    TForm form{nullptr, 600, 400};
    TStringGrid grid{form.Client(), 18, 1};
};

TEST_F(Grid, HoldsCellsAndDropsThoseOutside) {
    grid.SetCell(3, 0, "  2");
    grid.SetCell(18, 0, "x");
    grid.SetCell(0, 1, "x");
    EXPECT_EQ(grid.Cell(3, 0), "  2");
    EXPECT_EQ(grid.Cell(18, 0), "");
    EXPECT_EQ(grid.Cell(0, 1), "");
    grid.SetRowCount(3);
    grid.SetCell(0, 2, "0x00000010");
    grid.SetColCount(20);
    EXPECT_EQ(grid.Cell(3, 0), "  2") << "cells survive a change of the column count";
    EXPECT_EQ(grid.Cell(0, 2), "0x00000010");
    grid.SetRowCount(1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Cell(0, 2), "");
}

TEST_F(Grid, ColumnWidthsSurviveChangesOfTheRowCount) {
    grid.SetColWidth(0, 70);
    grid.SetColWidth(17, 130);
    grid.SetRowCount(500);
    grid.SetRowCount(1);
    EXPECT_EQ(grid.ColWidth(0), 70);
    EXPECT_EQ(grid.ColWidth(17), 130);
}

// The picture of a cell as painted.
QImage Painted(TStringGrid& grid, int col, int row) {
    return grid.viewport()->grab(grid.CellRect(col, row)).toImage();
}

// Texts in rows 1..count: "r<row>" in column 0.
void FillRows(TStringGrid& grid, int count) {
    grid.SetRowCount(count + 1);
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.SetCell(c, 0, "h" + std::to_string(c));
    for (int r = 1; r <= count; ++r)
        grid.SetCell(0, r, "r" + std::to_string(r));
}

TEST_F(Grid, TheHeaderRowStaysInSightWhileTheOtherRowsScroll) {
    grid.SetBounds(0, 0, 600, 400);
    grid.SetFixed(1, 1);
    grid.SetDefaultRowHeight(20);
    FillRows(grid, 1000);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(grid.HeaderShown());
    EXPECT_EQ(grid.TopRow(), 1);
    const QImage header = grid.viewport()->grab(QRect(0, 0, 600, 20)).toImage();
    const QImage row1 = Painted(grid, 0, 1);

    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(grid.TopRow(), 900) << "the rows under the header scrolled";
    EXPECT_EQ(grid.LastRowInSight(), 1000);
    EXPECT_EQ(grid.CellRect(0, 0).top(), 0) << "the header stays on top";
    EXPECT_EQ(grid.CellRect(0, grid.TopRow()).top(), 20);
    EXPECT_EQ(grid.viewport()->grab(QRect(0, 0, 600, 20)).toImage(), header)
        << "the header is painted on top";
    EXPECT_NE(Painted(grid, 0, grid.TopRow()), row1) << "another row's text under the header";

    // The row now on top is painted as it would be on top of a grid that had not scrolled.
    TStringGrid other{form.Client(), 18, 2};
    other.SetBounds(0, 0, 600, 400);
    other.SetDefaultRowHeight(20);
    other.SetCell(0, 1, "r" + std::to_string(grid.TopRow()));
    other.show();
    EXPECT_EQ(Painted(other, 0, 1), Painted(grid, 0, grid.TopRow()));
    other.SetCell(0, 1, "r1");
    EXPECT_EQ(Painted(other, 0, 1), row1) << "the view catches up with a changed cell";

    // The wheel scrolls by rows.
    const int top = grid.TopRow();
    QWheelEvent up(QPointF(50, 100), grid.viewport()->mapToGlobal(QPointF(50, 100)), {}, {0, 120},
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(grid.TopRow(), top - QApplication::wheelScrollLines());

    grid.SetCell(3, 0, "  2");
    EXPECT_EQ(grid.Cell(3, 0), "  2");
    EXPECT_EQ(grid.RowCount(), 1001);
    form.Close();
}

// Each cell's text is painted as the text engine draws it (kerning and ligatures included), from
// the left margin and centred in the row, cut with an ellipsis where it does not fit, whichever
// way the grid takes to draw it.
TEST_F(Grid, CellTextsArePaintedAsTheTextEngineDrawsThem) {
    grid.SetBounds(0, 0, 600, 400);
    grid.SetDefaultColWidth(90);
    grid.SetDefaultRowHeight(20);
    grid.SetFixed(0, 0);
    const std::vector<std::string> texts = {"FA",    "AF", "0x0000FAFF", "AV", "To.", "fi", "  F", "7F 0A",
                                            "0123456789ABCDEF0123456789ABCDEF", // too wide
                                            "0123456789ABCDEF0123456789ABCDEF."};
    grid.SetRowCount(static_cast<int>(texts.size()));
    for (size_t r = 0; r < texts.size(); ++r)
        grid.SetCell(1, static_cast<int>(r), texts[r]);
    form.show();
    QApplication::processEvents();
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const QFontMetrics fm(grid.font());
    for (size_t r = 0; r < texts.size(); ++r) {
        SCOPED_TRACE(texts[r]);
        const QImage painted = Painted(grid, 1, static_cast<int>(r)).copy(0, 0, 89, 19); // the grid lines off
        QImage drawn(painted.size(), painted.format());
        drawn.setDevicePixelRatio(painted.devicePixelRatio());
        drawn.fill(grid.palette().color(QPalette::Active, QPalette::Base));
        QPainter p(&drawn);
        p.setFont(grid.font());
        p.setPen(grid.palette().color(QPalette::Active, QPalette::Text));
        const int room = 89 - 2 * margin;
        QString text = QString::fromStdString(texts[r]);
        if (fm.horizontalAdvance(text) > room) text = fm.elidedText(text, Qt::ElideRight, room);
        p.drawText(QPoint(margin, (19 - fm.height()) / 2 + fm.ascent()), text);
        p.end();
        EXPECT_EQ(painted, drawn);
    }
    form.Close();
}

// A click selects a cell; arrows, PageUp/PageDown, Home/End (with Ctrl: to the first and last row)
// move it and keep it in sight. The header row cannot be selected. The selected cell is
// highlighted.
TEST_F(Grid, AClickSelectsACellAndTheKeysMoveIt) {
    grid.SetBounds(0, 0, 600, 400);
    grid.SetFixed(1, 1);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(28); // the columns end before the grid does, as in a hex view
    FillRows(grid, 1000);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.SelectedRow(), -1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(2, 5).center());
    EXPECT_EQ(grid.SelectedCol(), 2);
    EXPECT_EQ(grid.SelectedRow(), 5);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(4, 0).center());
    EXPECT_EQ(grid.SelectedRow(), 5) << "a click on the header selects nothing";
    const int page = grid.LastRowInSight() - grid.TopRow(); // the rows wholly in sight, less one
    struct TMove {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Col, Row;
    };
    const TMove moves[] = {
        {Qt::Key_Down, {}, 2, 6},
        {Qt::Key_Right, {}, 3, 6},
        {Qt::Key_Left, {}, 2, 6},
        {Qt::Key_Up, {}, 2, 5},
        {Qt::Key_PageDown, {}, 2, 5 + page},
        {Qt::Key_PageUp, {}, 2, 5},
        {Qt::Key_End, {}, 17, 5},
        {Qt::Key_Right, {}, 17, 5},
        {Qt::Key_Home, {}, 0, 5},
        {Qt::Key_Left, {}, 0, 5},
        {Qt::Key_End, Qt::ControlModifier, 17, 1000},
        {Qt::Key_Down, {}, 17, 1000},
        {Qt::Key_PageUp, {}, 17, 1000 - page},
        {Qt::Key_Home, Qt::ControlModifier, 0, 1},
        {Qt::Key_Up, {}, 0, 1},
    };
    for (const TMove& m : moves) {
        QTest::keyClick(&grid, m.Key, m.Mods);
        SCOPED_TRACE(std::to_string(m.Col) + "," + std::to_string(m.Row));
        EXPECT_EQ(grid.SelectedCol(), m.Col);
        EXPECT_EQ(grid.SelectedRow(), m.Row);
        EXPECT_GE(grid.SelectedRow(), grid.TopRow()) << "the selected cell is in sight";
        EXPECT_LE(grid.CellRect(m.Col, m.Row).bottom(), grid.viewport()->height());
    }
    QTest::keyClick(&grid, Qt::Key_Down);
    grid.clearFocus(); // no focus frame over the highlight
    // As the window shows it.
    const QRect cell = grid.CellRect(0, 2);
    const QPoint inside = grid.viewport()->mapTo(&form, QPoint(cell.right() - 6, cell.center().y()));
    EXPECT_EQ(form.grab().toImage().pixelColor(inside),
              grid.palette().color(QPalette::Active, QPalette::Highlight));
    grid.SetRowCount(2);
    EXPECT_EQ(grid.SelectedRow(), -1) << "the selected row went";
    form.Close();
}

// Painting a grid of 131072 computed rows scrolled into its middle asks for the rows in sight only.
TEST_F(Grid, PaintingAsksOnlyForTheRowsInSight) {
    grid.SetBounds(0, 0, 600, 400);
    grid.SetFixed(1, 1);
    grid.SetDefaultRowHeight(20);
    form.show();
    QApplication::processEvents();
    std::set<int> asked;
    grid.SetComputedRows(1, 131072, [&](int, int row) {
        asked.insert(row + 1);
        return std::string("FF");
    });
    EXPECT_TRUE(asked.empty()) << "sizing asks for no text";
    grid.verticalScrollBar()->setValue(65536);
    grid.Repaint();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(*asked.begin(), grid.TopRow());
    EXPECT_EQ(*asked.rbegin(), grid.LastRowInSight());
    EXPECT_EQ(grid.TopRow(), 65537);
    EXPECT_LT(asked.size(), 25u);

    // A part of the viewport is painted with the rows it meets only; below the last row, none.
    grid.SetComputedRows(1, 5, [&](int, int row) {
        asked.insert(row + 1);
        return std::string("FF");
    });
    QApplication::processEvents();
    asked.clear();
    grid.viewport()->repaint(grid.CellRect(0, 3).adjusted(0, 2, 0, -2));
    EXPECT_EQ(asked, std::set<int>{3});
    asked.clear();
    grid.viewport()->repaint(QRect(0, grid.CellRect(0, 5).bottom() + 5, 600, 40));
    EXPECT_TRUE(asked.empty()) << "the empty part under the rows";
    form.Close();
}

TEST_F(Grid, ComputedRowsAskForTheirTextsAndGiveWayToTextsSetOverThem) {
    grid.SetRowCount(2);
    grid.SetCell(0, 1, "stored");
    int asked = 0;
    grid.SetComputedRows(1, 100000, [&](int col, int row) {
        ++asked;
        return std::to_string(col) + ":" + std::to_string(row);
    });
    EXPECT_EQ(grid.RowCount(), 100001);
    EXPECT_EQ(grid.Cell(0, 1), "0:0") << "a computed row replaces the stored one";
    EXPECT_EQ(grid.Cell(17, 100000), "17:99999");
    EXPECT_EQ(grid.Cell(18, 5), "");
    grid.SetCell(2, 7, "set");
    EXPECT_EQ(grid.Cell(2, 7), "set");
    grid.SetColCount(20);
    EXPECT_EQ(grid.Cell(19, 3), "19:2");
    grid.SetRowCount(50);
    EXPECT_EQ(grid.Cell(0, 49), "0:48");
    EXPECT_EQ(grid.Cell(0, 50), "");
    grid.SetRowCount(1);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Cell(0, 1), "") << "cutting back to the first computed row ends them";
    EXPECT_EQ(grid.Cell(2, 7), "");
    form.show();
    asked = 0;
    grid.SetComputedRows(1, 131072, [&](int, int) {
        ++asked;
        return std::string("FF");
    });
    grid.Repaint();
    QApplication::processEvents();
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 18 * 1000) << "only the cells in sight are made";
    form.Close();
}

TEST_F(Grid, SizingAndFillingACodeFlashViewOf131072RowsStaysCheap) {
    // What makes a fill of 131072 rows dear is work per cell in the view: an item object, or a
    // repaint per change. The view may paint the fill only a handful of times, however many cells
    // it sets, and may ask only for the cells in sight.
    form.show();
    QApplication::processEvents();
    int told = 0;
    TPaintCounter paints(grid.viewport(), told);
    QElapsedTimer t;
    t.start();
    constexpr int rows = 131072;
    grid.SetRowCount(rows + 1);
    char text[16];
    for (int r = 1; r <= rows; ++r) {
        std::snprintf(text, sizeof text, "0x%08X", (r - 1) * 16);
        grid.SetCell(0, r, text);
        for (int c = 1; c <= 16; ++c)
            grid.SetCell(c, r, "FF");
        grid.SetCell(17, r, "................");
    }
    grid.Repaint();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(grid.RowCount(), rows + 1);
    EXPECT_EQ(grid.Cell(0, rows), "0x001FFFF0");
    EXPECT_EQ(grid.Cell(17, 1), "................");
    EXPECT_LE(told, 4) << "the view paints the fill a few times, not once per cell";
    RecordProperty("fill_ms", static_cast<int>(t.elapsed())); // a figure for the record, not a bound
    form.Close();
}

// Sizing the grid keeps nothing per row: the heap grows by far less than a record per row would
// take, however many rows there are.
TEST_F(Grid, SizingTo131072ComputedRowsKeepsNothingPerRow) {
    grid.SetFixed(1, 1);
    grid.SetDefaultRowHeight(20);
    form.show();
    QApplication::processEvents();
    const auto heap = [] {
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long long>(m.uordblks + m.hblkhd);
    };
    const long long before = heap();
    grid.SetComputedRows(1, 131072, [](int, int) { return std::string("FF"); });
    const long long added = heap() - before; // below 0 when a block was freed meanwhile
    EXPECT_EQ(grid.RowCount(), 131073);
    EXPECT_LT(added, 64 * 1024) << "bytes added by sizing to 131072 rows";
    form.Close();
}

} // namespace
