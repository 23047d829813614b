/*
 * Drives three small dialogs through modal runs and checks the shared values they leave: the
 * binary offset dialog sets BinLoadOfs, the read-address dialog sets RdStartAdr and RdLength, and
 * the fixed-data dialog writes bytes into the code or data-flash image. Each test types into the
 * dialog from inside RunModal's callback or a zero-delay timer, presses OK, Cancel or Enter, and
 * then inspects the globals and the texts of the boxes collected in Boxes. Fixtures set the chip's
 * flash size and area addresses first, because the dialogs judge every range against them.
 * NextHexByte is also checked on its own, token by token.
 */
#include <QApplication>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ConfigSN.h"
#include "FormsFixture.h"
#include "SetOfsAddr.h"
#include "SetRdAddr.h"

namespace {

using TBytes = std::vector<uint8_t>;

class OffsetDialog : public FormsTest {
  protected:
    void SetUp() override {
        FormsTest::SetUp();
        // With 128 KiB the code flash spans offsets 0x00000..0x1FFFF, so 0x20000 is the first
        // offset the range test expects to be refused.
        FlashSizeKB = 128;
    }
};

TEST_F(OffsetDialog, EveryShowingStartsAtTheCodeAreaAndOkTakesTheTypedOffset) {
    TFormOfsAddr form(nullptr);
    // Set before the showing, because the edit is filled from it when the dialog opens: 0x100
    // appears as the eight-digit "0x00000100".
    FlashStartAdr = 0x100;
    std::string shown;
    EXPECT_EQ(RunModal(form,
                       [&] {
                           shown = form.EditOfsAddr->Text();
                           TypeOver(*form.EditOfsAddr, "0x8000");
                           QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                       }),
              mrOk);
    EXPECT_EQ(shown, "0x00000100");
    EXPECT_EQ(BinLoadOfs, 0x8000u);
    EXPECT_EQ(form.Caption(), "Set Binary Offset Address: ");
    // No button is pressed here, so the dialog stays open. Yet BinLoadOfs reads 0x100 rather than
    // the earlier 0x8000: showing the dialog puts the start address back into the offset itself,
    // not only into the edit.
    RunModal(form, [&] { shown = form.EditOfsAddr->Text(); });
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(shown, "0x00000100");
    EXPECT_EQ(BinLoadOfs, 0x100u);
}

TEST_F(OffsetDialog, TextThatIsNoNumberShowsTheConversionErrorAndTheDialogWaitsForANumber) {
    TFormOfsAddr form(nullptr);
    FlashStartAdr = 0;
    // Each text fails to convert: a digit beyond F, plain letters, and a letter O where a zero
    // would be.
    for (const char* typed : {"0x8G00", "abc", "0x8O00"}) {
        Boxes.Messages.clear();
        bool openAfterError = false;
        EXPECT_EQ(RunModal(form,
                           [&] {
                               TypeOver(*form.EditOfsAddr, typed);
                               QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                               // Sampled right after the failed OK, to prove that the error box
                               // left the dialog showing.
                               openAfterError = form.isVisible();
                               // A valid offset then closes the run with mrOk, so the loop can go
                               // on to the next case.
                               TypeOver(*form.EditOfsAddr, "0x100");
                               QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                           }),
                  mrOk)
            << typed;
        EXPECT_TRUE(openAfterError) << typed;
        EXPECT_EQ(Texts(),
                  std::vector<std::string>{"'" + std::string(typed) + "' is not a valid integer value"});
        EXPECT_EQ(BinLoadOfs, 0x100u) << typed;
    }
}

TEST_F(OffsetDialog, AnOffsetOutsideTheChipIsRefusedAndTheDialogWaitsForAnother) {
    TFormOfsAddr form(nullptr);
    struct TCase {
        const char* Typed;
        uint16_t SizeKB;
    };
    // The first offset past a 128 KiB chip's flash, and one past the code image of a larger chip.
    for (const TCase c : {TCase{"0x20000", 128}, TCase{"0x200000", 4096}}) {
        // The size is set per case, because the refusal is judged against the current chip's flash
        // size.
        FlashSizeKB = c.SizeKB;
        Boxes.Messages.clear();
        bool openAfterRefusal = false;
        EXPECT_EQ(RunModal(form,
                           [&] {
                               TypeOver(*form.EditOfsAddr, c.Typed);
                               QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                               openAfterRefusal = form.isVisible();
                               // 0x1FF00 lies inside the 128 KiB chip and inside the larger chip,
                               // so both cases end with this value.
                               TypeOver(*form.EditOfsAddr, "0x1FF00");
                               QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                           }),
                  mrOk)
            << c.Typed;
        EXPECT_TRUE(openAfterRefusal) << c.Typed;
        EXPECT_EQ(Texts(), std::vector<std::string>{"Binary Offset Address out of range!"}) << c.Typed;
        EXPECT_EQ(BinLoadOfs, 0x1FF00u) << c.Typed;
    }
}

TEST_F(OffsetDialog, CancelClosesTheDialogAsCancelledWithTheStartOffset) {
    TFormOfsAddr form(nullptr);
    // 0x40000 lies beyond the 128 KiB flash, so OK is refused. Cancel then ends the run with
    // mrCancel, and the refused value never reaches BinLoadOfs.
    EXPECT_EQ(RunModal(form,
                       [&] {
                           TypeOver(*form.EditOfsAddr, "0x40000");
                           QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
                           QTest::mouseClick(form.BitBtnCancel, Qt::LeftButton);
                       }),
              mrCancel);
    EXPECT_FALSE(StillOpen);
    EXPECT_EQ(BinLoadOfs, 0u);
}

using ReadAddressDialog = FormsTest;

// Returns null when the active modal widget is no TSetAddressForm, and each caller asserts against
// that.
TSetAddressForm* OpenAddressForm() {
    return dynamic_cast<TSetAddressForm*>(QApplication::activeModalWidget());
}

// Runs the dialog as the read-address command does, typing the two values and pressing OK (Enter
// in the length box presses the default button).
void ReadWith(const std::string& address, const char* length, bool ok = true) {
    // The zero-delay timer fires inside the modal loop that ShowReadAddressDialog starts below, so
    // the form already exists when it is looked up. A failed ASSERT only leaves the lambda.
    QTimer::singleShot(0, [=] {
        TSetAddressForm* form = OpenAddressForm();
        ASSERT_NE(form, nullptr);
        TypeOver(*form->EditAddr, QString::fromStdString(address));
        TypeOver(*form->SpinEditRD, length);
        if (ok)
            QTest::keyClick(form->SpinEditRD, Qt::Key_Return);
        else
            form->close();
    });
    ShowReadAddressDialog(nullptr);
}

TEST_F(ReadAddressDialog, FirstShowingOffersAddressZeroAndLength16) {
    std::string address;
    int length = 0;
    QTimer::singleShot(0, [&] {
        TSetAddressForm* form = OpenAddressForm();
        ASSERT_NE(form, nullptr);
        address = form->EditAddr->Text();
        length = form->SpinEditRD->Value();
        form->close();
    });
    ShowReadAddressDialog(nullptr);
    EXPECT_EQ(address, "0x00000000");
    EXPECT_EQ(length, 16);
    EXPECT_EQ(RdLength, 0) << "closed without OK: the read command refuses a length of 0";
}

TEST_F(ReadAddressDialog, OkAlignsTheAddressDownAndBringsTheLengthInRange) {
    struct TCase {
        const char* Address;
        const char* Length;
        uint32_t Start;
        uint16_t Len;
    };
    // Addresses are rounded down to a multiple of 16, for example 0x10F becomes 0x100 and
    // 0x1FFFFC0A becomes 0x1FFFFC00. Blanks around the text and the prefixes "$" and a bare "x"
    // are accepted. Lengths are clamped to 16..4096, so 7 and an empty box give 16 and 5000 gives
    // 4096, while 37 stays 37.
    for (const TCase c :
         {TCase{"0x10F", "100", 0x100, 100}, TCase{"4096", "5000", 0x1000, 4096},
          TCase{" $20", "7", 0x20, 16}, TCase{" 0x10F  ", "64", 0x100, 64},
          TCase{"x1FFFFC0A", "4096", 0x1FFFFC00, 4096}, TCase{"0", "", 0, 16}, TCase{"0", "37", 0, 37}}) {
        ReadWith(c.Address, c.Length);
        EXPECT_EQ(RdStartAdr, c.Start) << c.Address;
        EXPECT_EQ(RdLength, c.Len) << c.Address;
    }
    // Calls the clamp directly, including 0, which the dialog's spin box is not given here.
    EXPECT_EQ(ClampRdLength(0), 16);
    EXPECT_EQ(ClampRdLength(100), 100);
    EXPECT_EQ(ClampRdLength(5000), 4096);
}

TEST_F(ReadAddressDialog, BadAddressKeepsThePreviousValuesAndTheDialogShowsThemNextTime) {
    ReadWith("0x2000", "64");
    // "20h" fails to convert, so the earlier 0x2000 and 64 must survive, including the length
    // although "256" was valid.
    ReadWith("20h", "256");
    EXPECT_EQ(Texts(), std::vector<std::string>{"'20h' is not a valid integer value"});
    EXPECT_EQ(RdStartAdr, 0x2000u);
    EXPECT_EQ(RdLength, 64);
    std::string address;
    // The third showing only reads the address edit and closes. It is refilled from the kept
    // RdStartAdr.
    QTimer::singleShot(0, [&] {
        address = OpenAddressForm()->EditAddr->Text();
        OpenAddressForm()->close();
    });
    ShowReadAddressDialog(nullptr);
    EXPECT_EQ(address, "0x00002000");
    // Closing the dialog leaves 0x2000 in place even though 0x4000 was typed.
    ReadWith("0x4000", "32", false);
    EXPECT_EQ(RdStartAdr, 0x2000u) << "closed without OK";
}

TEST(HexTokens, EachTokenGivesItsLastTwoDigits) {
    struct TCase {
        const char* Text;
        std::vector<uint8_t> Bytes;
    };
    // Each blank-separated token yields its last two characters read as hex, so "1234" gives 0x34
    // and a single "7" gives 0x07. "G1" gives 0x01, lower case is accepted, a final token needs no
    // trailing blank, and empty or all-blank text yields nothing.
    const TCase cases[] = {
        {"12 AB 3C ", {0x12, 0xAB, 0x3C}},
        {"1234 ", {0x34}},
        {"G1 ", {0x01}},
        {"12    AB ", {0x12, 0xAB}},
        {"  7 ", {0x07}},
        {"12 AB", {0x12, 0xAB}},
        {"", {}},
        {"    ", {}},
        {"ff 0a", {0xFF, 0x0A}},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> got;
        // A result converts to false once no token is left, and its Next field is the position the
        // following call resumes from.
        for (auto t = NextHexByte(c.Text, 0); t; t = NextHexByte(c.Text, t->Next))
            got.push_back(t->Value);
        EXPECT_EQ(got, c.Bytes) << '"' << c.Text << '"';
    }
}

class FixedDataDialog : public FormsTest {
  protected:
    void SetUp() override {
        FormsTest::SetUp();
        // 128 KiB of code flash from 0 plus 2 KiB of data flash from 0x1FFFE000 give the bounds
        // that the range test walks.
        FlashStartAdr = 0;
        FlashSizeKB = 128;
        EepStartAdr = 0x1FFFE000;
        EepSize = 2048;
        // Both images start as 0xFF, so any byte the dialog did not write can be recognised
        // afterwards.
        std::memset(FlashBuf, 0xFF, FlashBufSize);
        std::memset(EepBuf, 0xFF, EepBufSize);
        // Counts image-changed notifications, so the tests can tell that exactly one follows each
        // accepted write and none follows a refusal.
        OnImageChanged = [] { ++Refreshes; };
        Refreshes = 0;
    }
    void TearDown() override {
        // Cleared so that the callback, which bumps this fixture's static counter, does not
        // outlive the fixture.
        OnImageChanged = nullptr;
        FormsTest::TearDown();
    }

    // Shows the dialog, clicks area and format, types address and data, clicks OK.
    void Fill(int area, int format, const std::string& address, const std::string& data) {
        RunModal(form, [&] {
            ASSERT_TRUE(ClickRadio(*form.RadioGrpSN, area));
            ASSERT_TRUE(ClickRadio(*form.RadioGroupFM, format));
            // An empty address leaves whatever the dialog shows, for example the data-flash start
            // after area 1 is clicked.
            if (!address.empty()) TypeOver(*form.AddrEditSN, QString::fromStdString(address));
            TypeOver(*form.EditDataSN, QString::fromStdString(data));
            QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        });
    }

    // One form serves every Fill of a test, so the tests can check what carries over between
    // showings.
    TConfigSNForm form{nullptr};
    static inline int Refreshes = 0;
};

TEST_F(FixedDataDialog, HexAndAsciiDataLandInTheCodeImage) {
    // Area 0 is the code flash and area 1 the data flash; format 0 is ASCII and format 1 is hex.
    Fill(0, 1, "0x100", "12 AB 3C ");
    EXPECT_FALSE(StillOpen);
    EXPECT_EQ(FlashBuf[0x100], 0x12);
    EXPECT_EQ(FlashBuf[0x101], 0xAB);
    EXPECT_EQ(FlashBuf[0x102], 0x3C);
    EXPECT_EQ(FlashBuf[0x103], 0xFF);
    // "512" is read as decimal. In ASCII format each character's code is stored, so 'A' becomes
    // 0x41 and '-' becomes 0x2D.
    Fill(0, 0, "512", "AB-1");
    EXPECT_EQ(std::vector<uint8_t>(FlashBuf + 512, FlashBuf + 516),
              (std::vector<uint8_t>{0x41, 0x42, 0x2D, 0x31}));
    EXPECT_EQ(Refreshes, 2);
}

TEST_F(FixedDataDialog, EepAreaTakesItsAddressFromTheEepStartAndTellsTheImageChanged) {
    std::string address;
    RunModal(form, [&] {
        ASSERT_TRUE(ClickRadio(*form.RadioGrpSN, 1));
        // Clicking area 1 fills the address edit with EepStartAdr, and EepBuf[0] stands for that
        // address.
        address = form.AddrEditSN->Text();
        ASSERT_TRUE(ClickRadio(*form.RadioGroupFM, 1));
        TypeOver(*form.EditDataSN, "5A A5");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(address, "0x1FFFE000");
    EXPECT_EQ(EepBuf[0], 0x5A);
    EXPECT_EQ(EepBuf[1], 0xA5);
    EXPECT_EQ(Refreshes, 1);
}

TEST_F(FixedDataDialog, TypedLettersTurnUpperCase) {
    std::string shown;
    RunModal(form, [&] {
        TypeOver(*form.EditDataSN, "ab-c");
        shown = form.EditDataSN->Text();
    });
    EXPECT_EQ(shown, "AB-C");
}

TEST_F(FixedDataDialog, DataIsWrittenOnlyWhenItLiesWhollyInsideTheChipsArea) {
    struct TCase {
        const char* What;
        int Area;
        const char* Address;
        uint16_t EepSize;
        bool Written;
    };
    // A 128 KiB chip (code 0x00000..0x1FFFF) with 2 KiB of data flash from 0x1FFFE000; four bytes.
    const TCase cases[] = {
        {"last four code bytes", 0, "0x1FFFC", 2048, true},
        {"one byte past the chip's code flash", 0, "0x1FFFD", 2048, false},
        {"past the code image", 0, "0x1FFFFE", 2048, false},
        {"below the code flash", 0, "-1", 2048, false},
        {"last four data-flash bytes", 1, "0x1FFFE7FC", 2048, true},
        {"one byte past the data flash, inside its image", 1, "0x1FFFE7FD", 2048, false},
        {"below the data flash", 1, "0x1FFFDFFF", 2048, false},
        {"a chip without data flash", 1, "0x1FFFE000", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::memset(FlashBuf, 0xFF, FlashBufSize);
        std::memset(EepBuf, 0xFF, EepBufSize);
        EepSize = c.EepSize;
        Boxes.Messages.clear();
        Refreshes = 0;
        Fill(c.Area, 0, c.Address, "ABCD");
        // Base 0 reads both hex and "-1". Cast to 32 bits, -1 becomes 0xFFFFFFFF, which lies below
        // no area and therefore beyond every end.
        const uint32_t adr = static_cast<uint32_t>(std::stoll(c.Address, nullptr, 0));
        const uint8_t* image = c.Area == 0 ? FlashBuf : EepBuf;
        // The data-flash image is indexed from EepStartAdr, so 0x1FFFE7FC maps to 0x7FC; with four
        // bytes that index ends exactly at 2048.
        const uint64_t first = c.Area == 0 ? adr : uint64_t(adr) - EepStartAdr;
        if (c.Written) {
            EXPECT_FALSE(StillOpen);
            EXPECT_TRUE(Texts().empty());
            EXPECT_EQ(TBytes(image + first, image + first + 4), (TBytes{'A', 'B', 'C', 'D'}));
            EXPECT_EQ(Refreshes, 1);
        } else {
            EXPECT_TRUE(StillOpen);
            EXPECT_EQ(Texts(), std::vector<std::string>{"Data Starting Address out of range!"});
            EXPECT_EQ(Refreshes, 0);
            // On a refusal the whole image is checked, not just the four bytes at the address.
            const uint8_t* end = image + (c.Area == 0 ? FlashBufSize : EepBufSize);
            EXPECT_TRUE(std::all_of(image, end, [](uint8_t b) { return b == 0xFF; }));
        }
    }
}

TEST_F(FixedDataDialog, EmptyDataAsksForDataAndCancelWritesNothing) {
    // Empty data keeps the dialog open with a request for data, before anything is written.
    Fill(0, 0, "0", "");
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Please input valid Serial No. Data!"});
    EXPECT_EQ(RunModal(form,
                       [&] {
                           // Even with data typed, Cancel must leave FlashBuf[0] as 0xFF.
                           TypeOver(*form.EditDataSN, "ZZ");
                           QTest::mouseClick(form.BitBtnCancel, Qt::LeftButton);
                       }),
              mrCancel);
    EXPECT_EQ(FlashBuf[0], 0xFF);
}

TEST_F(FixedDataDialog, BadAddressShowsTheConversionErrorAndClosesWithoutWriting) {
    // Unlike the offset dialog, a bad address here closes the dialog after the conversion error
    // and writes nothing.
    Fill(0, 0, "0xZZ", "A");
    EXPECT_FALSE(StillOpen);
    EXPECT_EQ(Texts(), std::vector<std::string>{"'0xZZ' is not a valid integer value"});
    EXPECT_EQ(FlashBuf[0], 0xFF);
}

TEST_F(FixedDataDialog, DataTextSurvivesButAreaAndFormatReturnToCodeAndAscii) {
    // After a hex fill of the data flash, the next showing is expected to reset both radio groups
    // to 0 and the address to the code start, while keeping the data text.
    Fill(1, 1, "", "01 02 ");
    int area = -1, format = -1;
    std::string data, address;
    RunModal(form, [&] {
        area = form.RadioGrpSN->ItemIndex();
        format = form.RadioGroupFM->ItemIndex();
        data = form.EditDataSN->Text();
        address = form.AddrEditSN->Text();
    });
    EXPECT_EQ(area, 0);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(data, "01 02 ");
    EXPECT_EQ(address, "0x00000000");
}

} // namespace
