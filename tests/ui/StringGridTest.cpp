// The grid is a model: sizing and filling a code-flash view of 131072 rows stays cheap.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>

#include "Form.h"
#include "StringGrid.h"
#include "UiTestSupport.h"

namespace {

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

TEST_F(Grid, SizingAndFillingACodeFlashViewOf131072RowsStaysCheap) {
    form.show();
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
    grid.scrollToBottom();
    QApplication::processEvents();
    const qint64 ms = t.elapsed();
    EXPECT_EQ(grid.RowCount(), rows + 1);
    EXPECT_EQ(grid.Cell(0, rows), "0x001FFFF0");
    // Generous: one item object per cell takes tens of seconds here.
    EXPECT_LT(ms, 20000) << "took " << ms << " ms";
    RecordProperty("fill_ms", static_cast<int>(ms));
    form.Close();
}

} // namespace
