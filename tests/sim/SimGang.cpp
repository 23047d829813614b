/*
 * Owns simulated units and, for each one, a link named after a COM port that points at that unit's
 * pty slave, so the program finds the units as ports under <root>/dev. units_ and links_ stay
 * index-aligned, and Replug swaps a unit but keeps its link name.
 */
#include "SimGang.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zqsim {

TSimGang::TSimGang(const std::string& root, const std::vector<TSimConfig>& cfgs, int firstCom)
    : firstCom_(firstCom) {
    const fs::path dev = fs::path(root) / "dev";
    std::error_code ec;
    // An error here is ignored; a missing directory shows up when Link fails.
    fs::create_directories(dev, ec);
    for (const auto& cfg : cfgs) {
        units_.push_back(std::make_unique<TSimUnit>(cfg));
        links_.push_back((dev / ComName(Count() - 1)).string());
        try {
            Link(units_.size() - 1);
        } catch (...) {
            RemoveLinks();
            throw;
        }
    }
}

TSimGang::TSimGang(const std::string& root, int count, int firstCom, const TSimConfig& cfg)
    : TSimGang(root, std::vector<TSimConfig>(static_cast<size_t>(count), cfg), firstCom) {}

TSimGang::~TSimGang() {
    RemoveLinks();
}

void TSimGang::Link(size_t i) {
    std::error_code ec;
    // A stale file of the same name is removed first, since create_symlink fails on an existing
    // path.
    fs::remove(links_[i], ec);
    fs::create_symlink(units_[i]->SlavePath(), links_[i], ec);
    if (ec) throw std::runtime_error("cannot link " + links_[i] + ": " + ec.message());
}

TSimUnit& TSimGang::Replug(int i, const TSimConfig& cfg) {
    auto& slot = units_.at(static_cast<size_t>(i));
    // The old unit hangs up first, so the program sees its line drop. The new unit has its own
    // pty, so the link is remade.
    slot->HangUp();
    slot = std::make_unique<TSimUnit>(cfg);
    Link(static_cast<size_t>(i));
    return *slot;
}

bool TSimGang::WriteConnectionFile(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    out << "; simulated programmer units\n[Connection]\nTOTDEV=" << Count() << "\n";
    for (int i = 0; i < Count(); ++i)
        out << "DEV" << i + 1 << "=" << ComName(i) << "\n";
    out.close();
    return static_cast<bool>(out);
}

void TSimGang::RemoveLinks() {
    std::error_code ec;
    for (const auto& l : links_)
        fs::remove(l, ec);
    links_.clear();
}

} // namespace zqsim
