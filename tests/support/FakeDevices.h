#pragma once
// Test fixtures for the serial stand-ins: pty pairs (the test holds the master, the far side of
// the line) and a fake device root in a temp folder (dev/COMn links to pty slaves, a fake
// sys/class/tty tree), installed through ZQ_DEVICE_ROOT for the fixture's life.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HandOver.h"

namespace fakedev {

namespace fs = std::filesystem;

// Generous guard for real I/O; tests never depend on how long things take.
constexpr auto Guard = std::chrono::seconds(20);

class TPty {
  public:
    TPty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pty");
        slave_ = ::ptsname(master_);
    }
    ~TPty() { CloseMaster(); }
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slave_; }
    dev_t SlaveDevice() const {
        struct stat st {};
        ::stat(slave_.c_str(), &st);
        return st.st_rdev;
    }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    void Write(const std::vector<uint8_t>& bytes) const {
        size_t pos = 0;
        while (pos < bytes.size()) {
            const ssize_t w = ::write(master_, bytes.data() + pos, bytes.size() - pos);
            if (w <= 0) throw std::runtime_error("pty write failed");
            pos += static_cast<size_t>(w);
        }
    }
    // Reads until `count` bytes came or the guard ran out.
    std::vector<uint8_t> Read(size_t count) const {
        std::vector<uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + Guard;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
            uint8_t buf[4096];
            const ssize_t r = ::read(master_, buf, sizeof buf);
            if (r > 0) got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

  private:
    int master_ = -1;
    std::string slave_;
};

// Another process that holds a file open, plainly (no lock, no exclusive flag), for the object's
// life. The child only opens, reports and waits: nothing in it may allocate after the fork.
class TForeignOpen {
  public:
    explicit TForeignOpen(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const char c = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0 ? '1' : '0';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        const ssize_t n = pid_ > 0 ? ::read(ready[0], &c, 1) : -1;
        ::close(ready[0]);
        if (n != 1 || c != '1') {
            Stop();
            throw std::runtime_error("the other process could not open " + path);
        }
    }
    ~TForeignOpen() { Stop(); }
    TForeignOpen(const TForeignOpen&) = delete;
    TForeignOpen& operator=(const TForeignOpen&) = delete;

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

inline void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class TDeviceRoot {
  public:
    TDeviceRoot() {
        std::string tmpl = (fs::temp_directory_path() / "zqdev-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temp folder");
        root_ = tmpl;
        fs::create_directories(root_ / "dev");
        ::setenv("ZQ_DEVICE_ROOT", root_.c_str(), 1);
    }
    ~TDeviceRoot() {
        ::unsetenv("ZQ_DEVICE_ROOT");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    TDeviceRoot(const TDeviceRoot&) = delete;
    TDeviceRoot& operator=(const TDeviceRoot&) = delete;

    const fs::path& Root() const { return root_; }
    void Link(const std::string& com, const std::string& target) const {
        fs::create_symlink(target, root_ / "dev" / com);
    }
    void MakeSysTree() const { fs::create_directories(root_ / "sys/class/tty"); }

    // A USB adapter: device folder with the IDs and the product, an interface below it, the tty's
    // port folder below that (bound to `driver`), and the class entry of the tty.
    void AddUsbTty(const std::string& tty, dev_t rdev, const std::string& vid, const std::string& pid,
                   const std::string& product, const std::string& driver,
                   const std::string& interfaceText = "") const {
        const fs::path usb = root_ / "sys/devices/pci0000:00/usb1" / ("1-" + tty);
        WriteText(usb / "idVendor", vid + "\n");
        WriteText(usb / "idProduct", pid + "\n");
        if (!product.empty()) WriteText(usb / "product", product + "\n");
        const fs::path intf = usb / ("1-" + tty + ":1.0");
        if (!interfaceText.empty()) WriteText(intf / "interface", interfaceText + "\n");
        AddTty(tty, rdev, intf / tty, driver);
    }
    // A tty on a device without USB IDs (a built-in UART), or without any device (rfcomm) when
    // `driver` is empty.
    void AddPlainTty(const std::string& tty, dev_t rdev, const std::string& driver) const {
        AddTty(tty, rdev, driver.empty() ? fs::path() : root_ / "sys/devices/platform" / (tty + "-port"),
               driver);
    }
    // A UART tty as newer kernels show it: the serial core's port and ctrl devices (bus
    // serial-base) between the tty and the UART's own device, which is bound to `driver`.
    void AddSerialBaseTty(const std::string& tty, dev_t rdev, const std::string& driver) const {
        const fs::path uart = root_ / "sys/devices/pnp0" / (tty + "-uart");
        const fs::path ctrl = uart / (tty + ":0");
        const fs::path port = ctrl / (tty + ":0.0");
        fs::create_directories(port);
        Bind(uart, "pnp", driver);
        Bind(ctrl, "serial-base", "ctrl");
        Bind(port, "serial-base", "port");
        fs::create_symlink(port, ClassDir(tty, rdev) / "device");
    }
    // The entry of a character device in sys/dev/char, as the kernel gives it: a link to the
    // device's folder, whose `subsystem` link names its class (tty, mem, watchdog, ...). An entry
    // that stands already stays.
    fs::path AddCharEntry(dev_t rdev, const std::string& cls, const fs::path& device) const {
        const fs::path entry =
            root_ / "sys/dev/char" / (std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)));
        if (fs::exists(fs::symlink_status(entry))) return entry;
        fs::create_directories(root_ / "sys/class" / cls);
        fs::create_directories(device);
        fs::create_directories(entry.parent_path());
        if (!fs::exists(fs::symlink_status(device / "subsystem")))
            fs::create_symlink(root_ / "sys/class" / cls, device / "subsystem");
        fs::create_symlink(device, entry);
        return entry;
    }
    fs::path AddCharClass(dev_t rdev, const std::string& cls, const std::string& name) const {
        return AddCharEntry(rdev, cls, root_ / "sys/devices/virtual" / cls / name);
    }
    // A tty whose device link is a loop: the tree cannot be followed.
    void AddBrokenTty(const std::string& tty, dev_t rdev) const {
        const fs::path cls = ClassDir(tty, rdev);
        fs::create_symlink(cls / "device", cls / "device");
    }

  private:
    fs::path ClassDir(const std::string& tty, dev_t rdev) const {
        const fs::path cls = root_ / "sys/class/tty" / tty;
        WriteText(cls / "dev", std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)) + "\n");
        AddCharEntry(rdev, "tty", cls);
        return cls;
    }
    void AddTty(const std::string& tty, dev_t rdev, const fs::path& port, const std::string& driver) const {
        const fs::path cls = ClassDir(tty, rdev);
        if (port.empty()) return;
        fs::create_directories(port);
        const fs::path drv = root_ / "sys/bus/drivers" / driver;
        fs::create_directories(drv);
        fs::create_symlink(drv, port / "driver");
        fs::create_symlink(port, cls / "device");
    }

    void Bind(const fs::path& dev, const std::string& bus, const std::string& driver) const {
        const fs::path drv = root_ / "sys/bus" / bus / "drivers" / driver;
        fs::create_directories(drv);
        fs::create_symlink(drv, dev / "driver");
    }

    fs::path root_;
};

// Counts the opens of one file.
class TOpenWatch {
  public:
    explicit TOpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
            throw std::runtime_error("no watch");
    }
    ~TOpenWatch() { ::close(fd_); }
    int Opens() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (ssize_t at = 0; at < n;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(buf + at)->len)
                ++opens_;
        return opens_;
    }

  private:
    int fd_;
    int opens_ = 0;
};

// Pumps the hand-over until `done` holds or the guard runs out; true when it holds.
template <class Pred> bool PumpUntil(platform::TQueuedHandOver& q, Pred done) {
    const auto end = std::chrono::steady_clock::now() + Guard;
    for (;;) {
        q.Pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace fakedev
