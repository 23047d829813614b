#pragma once
#include <cstdint>

// CRC-16/CCITT (polynomial 0x1021, MSB first, no reflection, no final XOR) over len bytes of buf,
// continuing from init. A fresh CRC starts from 0xFFFF; passing an earlier result as init chains.
uint16_t CalcCrc16Ccitt(const uint8_t* buf, uint16_t init, uint32_t len);
