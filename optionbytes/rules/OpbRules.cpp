/*
 * Applies an editor definition to the shared option-byte image. The show side picks the selected
 * item and the lock text from the bytes. OpbRebuildImage converts the lock texts, writes the
 * fields, refreshes the complement bytes, stores the locks and applies the closing fill, in that
 * order.
 */
#include "OpbRules.h"

#include <cstdio>

#include "DefGlobals.h"
#include "IntText.h"

namespace {

// After the fields are written, each second byte is set to the bitwise NOT of the first, e.g. 0xAA
// in byte 0 gives 0x55 in its complement.
constexpr int ComplementPairs[][2] = {{TOpbImage::Opb0, TOpbImage::NotOpb0},
                                      {TOpbImage::Opb1, TOpbImage::NotOpb1},
                                      {TOpbImage::Opb4, TOpbImage::NotOpb4},
                                      {TOpbImage::Opb5, TOpbImage::NotOpb5}};

// Little endian: the byte at ofs is the low half.
uint16_t Get16(TOpbBytes image, int ofs) {
    return static_cast<uint16_t>(image[ofs] | image[ofs + 1] << 8);
}

void Put16(TOpbBytes image, int ofs, uint16_t value) {
    image[ofs] = static_cast<uint8_t>(value);
    image[ofs + 1] = static_cast<uint8_t>(value >> 8);
}

// Half-open range, so From >= To changes nothing; FillAtOk {12, 28} sets 16 bytes.
void Fill(const TOpbFill& fill, TOpbBytes image) {
    for (int i = fill.From; i < fill.To; ++i)
        image[i] = 0xFF;
}

} // namespace

// A view, not a copy: writes through it land in CfgBuf.
TOpbBytes SharedOpbImage() {
    return TOpbBytes(CfgBuf, TOpbImage::Size);
}

int OpbShownItem(const TOpbField& field, TOpbBytes image) {
    // Named items match in list order; failing them, the first unnamed item is returned, or -1 if
    // the field has none. Example, LD5x DBRDPEN: byte 0xC5 masks to 0xC0 and selects item 1.
    const uint8_t held = image[field.Byte] & field.Mask;
    int other = -1;
    for (int i = 0; i < static_cast<int>(field.Items.size()); ++i) {
        const TOpbItem& item = field.Items[i];
        if (item.Named && (item.Value & field.Mask) == held) return i;
        if (!item.Named && other < 0) other = i;
    }
    return other;
}

uint32_t OpbLoadLock(const TOpbLock& lock, TOpbBytes image) {
    // The complement halves at Ofs+2 and Ofs+6 are skipped, not compared.
    if (lock.Form == TLockForm::lfHalves)
        return static_cast<uint32_t>(Get16(image, lock.Ofs + 4)) << 16 | Get16(image, lock.Ofs);
    return static_cast<uint32_t>(Get16(image, lock.Ofs + 2)) << 16 | Get16(image, lock.Ofs);
}

std::string OpbLockText(uint32_t word) {
    char text[16];
    // Eleven characters with the terminator fit the 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

bool OpbLockShown(const TOpbLock& lock, int lockIndex, uint16_t flashSizeKB) {
    switch (lock.Show) {
    case TLockShow::lsAlways:
        return true;
    case TLockShow::lsBySize:
        return flashSizeKB > lockIndex * 128;
    // lsHidden and lsUnused fall through to here and never show.
    default:
        return false;
    }
}

bool OpbLockCarried(const TOpbLock& lock) {
    return lock.Show != TLockShow::lsUnused;
}

void OpbPrepareAtShow(const TOpbEditorDef& def, TOpbBytes image) {
    Fill(def.FillAtShow, image);
}

uint8_t OpbFieldValue(const TOpbField& field, int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(field.Items.size())) return field.NoneValue;
    return field.Items[itemIndex].Value;
}

void OpbWriteFields(const std::vector<TOpbField>& fields, const std::vector<int>& itemIndexes,
                    TOpbBytes image) {
    // Marks the bytes an earlier field has already written; field.Byte must lie below OptionCount.
    bool written[TOpbImage::OptionCount] = {};
    for (size_t i = 0; i < fields.size(); ++i) {
        const TOpbField& field = fields[i];
        // Fields beyond itemIndexes count as unselected and write their NoneValue.
        const uint8_t value = OpbFieldValue(field, i < itemIndexes.size() ? itemIndexes[i] : -1);
        uint8_t& byte = image[field.Byte];
        if (field.KeepRest)
            byte = static_cast<uint8_t>((byte & ~field.Mask) | (value & field.Mask));
        else if (written[field.Byte])
            byte |= value;
        else
            byte = value;
        written[field.Byte] = true;
    }
    // Runs after every field, so each complement matches the final byte.
    for (const auto& pair : ComplementPairs)
        image[pair[1]] = static_cast<uint8_t>(~image[pair[0]]);
}

void OpbStoreLock(const TOpbLock& lock, uint32_t word, TOpbBytes image) {
    const auto low = static_cast<uint16_t>(word);
    const auto high = static_cast<uint16_t>(word >> 16);
    if (lock.Form == TLockForm::lfHalves) {
        Put16(image, lock.Ofs, low);
        Put16(image, lock.Ofs + 2, static_cast<uint16_t>(~low));
        Put16(image, lock.Ofs + 4, high);
        Put16(image, lock.Ofs + 6, static_cast<uint16_t>(~high));
    } else {
        Put16(image, lock.Ofs, low);
        Put16(image, lock.Ofs + 2, high);
    }
}

void OpbRebuildImage(const TOpbEditorDef& def, const std::vector<int>& itemIndexes,
                     const std::vector<std::string>& lockTexts, TOpbBytes image) {
    std::vector<uint32_t> words(def.Locks.size());
    // Only carried locks are converted; an unused lock keeps word 0 and is never stored.
    for (size_t i = 0; i < def.Locks.size(); ++i)
        if (OpbLockCarried(def.Locks[i]))
            words[i] =
                static_cast<uint32_t>(platform::LockBoxToInt(i < lockTexts.size() ? lockTexts[i] : ""));
    OpbWriteFields(def.Fields, itemIndexes, image);
    for (size_t i = 0; i < def.Locks.size(); ++i)
        if (OpbLockCarried(def.Locks[i])) OpbStoreLock(def.Locks[i], words[i], image);
    // Applied last, so the fill overrides any lock or field byte in its range.
    Fill(def.FillAtOk, image);
}
