/*
 * Tests the gang of simulated units. Each unit gets a symbolic link named COMn under root/dev that
 * points at its terminal, the connection file lists those names, and destroying the gang removes
 * the links. Replugging a unit hangs up the old one and points the same name at a fresh unit. Each
 * test works in its own temporary directory and removes it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SimGang.h"
#include "SimLine.h"

using namespace zqsim;
namespace fs = std::filesystem;

TEST(SimGang, LinksEveryUnitAsAComPortUnderTheRootAndRemovesTheLinksAtTheEnd) {
    char tmpl[] = "/tmp/zqsim-gang-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    {
        std::vector<TSimConfig> cfgs(2);
        cfgs[1].Version = "V1.09";
        // The third argument is the first COM number, so units 0 and 1 become COM3 and COM4.
        TSimGang gang(root.string(), cfgs, 3);
        ASSERT_EQ(gang.Count(), 2);
        EXPECT_EQ(gang.ComName(1), "COM4");
        EXPECT_EQ(fs::read_symlink(root / "dev" / "COM4"), gang.Unit(1).SlavePath());
        // Opens the unit through its link, as a program would.
        TTestLine line((root / "dev" / "COM4").string());
        line.SendRaw({0xC0, 0xA3, 0xA5, 0x35, 0xC0});
        const auto id = line.Next();
        ASSERT_TRUE(id);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*id)[28])), "ZQ100VYR V1.09,");
        const fs::path ini = root / "ConfigQkt.ini";
        ASSERT_TRUE(gang.WriteConnectionFile(ini.string()));
        std::ifstream in(ini);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "; simulated programmer units\n[Connection]\nTOTDEV=2\nDEV1=COM3\nDEV2=COM4\n");
    }
    // symlink_status looks at the link itself, so the check holds even if the link's target were
    // gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dev" / "COM3")));
    fs::remove_all(root);
}

TEST(SimGang, ReplugHangsUpTheOldUnitAndLinksAFreshOneUnderTheSameName) {
    char tmpl[] = "/tmp/zqsim-gang-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    {
        // With only a count given, the single unit is named COM1.
        TSimGang gang(root.string(), 1);
        const fs::path com1 = root / "dev" / "COM1";
        TTestLine old(com1.string());
        TSimConfig cfg;
        cfg.Version = "V2.00";
        TSimUnit& fresh = gang.Replug(0, cfg);
        // The old line sees the replaced unit hang up.
        EXPECT_TRUE(old.WaitHangUp());
        EXPECT_EQ(fs::read_symlink(com1), fresh.SlavePath());
        TTestLine line(com1.string());
        line.SendRaw({0xC0, 0xA3, 0xA5, 0x35, 0xC0});
        const auto id = line.Next();
        ASSERT_TRUE(id);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*id)[28])), "ZQ100VYR V2.00,");
    }
    fs::remove_all(root);
}
