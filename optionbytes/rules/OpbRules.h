#pragma once
// What the ten option-byte editors show and write, as data: for every editor its drop-down rows
// (field of the image, items, the value each item writes) and its lock words, and the rules that
// move values between the option-byte image and the controls. No widget is involved, so the rules
// are tested here and the windows only carry them out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OpbImage.h"

// The part of CfgBuf that the editors read and write.
using TOpbBytes = std::span<uint8_t, TOpbImage::Size>;
TOpbBytes SharedOpbImage();

struct TOpbText {
    const char* English;
    const char* Chinese;
};

struct TOpbItem {
    TOpbText Text;
    // Written for this item. Within the field's mask it is also the value the item names.
    uint8_t Value;
    // A named item is selected at show when the field holds its value; the first item that is not
    // named stands for every other value.
    bool Named;
};

// One drop-down row: a whole option byte or a nibble of it.
struct TOpbField {
    const char* Label;
    const char* Control;
    int Byte;
    // The bits the show tests. A value may set bits outside it (a nibble the editor fixes).
    uint8_t Mask;
    // The bits outside the mask keep what the image held; otherwise the first field of a byte
    // replaces it and a second one is OR-ed in.
    bool KeepRest;
    std::vector<TOpbItem> Items;
    // Written when no item is selected.
    uint8_t NoneValue;
    const char* LabelHint = nullptr;
    const char* Hint = nullptr;
};

enum class TLockForm {
    lfWord,  // four bytes, little endian
    lfHalves // low half, its complement, high half, its complement; two bytes each
};

enum class TLockShow {
    lsAlways,
    lsBySize, // lock word n (from 1) shows when FlashSizeKB > (n - 1) x 128
    lsHidden, // never shown, but loaded and stored back, so it passes through
    lsUnused  // never shown, neither loaded nor stored
};

struct TOpbLock {
    const char* Label;
    int Ofs;
    TLockForm Form;
    TLockShow Show;
    const char* LabelHint = nullptr;
};

// Bytes [From, To) of the image set to 0xFF; empty when From == To.
struct TOpbFill {
    int From = 0;
    int To = 0;
};

struct TOpbEditorDef {
    std::vector<TOpbField> Fields;
    std::vector<TOpbLock> Locks; // EditLockA, EditLockB, ... in this order
    TOpbFill FillAtShow{};       // after the lock edits are loaded
    TOpbFill FillAtOk{};         // after the lock words are stored
};

enum class TOpbEditor : uint8_t { A0, LC0x, LE0x, FT0x, LF0x, FR0x, FG0Ax, FH0x, LD5x, LH0x };
constexpr int OpbEditorCount = 10;

// The editor's rows for the series; only the FM33A0XX family editor varies by series, and only
// in its items and lock layout, never in its rows.
const TOpbEditorDef& OpbEditorDef(TOpbEditor editor, uint8_t series);
// The editor that serves a series code; none for FM33M0xx and for codes the catalogue does not hold.
std::optional<TOpbEditor> OpbEditorOfSeries(uint8_t series);

// Image -> controls
int OpbShownItem(const TOpbField& field, TOpbBytes image);
uint32_t OpbLoadLock(const TOpbLock& lock, TOpbBytes image);
// "0x" and eight upper-case hexadecimal digits.
std::string OpbLockText(uint32_t word);
bool OpbLockShown(const TOpbLock& lock, int lockIndex, uint16_t flashSizeKB);
bool OpbLockCarried(const TOpbLock& lock);
// The show's own change of the image (bytes the editor keeps at 0xFF).
void OpbPrepareAtShow(const TOpbEditorDef& def, TOpbBytes image);

// Controls -> image
// The value a field writes for an item index; an index outside the items writes the NoneValue.
uint8_t OpbFieldValue(const TOpbField& field, int itemIndex);
void OpbWriteFields(const std::vector<TOpbField>& fields, const std::vector<int>& itemIndexes,
                    TOpbBytes image);
void OpbStoreLock(const TOpbLock& lock, uint32_t word, TOpbBytes image);
// The rebuild of an OK: every carried lock text is converted first (platform::StrToInt), so a text
// that is not a number raises its conversion error before any byte changes. Then the fields, the
// complements of bytes 0, 1, 4 and 5, the lock words and the closing fill. lockTexts[i] belongs to
// def.Locks[i]; missing ones count as empty texts.
void OpbRebuildImage(const TOpbEditorDef& def, const std::vector<int>& itemIndexes,
                     const std::vector<std::string>& lockTexts, TOpbBytes image);
