// The rows of the ten option-byte editors. Labels and hints are one language; item texts are
// English / Chinese pairs picked at every showing.
#include "FM33xChipSet.h"
#include "OpbRules.h"

namespace {

using TPair = TOpbText[2];

// Item lists shared by several editors
constexpr TPair ReadProtection = {
    {"0xAA: Disable Read Out Protection", "0xAA: 关闭调式接口保护（读保护不启用）"},
    {"0x00: Enable Read Out Protection", "0x00: 使能调试接口保护（读保护启用）"}};
constexpr TPair AclkItems = {{"0x33: Dsiable ACLOCK", "0x33: 禁止ACLOCK"},
                             {"0x00: Enabled ACLOCK", "0x00: 使能ACLOCK"}};
constexpr TPair LowPowerWatchdog = {
    {"0xA: Stop IWDT when in Low Power Mode", "0xA：在低功耗模式下允许应用停止IWDT 计数"},
    {"Else: Forbit IWDT at any modeT", "其他：任何模式下禁止应用停止IWDT"}};
constexpr TPair BootSwitch = {{"0x55: Enabled BOOT Switch", "0x55: 允许启动区交换"},
                              {"0xFF: Disabled BOOT Switch", "0xFF: 禁止启动区交换"}};
constexpr TPair DataFlash = {{"0x5: Enabled Data Flash, Up 16KB of Main Array use as Data",
                              "0x5: 使能数据Flash，Main Array的最高16KB地址为Data Flash"},
                             {"0xF: Disabled Data Flash", "0xF: 禁止数据Flash"}};
constexpr TPair WatchdogOff = {{"0x55: Disabled IWDT", "0x55：关闭IWDT"},
                               {"Else: Enable IWDT", "其他：使能IWDT"}};

// Tool tips of the FM33FR0xx and FM33LH0xx editors
constexpr const char* HintDbrdp = "芯片读保护控制，用于芯片加密防外部读写";
constexpr const char* HintAclk = "ACCLOCK开关控制";
constexpr const char* HintIwdtSlp = "IWDT低功耗模式设置";
constexpr const char* HintIwdtEn = "IWDT功能选择";
constexpr const char* HintLock1 = "芯片写保护设置（用于程序内部自写控制）";
constexpr const char* HintIwdtEnBox =
    "关闭1WDT，则IWDT功能不起作用，若使能IWDT，则IWDT功能上电后就激活开始工作";

// Item 1 names its value; item 2 stands for every other value and writes `other`.
std::vector<TOpbItem> Named1(const TPair& texts, uint8_t named, uint8_t other) {
    // Item 0 is named and is selected at show when the masked byte equals `named`; item 1 is
    // unnamed, so it catches every other value and writes `other`.
    return {{texts[0], named, true}, {texts[1], other, false}};
}

// KeepRest is false and NoneValue equals `other`, so a row with nothing selected writes the same
// byte as its second item.
TOpbField Row(const char* label, const char* control, int byte, uint8_t mask, const TPair& texts,
              uint8_t named, uint8_t other) {
    return {label, control, byte, mask, false, Named1(texts, named, other), other};
}

// Byte 0 is tested whole: 0xAA selects the first item, and any other value selects the second,
// which writes 0x00.
TOpbField DbrdpRow() {
    return Row("DBRDPEN: ", "ComBoxDBRDP", TOpbImage::Opb0, 0xFF, ReadProtection, 0xAA, 0x00);
}

TOpbField AclkRow(const char* label) {
    return Row(label, "ComBoxACLK", TOpbImage::Opb1, 0xFF, AclkItems, 0x33, 0x00);
}

// Low-power watchdog in the high nibble of byte 4; the low nibble is fixed by `rest`.
TOpbField IwdtSlpRow(uint8_t rest) {
    // Example with rest 0x0F: the items write 0xAF and 0xFF, and the show compares only 0xA0 or
    // 0xF0 with the high nibble. With rest 0x00 the low nibble stays zero, so another field of
    // byte 4 can be OR-ed into it.
    return Row("IWDTSLP: ", "ComBoxIWDT", TOpbImage::Opb4, 0xF0, LowPowerWatchdog, 0xA0 | rest, 0xF0 | rest);
}

TOpbField BootSwitchRow() {
    return Row("BTSWPEN: ", "ComBoxBTSW", TOpbImage::Opb5, 0xFF, BootSwitch, 0x55, 0xFF);
}

// Takes the field by value and returns the copy with its hints set; leaving out `hint` sets Hint
// to nullptr.
TOpbField WithHints(TOpbField field, const char* labelHint, const char* hint = nullptr) {
    field.LabelHint = labelHint;
    field.Hint = hint;
    return field;
}

TOpbLock Lock(const char* label, int n, TLockShow show) {
    return {label, TOpbImage::LockOfs(n), TLockForm::lfWord, show};
}

// Precondition: count is 1 to 4, the size of labels. Lock 1 always shows; later locks show by
// flash size, so with a zero-based index lock 3 appears only above 256 KB.
std::vector<TOpbLock> BySizeLocks(int count) {
    const char* labels[] = {"Lock 1： ", "Lock2： ", "Lock 3： ", "Lock 4： "};
    std::vector<TOpbLock> locks;
    for (int n = 1; n <= count; ++n)
        locks.push_back(Lock(labels[n - 1], n, n == 1 ? TLockShow::lsAlways : TLockShow::lsBySize));
    return locks;
}

// FM33A0XX family: byte 4 and byte 5 name their 0xFF state; the other item writes the enabling value.
TOpbField A0ReverseRow(const char* label, const char* control, int byte, const TPair& texts, uint8_t first) {
    // The reverse of Row: item 0 is unnamed and writes `first`, and item 1 names 0xFF. An erased
    // byte shows item 1, any other byte shows item 0, and nothing selected writes 0xFF.
    return {label, control, byte, 0xFF, false, {{texts[0], first, false}, {texts[1], 0xFF, true}}, 0xFF};
}

TOpbEditorDef MakeA0(uint8_t series) {
    constexpr TPair BootSwap = {{"0x55: Enable Bootswap", "0x55：允许Bootswap"},
                                {"Else：DisableBootswap", "其他：禁止Bootswap"}};
    constexpr TPair BootSource = {
        {"0x00: Boot From RAM(If BOOT0=Low)", "0x00: 上电复位期间BOOT0引脚为低电平时，芯片从RAM引导"},
        {"0xFF: Boot From Flash", "0xFF: 芯片从Flash引导"}};
    constexpr TPair DebugReg = {{"0x00: Disable MCUDBGCR Register", "0x00: 禁止MCUDBGCR寄存器"},
                                {"0xFF: Enabled MCUDBGCR Register", "0xFF: 使能MCUDBGCR寄存器"}};
    // FM33G0 puts a boot-swap choice on byte 5 that writes 0x55; the other series put a
    // boot-source choice there that writes 0x00.
    const bool g0 = series == serFM33G0;
    TOpbEditorDef def{{DbrdpRow(), AclkRow("ACLOCKEN: "),
                       A0ReverseRow("BOOTCFG: ", "ComBoxBOTCFG", TOpbImage::Opb5, g0 ? BootSwap : BootSource,
                                    g0 ? 0x55 : 0x00),
                       A0ReverseRow("DBGCFG: ", "ComBoxDbCFG", TOpbImage::Opb4, DebugReg, 0x00)},
                      {}};
    // Lock 2 is lsUnused, so OpbRebuildImage neither converts nor stores it. FillAtOk then sets
    // bytes 12 to 27 to 0xFF after lock 1 is stored.
    if (series == serFM33L0) {
        // One whole lock word; the bytes after it are kept erased.
        def.Locks = {Lock("Lock 1 :  ", 1, TLockShow::lsAlways), Lock("Lock 2 :  ", 2, TLockShow::lsUnused)};
        def.FillAtOk = {12, 28};
    } else {
        // Halves locks take eight bytes each, so lock 1 covers bytes 8 to 15 and lock 2 bytes 16
        // to 23; both always show.
        def.Locks = {{"Lock 1 :  ", 8, TLockForm::lfHalves, TLockShow::lsAlways},
                     {"Lock 2 :  ", 16, TLockForm::lfHalves, TLockShow::lsAlways}};
    }
    return def;
}

// Byte 4 carries two rows: DFLSEN owns the low nibble and IWDTSLP, built with rest 0x00, the high
// one. The first replaces the byte and the second is OR-ed in, e.g. 0x05 | 0xF0 = 0xF5. Each value
// leaves the other nibble zero, so their order does not change the result.
TOpbEditorDef MakeLC(const char* aclkLabel, int lockCount) {
    return {{DbrdpRow(), AclkRow(aclkLabel),
             Row("DFLSEN: ", "ComBoxDFEN", TOpbImage::Opb4, 0x0F, DataFlash, 0x05, 0x0F), IwdtSlpRow(0x00),
             BootSwitchRow()},
            BySizeLocks(lockCount)};
}

// Same rows with two locks, but the second one shows whatever the flash size.
TOpbEditorDef MakeLC0x() {
    TOpbEditorDef def = MakeLC("ACLOCKEN: ", 2);
    def.Locks[1].Show = TLockShow::lsAlways;
    return def;
}

TOpbEditorDef MakeLE0x() {
    // One lock. At show, the bytes from LockOfs(2) up to but not including LockOfs(3) are set to
    // 0xFF, after the lock edit has been loaded.
    TOpbEditorDef def = MakeLC("ACLCKEN: ", 1);
    def.FillAtShow = {TOpbImage::LockOfs(2), TOpbImage::LockOfs(3)};
    return def;
}

TOpbEditorDef MakeFT0x() {
    // Byte 4 holds only the IWDTSLP row here, so rest 0x0F writes its low nibble as 0xF. All three
    // locks show regardless of flash size.
    TOpbEditorDef def{{DbrdpRow(), AclkRow("ACLOCKEN: "), IwdtSlpRow(0x0F), BootSwitchRow()}, BySizeLocks(3)};
    for (TOpbLock& lock : def.Locks)
        lock.Show = TLockShow::lsAlways;
    return def;
}

TOpbEditorDef MakeLF0x() {
    // Lock 2 is lsHidden: it is never shown, yet it is carried, so OpbRebuildImage converts
    // lockTexts[1] and stores it like a shown lock.
    return {{DbrdpRow(), AclkRow("ACLKEN: "), IwdtSlpRow(0x0F), BootSwitchRow()},
            {Lock("Lock 1： ", 1, TLockShow::lsAlways), Lock("Lock2： ", 2, TLockShow::lsHidden)}};
}

// FM33FR0xx / FM33LR0xx and FM33LH0xx: watchdog rows with the same tool tips.
TOpbEditorDef MakeWatchdogEditor(int lockCount) {
    // Used with three locks for FR0x and one for LH0x. IWDTSLP uses rest 0x00 although no other
    // row shares byte 4, so its low nibble is written as zero.
    TOpbEditorDef def{
        {WithHints(DbrdpRow(), HintDbrdp), WithHints(AclkRow("ACLKEN: "), HintAclk),
         WithHints(IwdtSlpRow(0x00), HintIwdtSlp),
         WithHints(Row("IWDTEN: ", "ComBoxIWDTEN", TOpbImage::Opb5, 0xFF, WatchdogOff, 0x55, 0xFF),
                   HintIwdtEn, HintIwdtEnBox)},
        BySizeLocks(lockCount)};
    // Only lock 1 gets a label hint; the others keep nullptr.
    def.Locks[0].LabelHint = HintLock1;
    return def;
}

// Two bytes are split by nibble. Byte 0 holds DBRDPEN_D low and DBRDPEN high, so both first items
// give 0x0A | 0xA0 = 0xAA. Byte 4 holds BDVEN low and IWDTSLP high, so both second items give 0x0F
// | 0xF0 = 0xFF. All four BySizeLocks labels are used.
TOpbEditorDef MakeFG0Ax() {
    constexpr TPair DataFlashProt = {
        {"0xA: Disable Data Flash Protection", "0xA：关闭调试接口保护(Data Flash)"},
        {"Else: Enabled Data Flash Protection", "其他：使能调试接口保护(Data Flash)"}};
    constexpr TPair ReadOutProt = {
        {"0xA: Disable Read Out Protection", "0xA: 关闭调式接口保护（读保护不启用）"},
        {"Else: Enable Read Out Protection", "其他: 使能调试接口保护（读保护启用）"}};
    constexpr TPair Backdoor = {{"0xA: Enabled backdoor code verify", "0xA：允许backdoor code verify"},
                                {"Else: DDisable backdoor code verify", "其他：禁止backdoor code verify"}};
    constexpr TPair WatchdogOn = {{"0x55: Enable IWDT", "0x55：使能IWDT"},
                                  {"Else: Disabled IWDT", "其他：关闭IWDT"}};
    return {{Row("DBRDPEN_D: ", "ComBoxRDPDF", TOpbImage::Opb0, 0x0F, DataFlashProt, 0x0A, 0x00),
             Row("DBRDPEN: ", "ComBoxDBRDP", TOpbImage::Opb0, 0xF0, ReadOutProt, 0xA0, 0x00),
             AclkRow("ACLKEN: "), Row("BDVEN: ", "ComBoxBDVEN", TOpbImage::Opb4, 0x0F, Backdoor, 0x0A, 0x0F),
             IwdtSlpRow(0x00),
             Row("IWDTEN: ", "ComBoxIWDTEN", TOpbImage::Opb5, 0xFF, WatchdogOn, 0x55, 0xFF)},
            BySizeLocks(4)};
}

TOpbEditorDef MakeFH0x() {
    constexpr TPair CodeFlash = {
        {"0xA: Disable Read Out Protection(Code Flash)", "0xA: 关闭调式接口保护（读保护不启用）(Code Flash)"},
        {"0x0: Enable Read Out Protection(Code Flash)", "0x0: 使能调试接口保护（读保护启用）(Code Flash)"}};
    constexpr TPair DataFlashRdp = {
        {"0xA: Disable Read Out Protection(Data Flash)", "0xA: 关闭调式接口保护（读保护不启用）(Data Flash)"},
        {"0x0: Enable Read Out Protection(Data Flash)", "0x0: 使能调试接口保护（读保护启用）(Data Flash)"}};
    // Here the value-naming item is the second one.
    const TOpbField iwdtEn{"IWDTEN: ",
                           "ComBoxIWDTEN",
                           TOpbImage::Opb5,
                           0xFF,
                           false,
                           {{{"Else: Shut IWDT", "其他：关闭IWDT"}, 0xFF, false},
                            {{"0x55：Enable IWDT", "0x55：使能IWDT"}, 0x55, true}},
                           0xFF};
    // Byte 0 is split into a code-flash low nibble and a data-flash high nibble. The hand-written
    // iwdtEn shows its second item only when byte 5 is 0x55; any other byte shows the first item,
    // and no selection writes 0xFF.
    return {{Row("DBRDPEN_C: ", "ComBoxDBRDPC", TOpbImage::Opb0, 0x0F, CodeFlash, 0x0A, 0x00),
             Row("DBRDPEN:_D ", "ComBoxDBRDPD", TOpbImage::Opb0, 0xF0, DataFlashRdp, 0xA0, 0x00),
             AclkRow("ACLKEN: "), IwdtSlpRow(0x0F), iwdtEn},
            BySizeLocks(3)};
}

TOpbEditorDef MakeLD5x() {
    // High nibble of byte 0 with KeepRest, so the low nibble keeps what the image held. There are
    // two named items: a byte of 0xC5 shows item 1, and choosing item 0 then writes (0xC5 & 0x0F)
    // | 0xA0 = 0xA5. Any other high nibble shows item 2.
    const TOpbField dbrdp{"DBRDPEN_C: ",
                          "ComBoxDBRDP",
                          TOpbImage::Opb0,
                          0xF0,
                          true,
                          {{{"0x0A: Disable Debug Protection", "0x0A: 关闭调试接口保护"}, 0xA0, true},
                           {{"0x0C: Blow Debug Port", "0x0C: 调试接口熔断"}, 0xC0, true},
                           {{"Else : Enable Debug Protection", "其他：使能调试接口保护"}, 0xF0, false}},
                          0xF0};
    constexpr TPair Aclk = {{"0x03: Disable ACLOCK", "0x03: 禁止ACLOCK"},
                            {"0x00: Enable ACLOCK", "0x00: 使能ACLOCK"}};
    constexpr TPair Iwdt = {{"0x0A: Enable Stop IWDT under Sleep/DeepSleep",
                             "0x0A：在Sleep/DeepSleep模式下允许应用停止IWDT 计数"},
                            {"ELse: Disable To Stop IWDT", "其他：任何模式下禁止应用停止IWDT"}};
    constexpr TPair IwdtEn = {{"0x55: Disable IWDT, Sofrware can Enabled", "0x55：关闭IWDT，可以有软件使能"},
                              {"Else: Auto-Enable IWDT After Reset", "其他：复位后自动使能IWDT"}};
    // Here ACLKEN tests only the low nibble of byte 1, and IWDTSLP only the high nibble of byte 4.
    TOpbField aclk = Row("ACLKEN: ", "ComBoxACLK", TOpbImage::Opb1, 0x0F, Aclk, 0x03, 0x0F);
    TOpbField iwdt = Row("IWDTSLP: ", "ComBoxIWDT", TOpbImage::Opb4, 0xF0, Iwdt, 0xA0, 0xF0);
    // With KeepRest each write changes only its own nibble. Without it, the bits of the value
    // outside the mask (zero for ACLKEN) would replace the rest of the byte.
    aclk.KeepRest = iwdt.KeepRest = true;
    TOpbEditorDef def{
        {dbrdp, aclk, iwdt, Row("IWDTEN: ", "ComBoxIWDTEN", TOpbImage::Opb5, 0xFF, IwdtEn, 0x55, 0xFF)},
        BySizeLocks(2)};
    // Both lock words always show.
    def.Locks[1].Show = TLockShow::lsAlways;
    return def;
}

} // namespace

// The definitions are built once, on the first call, and live for the program, so the returned
// reference stays valid. Entries follow the enum order, with FR0x taking three locks and LH0x one.
// The A0 slot of defs is never read because A0 returns earlier.
const TOpbEditorDef& OpbEditorDef(TOpbEditor editor, uint8_t series) {
    static const TOpbEditorDef a0 = MakeA0(serFM33A0), g0 = MakeA0(serFM33G0), l0 = MakeA0(serFM33L0);
    static const TOpbEditorDef defs[OpbEditorCount] = {
        a0,          MakeLC0x(), MakeLE0x(), MakeFT0x(),           MakeLF0x(), MakeWatchdogEditor(3),
        MakeFG0Ax(), MakeFH0x(), MakeLD5x(), MakeWatchdogEditor(1)};
    // FM33G0 and FM33L0 get their own variants; any other series, FM33A0xxE included, gets the
    // FM33A0 one.
    if (editor == TOpbEditor::A0) return series == serFM33G0 ? g0 : series == serFM33L0 ? l0 : a0;
    // editor must be one of the ten enumerators; the index is not checked.
    return defs[static_cast<int>(editor)];
}

// Several series share one editor, e.g. LC0x serves FM33LC0, FM33LG0 and FM33FK5.
std::optional<TOpbEditor> OpbEditorOfSeries(uint8_t series) {
    switch (series) {
    case serFM33A0:
    case serFM33G0:
    case serFM33L0:
    case serFM33A0E:
        return TOpbEditor::A0;
    case serFM33LH0:
        return TOpbEditor::LH0x;
    case serFM33LC0:
    case serFM33LG0:
    case serFM33FK5:
        return TOpbEditor::LC0x;
    case serFM33LE0:
        return TOpbEditor::LE0x;
    case serFM33FT0:
        return TOpbEditor::FT0x;
    case serFM33LF0:
        return TOpbEditor::LF0x;
    case serFM33FR0:
    case serFM33LR0:
        return TOpbEditor::FR0x;
    case serFM33FH0:
        return TOpbEditor::FH0x;
    case serFM33FG0A:
        return TOpbEditor::FG0Ax;
    case serFM33LD5:
        return TOpbEditor::LD5x;
    default:
        return std::nullopt;
    }
}
