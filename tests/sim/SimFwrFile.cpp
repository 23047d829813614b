/*
 * Builds firmware files and images for tests. MakeFwrFile writes the masked magic and the version,
 * then the key word followed by four words xor-ed with it. It adds a seeded key table, the image
 * masked with that table and padded to 16 bytes, seeded filler, and a 32-bit sum of everything
 * before it. MakeFwrImage fills an image whose sent bytes carry a version mark, which
 * VersionInFwrImage reads back through SentBytesOfImage.
 */
#include "SimFwrFile.h"

#include <cstring>
#include <fstream>

#include "link/ProtocolValues.h"

namespace zqsim {

namespace {

const char FwrMagic[] = "DaxFmWr";
const char VersionMark[] = "FWVER ";

class TSeqBytes {
  public:
    // The same seed always yields the same key table and filler, so equal fields give equal files.
    explicit TSeqBytes(uint32_t seed) : s_(seed * 2654435761u + 1) {}
    uint8_t Next() {
        s_ = s_ * 1103515245u + 12345u;
        return static_cast<uint8_t>(s_ >> 16);
    }

  private:
    uint32_t s_;
};

void PutWord(TBytes& f, uint16_t v) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t DefaultEndAdr(size_t imageBytes) {
    // An empty image still counts as one block. 2049 bytes round up to 2 blocks, giving 0x1000 +
    // 2048 - 1 = 0x17FF.
    const size_t blocks = imageBytes == 0 ? 1 : (imageBytes + FwrBlockImageBytes - 1) / FwrBlockImageBytes;
    return static_cast<uint16_t>(FwrStartAdr + blocks * 1024 - 1);
}

} // namespace

TBytes MakeFwrFile(const TFwrFields& fields) {
    TBytes f;
    for (const char* c = FwrMagic; *c; ++c)
        f.push_back(static_cast<uint8_t>(*c) ^ FmWrMagicMask);
    for (size_t i = 0; i < 8; ++i)
        f.push_back(i < fields.Version.size() ? static_cast<uint8_t>(fields.Version[i]) : 0);
    const uint16_t w = fields.KeyWord;
    const uint16_t bodyLen = static_cast<uint16_t>(fields.Image.size());
    PutWord(f, w);
    PutWord(f, (fields.EndAdr ? fields.EndAdr : DefaultEndAdr(fields.Image.size())) ^ w);
    PutWord(f, 0x0000 ^ w);
    PutWord(f, 0x0001 ^ w);
    PutWord(f, bodyLen ^ w);
    TSeqBytes rnd(fields.Seed);
    TBytes key(FwrKeyTableBytes);
    for (auto& k : key)
        k = rnd.Next();
    f.insert(f.end(), key.begin(), key.end());
    const auto keyAt = [&](size_t i) -> uint8_t { return i < key.size() ? key[i] : 0; };
    // Rounds the body up to 16 bytes: a 20-byte image gives 32 body bytes, the last 12 being
    // masked zeros.
    const size_t bodyPadded = (bodyLen + 15u) / 16u * 16u;
    for (size_t i = 0; i < bodyPadded; ++i) {
        // Group m uses key bytes 4m and 4m+1, and m wraps after 1024 groups. Past the 3290-byte
        // table, keyAt gives 0, so from group 823 on the bytes stay unmasked.
        const size_t m = (i / 4) % 1024;
        const uint8_t k = keyAt(4 * m + (i % 2)); // group bytes take 4m, 4m+1, 4m, 4m+1
        f.push_back((i < fields.Image.size() ? fields.Image[i] : 0) ^ k);
    }
    for (size_t i = 0; i < FwrFillerBytes; ++i)
        f.push_back(rnd.Next());
    // BadSum starts the sum at 1, making the stored sum one more than the bytes' sum.
    uint32_t sum = fields.BadSum ? 1 : 0;
    for (uint8_t b : f)
        sum += b;
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return f;
}

bool WriteFwrFile(const std::string& path, const TFwrFields& fields, std::string* err) {
    const TBytes f = MakeFwrFile(fields);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    out.close();
    // The check after close catches a failed open as well as a failed write or flush, since each
    // sets the stream's fail state.
    if (!out) {
        if (err) *err = "cannot write " + path;
        return false;
    }
    return true;
}

TBytes MakeFwrImage(const std::string& version, unsigned blocks) {
    TBytes image(blocks * FwrBlockImageBytes, 0x5A);
    const std::string text = VersionMark + version;
    TBytes sent(text.begin(), text.end());
    sent.push_back(0);
    // Only three bytes of each four-byte group are sent, so 2048 image bytes carry 1536 sent
    // bytes.
    const size_t sentBytes = image.size() / 4 * 3;
    for (size_t i = sent.size(); i < sentBytes; ++i)
        sent.push_back(static_cast<uint8_t>(i * 7 + 3));
    for (size_t i = 0; i < sentBytes && i < sent.size(); ++i)
        image[i / 3 * 4 + i % 3] = sent[i];
    return image;
}

TBytes SentBytesOfImage(const TBytes& image) {
    TBytes sent;
    // A group is taken only when all three of its bytes lie inside the image: a 7-byte image gives
    // groups at 0 and 4, which is 6 sent bytes.
    for (size_t i = 0; i + 3 < image.size() + 1; i += 4)
        sent.insert(sent.end(), image.begin() + static_cast<std::ptrdiff_t>(i),
                    image.begin() + static_cast<std::ptrdiff_t>(i + 3));
    return sent;
}

std::string VersionInFwrImage(const TBytes& image) {
    const TBytes sent = SentBytesOfImage(image);
    const size_t mark = sizeof VersionMark - 1;
    if (sent.size() < mark || std::memcmp(sent.data(), VersionMark, mark) != 0) return {};
    std::string v;
    // At most 16 characters are read up to the zero, so an image without a terminator cannot run
    // the version on.
    for (size_t i = mark; i < sent.size() && sent[i] != 0 && v.size() < 16; ++i)
        v.push_back(static_cast<char>(sent[i]));
    return v;
}

} // namespace zqsim
