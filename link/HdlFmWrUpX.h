#pragma once
// The programmer firmware file and the upgrade of the units' firmware from it.
#include <cstdint>
#include <string>

// Loads and checks the firmware file into FmWrBuf, FmWrVersion and the FmWr* header values;
// FmWrValid says whether upgrades may start. Logs nothing.
void LoadFmWrFile(const std::string& fileName);
// Starts the upgrade of one unit; does nothing unless FmWrValid.
void StartFmWrUpgrade(uint8_t unit);
// Reply handler for pcFmWrUpgrade: a reply acknowledges the block just sent, except a one-byte
// result other than success, which ends the upgrade as failed without the end frame.
void HdlFmWrBlkAck(uint8_t status, uint8_t unit, uint16_t len);
// Block frame b (2048 image bytes, 1024 addresses) and the closing frame.
void TxFmWrBlk(uint16_t blk, uint8_t unit);
void TxFmWrReset(uint8_t unit);
// For the reply time-out and the hang-up: the unit's upgrade has ended without its last
// acknowledgement, so the re-search after upgrades need not wait for it.
void AbandonFmWrUpgrade(uint8_t unit);
// The upgrade-once record (FmWrRecord) is read and kept through these alone.
// True once an upgrade has been started on the unit's port in this program run: another
// identification there with an older firmware means the upgrade did not take.
bool FmWrUpgradedOnPort(uint8_t unit);
// The unit answered but cannot be upgraded: it is not asked again on this line.
void SetFmWrNoEffect(uint8_t unit);
bool FmWrNoEffectOn(uint8_t unit);
// The unit's line hung up: whatever is plugged in next is asked again; its port keeps its mark.
void EndFmWrSession(uint8_t unit);
// The operator's own Find Device or Upgrade command: every unit may be upgraded once more.
void ForgetFmWrUpgrades();
// For the search deadline, called once a tick, over units 0..units-1: true while the first upgrade
// of one of them in this program run goes on, and in the tick that sees it end. A later upgrade of
// the same unit (on a port of another name) is no progress.
bool FmWrFirstUpgradeProgress(int units);

// Layout of the firmware file; the image starts at this address.
constexpr uint16_t FmWrImageStart = 0x1000;
constexpr uint32_t FmWrKeyTableOfs = 25;
constexpr uint32_t FmWrKeyTableLen = 3290;
constexpr uint32_t FmWrBodyOfs = FmWrKeyTableOfs + FmWrKeyTableLen;
constexpr uint32_t FmWrFillerLen = 876;
// File length for a body of bodyLen bytes (rounded up to 16).
constexpr uint32_t FmWrFileLen(uint32_t bodyLen) {
    return FmWrBodyOfs + ((bodyLen + 15) & ~15u) + FmWrFillerLen + 4;
}
