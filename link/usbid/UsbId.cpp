/*
 * Text helpers for USB port data: ASCII upper-casing, trimming, UTF-8-safe cutting and list
 * splitting. On top of these sit VID/PID parsing, the vendor-name lookup, the filter test,
 * Bluetooth detection and port-name extraction. Every comparison is bytewise on upper-cased ASCII.
 */
#include "UsbId.h"

#include <array>
#include <utility>

namespace {

// Every byte from 0 to 32 counts, which covers space, tab, CR and LF.
bool IsBlankOrControl(unsigned char c) {
    return c <= ' ';
}

// The 4 characters after `key` in the hardware ID; the search is on the upper-cased text.
std::string FieldAfter(const std::string& hardwareId, const std::string& upper, const char* key) {
    const auto p = upper.find(key);
    if (p == std::string::npos) return {};
    return hardwareId.substr(p + 4, 4);
}

bool ListHolds(const std::string& list, const std::string& value) {
    for (const std::string& item : SplitListSetting(UpperAscii(list)))
        if (item == value) return true;
    return false;
}

// Items without a colon are skipped. For example, "0403:6001" matches vid "0403" with pid "6001".
bool PairListHolds(const std::string& list, const std::string& vid, const std::string& pid) {
    for (const std::string& item : SplitListSetting(UpperAscii(list))) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) continue;
        if (item.substr(0, colon) == vid && item.substr(colon + 1) == pid) return true;
    }
    return false;
}

} // namespace

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// text[n] is always valid here because size > width. For example, two 3-byte characters cut at
// width 4 hit a continuation byte at index 4 and back off to 3, so only the first character fits.
size_t Utf8FitLen(std::string_view text, size_t width) {
    if (text.size() <= width) return text.size();
    size_t n = width;
    // Back off over continuation bytes (10xxxxxx) to the start of the character that the cut hits.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// A text made only of blanks returns "".
std::string TrimText(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlankOrControl(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && IsBlankOrControl(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// A quote toggles quoting and is dropped. For example, `0403; 10C4 "A B"` gives "0403", "10C4" and
// "A B". An unclosed quote keeps the rest of the text in one item.
std::vector<std::string> SplitListSetting(const std::string& list) {
    std::vector<std::string> items;
    std::string cur;
    bool quoted = false;
    auto flush = [&] {
        std::string t = TrimText(cur);
        if (!t.empty()) items.push_back(std::move(t));
        cur.clear();
    };
    for (char c : list) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ';' || IsBlankOrControl(static_cast<unsigned char>(c))))
            flush();
        else
            cur += c;
    }
    flush();
    return items;
}

// Both outputs are always written, even when the result is false.
bool ParseVidPid(const std::string& HardwareId, std::string& Vid, std::string& Pid) {
    const std::string upper = UpperAscii(HardwareId);
    Vid = FieldAfter(HardwareId, upper, "VID_");
    Pid = FieldAfter(HardwareId, upper, "PID_");
    return !Vid.empty() && !Pid.empty();
}

void VendorNameOfVid(const std::string& Vid, std::string& Name) {
    static const std::array<std::pair<const char*, const char*>, 9> vendors{{
        {"0403", "FTDI"},
        {"10C4", "Silicon Labs"},
        {"1A86", "WCH (CH340/CH341)"},
        {"067B", "Prolific (PL2303)"},
        {"2341", "Arduino"},
        {"16C0", "Van Ooijen"},
        {"0483", "STMicroelectronics"},
        {"03EB", "Atmel"},
        {"1FC9", "NXP"},
    }};
    const std::string upper = UpperAscii(Vid);
    for (const auto& [id, name] : vendors)
        if (upper == id) {
            Name = name;
            return;
        }
    Name = "Unknown";
}

// The tests run in this order. A filter that is off passes everything. A non-empty pair list
// decides alone. Otherwise the VID list and then the PID list must hold the value, and an empty
// list passes. With VID list "0403" and an empty PID list, any PID under 0403 passes.
bool MatchVidPidFilter(const TUsbFilter& filter, const std::string& Vid, const std::string& Pid) {
    if (filter.UsbFilterOn == 0) return true;
    const std::string vid = UpperAscii(Vid), pid = UpperAscii(Pid);
    if (!filter.UsbVidPidFilter.empty()) return PairListHolds(filter.UsbVidPidFilter, vid, pid);
    if (!filter.UsbVidFilter.empty() && !ListHolds(filter.UsbVidFilter, vid)) return false;
    return filter.UsbPidFilter.empty() || ListHolds(filter.UsbPidFilter, pid);
}

bool IsBluetoothPort(const std::string& HardwareId, const std::string& FriendlyName,
                     const std::string& DeviceDesc) {
    const std::string hw = UpperAscii(HardwareId);
    if (hw.find("BTHMODEM") != std::string::npos || hw.find("BTSAMPLESPP") != std::string::npos) return true;
    static const std::string chinese = "\xE8\x93\x9D\xE7\x89\x99"; // the Chinese word for Bluetooth
    // The English word is searched for in the upper-cased text; the UTF-8 bytes are searched for
    // in the text as given.
    for (const std::string* text : {&FriendlyName, &DeviceDesc})
        if (UpperAscii(*text).find("BLUETOOTH") != std::string::npos ||
            text->find(chinese) != std::string::npos)
            return true;
    return false;
}

std::string PortNameOfFriendlyName(const std::string& FriendlyName) {
    // The last "(COM": a product text before it may hold "com" itself ("Comm Port", "Composite").
    const auto p = UpperAscii(FriendlyName).rfind("(COM");
    if (p == std::string::npos) return {};
    const std::string part = FriendlyName.substr(p + 1, 20);
    // part starts with the 3 letters of "COM", so end starts right after them. For example, "Dev
    // (com12)" keeps "com12" in its original case, and "(COM)" gives "COM".
    size_t end = 3;
    while (end < part.size() && part[end] >= '0' && part[end] <= '9')
        ++end;
    return TrimText(part.substr(0, end));
}
