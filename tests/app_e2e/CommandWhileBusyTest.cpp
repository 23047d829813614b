// A command given while a unit is still busy starts only the idle units: the busy one keeps its
// half-received reply, goes on with its own chain and sends the pages and flags of its own start.
// Commands that would change what running units read (image, option bytes, chip) wait until the
// whole gang is idle.
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "ChipChoice.h"
#include "ConfigSN.h"
#include "FM33xChipSet.h"
#include "GangWindowFixture.h"
#include "OpbFR0xCfg.h"
#include "SetOfsAddr.h"
#include "SimParamBlock.h"

namespace {

using zqsim::TSimFault;
using zqsim::TSimReq;

// Unit 0 is held silent at its program step, and half of its reply is then fed in. Another command
// given now must start only the idle unit 1. Unit 0 must keep the partial bytes and finish its own
// verify once the rest arrives.
TEST_F(GangWindow, ASecondCommandDuringAHalfReceivedReplyLeavesTheBusyUnitsRunAlone) {
    struct TCase {
        const char* name;
        std::function<void(TQuorinVyrPrg&)> command;
        // The blank check and the space key each start unit 1 again, after the automatic run's own
        // check, giving 2. Reads of the first unit leave unit 1 at 1.
        size_t idleBlankChecks; // what the idle unit has done once the command has run
    };
    const TCase cases[] = {
        {"blank check", [](TQuorinVyrPrg& w) { QTest::mouseClick(w.SpdBtnBlankChk, Qt::LeftButton); }, 2},
        {"space held down",
         [](TQuorinVyrPrg& w) {
             // The space key goes to the focused widget, or to the window when nothing has focus.
             QWidget* const focus = QApplication::focusWidget();
             QTest::keyPress(focus ? focus : &w, Qt::Key_Space);
         },
         2},
        {"option-byte read of the first unit",
         [](TQuorinVyrPrg& w) { ASSERT_TRUE(ChooseMenuItem(*w.ReadNVmData1->Action())); }, 1},
        {"code read of the first unit",
         [](TQuorinVyrPrg& w) { ASSERT_TRUE(ChooseMenuItem(*w.ReadChipMemory1->Action())); }, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(2, ChipUnit());
        StartIdentified();
        LoadImage();
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, false)); // the whole chip
        zqsim::TSimUnit& busy = gang->Unit(0);
        zqsim::TSimUnit& idle = gang->Unit(1);
        busy.InjectFault(TSimReq::PrgCode, TSimFault::Silence);
        QTest::mouseClick(window->AutoSpdBtn, Qt::LeftButton);
        // Waits until unit 0's program request is outstanding and unit 1 has finished its whole
        // run.
        ASSERT_TRUE(PumpUntil([&] { return busy.RequestCount(TSimReq::PrgCode) == 1 && UnitBusy[1] == 0; }));

        const zqsim::TBytes ack =
            zqsim::EncodeFrame(zqsim::MakeResultReply(busy.LastFrame(TSimReq::PrgCode), 0x06));
        // Only the first half of the encoded 0x06 reply is sent. RxLen[0] > 0 shows that the
        // window has buffered those bytes.
        const auto half = static_cast<std::ptrdiff_t>(ack.size() / 2);
        busy.SendRaw(zqsim::TBytes(ack.begin(), ack.begin() + half));
        ASSERT_TRUE(PumpUntil([] { return RxLen[0] > 0; }));
        c.command(*window);
        ASSERT_TRUE(PumpUntil([&] { return idle.RequestCount(TSimReq::BlankChk) == c.idleBlankChecks; }))
            << "the idle unit starts";
        // The second half completes the frame only if the buffered first half was kept through the
        // command.
        busy.SendRaw(zqsim::TBytes(ack.begin() + half, ack.end()));

        ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0 && UnitBusy[1] == 0; }));
        EXPECT_TRUE(Logged("C1 : Code Flash Data Verify Successed!")) << "the chain keeps its verify";
        EXPECT_TRUE(Logged("C1 : Chip programming Successed!"));
        EXPECT_EQ(busy.RequestCount(TSimReq::BlankChk), 1u);
        EXPECT_EQ(busy.RequestCount(TSimReq::RdOpb), 0u);
        // 0x8000 bytes verified in 4096-byte blocks gives 8 code reads. No option-byte read shows
        // that the command's read did not run on unit 0.
        EXPECT_EQ(busy.RequestCount(TSimReq::RdCode), 8u) << "the verify's blocks, no read";
        EXPECT_EQ(busy.ReadChip(zqsim::TSimArea::Code, 0, 0x8000),
                  zqsim::TBytes(FlashBuf, FlashBuf + 0x8000));
        // Each case tears its window and gang down, so the next case plugs a fresh pair.
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

// A unit held mid-run while a second command starts the other unit with changed settings. The held
// unit's later requests must still carry the parameter block from its own start.
TEST_F(GangWindow, ARunningUnitsLaterRequestsCarryThePagesAndFlagsOfItsStart) {
    struct TCase {
        const char* name;
        std::function<void(TQuorinVyrPrg&)> command;
        TSimReq held; // the running unit's request that waits for the collection
        // The held unit's requests whose last frames are compared after its reply.
        std::vector<TSimReq> later;
        // Builds the reply that releases the held request.
        zqsim::TBytes (*answer)(const zqsim::TBytes& request);
    };
    const auto ok = [](const zqsim::TBytes& request) { return zqsim::MakeResultReply(request, 0x06); };
    const auto blank = [](const zqsim::TBytes& request) {
        // One code-read block: 4096 erased bytes.
        return zqsim::MakeReply(request, zqsim::TBytes(4096, 0xFF));
    };
    const TCase cases[] = {
        {"automatic run",
         [](TQuorinVyrPrg& w) { QTest::mouseClick(w.AutoSpdBtn, Qt::LeftButton); },
         TSimReq::PrgCode,
         {TSimReq::PrgCode, TSimReq::RdCode},
         ok},
        {"code read",
         [](TQuorinVyrPrg& w) { ASSERT_TRUE(ChooseMenuItem(*w.ReadChipMemory1->Action())); },
         TSimReq::RdCode,
         {TSimReq::RdCode},
         blank},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(2, ChipUnit());
        StartIdentified();
        LoadImage();
        // Data stays only in 0..0x1FFF, i.e. 0x2000/256 = 32 pages. The whole chip is 0x8000/256 =
        // 128 pages.
        std::fill(FlashBuf + 0x2000, FlashBuf + 0x8000, 0xFF); // 32 pages of data in a 128-page chip
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, false)); // the whole chip
        zqsim::TSimUnit& busy = gang->Unit(0);
        zqsim::TSimUnit& idle = gang->Unit(1);
        busy.InjectFault(c.held, TSimFault::Silence);
        c.command(*window);
        ASSERT_TRUE(PumpUntil([&] { return busy.RequestCount(c.held) == 1 && UnitBusy[1] == 0; }));
        // ParamBlockOf decodes the parameter block from the held frame. With the whole chip
        // chosen, it carries 128 pages.
        const auto atStart = zqsim::ParamBlockOf(busy.LastFrame(c.held));
        ASSERT_TRUE(atStart);
        EXPECT_EQ(atStart->FlashPageCnt, 128);

        // Another unit started with the file's size, other timings and no chip detection: a
        // collection of other pages, flags, timings and checksums.
        const size_t idleChecks = idle.RequestCount(TSimReq::BlankChk);
        // Choosing by file size makes the next run use 32 pages.
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, true));
        ASSERT_TRUE(ClickChecked(*window->ChkBoxAuto, !window->ChkBoxAuto->Checked()));
        // Each timing is raised by 390 so that the collected block differs in every timing field.
        for (TSpinEdit* time : {window->SpinEditIn, window->SpinEditOut, window->SpinEditVddTim,
                                window->SpinEditPwDnTim, window->SpinEditRTM})
            time->SetValue(time->Value() + 390);
        QTest::mouseClick(window->SpdBtnBlankChk, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil(
            [&] { return idle.RequestCount(TSimReq::BlankChk) == idleChecks + 1 && UnitBusy[1] == 0; }));
        const auto collected = zqsim::ParamBlockOf(idle.LastFrame(TSimReq::BlankChk));
        ASSERT_TRUE(collected);
        EXPECT_EQ(collected->FlashPageCnt, 32);
        EXPECT_NE(collected->CtrlFlags, atStart->CtrlFlags);
        EXPECT_NE(collected->AutoStartEn, atStart->AutoStartEn);
        EXPECT_NE(collected->VddOnTime, atStart->VddOnTime);
        EXPECT_NE(collected->RtmTime, atStart->RtmTime);
        EXPECT_NE(collected->FlashChk16, atStart->FlashChk16);

        // The reply to the held request lets unit 0 carry on with the rest of its chain.
        busy.SendRaw(zqsim::EncodeFrame(c.answer(busy.LastFrame(c.held))));
        ASSERT_TRUE(PumpUntil([] { return UnitBusy[0] == 0; }));
        EXPECT_EQ(window->Gauge1->ForeColor(), TGaugeColor::gcBlue);
        for (TSimReq k : c.later) {
            const auto later = zqsim::ParamBlockOf(busy.LastFrame(k));
            ASSERT_TRUE(later);
            // The whole block is the run's, but for the random byte each block draws.
            zqsim::TSimParamBlock expected = *atStart;
            // Random and Arg are the only fields allowed to differ from the start block.
            expected.Random = later->Random;
            expected.Arg = later->Arg;
            EXPECT_TRUE(*later == expected)
                << "AutoStartEn " << int{later->AutoStartEn} << " VddOnTime " << int{later->VddOnTime}
                << " PwDnTime " << int{later->PwDnTime} << " InStbTime " << int{later->InStbTime}
                << " OutStbTime " << int{later->OutStbTime} << " RtmTime " << later->RtmTime << " FlashChk16 "
                << later->FlashChk16 << " FlashAcc16 " << later->FlashAcc16 << " CfgChk16 " << later->CfgChk16
                << ", at the start " << int{atStart->AutoStartEn} << " " << int{atStart->VddOnTime} << " "
                << int{atStart->PwDnTime} << " " << int{atStart->InStbTime} << " " << int{atStart->OutStbTime}
                << " " << atStart->RtmTime << " " << atStart->FlashChk16 << " " << atStart->FlashAcc16 << " "
                << atStart->CfgChk16;
        }
        // The verify or read of 0x8000 bytes takes 8 blocks of 4096.
        EXPECT_EQ(busy.RequestCount(TSimReq::RdCode), 8u);
        window.reset();
        handOver.Pump();
        gang.reset();
        ResetSharedState();
    }
}

// ---- Commands that change what running units read, given while they run

enum class TBusyPhase { bpDownload, bpAutoProgram, bpAutoVerify };

// The phase at which running units are held, and how many units are plugged.
struct TBusyRun {
    TBusyPhase Phase;
    int Units;
};

// Text of the information box that BusyBoxes counts.
const char* const BusyBox = "Programmers are busy, please wait until they have finished!";

class GangBusy : public GangWindow, public ::testing::WithParamInterface<TBusyRun> {
  protected:
    using TBytes = zqsim::TBytes;
    static constexpr uint32_t CodeBytes = 0x8000; // 8 blocks, the program range (by file size)

    // EndCase runs here as well, so a case left by a failed ASSERT is still torn down. After a
    // clean EndCase it returns at once.
    void TearDown() override {
        EndCase();
        GangWindow::TearDown();
    }

    std::string Write(const std::string& name, const TBytes& bytes) const {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static TBytes Pattern(size_t n, uint8_t mul, uint8_t add) {
        TBytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>(i * mul + add + (i >> 9));
        return b;
    }
    void Choose(const std::string& path) { dialogs.ChosenFile = path; }
    // Opens the data-flash tab and its pop-up and chooses `item`. It gives false as soon as a step
    // fails.
    bool OnDataFlashView(TMenuItem* item) {
        return ClickTab(*window->ViewPageCtrl, window->TabSheetEEP) &&
               OpenContextMenu(*window->EEPDataView) && ChooseMenuItem(*item->Action());
    }

    // The gang identified, a chip with a data flash chosen, a 32 KiB image and 8 KiB of data flash
    // loaded (programmed by file size, data flash on), and the files of another job at hand: an
    // image, a data-flash file and a project.
    void Prepare() {
        Plug(GetParam().Units);
        StartIdentified();
        // The other job's files are loaded and saved to a project first. The real image and data
        // are then loaded over them, so the project holds the other job.
        ChooseChip(*window, SeriesFM33FR0, 0);
        ASSERT_EQ(EepSize, 0x2000);
        ASSERT_TRUE(ClickChecked(*window->ChkBoxChip, true));
        otherCode = Write("other.bin", Pattern(CodeBytes, 11, 5));
        otherData = Write("otherdata.bin", Pattern(EepSize, 3, 0x40));
        Choose(otherCode);
        QTest::mouseClick(window->SpdBtnOpen, Qt::LeftButton);
        Choose(otherData);
        ASSERT_TRUE(OnDataFlashView(window->LoadFileOTP));
        otherProject = folder + "/other.pzq";
        Choose(otherProject);
        ASSERT_TRUE(ChooseMenuItem(*window->SavetoProjectFile1->Action()));
        ASSERT_TRUE(std::filesystem::exists(otherProject));

        Choose(Write("image.bin", Pattern(CodeBytes, 7, 3)));
        QTest::mouseClick(window->SpdBtnOpen, Qt::LeftButton);
        Choose(Write("data.bin", Pattern(EepSize, 5, 0x90)));
        ASSERT_TRUE(OnDataFlashView(window->LoadFileOTP));
        // Data-flash programming is switched on, so runs also send or write the data flash.
        ASSERT_TRUE(ClickChecked(*window->ChkBoxPrgDF, true));
        ASSERT_EQ(DataLoaded, 1);
        // 0x8000 bytes by file size give 0x8000/256 = 128 pages.
        ASSERT_EQ(FlashPageCnt, CodeBytes / 256);
        // Earlier boxes are cleared, so BusyBoxes counts only those the command raises.
        dialogs.Messages.clear();
    }

    // The window's pending step each running unit must stand at while held. An automatic verify
    // reads back, hence pcVfyCode.
    TPendCmd HeldStep() const {
        switch (GetParam().Phase) {
        case TBusyPhase::bpDownload:
            return pcDnldCode;
        case TBusyPhase::bpAutoProgram:
            return pcPrgCode;
        default:
            return pcVfyCode;
        }
    }
    // The simulator request withheld for the phase. The verify uses code reads.
    zqsim::TSimReq HeldReq() const {
        switch (GetParam().Phase) {
        case TBusyPhase::bpDownload:
            return TSimReq::DnldCode;
        case TBusyPhase::bpAutoProgram:
            return TSimReq::PrgCode;
        default:
            return TSimReq::RdCode;
        }
    }
    // With three units the first one fails at the phase's first block and idles; the others run.
    int FirstRunning() const { return GetParam().Units == 1 ? 0 : 1; }

    // Starts the phase's run and holds every running unit at its third block of the phase (its
    // reply withheld), with what the run began with noted.
    void StartRunAndHold() {
        for (int u = FirstRunning(); u < GetParam().Units; ++u)
            gang->Unit(u).InjectFault(HeldReq(), TSimFault::Silence, 1, 0, 2);
        // With three units, unit 0 answers its first block with result 0x15, so it fails and goes
        // idle.
        if (FirstRunning() == 1) gang->Unit(0).InjectFault(HeldReq(), TSimFault::Result, 1, 0x15);
        if (GetParam().Phase == TBusyPhase::bpDownload)
            window->SpdBtnDownLoadClick();
        else
            window->AutoSpdBtnClick();
        // The window's image, data, option bytes and chip are noted right after the start. These
        // are what the held runs must still receive after the command.
        code.assign(FlashBuf, FlashBuf + CodeBytes);
        data.assign(EepBuf, EepBuf + EepSize);
        opb.assign(CfgBuf, CfgBuf + 256);
        chip = ChipName;
        // Each running unit must have sent at least three held requests and be at the held step.
        // UnitBusy[0] must be 1 exactly when unit 0 is one of them.
        ASSERT_TRUE(PumpUntil([&] {
            for (int u = FirstRunning(); u < GetParam().Units; ++u)
                if (gang->Unit(u).RequestCount(HeldReq()) < 3 || PendCmd[u] != HeldStep()) return false;
            return UnitBusy[0] == (FirstRunning() == 0 ? 1 : 0);
        })) << "every running unit at its third block";
        // Cases assert this, so a case whose dialog never opened, and therefore never started the
        // run, fails.
        held = true;
    }

    // The withheld replies go out; the units finish.
    void Release() {
        for (int u = FirstRunning(); u < GetParam().Units; ++u) {
            zqsim::TSimUnit& unit = gang->Unit(u);
            const TBytes request = unit.LastFrame(HeldReq());
            if (HeldReq() == TSimReq::RdCode) {
                // The block address is the request's 16-bit value at offset 1 times 1024. For
                // example, 8 gives 0x2000. The reply carries the chip's own 4096 bytes from there.
                const uint32_t at = zqsim::GetU16(&request[1]) * 1024u;
                unit.SendRaw(zqsim::EncodeFrame(
                    zqsim::MakeReply(request, unit.ReadChip(zqsim::TSimArea::Code, at, 4096))));
            } else {
                unit.SendRaw(zqsim::EncodeFrame(zqsim::MakeResultReply(request, 0x06)));
            }
        }
        // All MaxUnits slots are checked, including unit 0 after its failed start.
        ASSERT_TRUE(PumpUntil([] {
            for (int u = 0; u < MaxUnits; ++u)
                if (UnitBusy[u]) return false;
            return true;
        }));
    }

    // Every running unit got exactly what its run began with and ends as that deserves.
    void ExpectRunsGotTheirOwnImage() {
        // Downloads are checked on what each unit received: code, data, and 128 option bytes at
        // block offset 112. Automatic runs are checked on the unit's chip contents. The window's
        // buffers and chip name must also still match the snapshot, since the refused command must
        // change nothing.
        const bool dnld = GetParam().Phase == TBusyPhase::bpDownload;
        for (int u = FirstRunning(); u < GetParam().Units; ++u) {
            SCOPED_TRACE("unit " + std::to_string(u));
            zqsim::TSimUnit& unit = gang->Unit(u);
            const std::string c = "C" + std::to_string(u + 1) + " : ";
            if (dnld) {
                const TBytes got = unit.DownloadedCode();
                EXPECT_TRUE(got.size() >= CodeBytes && std::equal(code.begin(), code.end(), got.begin()));
                const TBytes gotData = unit.DownloadedData();
                EXPECT_TRUE(gotData.size() >= data.size() &&
                            std::equal(data.begin(), data.end(), gotData.begin()));
                const auto dl = unit.CfgDownload();
                ASSERT_TRUE(dl);
                EXPECT_TRUE(std::equal(opb.begin(), opb.begin() + 128, dl->Block.begin() + 112))
                    << "option bytes";
                EXPECT_TRUE(Logged(c + "Data Donwload Success!"));
            } else {
                EXPECT_EQ(unit.ReadChip(zqsim::TSimArea::Code, 0, CodeBytes), code);
                EXPECT_EQ(unit.ReadChip(zqsim::TSimArea::Data, 0, data.size()), data);
                EXPECT_EQ(unit.ReadChip(zqsim::TSimArea::Option, 0, opb.size()), opb) << "option bytes";
                EXPECT_TRUE(Logged(c + "Chip programming Successed!"));
                EXPECT_FALSE(Logged(c + "Data Verify error!"));
            }
            EXPECT_EQ(window->GaugeComponent(u)->ForeColor(), TGaugeColor::gcBlue);
        }
        EXPECT_TRUE(std::equal(code.begin(), code.end(), FlashBuf)) << "the window's image";
        EXPECT_TRUE(std::equal(data.begin(), data.end(), EepBuf));
        EXPECT_TRUE(std::equal(opb.begin(), opb.end(), CfgBuf));
        EXPECT_EQ(ChipName, chip);
    }

    // Counts the information boxes carrying BusyBox text.
    int BusyBoxes() const {
        return static_cast<int>(
            std::count_if(dialogs.Messages.begin(), dialogs.Messages.end(),
                          [](const auto& m) { return m.Text == BusyBox && m.Type == mtInformation; }));
    }

    // Runs `act` inside the next modal window's loop, once it is open; nothing when none opens
    // before the end of the case.
    void WhenModal(std::function<void(QWidget&)> act) {
        modalAct = std::move(act);
        modalPoll = std::make_unique<QTimer>();
        modalPoll->setInterval(0);
        QObject::connect(modalPoll.get(), &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            modalPoll->stop();
            modalAct(*modal);
        });
        modalPoll->start();
    }

    void EndCase() {
        // The poll timer goes first, because its lambda uses this fixture. The window check makes
        // a second call do nothing.
        modalPoll.reset();
        if (!window) return;
        window.reset();
        handOver.Pump();
        gang.reset();
        // These globals pointed at dialogs on a case's stack and are cleared with the window.
        FormOfsAddr = nullptr;
        ConfigSNForm = nullptr;
        ResetSharedState();
        held = false;
    }

    std::string otherCode, otherData, otherProject, chip;
    TBytes code, data, opb;
    bool held = false;
    std::unique_ptr<QTimer> modalPoll;
    std::function<void(QWidget&)> modalAct;
};

// Chooses the first part of another series in the open chip dialog and presses OK.
void ChooseOtherChip(QWidget& modal) {
    // The modal must be the chip dialog; any other modal fails the check.
    auto* dialog = dynamic_cast<TFM3xChipSelFm*>(&modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ClickListRow(*dialog->ListBoxSeries, SeriesFM33LC0));
    QTest::mouseClick(dialog->BitBtnOK, Qt::LeftButton);
}

std::string BusyRunName(const ::testing::TestParamInfo<TBusyRun>& info) {
    // The phase index selects the text. For example, {bpAutoVerify, 3} gives
    // "AutoVerifyWith3Units".
    static const char* const phases[] = {"Download", "AutoProgram", "AutoVerify"};
    return std::string(phases[static_cast<int>(info.param.Phase)]) + "With" +
           std::to_string(info.param.Units) + "Units";
}

TEST_P(GangBusy, CommandsThatChangeWhatRunningUnitsReadAreRefusedUntilTheGangIsIdle) {
    struct TCase {
        const char* name;
        std::function<void()> give; // the command; holds the run itself where a dialog is open first
        // A read on the first unit: while that unit runs itself it waits without a word.
        bool readOnFirstUnit = false;
    };
    const TCase cases[] = {
        {"open",
         [this] {
             StartRunAndHold();
             Choose(otherCode);
             QTest::mouseClick(window->SpdBtnOpen, Qt::LeftButton);
         }},
        {"load more",
         [this] {
             StartRunAndHold();
             Choose(otherCode);
             QTest::mouseClick(window->SpdBtnLoadMore, Qt::LeftButton);
         }},
        {"load more with its offset dialog",
         [this] {
             // The offset dialog is built on the stack and registered as FormOfsAddr, so Load more
             // opens this one.
             TFormOfsAddr offsets(window.get());
             FormOfsAddr = &offsets;
             StartRunAndHold();
             WhenModal([&offsets](QWidget&) {
                 offsets.EditOfsAddr->SetText("0x4000");
                 QTest::mouseClick(offsets.BitBtn1, Qt::LeftButton);
             });
             Choose(otherCode);
             QTest::mouseClick(window->SpdBtnLoadMore, Qt::LeftButton);
             // The poll and the global go before `offsets` leaves scope, since both refer to it.
             modalPoll.reset();
             FormOfsAddr = nullptr;
         }},
        {"data-flash file from the menu",
         [this] {
             StartRunAndHold();
             Choose(otherData);
             // The item is hidden, so it is triggered through its action instead of a click.
             window->LoadNVMData1->Action()->trigger(); // a hidden item
         }},
        {"data-flash file from the view's pop-up",
         [this] {
             StartRunAndHold();
             Choose(otherData);
             ASSERT_TRUE(OnDataFlashView(window->LoadFileOTP));
         }},
        {"project",
         [this] {
             StartRunAndHold();
             Choose(otherProject);
             ASSERT_TRUE(ChooseMenuItem(*window->LoadFromProjectFile1->Action()));
         }},
        {"chip button",
         [this] {
             StartRunAndHold();
             WhenModal(ChooseOtherChip);
             QTest::mouseClick(window->DevButton, Qt::LeftButton);
         }},
        {"OK of the chip dialog opened before the run",
         [this] {
             // The chip dialog opens first. The run starts and is held while it is open, and only
             // then is OK pressed.
             WhenModal([this](QWidget& modal) {
                 StartRunAndHold();
                 ChooseOtherChip(modal);
             });
             QTest::mouseClick(window->DevButton, Qt::LeftButton);
         }},
        {"fixed data",
         [this] {
             TConfigSNForm fixed(window.get());
             ConfigSNForm = &fixed;
             StartRunAndHold();
             WhenModal([&fixed](QWidget&) {
                 fixed.AddrEditSN->SetText("0x7000");
                 fixed.EditDataSN->SetText("FIXED");
                 QTest::mouseClick(fixed.BitBtnOK, Qt::LeftButton);
             });
             QTest::mouseClick(window->ButtonCfgSN, Qt::LeftButton);
             modalPoll.reset();
             ConfigSNForm = nullptr;
         }},
        {"OK of the option-byte editor opened before the run",
         [this] {
             TOpBFR0xForm editor(window.get());
             // The option-byte editor opens before the run. Its OK is pressed only after the hold.
             WhenModal([this, &editor](QWidget&) {
                 StartRunAndHold();
                 QComboBox& box = *editor.RowBox(0);
                 // Row 0 is moved to whichever of index 0 or 1 it does not show, so the option
                 // bytes always change.
                 EXPECT_TRUE(ChooseByKeys(box, box.currentIndex() == 0 ? 1 : 0));
                 QTest::mouseClick(editor.BitBtnOK, Qt::LeftButton);
             });
             QTest::mouseClick(window->ButtonCfg, Qt::LeftButton);
             modalPoll.reset();
         }},
        {"code-flash read",
         [this] {
             StartRunAndHold();
             ASSERT_TRUE(ChooseMenuItem(*window->ReadChipMemory1->Action()));
         },
         true},
        {"data-flash read",
         [this] {
             StartRunAndHold();
             ASSERT_TRUE(ChooseMenuItem(*window->ReadChipDataFlash1->Action()));
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Prepare());
        c.give();
        ASSERT_TRUE(held) << "the run was held";
        // A read on unit 0 while unit 0 runs gives no box; every other case gives exactly one.
        EXPECT_EQ(BusyBoxes(), c.readOnFirstUnit && FirstRunning() == 0 ? 0 : 1)
            << "the operator is told to wait";
        ASSERT_NO_FATAL_FAILURE(Release());
        ExpectRunsGotTheirOwnImage();
        EndCase();
    }
}

// Both units download. Unit 0 then runs a stand-alone cycle on its own, counted in OkCnt[0].
// Opening the next image afterwards must raise no busy box and must load.
TEST_F(GangWindow, UnitsProgrammingStandAloneAfterTheirDownloadLeaveTheNextJobFree) {
    Plug(2, ChipUnit());
    StartIdentified();
    LoadImage();
    QTest::mouseClick(window->SpdBtnDownLoad, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] {
        return gang->Unit(0).RequestCount(TSimReq::Reset) == 1 &&
               gang->Unit(1).RequestCount(TSimReq::Reset) == 1;
    }));
    ASSERT_TRUE(gang->Unit(0).RunStandAloneCycle(true));
    ASSERT_TRUE(PumpUntil([] { return OkCnt[0] == 1; }));

    const zqsim::TBytes next(0x8000, 0x3C);
    const std::string path = folder + "/next.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(next.data()), 0x8000);
    dialogs.ChosenFile = path;
    QTest::mouseClick(window->SpdBtnOpen, Qt::LeftButton);
    for (const auto& m : dialogs.Messages)
        EXPECT_NE(m.Text, BusyBox);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), FlashBuf));
    EXPECT_EQ(DataLoaded, 1);
}

// Each of the three phases is run with one unit and with three units.
INSTANTIATE_TEST_SUITE_P(
    RunsOfOneAndThreeUnits, GangBusy,
    ::testing::Values(TBusyRun{TBusyPhase::bpDownload, 1}, TBusyRun{TBusyPhase::bpDownload, 3},
                      TBusyRun{TBusyPhase::bpAutoProgram, 1}, TBusyRun{TBusyPhase::bpAutoProgram, 3},
                      TBusyRun{TBusyPhase::bpAutoVerify, 1}, TBusyRun{TBusyPhase::bpAutoVerify, 3}),
    BusyRunName);

} // namespace
