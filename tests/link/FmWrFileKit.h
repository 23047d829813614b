#pragma once
// Builds programmer firmware files for tests, following the file layout: masked magic, version,
// header words under a key word, key table, masked body, filler and the 32-bit byte sum.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProtocolValues.h"

struct TFmWrFileSpec {
    std::string version = "V1.03";
    uint16_t endAdr = 0x1FFF;
    std::vector<uint8_t> image; // the body before masking; its length is the body length
    uint16_t keyWord = 0x5AA5;
};

inline std::vector<uint8_t> BuildFmWrFile(const TFmWrFileSpec& s) {
    std::vector<uint8_t> f;
    for (char c : std::string("DaxFmWr"))
        f.push_back(static_cast<uint8_t>(c) ^ FmWrMagicMask);
    std::string ver = s.version.substr(0, 8);
    ver.resize(8, '\0');
    f.insert(f.end(), ver.begin(), ver.end());
    auto word = [&f](uint16_t w) {
        f.push_back(static_cast<uint8_t>(w));
        f.push_back(static_cast<uint8_t>(w >> 8));
    };
    const uint16_t bodyLen = static_cast<uint16_t>(s.image.size());
    word(s.keyWord);
    word(s.endAdr ^ s.keyWord);
    word(0x1234 ^ s.keyWord);
    word(0x5678 ^ s.keyWord);
    word(bodyLen ^ s.keyWord);
    std::vector<uint8_t> key(4096, 0);
    for (uint32_t i = 0; i < 3290; ++i)
        key[i] = static_cast<uint8_t>(i * 13 + 7);
    f.insert(f.end(), key.begin(), key.begin() + 3290);
    const uint32_t padded = (bodyLen + 15u) & ~15u;
    for (uint32_t i = 0; i < padded; ++i) {
        const uint8_t plain = i < bodyLen ? s.image[i] : 0;
        const uint32_t m = ((i / 4) % 1024) * 4;
        f.push_back(plain ^ key[m + (i % 2)]);
    }
    for (uint32_t i = 0; i < 876; ++i)
        f.push_back(static_cast<uint8_t>(i));
    uint32_t sum = 0;
    for (uint8_t b : f)
        sum += b;
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return f;
}

// A file in the test's temp folder; removed with the object.
struct TTempFile {
    std::filesystem::path path;
    explicit TTempFile(const std::vector<uint8_t>& bytes, const std::string& name = "ZQ100VYR.FWR") {
        path =
            std::filesystem::temp_directory_path() / ("zq_link_" + std::to_string(::getpid()) + "_" + name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    ~TTempFile() { std::filesystem::remove(path); }
};
