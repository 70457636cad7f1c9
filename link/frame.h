/*
 * Names the marker bytes, the family code and the command codes that the requests and the reply
 * recognition are built from. A frame is FrameStart, a code, a length byte L, L payload bytes and
 * usually FrameEnd, so the shortest takes four bytes.
 */
#pragma once

#include <cstdint>

namespace tarvik {

inline constexpr uint8_t FrameStart = 0x5F;
// The same value can also turn up as a length or payload byte, so the end of a frame is found by
// counting from the length byte, not by searching for this one.
inline constexpr uint8_t FrameEnd = 0x0D;
// The family of printers this tool serves; sent high byte first.
inline constexpr uint16_t DeviceFamilyCode = 0x5441;
inline constexpr uint8_t familyHigh() {
    return static_cast<uint8_t>(DeviceFamilyCode >> 8);
}
inline constexpr uint8_t familyLow() {
    return static_cast<uint8_t>(DeviceFamilyCode & 0xFF);
}

// The largest frame either way: length byte 255, 256 payload bytes.
inline constexpr int FrameCapacity = 260;

// Command codes.
namespace Code {
// OutstandingRequest::code() also gives 0 for an empty request; isEmpty() tells the two apart.
inline constexpr uint8_t EnterService = 0x00;
inline constexpr uint8_t LeaveService = 0x10;
inline constexpr uint8_t ReadCompanyLine = 0x30;
inline constexpr uint8_t WriteCompanyLine = 0x35;
inline constexpr uint8_t ReadLogoChunk = 0xE0;  // + chunk number 0..15
inline constexpr uint8_t ReadLogoFlag = 0x55;
inline constexpr uint8_t WriteLogoChunk = 0xD0;  // + chunk number 0..15
inline constexpr uint8_t WriteLogoFlag = 0x50;
inline constexpr uint8_t ReadClock = 0x60;
inline constexpr uint8_t WriteClock = 0x65;
inline constexpr uint8_t ReadTaxRates = 0x70;
inline constexpr uint8_t WriteTaxRates = 0x75;
inline constexpr uint8_t ReadArticle = 0x80;
inline constexpr uint8_t ReadArticleSales = 0x81;
inline constexpr uint8_t WriteArticle = 0x85;
inline constexpr uint8_t ReadConductor = 0x90;
inline constexpr uint8_t WriteConductor = 0x95;
inline constexpr uint8_t ReadDailyReport = 0xA1;
inline constexpr uint8_t ReadTicket = 0xB1;
inline constexpr uint8_t ReadCurrentState = 0xC1;
inline constexpr uint8_t ReadConductorTotals = 0x91;
inline constexpr uint8_t TotalsCleared = 0x96;
inline constexpr uint8_t RefusalTryAgain = 0xF5;
inline constexpr uint8_t RefusalAmountPending = 0xFD;
}  // namespace Code

}  // namespace tarvik
