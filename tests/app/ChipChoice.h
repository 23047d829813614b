#pragma once
// Chooses a chip through the chip button's dialog, as the operator does.
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "ChipSelecVyr.h"
#include "KQ2xVyrMain.h"
#include "UiTestSupport.h"

// Rows of the series list used by the tests.
constexpr int SeriesFM33LC0 = 4;  // no EEP area
constexpr int SeriesFM33FR0 = 10; // 8 KiB EEP area
constexpr int SeriesFM33FH0 = 11; // EEP area, RunCfgFlags bit 3

inline void ChooseChip(TQuorinVyrPrg& w, int seriesRow, int partIdx = 0) {
    QTimer::singleShot(0, &w, [&w, seriesRow, partIdx] {
        auto* dialog = w.findChild<TFM3xChipSelFm*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(ClickListRow(*dialog->ListBoxSeries, seriesRow));
        EXPECT_EQ(dialog->ListBoxSeries->ItemIndex(), seriesRow);
        EXPECT_TRUE(ClickListRow(*dialog->ListBoxChips, partIdx));
        EXPECT_EQ(dialog->ListBoxChips->ItemIndex(), partIdx);
        QTest::mouseClick(dialog->BitBtnOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.DevButton, Qt::LeftButton);
}
