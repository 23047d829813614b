#pragma once
// A fresh copy of libTRELVOUSB.so per fixture (so each starts with the library's load-time
// filter), reached only through dlsym, over a fake device root with USB adapters on ptys.
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>

#include "FakeDevices.h"
#include "TRELVOUSB.h"

namespace portlist_test {

namespace fs = std::filesystem;

class TLibrary {
  public:
    explicit TLibrary(const fs::path& folder) : file_(folder / "libTRELVOUSB.so") {
        fs::copy_file(TRELVOUSB_FILE, file_);
        handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(::dlerror());
        Enum = Symbol<decltype(&::EnumComPorts)>("EnumComPorts");
        SetFilter = Symbol<decltype(&::SetVIDPIDFilter)>("SetVIDPIDFilter");
        LoadCfg = Symbol<decltype(&::LoadComPortsFromConfig)>("LoadComPortsFromConfig");
        Version = Symbol<decltype(&::GetDLLVersion)>("GetDLLVersion");
    }
    ~TLibrary() { ::dlclose(handle_); }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;

    const fs::path& File() const { return file_; }
    void* Find(const char* name) const { return ::dlsym(handle_, name); }

    decltype(&::EnumComPorts) Enum;
    decltype(&::SetVIDPIDFilter) SetFilter;
    decltype(&::LoadComPortsFromConfig) LoadCfg;
    decltype(&::GetDLLVersion) Version;

  private:
    template <class F> F Symbol(const char* name) const {
        void* sym = Find(name);
        if (!sym) throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<F>(sym);
    }
    fs::path file_;
    void* handle_ = nullptr;
};

// A record array with one guard record behind the part the library is given.
struct TRecords {
    explicit TRecords(int count) : items(static_cast<size_t>(count) + 1) {
        std::memset(static_cast<void*>(items.data()), 0xAB, items.size() * sizeof(TComPortInfo));
    }
    TComPortInfo* Data() { return items.data(); }
    int Given() const { return static_cast<int>(items.size()) - 1; }
    bool UntouchedFrom(size_t first) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(items.data() + first);
        for (size_t i = 0; i < (items.size() - first) * sizeof(TComPortInfo); ++i)
            if (bytes[i] != 0xAB) return false;
        return true;
    }
    bool ZeroFrom(size_t first, size_t end) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(items.data() + first);
        for (size_t i = 0; i < (end - first) * sizeof(TComPortInfo); ++i)
            if (bytes[i] != 0) return false;
        return true;
    }
    std::vector<std::string> Ports(int count) const {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.emplace_back(items[static_cast<size_t>(i)].PortName);
        return names;
    }
    std::vector<TComPortInfo> items;
};

// The record a port should get, built field by field from a zeroed record.
inline TComPortInfo ExpectedRecord(const std::string& port, const std::string& friendly,
                                   const std::string& vid, const std::string& pid, const std::string& maker,
                                   const std::string& hwid) {
    TComPortInfo rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    std::strncpy(rec.PortName, port.c_str(), sizeof rec.PortName - 1);
    std::strncpy(rec.FriendlyName, friendly.c_str(), sizeof rec.FriendlyName - 1);
    std::strncpy(rec.Vid, vid.c_str(), sizeof rec.Vid - 1);
    std::strncpy(rec.Pid, pid.c_str(), sizeof rec.Pid - 1);
    std::strncpy(rec.Manufacturer, maker.c_str(), sizeof rec.Manufacturer - 1);
    std::strncpy(rec.HardwareId, hwid.c_str(), sizeof rec.HardwareId - 1);
    rec.Valid = 1;
    return rec;
}

inline bool SameRecord(const TComPortInfo& a, const TComPortInfo& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class PortListTest : public ::testing::Test {
  protected:
    PortListTest() { root.MakeSysTree(); }

    // A USB adapter on a fresh pty, linked as COM<com>.
    void AddUsb(int com, const std::string& vid, const std::string& pid, const std::string& product,
                const std::string& interfaceText = "") {
        const TPtyPtr& pty = NewPty(com);
        root.AddUsbTty("ttyUSB" + std::to_string(com), pty->SlaveDevice(), vid, pid, product, "ftdi_sio",
                       interfaceText);
    }
    // A built-in UART (no USB IDs) on a fresh pty, linked as COM<com>.
    void AddBuiltIn(int com) {
        const TPtyPtr& pty = NewPty(com);
        root.AddPlainTty("ttyS" + std::to_string(com), pty->SlaveDevice(), "serial8250");
    }
    // Only the COM link, no tty class entry: what a configuration file may name.
    void AddLinkOnly(int com) { NewPty(com); }

    fs::path WriteFile(const std::string& name, const std::string& text) const {
        const fs::path file = root.Root() / name;
        fakedev::WriteText(file, text);
        return file;
    }

    fakedev::TDeviceRoot root;
    TLibrary lib{root.Root()};

  private:
    using TPtyPtr = std::unique_ptr<fakedev::TPty>;
    const TPtyPtr& NewPty(int com) {
        ptys_.push_back(std::make_unique<fakedev::TPty>());
        root.Link("COM" + std::to_string(com), ptys_.back()->SlavePath());
        return ptys_.back();
    }
    std::vector<TPtyPtr> ptys_;
};

} // namespace portlist_test
