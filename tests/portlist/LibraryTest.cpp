// What a host program sees of the library as a whole: its exports, the record, the version and
// the results for bad arguments.
#include <elf.h>
#include <fstream>
#include <set>

#include "PortListKit.h"

using namespace portlist_test;

namespace {

// The defined global and weak names of the dynamic symbol table of a 64-bit ELF file.
std::set<std::string> ExportedNames(const fs::path& file) {
    // The whole file is read into memory, so every later offset is taken from the start of that
    // string.
    std::ifstream in(file, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size check comes before the header is read, so a short file is refused rather than read
    // past its end.
    if (image.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("not an ELF file");
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // The walk below uses 64-bit header, section and symbol layouts, so any other class is refused
    // here.
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file");
    // The section header table starts at e_shoff and has e_shnum entries.
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + eh->e_shoff);
    std::set<std::string> names;
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        // The sh_link of a dynamic symbol section gives the index of its string table, and each
        // st_name is an offset into that table.
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const int bind = ELF64_ST_BIND(syms[k].st_info);
            // Symbols with SHN_UNDEF are imports, not exports, and local bindings are left out.
            if (syms[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                names.insert(strings + syms[k].st_name);
        }
    }
    return names;
}

class Library : public PortListTest {};

TEST_F(Library, ExportsExactlyItsFourFunctions) {
    // The set must match exactly, so one extra exported name fails the test just as a missing one
    // does.
    EXPECT_EQ(ExportedNames(lib.File()),
              (std::set<std::string>{"EnumComPorts", "GetDLLVersion", "LoadComPortsFromConfig",
                                     "SetVIDPIDFilter"}));
    // What the library is built from stays inside it.
    for (const char* hidden : {"_Z11ParseVidPidRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERS4_S7_",
                               "_Z11ZeroRecordsP12TComPortInfoi", "DllVersionText", "UsbFilter"})
        EXPECT_EQ(lib.Find(hidden), nullptr) << hidden;
}

// The offsets must run on with no gaps, for example Vid at 32 + 256 = 288 and Valid at 624.
TEST_F(Library, TheRecordIsPackedTo625Bytes) {
    struct Field {
        size_t offset, size, wantOffset, wantSize;
    };
    const std::vector<Field> fields{
        {offsetof(TComPortInfo, PortName), sizeof(TComPortInfo::PortName), 0, 32},
        {offsetof(TComPortInfo, FriendlyName), sizeof(TComPortInfo::FriendlyName), 32, 256},
        {offsetof(TComPortInfo, Vid), sizeof(TComPortInfo::Vid), 288, 8},
        {offsetof(TComPortInfo, Pid), sizeof(TComPortInfo::Pid), 296, 8},
        {offsetof(TComPortInfo, Manufacturer), sizeof(TComPortInfo::Manufacturer), 304, 64},
        {offsetof(TComPortInfo, HardwareId), sizeof(TComPortInfo::HardwareId), 368, 256},
        {offsetof(TComPortInfo, Valid), sizeof(TComPortInfo::Valid), 624, 1},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.offset, f.wantOffset);
        EXPECT_EQ(f.size, f.wantSize);
    }
    // A size of 625 rather than a rounded one means there is no trailing padding.
    EXPECT_EQ(sizeof(TComPortInfo), 625u);
    // Three records take 1875 bytes, so there is no padding between array elements either.
    EXPECT_EQ(sizeof(TComPortInfo[3]), 3u * 625u);
}

TEST_F(Library, TheVersionTextIsOwnedByTheLibrary) {
    const char* version = lib.Version();
    EXPECT_STREQ(version, "TRELVOUSB v1.0.4");
    // The second call must return the same pointer, so the text lives in the library and the
    // caller does not release it.
    EXPECT_EQ(lib.Version(), version);
}

TEST_F(Library, BadArgumentsAreRefusedWithoutWritingTheArray) {
    TRecords recs(2);
    int32_t count = 9;
    // Each bad argument (a null array, a zero or negative maximum, or a null count) is refused.
    EXPECT_EQ(lib.Enum(nullptr, 2, &count), tlEnumFailed);
    EXPECT_EQ(lib.Enum(recs.Data(), 0, &count), tlEnumFailed);
    EXPECT_EQ(lib.Enum(recs.Data(), -4, &count), tlEnumFailed);
    EXPECT_EQ(lib.Enum(recs.Data(), 2, nullptr), tlEnumFailed);
    // Enum leaves count alone when it refuses arguments.
    EXPECT_EQ(count, 9);

    // The file itself is valid, so any refusal below comes from the arguments alone.
    const fs::path file = WriteFile("ConfigQkt.ini", "x\n[Connection]\nDEV1=COM3\n");
    struct Case {
        const char* path;
        TComPortInfo* items;
        int32_t maxCount;
    };
    for (const Case& c : {Case{nullptr, recs.Data(), 2}, Case{file.c_str(), nullptr, 2},
                          Case{file.c_str(), recs.Data(), 0}, Case{file.c_str(), recs.Data(), -1}}) {
        count = 9;
        EXPECT_EQ(lib.LoadCfg(c.path, c.items, c.maxCount, &count), tlCfgBadArgs);
        // Unlike Enum, LoadCfg sets count to 0 when it refuses arguments.
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(lib.LoadCfg(file.c_str(), recs.Data(), 2, nullptr), tlCfgBadArgs);
    // No refused call wrote any record, the guard record included.
    EXPECT_TRUE(recs.UntouchedFrom(0));
}

} // namespace
