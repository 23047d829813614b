#pragma once
// Object files: Intel HEX and Motorola S-record readers that place every data record into the
// code-flash, EEP or option-byte image of the selected chip by its address, raw binary loaders, and
// the binary, Intel HEX and S-record writers. File and I/O failures raise EInOutError (FileIo.h).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FileIo.h"

class IMessageSink;

// Result of a text reader. Every event overwrites the code of an earlier one, except that a
// checksum error stays against the milder psNoColon and psOutOfChip after it; psFormatErr also
// ends the reading.
enum TParseStatus : uint8_t {
    psOk = 0,
    psNoColon = 3,    // a HEX line of 5 or more characters without ":" (skipped)
    psFormatErr = 5,  // not a file of this format; reading stopped at that line
    psSumErr = 7,     // a record's checksum does not match, or a record is malformed
    psOutOfChip = 16, // a data record starts outside every area of the chip, or runs past its area's end
};

// The message-box text for a final status in the current language; empty when there is none.
std::string ParseStatusText(uint8_t status);

// Sets the first count bytes of buf (never more than it holds) to value.
void FillBuf(std::span<uint8_t> buf, uint32_t count, uint8_t value);

// 16 x value(hi) + value(lo), modulo 256, where letters of either case count 10..35 and every other
// character its code minus 0x30. Nothing is validated: callers check their digits first.
uint8_t HexPairToByte(char hi, char lo);

// The readers. minAdr / maxAdr receive the lowest first address and the highest last address of
// all data records (0 / 0 when there are none); sum has every data byte added (it is not cleared).
// The areas tried, in this order: EEP, CFG, code flash; a record belongs to the area holding its
// first address, and keeps only its bytes up to that area's last address (FlashEndAdr, EepEndAdr,
// CfgEndAdr): the rest is data outside the chip (psOutOfChip and the record's memo line). box, when
// given, shows the final status's message once the reading is over. Lines end at LF, CR LF or a lone CR.
// chipBytes, when given, receives the number of bytes stored in the chip's areas: 0 when the file holds
// nothing for the chip (no data record, or every one out of chip).
uint8_t ParseHexFile(const std::string& fileName, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                     IMessageSink* box, uint32_t* chipBytes = nullptr);
uint8_t ParseSRecFile(const std::string& fileName, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                      IMessageSink* box, uint32_t* chipBytes = nullptr);
// The same over a file's text already in memory, without a box.
uint8_t ParseHexText(std::string_view text, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                     uint32_t* chipBytes = nullptr);
uint8_t ParseSRecText(std::string_view text, uint32_t& minAdr, uint32_t& maxAdr, uint32_t& sum,
                      uint32_t* chipBytes = nullptr);

// Copies the file into buf from index 0: at most 1 MiB and never more than buf holds. lastIdx is
// the number of bytes taken minus 1 (0xFFFFFFFF for none).
void LoadBinFile(const std::string& fileName, std::span<uint8_t> buf, uint32_t& lastIdx);
// As LoadBinFile; sum := the wrapping 32-bit sum of the bytes taken.
void LoadBinFileSum(const std::string& fileName, std::span<uint8_t> buf, uint32_t& lastIdx, uint32_t& sum);
// The part of buf from index idx on; empty when idx lies at or beyond its end (a load offset the
// operator typed is not checked anywhere else).
std::span<uint8_t> BufFromIdx(std::span<uint8_t> buf, uint32_t idx);

// The writers take buf[fromIdx..toIdx], both included; the byte buf[fromIdx + k] carries the chip
// address startAdr + k. Indexes beyond buf are not written. Lines end with CR LF; an existing file
// is overwritten.
void SaveBinFile(const std::string& fileName, std::span<const uint8_t> buf, uint32_t fromIdx, uint32_t toIdx);
void SaveHexFile(const std::string& fileName, std::span<const uint8_t> buf, uint32_t startAdr,
                 uint32_t fromIdx, uint32_t toIdx);
void SaveSRecFile(const std::string& fileName, std::span<const uint8_t> buf, uint32_t startAdr,
                  uint32_t fromIdx, uint32_t toIdx);

// One Intel HEX data record of len bytes at the 16-bit address adr16, upper-case digits, no line end.
std::string MakeHexDataLine(const uint8_t* data, uint16_t adr16, uint8_t len);

// The program range FlashStartAdr..FlashMaxAdr of FlashBuf and option bytes 0-7 of CfgBuf as one
// Intel HEX file; then, when box is given, tells that the file has been saved.
void SaveHexFileWithCfg(const std::string& fileName, IMessageSink* box);
