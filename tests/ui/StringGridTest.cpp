// The grid is a model: sizing and filling a code-flash view of 131072 rows stays cheap.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdio>
#include <string>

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

TEST_F(Grid, TheHeaderRowStaysInSightWhileTheOtherRowsScroll) {
    grid.SetFixed(1, 1);
    grid.SetDefaultRowHeight(20);
    grid.SetRowCount(1001);
    for (int c = 0; c < 18; ++c)
        grid.SetCell(c, 0, "h" + std::to_string(c));
    for (int r = 1; r <= 1000; ++r)
        grid.SetCell(0, r, "r" + std::to_string(r));
    form.show();
    grid.scrollToBottom();
    QApplication::processEvents();
    const QModelIndex top = grid.indexAt(QPoint(1, 1));
    const std::string topText = grid.model()->data(top).toString().toStdString();
    ASSERT_EQ(topText.substr(0, 1), "r") << "the rows under the header scrolled";
    EXPECT_GT(std::stoi(topText.substr(1)), 900);
    const QHeaderView* header = grid.horizontalHeader();
    EXPECT_TRUE(header->isVisible());
    EXPECT_LE(header->geometry().bottom(), grid.viewport()->geometry().top());
    EXPECT_EQ(grid.model()->headerData(3, Qt::Horizontal).toString().toStdString(), "h3");
    grid.SetCell(3, 0, "  2");
    EXPECT_EQ(grid.model()->headerData(3, Qt::Horizontal).toString().toStdString(), "  2");
    EXPECT_EQ(grid.Cell(3, 0), "  2");
    EXPECT_EQ(grid.RowCount(), 1001);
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
    // change signal the view answers. The fill may tell the view only a handful of times, however
    // many cells it sets, and the view may ask only for the cells in sight.
    form.show();
    QApplication::processEvents();
    QAbstractItemModel* model = grid.model();
    int told = 0;
    const auto count = [&] { ++told; };
    QObject::connect(model, &QAbstractItemModel::dataChanged, count);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, count);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, count);
    QObject::connect(model, &QAbstractItemModel::modelReset, count);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, count);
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
    EXPECT_EQ(grid.RowCount(), rows + 1);
    EXPECT_EQ(grid.Cell(0, rows), "0x001FFFF0");
    EXPECT_EQ(grid.Cell(17, 1), "................");
    EXPECT_LE(told, 4) << "the view is told of the fill a few times, not once per cell";
    RecordProperty("fill_ms", static_cast<int>(t.elapsed())); // a figure for the record, not a bound
    form.Close();
}

} // namespace
