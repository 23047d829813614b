#include "SimGang.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zqsim {

TSimGang::TSimGang(const std::string& root, const std::vector<TSimConfig>& cfgs, int firstCom)
    : firstCom_(firstCom) {
    const fs::path dev = fs::path(root) / "dev";
    std::error_code ec;
    fs::create_directories(dev, ec);
    for (const auto& cfg : cfgs) {
        units_.push_back(std::make_unique<TSimUnit>(cfg));
        const fs::path link = dev / ComName(Count() - 1);
        fs::remove(link, ec);
        fs::create_symlink(units_.back()->SlavePath(), link, ec);
        if (ec) {
            const std::string why = "cannot link " + link.string() + ": " + ec.message();
            RemoveLinks();
            throw std::runtime_error(why);
        }
        links_.push_back(link.string());
    }
}

TSimGang::TSimGang(const std::string& root, int count, int firstCom, const TSimConfig& cfg)
    : TSimGang(root, std::vector<TSimConfig>(static_cast<size_t>(count), cfg), firstCom) {}

TSimGang::~TSimGang() {
    RemoveLinks();
}

void TSimGang::RemoveLinks() {
    std::error_code ec;
    for (const auto& l : links_)
        fs::remove(l, ec);
    links_.clear();
}

} // namespace zqsim
