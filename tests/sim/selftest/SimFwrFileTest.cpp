/*
 * Tests the firmware file builder against an independent reading of its layout: masked magic,
 * version text, key word and masked words, a key table, an XOR-coded image body and a 32-bit byte
 * sum at the end. It also checks the version mark that the image builder places in the bytes that
 * travel.
 */
#include <gtest/gtest.h>

#include <string>

#include "SimCodec.h"
#include "SimFwrFile.h"
#include "link/ProtocolValues.h"

using namespace zqsim;

TEST(SimFwrFile, FileHasTheLayoutAProgramLoadsFrom) {
    TFwrFields fields;
    fields.Version = "V1.07";
    fields.Image = MakeFwrImage(fields.Version, 3);
    fields.KeyWord = 0x1234;
    const TBytes f = MakeFwrFile(fields);
    // The body is padded to 16 bytes; three 2048-byte blocks make 6144 bytes, already a multiple
    // of 16.
    const size_t bodyPadded = (fields.Image.size() + 15) / 16 * 16;
    ASSERT_EQ(f.size(), 4195 + bodyPadded);

    std::string magic;
    for (int i = 0; i < 7; ++i)
        magic.push_back(static_cast<char>(f[i] ? f[i] ^ FmWrMagicMask : 0));
    EXPECT_EQ(magic, "DaxFmWr");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[7])), "V1.07");
    const uint16_t w = GetU16(&f[15]);
    EXPECT_EQ(w, 0x1234);
    // The words at 17 and 23 are stored XORed with the key word.
    EXPECT_EQ(GetU16(&f[17]) ^ w, 0x1000 + 3 * 1024 - 1); // three blocks of 1024 addresses
    EXPECT_EQ(GetU16(&f[23]) ^ w, fields.Image.size());

    // Body: group g takes key bytes 4m, 4m+1, 4m, 4m+1 with m = g mod 1024; keys from 3290 on are 0.
    const auto key = [&](size_t i) -> uint8_t { return i < 3290 ? f[25 + i] : 0; };
    TBytes image;
    for (size_t i = 0; i < fields.Image.size(); ++i) {
        const size_t m = (i / 4) % 1024;
        const size_t k = i % 4 == 0 || i % 4 == 2 ? 4 * m : 4 * m + 1;
        // The body starts at 3315, right after the 3290-byte key table at offset 25.
        image.push_back(f[3315 + i] ^ key(k));
    }
    EXPECT_EQ(image, fields.Image);

    uint32_t sum = 0;
    // The sum covers every byte except the last four, where it is stored; BadSum adds one to it.
    for (size_t i = 0; i + 4 < f.size(); ++i)
        sum += f[i];
    EXPECT_EQ(GetU32(&f[f.size() - 4]), sum);
    fields.BadSum = true;
    EXPECT_EQ(GetU32(&MakeFwrFile(fields)[f.size() - 4]), sum + 1);
}

TEST(SimFwrFile, ImageCarriesItsVersionInTheBytesThatTravel) {
    const TBytes image = MakeFwrImage("V2.01", 2);
    ASSERT_EQ(image.size(), 2 * 2048u);
    for (size_t i = 3; i < image.size(); i += 4)
        ASSERT_EQ(image[i], 0x5A);
    EXPECT_EQ(VersionInFwrImage(image), "V2.01");
    TBytes withoutMark = image;
    // Changing byte 0 removes the mark, so no version is found.
    withoutMark[0] ^= 1;
    EXPECT_EQ(VersionInFwrImage(withoutMark), "");
    // Only three of every four image bytes travel, so 4096 bytes give 3072.
    EXPECT_EQ(SentBytesOfImage(image).size(), 3 * 1024u);
}
