// The serial-port component over real ptys: the test holds the master (the unit's side of the
// line); the component opens COM3, a link under a fake device root to the pty slave.
#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/serial.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>

#include "FakeDevices.h"
#include "SPCOMMA.h"
#include "SerialTty.h"

using fakedev::PumpUntil;
using fakedev::TDeviceRoot;
using fakedev::TPty;

namespace {

// Makes test bytes that can be rebuilt: byte i is seed + 7i + i/256, cut to 8 bits. The i/256 term
// shifts the run every 256 bytes so long blocks do not repeat with period 256. With seed 1, byte 0
// is 1, byte 1 is 8 and byte 256 is 2. The same n and seed always give the same bytes, which lets
// a test rebuild what it expects.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

// Each test gets a fresh fake device root with COM3 linked to a fresh pty's slave, and a queue
// that collects what the component's threads post. Handlers run only when the test pumps that
// queue, on the test's own thread.
class SPComm : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the component is used so that every task it posts lands in q; TearDown clears
        // it again.
        platform::SetHandOverSink(&q);
        root.Link("COM3", pty.SlavePath());
        comm.SetCommName("COM3");
        comm.SetBaudRate(1000000);
        // Keeps each delivered chunk apart and also all of them joined, so tests can check both
        // where the bytes were cut and their order.
        comm.OnReceiveData = [this](TComm* sender, const uint8_t* buf, uint16_t len) {
            EXPECT_EQ(sender, &comm);
            // Handlers must run on the thread that pumps q, never on the component's reader
            // thread.
            EXPECT_EQ(std::this_thread::get_id(), guiThread);
            EXPECT_EQ(buf[len], 0) << "a zero byte stands behind every chunk";
            chunks.emplace_back(buf, buf + len);
            received.insert(received.end(), buf, buf + len);
        };
        comm.OnRequestHangup = [this](TComm*) { ++hangups; };
        comm.OnSendDataEmpty = [this](TComm*) { ++empties; };
    }
    // The close comes first and the pump after it, so tasks the closed session posted are drained
    // from q while the sink is still set.
    void TearDown() override {
        comm.CloseComm();
        q.Pump();
        platform::SetHandOverSink(nullptr);
    }
    // The writer posts an empty-queue report once it runs, so waiting for that report means the
    // session's threads are up before the test sends or writes.
    void OpenAndSettle() {
        comm.OpenComm();
        ASSERT_NE(comm.Handle(), 0u);
        const int before = empties;
        ASSERT_TRUE(PumpUntil(q, [&] { return empties > before; })) << "the writer reports its empty queue";
    }
    // Waits, without running them, until the component's threads have posted something.
    bool WaitPosted() {
        // Polls every millisecond until the guard runs out. True means at least one task waits in
        // q, which lets a test close the port while delivery is still pending.
        const auto end = std::chrono::steady_clock::now() + fakedev::Guard;
        while (q.Empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !q.Empty();
    }
    // Reads the line back from the component's own descriptor through TCGETS2, whose termios2
    // carries the exact rate in c_ospeed.
    termios2 LineOf() {
        termios2 t{};
        EXPECT_EQ(::ioctl(static_cast<int>(comm.Handle()), TCGETS2, &t), 0);
        return t;
    }

    TDeviceRoot root;
    TPty pty;
    platform::TQueuedHandOver q;
    // Declared after root, pty and q, so it is destroyed before them and the close in its
    // destructor still finds the queue and the pty in place.
    TComm comm;
    std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<uint8_t> received;
    int hangups = 0, empties = 0;
};

} // namespace

TEST_F(SPComm, OpensTheTtyAtTheProgrammersLineSettingsAndReappliesChangedOnes) {
    EXPECT_EQ(comm.Handle(), 0u);
    comm.OpenComm();
    ASSERT_NE(comm.Handle(), 0u);
    termios2 t = LineOf();
    EXPECT_EQ(t.c_ospeed, 1000000u);
    // BOTHER in CBAUD means the rate is given in c_ospeed rather than as a standard speed
    // constant.
    EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // The component's default line has two stop bits, no parity and no flow control, with the tty
    // in raw mode.
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE((t.c_cflag & (CREAD | CLOCAL)) == (CREAD | CLOCAL));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);

    // A rate change reaches the open tty at once.
    comm.SetBaudRate(115200);
    EXPECT_EQ(LineOf().c_ospeed, 115200u);
    // A pty always reads back 8 data bits and no PARENB; odd parity still shows as PARODD.
    comm.SetParity(TParity::Odd);
    EXPECT_FALSE(LineOf().c_cflag & PARODD) << "parity waits for the next line-state change";
    // Setting the stop bits writes the whole line again, and the odd parity set before it goes out
    // with it.
    comm.SetStopBits(TStopBits::_1);
    t = LineOf();
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_FALSE(t.c_cflag & CSTOPB);

    comm.CloseComm();
    EXPECT_EQ(comm.Handle(), 0u);
    // A second close on a closed port must not raise.
    comm.CloseComm();
    EXPECT_TRUE(platform::ExclusiveOpenTest("COM3")) << "closing leaves nothing open";
    comm.OpenComm();
    EXPECT_NE(comm.Handle(), 0u);
}

namespace {

// Packs the twelve fields into a tuple so one EXPECT_EQ compares them all and prints both lines
// when they differ.
auto LineFields(const platform::TTtyLine& l) {
    return std::tuple(l.BaudRate, l.DataBits, l.Parity, l.StopBits, l.ParityCheck, l.HardwareFlow,
                      l.XonXoffOut, l.XonXoffIn, l.XonChar, l.XoffChar, l.DtrOn, l.RtsOn);
}

} // namespace

// What the component hands the tty for each of its properties (the termios words that the line
// becomes are the platform's to check: a pty reads back 8 data bits and no parity whatever it got).
TEST(SPCommLine, TheTtyIsGivenTheLineThatThePropertiesName) {
    using platform::TTtyLine;
    // Each case sets one property on a new component and makes the matching edit to the default
    // line.
    const struct {
        const char* what;
        std::function<void(TComm&)> set;
        std::function<void(TTtyLine&)> expect; // from the line of a new component
    } cases[] = {
        {"a new component", [](TComm&) {}, [](TTtyLine&) {}},
        {"the units' rate", [](TComm& c) { c.SetBaudRate(1000000); },
         [](TTtyLine& l) { l.BaudRate = 1000000; }},
        {"5 data bits", [](TComm& c) { c.SetByteSize(TByteSize::_5); }, [](TTtyLine& l) { l.DataBits = 5; }},
        {"6 data bits", [](TComm& c) { c.SetByteSize(TByteSize::_6); }, [](TTtyLine& l) { l.DataBits = 6; }},
        {"7 data bits", [](TComm& c) { c.SetByteSize(TByteSize::_7); }, [](TTtyLine& l) { l.DataBits = 7; }},
        {"odd parity", [](TComm& c) { c.SetParity(TParity::Odd); }, [](TTtyLine& l) { l.Parity = 1; }},
        {"even parity", [](TComm& c) { c.SetParity(TParity::Even); }, [](TTtyLine& l) { l.Parity = 2; }},
        {"mark parity", [](TComm& c) { c.SetParity(TParity::Mark); }, [](TTtyLine& l) { l.Parity = 3; }},
        {"space parity", [](TComm& c) { c.SetParity(TParity::Space); }, [](TTtyLine& l) { l.Parity = 4; }},
        {"one stop bit", [](TComm& c) { c.SetStopBits(TStopBits::_1); }, [](TTtyLine& l) { l.StopBits = 0; }},
        {"one and a half", [](TComm& c) { c.SetStopBits(TStopBits::_1_5); },
         [](TTtyLine& l) { l.StopBits = 1; }},
        {"parity check", [](TComm& c) { c.SetParityCheck(true); }, [](TTtyLine& l) { l.ParityCheck = true; }},
        {"CTS flow", [](TComm& c) { c.SetOutx_CtsFlow(true); }, [](TTtyLine& l) { l.HardwareFlow = true; }},
        {"RTS handshake", [](TComm& c) { c.SetRtsControl(TRtsControl::RtsHandshake); },
         [](TTtyLine& l) { l.HardwareFlow = l.RtsOn = true; }},
        {"RTS on", [](TComm& c) { c.SetRtsControl(TRtsControl::RtsEnable); },
         [](TTtyLine& l) { l.RtsOn = true; }},
        {"RTS toggle", [](TComm& c) { c.SetRtsControl(TRtsControl::RtsTransmissionAvailable); },
         [](TTtyLine& l) { l.RtsOn = true; }},
        {"DTR on", [](TComm& c) { c.SetDtrControl(TDtrControl::DtrEnable); },
         [](TTtyLine& l) { l.DtrOn = true; }},
        {"DTR handshake", [](TComm& c) { c.SetDtrControl(TDtrControl::DtrHandshake); },
         [](TTtyLine& l) { l.DtrOn = true; }},
        {"XON/XOFF out", [](TComm& c) { c.SetOutx_XonXoffFlow(true); },
         [](TTtyLine& l) { l.XonXoffOut = true; }},
        {"XON/XOFF in", [](TComm& c) { c.SetInx_XonXoffFlow(true); },
         [](TTtyLine& l) { l.XonXoffIn = true; }},
        {"flow characters",
         [](TComm& c) {
             c.SetXonChar('A');
             c.SetXoffChar('B');
         },
         [](TTtyLine& l) {
             l.XonChar = 'A';
             l.XoffChar = 'B';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses a new component that is never opened, so the edits do not add up and
        // TtyLine is worked out from the properties alone.
        TComm comm;
        c.set(comm);
        // The default line is 9600 baud, 8 data bits, parity 0 and stop-bit code 2 (the CSTOPB of
        // the first test). It has no parity check and no flow control, XON 0x11 and XOFF 0x13, and
        // DTR and RTS off. The cases show parity codes 1 to 4 for odd, even, mark and space, and
        // stop-bit codes 0 for one and 1 for one and a half.
        TTtyLine expected{9600, 8, 0, 2, false, false, false, false, 0x11, 0x13, false, false};
        c.expect(expected);
        EXPECT_EQ(LineFields(comm.TtyLine()), LineFields(expected));
    }
}

TEST_F(SPComm, MisuseAndAFailedEventCreationRaiseTheComponentsTexts) {
    // An empty name is a misuse and raises rather than failing quietly.
    comm.SetCommName("");
    try {
        comm.OpenComm();
        FAIL();
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "No Specific COM Port");
    }
    comm.SetCommName("COM3");
    comm.OpenComm();
    // Opening a port that is already open raises, with the port's name in the text.
    try {
        comm.OpenComm();
        FAIL();
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Serial port \"COM3\" already opened");
    }
    EXPECT_NE(comm.Handle(), 0u) << "the open port stays open";
    comm.CloseComm();

    // Every descriptor number up to the highest in use gets taken, and the limit leaves exactly
    // one more: the tty's. The close event then cannot be created.
    std::vector<int> fillers;
    // Fills every free descriptor number below the highest in use. Each round's open returns the
    // lowest free number, and the loop stops once that number sits just under the one opendir
    // took, which means no gap is left below it.
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int highest = 0;
        if (DIR* d = ::opendir("/proc/self/fd")) {
            while (dirent* e = ::readdir(d))
                highest = std::max(highest, std::atoi(e->d_name));
            ::closedir(d);
        }
        if (fd >= highest - 1) { // the directory's own descriptor was the highest
            ::close(fd);
            break;
        }
        fillers.push_back(fd);
    }
    // The lowest free number, which is the only one left under the limit set next.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(next);
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    // With the limit at next + 1, exactly one more descriptor can be opened: if next is 12, the
    // limit is 13 and 12 is the last number an open may return.
    tight.rlim_cur = static_cast<rlim_t>(next + 1);
    ::setrlimit(RLIMIT_NOFILE, &tight);
    std::string text;
    try {
        comm.OpenComm();
    } catch (const ECommsError& e) {
        text = e.what();
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    for (int fd : fillers)
        ::close(fd);
    EXPECT_EQ(text, "Unable to create event");
    // The failed open also closes the tty it had already opened.
    EXPECT_EQ(comm.Handle(), 0u);
    EXPECT_TRUE(platform::ExclusiveOpenTest("COM3")) << "the port was closed again";
}

TEST_F(SPComm, APortThatCannotBeOpenedLeavesTheHandleZeroWithoutAnError) {
    // COM4 names a regular file, COM5 a character device that is not a tty, and COM6 a link to
    // nothing.
    fakedev::WriteText(root.Root() / "file.bin", "x");
    root.Link("COM4", (root.Root() / "file.bin").string());
    root.Link("COM5", "/dev/null");
    root.Link("COM6", (root.Root() / "absent").string());
    // Each with the reason it tells (OpenFault).
    const std::pair<std::string, int> names[] = {
        {"COM9", ENOENT},          {"COM4", ENOENT},     {"COM5", ENOTTY},    {"COM6", ENOENT},
        {"COM3 ", EINVAL},         {"com3", EINVAL},     {"CONOUT$", EINVAL}, {"/dev/ptmx", EINVAL},
        {pty.SlavePath(), EINVAL}, {"..\\COM3", EINVAL}, {"COM 3", EINVAL}};
    // None of these opens raises: the handle stays 0 and OpenFault tells the reason. Names other
    // than COM followed by digits, paths included, answer EINVAL, and closing a port that never
    // opened raises nothing either.
    for (const auto& [name, fault] : names) {
        comm.SetCommName(name);
        EXPECT_NO_THROW(comm.OpenComm()) << name;
        EXPECT_EQ(comm.Handle(), 0u) << name;
        EXPECT_EQ(comm.OpenFault(), fault) << name;
        EXPECT_NO_THROW(comm.CloseComm());
    }
    comm.SetCommName("");
    EXPECT_THROW(comm.OpenComm(), ECommsError);
    EXPECT_EQ(comm.OpenFault(), 0) << "a misuse raises instead";
    comm.SetCommName("COM3");

    // A second component holds COM3, so this component's open fails with EBUSY and does not raise.
    TComm other;
    other.SetCommName("COM3");
    other.OpenComm();
    ASSERT_NE(other.Handle(), 0u);
    EXPECT_EQ(other.OpenFault(), 0);
    comm.OpenComm();
    EXPECT_EQ(comm.Handle(), 0u) << "held by another component";
    EXPECT_EQ(comm.OpenFault(), EBUSY);
    other.CloseComm();

    // The pipe tells the parent that the child's open has happened, so the parent tries only after
    // it. A '0' means the child's open failed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child opens through the same platform call the component uses and keeps the
        // descriptor until it is killed.
        const int fd = platform::OpenComTty("COM3");
        const char c = fd > 0 ? '1' : '0';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
        ::pause(); // holds the port until killed
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    comm.OpenComm();
    EXPECT_EQ(comm.Handle(), 0u) << "held by another process";
    EXPECT_EQ(comm.OpenFault(), EBUSY);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    comm.OpenComm();
    EXPECT_NE(comm.Handle(), 0u) << "free again once the other process is gone";
    comm.CloseComm();

    // TForeignOpen opens the pty slave by its own path, not through COM3 or OpenComTty, and the
    // component still finds the port taken.
    fakedev::TForeignOpen plain(pty.SlavePath());
    comm.OpenComm();
    EXPECT_EQ(comm.Handle(), 0u) << "held by another process without a lock";
    EXPECT_EQ(comm.OpenFault(), EBUSY);
}

TEST_F(SPComm, SentBlocksArriveWholeAndInTheOrderOfTheCalls) {
    const uint8_t one = 1;
    // Sending on a closed port returns false rather than queueing.
    EXPECT_FALSE(comm.SendCommData(&one, 1)) << "closed";
    OpenAndSettle();
    // A zero-length block is refused as well.
    EXPECT_FALSE(comm.SendCommData(&one, 0));
    std::vector<uint8_t> expected;
    for (int i = 0; i < 40; ++i) {
        // Sizes 1 + (997i mod 4096) range from 1 to 4096, all within uint16_t: i = 0 gives 1, i =
        // 1 gives 998 and i = 5 gives 890.
        const auto block = Pattern(1 + (i * 997) % 4096, static_cast<uint8_t>(i));
        ASSERT_TRUE(comm.SendCommData(block.data(), static_cast<uint16_t>(block.size())));
        expected.insert(expected.end(), block.begin(), block.end());
    }
    // One read of the whole total shows that the blocks came unsplit and in the order of the
    // calls.
    EXPECT_EQ(pty.Read(expected.size()), expected);
    const int before = empties;
    // Once the queue drains, the writer posts its empty report again.
    EXPECT_TRUE(PumpUntil(q, [&] { return empties > before; })) << "the emptied queue is reported";
    comm.CloseComm();
    EXPECT_FALSE(comm.SendCommData(&one, 1));
}

namespace {

// Collects the task ids of every thread of the process from /proc/self/task.
std::set<std::string> ThreadsOfThisProcess() {
    std::set<std::string> tids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        tids.insert(e.path().filename().string());
    return tids;
}

// How often a thread of this process has gone to sleep and been woken since it started.
long SleepsOf(const std::string& tid) {
    std::ifstream status("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

} // namespace

TEST_F(SPComm, ABlockSentWhileTheWriterIsIdleWakesNoThreadOfTheComponent) {
    // Threads taken before the open, so the component's two new ones can be told apart afterwards.
    const auto before = ThreadsOfThisProcess();
    OpenAndSettle();
    std::vector<std::string> threads; // the reader and the writer
    for (const std::string& tid : ThreadsOfThisProcess())
        if (!before.count(tid)) threads.push_back(tid);
    ASSERT_EQ(threads.size(), 2u);
    std::vector<long> sleeps;
    for (const std::string& tid : threads)
        sleeps.push_back(SleepsOf(tid));
    constexpr int Blocks = 30;
    for (int i = 0; i < Blocks; ++i) {
        const auto block = Pattern(4200, static_cast<uint8_t>(i)); // a request with a 4 KiB block
        ASSERT_TRUE(comm.SendCommData(block.data(), static_cast<uint16_t>(block.size())));
        // Each block is read back before the next is sent, so the writer is idle at every send.
        ASSERT_EQ(pty.Read(block.size()), block) << "block " << i;
    }
    q.Pump();
    // A thread woken once per block would gain at least 30 sleeps; the bound of Blocks / 3 = 10
    // leaves room for a few other wake-ups.
    for (size_t t = 0; t < threads.size(); ++t)
        EXPECT_LT(SleepsOf(threads[t]) - sleeps[t], Blocks / 3)
            << "thread " << threads[t] << " was woken for the blocks";
}

TEST_F(SPComm, ReceivedBytesArriveInOrderInNonEmptyChunksCutAnywhere) {
    OpenAndSettle();
    // Each list gives the sizes of pieces written one after another, and most add up to 600. The
    // 5000 bytes are more than two 2048-byte chunks hold, so they must arrive in at least three
    // chunks.
    const std::vector<std::vector<size_t>> cuts{
        {600}, {1, 599}, {599, 1}, {200, 200, 200}, {7, 13, 1, 250, 3, 326}, {5000}};
    for (const auto& pieces : cuts) {
        chunks.clear();
        received.clear();
        size_t total = 0;
        for (size_t n : pieces)
            total += n;
        const auto reply = Pattern(total, static_cast<uint8_t>(pieces.size()));
        size_t pos = 0;
        for (size_t n : pieces) {
            pty.Write({reply.begin() + pos, reply.begin() + pos + n});
            pos += n;
            // Waiting for each piece before writing the next gives the reader its chance to see
            // every cut.
            ASSERT_TRUE(PumpUntil(q, [&] { return received.size() >= pos; }));
        }
        EXPECT_EQ(received, reply);
        for (const auto& c : chunks) {
            // Chunks are never empty and never longer than 2048 bytes, wherever the writes were
            // cut.
            EXPECT_GE(c.size(), 1u);
            EXPECT_LE(c.size(), 2048u);
        }
    }
}

// An earlier program may have left the tty with reads that return at once when nothing waits
// (VMIN 0): the port sets its own read mode, so a lone byte arrives and the quiet after it is no
// hang-up.
TEST_F(SPComm, ALoneByteArrivesAndTheQuietAfterItIsNoHangUpWhateverReadModeTheTtyHad) {
    {
        // These settings are made through the test's own descriptor and stay on the slave after it
        // closes, so the component meets them when it opens.
        const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios2 t{};
        ASSERT_EQ(::ioctl(fd, TCGETS2, &t), 0);
        t.c_lflag &= ~ICANON;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ASSERT_EQ(::ioctl(fd, TCSETS2, &t), 0);
        ::close(fd);
    }
    OpenAndSettle();
    // 0xC0 is the frame delimiter of the next test, here sent as a lone byte among others.
    const std::vector<uint8_t> bytes = {0x41, 0xC0, 0x42};
    for (size_t n = 1; n <= bytes.size(); ++n) {
        pty.Write({bytes[n - 1]});
        // Each byte is awaited before the next is written, so each should arrive as a chunk of its
        // own, which the chunk count at the end checks.
        ASSERT_TRUE(PumpUntil(q, [&] { return received.size() == n; })) << n;
        EXPECT_EQ(hangups, 0) << n;
    }
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(chunks.size(), bytes.size());
}

TEST_F(SPComm, AChunkHoldingAFrameEndIsHandedOnWithoutWaitingForTheLineToFallQuiet) {
    comm.SetReadIntervalTimeout(600000); // only a frame end can end these chunks within the guard
    OpenAndSettle();
    const std::vector<std::vector<uint8_t>> replies = {
        {0xC0, 0x93, 0x00, 0x01, 0x00, 0xC0},       // one frame
        {0xFF, 0xC0, 0xC0, 0x93, 0x15, 0xC0, 0xFF}, // filler, a doubled opening delimiter
        {0xC0, 0x9B, 0x02, 0xC0, 0xC0, 0x9B, 0xC0}, // two frames at once
    };
    // Each reply is written in one piece, and its chunk holds a 0xC0. It must come through whole,
    // trailing filler included, long before the 600000 interval could end it.
    for (const auto& reply : replies) {
        received.clear();
        pty.Write(reply);
        EXPECT_TRUE(PumpUntil(q, [&] { return received.size() == reply.size(); }));
        EXPECT_EQ(received, reply);
    }
}

TEST_F(SPComm, AFarSideThatClosesRaisesOneHangupAndThePortStaysOpenUntilClosed) {
    OpenAndSettle();
    // Closing the master hangs up the slave side that the component reads.
    pty.CloseMaster();
    ASSERT_TRUE(PumpUntil(q, [&] { return hangups > 0; }));
    EXPECT_NE(comm.Handle(), 0u);
    // The writer fails as well once it has something to write; it raises no second hang-up.
    const auto block = Pattern(64, 1);
    // Sends are retried, with a pump between tries, until one returns false once the failure has
    // reached the component.
    EXPECT_TRUE(PumpUntil(q, [&] { return !comm.SendCommData(block.data(), 64); }));
    q.Pump();
    // The reader's hang-up and the writer's failure together make one report.
    EXPECT_EQ(hangups, 1);
    comm.CloseComm();
    EXPECT_EQ(comm.Handle(), 0u);
}

TEST_F(SPComm, NothingAClosedSessionPostedReachesTheHandlers) {
    OpenAndSettle();
    pty.Write(Pattern(100, 3));
    // The reader has posted the bytes, but they do not run before the close.
    ASSERT_TRUE(WaitPosted());
    comm.CloseComm();
    q.Pump();
    EXPECT_TRUE(received.empty());

    OpenAndSettle();
    const auto fresh = Pattern(50, 9);
    pty.Write(fresh);
    ASSERT_TRUE(PumpUntil(q, [&] { return received.size() >= fresh.size(); }));
    EXPECT_EQ(received, fresh) << "only the new session's bytes";

    // The reader posts the hang-up, and the close that follows drops it before it runs.
    pty.CloseMaster();
    ASSERT_TRUE(WaitPosted());
    comm.CloseComm();
    q.Pump();
    EXPECT_EQ(hangups, 0);

    TPty other;
    root.Link("COM8", other.SlavePath());
    auto gone = std::make_unique<TComm>();
    gone->SetCommName("COM8");
    gone->OnReceiveData = [](TComm*, const uint8_t*, uint16_t) { ADD_FAILURE() << "delivered after free"; };
    gone->OpenComm();
    ASSERT_NE(gone->Handle(), 0u);
    // Runs the open's own posts first, so WaitPosted below waits for the reader's post of the
    // bytes.
    q.Pump();
    other.Write(Pattern(10, 1));
    ASSERT_TRUE(WaitPosted());
    gone.reset(); // the destructor closes the port; its posted tasks are dropped
    q.Pump();
    EXPECT_TRUE(platform::ExclusiveOpenTest("COM8"));
}

TEST_F(SPComm, ClosingLetsTheWriterFinishTheBlocksQueuedBeforeIt) {
    OpenAndSettle();
    std::vector<uint8_t> expected;
    for (int i = 0; i < 8; ++i) {
        const auto block = Pattern(4096, static_cast<uint8_t>(i));
        ASSERT_TRUE(comm.SendCommData(block.data(), 4096));
        expected.insert(expected.end(), block.begin(), block.end());
    }
    const uint8_t reset[] = {0xC0, 0x01, 0x02, 0xC0}; // the last request before the port closes
    ASSERT_TRUE(comm.SendCommData(reset, sizeof reset));
    expected.insert(expected.end(), reset, reset + sizeof reset);
    // 8 × 4096 + 4 = 32772 bytes in all.
    std::vector<uint8_t> got;
    // The far side reads on its own thread while CloseComm runs, so the close is not left waiting
    // on bytes nobody drains.
    std::thread far([&] { got = pty.Read(expected.size()); });
    comm.CloseComm();
    far.join();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(got, expected);
}

TEST_F(SPComm, BytesTheFarSideHasNotReadYetSurviveACloseAndAReopen) {
    OpenAndSettle();
    // More than the far side's 4 KiB line buffer takes, less than the pty holds in all: the rest
    // waits in the pty's own buffer until the far side reads.
    const auto sent = Pattern(6000, 5);
    ASSERT_TRUE(comm.SendCommData(sent.data(), static_cast<uint16_t>(sent.size())));
    // Closes at once, while the bytes are still in the pty.
    comm.CloseComm();
    OpenAndSettle();
    const uint8_t reset[] = {0xC0, 0x01, 0x02, 0xC0}; // the first request of the new session
    ASSERT_TRUE(comm.SendCommData(reset, sizeof reset));
    auto expected = sent;
    expected.insert(expected.end(), reset, reset + sizeof reset);
    // The old session's bytes come first and then the new request, with nothing lost between them.
    EXPECT_EQ(pty.Read(expected.size()), expected);
}

namespace {

// The driver's error and modem counters, moved by the test.
class SPCommCounters : public SPComm {
  protected:
    void SetUp() override {
        SPComm::SetUp();
        // Every reading of the driver's counters now returns the test's copy, taken under the
        // lock, and is counted.
        platform::SetTtyCounterSource([this](int, platform::TTtyCounters& c) {
            std::lock_guard<std::mutex> lock(mu);
            c = counters;
            ++reads;
            return true;
        });
        // Each event is kept as text with its mask, so a case can list what it expects.
        comm.OnReceiveError = [this](TComm*, uint32_t mask) {
            events.push_back("error " + std::to_string(mask));
        };
        comm.OnModemStateChange = [this](TComm*, uint32_t bits) {
            events.push_back("modem " + std::to_string(bits));
        };
    }
    void TearDown() override {
        SPComm::TearDown(); // the reader thread is gone before the source goes
        platform::SetTtyCounterSource({});
    }
    // Edits happen under the same lock the counter source takes, so the reader never sees a
    // half-made change.
    void Change(const std::function<void(platform::TTtyCounters&)>& change) {
        std::lock_guard<std::mutex> lock(mu);
        change(counters);
    }

    std::mutex mu;
    platform::TTtyCounters counters{};
    std::atomic<int> reads{0};
    std::vector<std::string> events;
};

} // namespace

TEST_F(SPCommCounters, LineErrorsAndModemChangesBecomeTheirEventsWithThePortsFlags) {
    using C = platform::TTtyCounters;
    const struct {
        const char* what;
        std::function<void(C&)> change;
        std::vector<std::string> events;
    } cases[] = {
        {"input buffer overflow", [](C& c) { ++c.BufOverrun; }, {"error 1"}},
        {"overrun", [](C& c) { ++c.Overrun; }, {"error 2"}},
        {"parity error", [](C& c) { c.Parity += 3; }, {"error 4"}},
        {"framing error", [](C& c) { ++c.Frame; }, {"error 8"}},
        {"break", [](C& c) { ++c.Break; }, {"error 16"}},
        {"framing and parity error together", [](C& c) { ++c.Frame, ++c.Parity; }, {"error 12"}},
        {"ring", [](C& c) { ++c.Ring; }, {"modem 4"}},
        {"carrier detect", [](C& c) { ++c.Dcd; }, {"modem 8"}},
        {"carrier and ring together", [](C& c) { ++c.Dcd, ++c.Ring; }, {"modem 12"}},
        {"a break and a carrier change together", [](C& c) { ++c.Break, ++c.Dcd; }, {"error 16", "modem 8"}},
    };
    Change([](C& c) { c = {7, 7, 7, 7, 7, 7, 7}; }); // counts from before the open raise nothing
    OpenAndSettle();
    // The reader takes its first reading as the base, whenever its thread gets to run.
    ASSERT_TRUE(PumpUntil(q, [&] { return reads > 0; }));
    // Counters only grow, and each case is measured from the state the case before left. Parity +=
    // 3 still gives one error with flag 4, and Frame with Parity gives one error with 8 | 4 = 12.
    // A break with a carrier change gives the error event before the modem event.
    for (const auto& c : cases) {
        events.clear();
        Change(c.change);
        // Waits for as many events as expected, then compares them exactly, order included.
        EXPECT_TRUE(PumpUntil(q, [&] { return events.size() >= c.events.size(); })) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
    }
    const uint8_t byte = 0x5A;
    pty.Write({byte});
    ASSERT_TRUE(PumpUntil(q, [&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<uint8_t>{byte}) << "reading goes on after line errors";
    EXPECT_EQ(hangups, 0);
}

namespace {

// The driver's serial settings (TIOCGSERIAL / TIOCSSERIAL), kept by the test per open port.
class SPCommLatency : public SPComm {
  protected:
    // One TIOCSSERIAL call: the descriptor it went to and the flags it wrote.
    struct TRequest {
        int fd;
        int flagsSet;
    };
    void SetUp() override {
        SPComm::SetUp();
        // Answers the component's serial ioctls in place of the driver. A get returns
        // ASYNC_SKIP_TEST and a 256-byte FIFO; a set is checked and recorded.
        platform::SetTtySerialSource([this](int fd, unsigned long request, serial_struct& info) {
            // While refuse is set, every request fails, the get included, so nothing is recorded.
            if (refuse) {
                errno = ENOTTY; // what a pty or a CDC ACM port answers
                return -1;
            }
            if (request == TIOCGSERIAL) {
                info = serial_struct{};
                info.flags = ASYNC_SKIP_TEST; // a flag of the driver's own, to be kept
                info.xmit_fifo_size = 256;
                return 0;
            }
            EXPECT_EQ(request, static_cast<unsigned long>(TIOCSSERIAL));
            EXPECT_EQ(info.xmit_fifo_size, 256) << "the rest of the settings goes back as read";
            requests.push_back({fd, info.flags});
            return 0;
        });
    }
    void TearDown() override {
        SPComm::TearDown();
        platform::SetTtySerialSource({});
    }

    bool refuse = false;
    std::vector<TRequest> requests;
};

} // namespace

TEST_F(SPCommLatency, EveryOpenAsksTheDriverForLowLatencyAndKeepsItsOtherFlags) {
    for (int open = 1; open <= 3; ++open) {
        OpenAndSettle();
        // Each open makes exactly one set request, on that open's descriptor, with
        // ASYNC_LOW_LATENCY added to the flag the get returned.
        ASSERT_EQ(requests.size(), static_cast<size_t>(open)) << "open " << open;
        EXPECT_EQ(requests.back().fd, static_cast<int>(comm.Handle())) << "open " << open;
        EXPECT_EQ(requests.back().flagsSet, ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY) << "open " << open;
        comm.CloseComm();
    }
}

TEST_F(SPCommLatency, APortWhoseDriverHasNoLowLatencyOpensAndWorksAsAnyOther) {
    // The get fails here as it does on a pty.
    refuse = true;
    OpenAndSettle();
    const auto sent = Pattern(300, 3);
    ASSERT_TRUE(comm.SendCommData(sent.data(), static_cast<uint16_t>(sent.size())));
    EXPECT_EQ(pty.Read(sent.size()), sent);
    pty.Write(Pattern(20, 9));
    ASSERT_TRUE(PumpUntil(q, [&] { return received.size() >= 20; }));
    EXPECT_EQ(received, Pattern(20, 9));
    EXPECT_EQ(hangups, 0);
    EXPECT_TRUE(requests.empty());
}

TEST(SerialTty, APtyRefusesTheLowLatencyRequestAndStaysUsable) {
    TDeviceRoot root;
    TPty pty;
    root.Link("COM3", pty.SlavePath());
    // No serial source is set in this test, so the request goes to the real pty, which refuses it.
    const int fd = platform::OpenComTty("COM3");
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(platform::RequestLowLatency(fd));
    const uint8_t byte = 0x42;
    // After the refusal the descriptor is still writable, as the far side's read shows.
    EXPECT_EQ(::write(fd, &byte, 1), 1);
    EXPECT_EQ(pty.Read(1), std::vector<uint8_t>{byte});
    platform::CloseComTty(fd);
}
