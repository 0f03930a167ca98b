// The modem UART on a pty pair: the UART opens the slave by its path (as
// [MISC] ModemPath names it), the test plays the peer on the master. The
// line settings are read back from the slave with TCGETS2 (the kernel's own
// termios, which also carries speeds without a B-constant). ptys have no
// modem lines, so DTR, RTS and CTS on a real port stay a manual check.
// Last, the echo tape (fixtures/modem_echo.asm) loaded into OpenSE BASIC
// with [MISC] ModemPath on the pty sends back what the peer types.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "storage/file_loader.h"
#include "storage/modem.h"
#include "storage/tape_player.h"
#include "storage_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// True only when data can be read: a timeout, a poll error or a hangup without data all give
// false. The tests use it both ways, with the long default to wait for bytes and with 50 ms to
// show that none came.
bool wait_readable(int fd, int ms = 2000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1 && (p.revents & POLLIN);
}

// A pty pair: the master for the test, the slave's path for the UART. The
// test keeps a slave descriptor of its own, opened before the UART takes
// the device exclusively, to read the settings back.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  // Each step needs the one before, and the slave is opened last, so ok() can judge the whole pair
  // by that one descriptor. An early return leaves slave at -1, and the destructor still closes a
  // master that did open.
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    // ptsname returns a pointer to storage that a later call may overwrite, so the path is copied
    // at once.
    slave_path = ptsname(master);
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~PtyPair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool ok() const { return slave >= 0; }

  termios2 settings() const {
    termios2 t{};
    // EXPECT, because ASSERT cannot be used in a function that returns a value; if the ioctl
    // fails, the caller gets the zeroed record.
    EXPECT_EQ(ioctl(slave, TCGETS2, &t), 0);
    return t;
  }
  void peer_sends(const std::string &text) const {
    ASSERT_EQ(write(master, text.data(), text.size()), ssize_t(text.size()));
    // Waiting here makes sure the bytes are in the slave's queue, so a pump right after this call
    // can find them. Without it a test would race the kernel's delivery.
    ASSERT_TRUE(wait_readable(slave)) << "the bytes did not reach the slave";
  }
  // Reads from the master until `n` bytes came or none came for `ms`.
  Bytes peer_receives(size_t n, int ms = 2000) const {
    Bytes got;
    uint8_t block[4096];
    // The time limit starts anew for each block, so a slow trickle still completes. A read may
    // return more than n bytes; the surplus is kept, so the callers' comparisons also catch bytes
    // that should not be there.
    while (got.size() < n && wait_readable(master, ms)) {
      const ssize_t r = read(master, block, sizeof block);
      if (r <= 0) break;
      got.insert(got.end(), block, block + r);
    }
    return got;
  }
};

class Modem : public ::testing::Test {
 protected:
  PtyPair pty;

  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pty available";
    // The port of an earlier test is closed before the UART state is replaced, so each test starts
    // from a default Uart and a default config.
    close_com_port();
    modem = Uart{};
    config = ConfigRecord{};
    attach(pty);
  }
  void TearDown() override { close_com_port(); }

  static void attach(const PtyPair &p) {
    std::snprintf(config.modem_path, sizeof config.modem_path, "%s", p.slave_path.c_str());
    // Set again on every attach, because a failed open sets it to 0.
    config.modem = 1;
    open_com_port(1);
    // A fatal failure here returns from attach alone. Called from SetUp it also keeps the test
    // body from running; called from a test, the body goes on.
    ASSERT_TRUE(modem_port_open()) << p.slave_path;
  }
  static void set_divisor(uint8_t low, uint8_t high) {
    // Bit 7 of the LCR turns registers 0 and 1 into the divisor latch. The old value is put back
    // at the end, or the next byte written to register 0 would change the speed instead of being
    // sent.
    const uint8_t lcr = uart_read_reg(UART_LCR);
    uart_write_reg(UART_LCR, uint8_t(lcr | 0x80));
    uart_write_reg(0, low);
    uart_write_reg(1, high);
    uart_write_reg(UART_LCR, lcr);
  }
  static void send_text(const std::string &text) {
    // A write to this register queues a byte to send, provided the latch bit is clear. Nothing
    // reaches the device until pump_com_port runs.
    for (char c : text) uart_write_reg(UART_RBR, uint8_t(c));
  }
};

TEST_F(Modem, SentBytesReachThePeerInOrderAfterThePump) {
  send_text("hello, ");
  send_text("world");
  EXPECT_FALSE(wait_readable(pty.master, 50)) << "nothing leaves before the pump";
  pump_com_port();
  const Bytes got = pty.peer_receives(12);
  EXPECT_EQ(std::string(got.begin(), got.end()), "hello, world");
  EXPECT_EQ(uart_read_reg(UART_LSR) & 0x60, 0x60) << "THRE and transmitter empty";
  // The IIR values in these tests are 6 for line status, 4 for received data, 2 for an empty
  // transmitter and 1 for nothing pending.
  EXPECT_EQ(uart_read_reg(UART_IIR), 2);
}

TEST_F(Modem, ReceivedBytesComeOnePerReadAfterTheNextPump) {
  // One byte is sent and taken by the peer first, so the transmitter is empty before data arrives.
  // Received data must then hide that state, which shows again as 2 after the last read.
  uart_write_reg(UART_RBR, '?');
  pump_com_port();
  pty.peer_receives(1);
  pty.peer_sends("xyz");
  EXPECT_EQ(uart_read_reg(UART_LSR) & 1, 0) << "not before the pump";
  pump_com_port();
  std::string got;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(uart_read_reg(UART_IIR), 4) << "data waiting, byte " << i;
    EXPECT_EQ(uart_read_reg(UART_LSR) & 1, 1);
    got += char(uart_read_reg(UART_RBR));
  }
  EXPECT_EQ(got, "xyz");
  EXPECT_EQ(uart_read_reg(UART_LSR) & 1, 0);
  EXPECT_EQ(uart_read_reg(UART_IIR), 2) << "only THRE left";
  EXPECT_EQ(uart_read_reg(UART_RBR), 'z') << "an empty ring gives the last byte again";
}

TEST_F(Modem, SpeedAndWordFormatReachTheDevice) {
  struct Case {
    const char *name;
    uint8_t divisor_low, divisor_high, lcr;
    uint32_t baud;
    // Example: LCR 0x29 is 101001 in binary. The low bits 01 mean 6 bits, bit 3 turns parity on,
    // bit 4 clear makes it odd and bit 5 makes it fixed, which gives CS6 | PARENB | PARODD |
    // CMSPAR.
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
    bool parity_check;
  } cases[] = {
      {"9,600 baud 8N1", 12, 0, 0x03, 9600, CS8, false},
      {"divisor 7: 16,457 baud", 7, 0, 0x03, 16457, CS8, false},
      {"divisor 0 counts as 1", 0, 0, 0x03, 115200, CS8, false},
      {"divisor 0x0180: 300 baud", 0x80, 0x01, 0x03, 300, CS8, false},
      {"8 bits even parity 2 stop bits", 12, 0, 0x1F, 9600, CS8 | PARENB | CSTOPB, true},
      {"5 bits 1.5 stop bits", 12, 0, 0x04, 9600, CS5 | CSTOPB, false},
      {"7 bits odd parity", 12, 0, 0x0A, 9600, CS7 | PARENB | PARODD, true},
      {"6 bits mark parity", 12, 0, 0x29, 9600, CS6 | PARENB | PARODD | CMSPAR, true},
      {"8 bits space parity", 12, 0, 0x3B, 9600, CS8 | PARENB | CMSPAR, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uart_write_reg(UART_LCR, c.lcr);
    // The expected speed is 115200 divided by the divisor, rounded down: 12 gives 9600, 7 gives
    // 16457 and 0x0180, which is 384, gives 300. The LCR is written before this call, which saves
    // and restores it.
    set_divisor(c.divisor_low, c.divisor_high);
    const termios2 t = pty.settings();
    EXPECT_EQ(t.c_ospeed, c.baud);
    EXPECT_EQ(t.c_ispeed, c.baud);
    if (c.baud == 9600) {
      EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t(B9600)) << "a standard rate by its constant";
    }
    // The pty driver forces 8 bits without parity; the rest it keeps.
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB), c.cflag & (PARODD | CMSPAR | CSTOPB));
    // The pty cannot show word length or parity enable, so the complete set of flags is checked on
    // the value computed from the UART's line format.
    EXPECT_EQ(serial_format_cflag(uart_line_format()), c.cflag) << "what a real port is given";
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity_check);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u) << "no software flow control";
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw";
    // With both at 0 a read returns at once with whatever is there, even nothing, so polling the
    // port cannot hold up the emulation.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // The divisor reads back through the latch.
    uart_write_reg(UART_LCR, uint8_t(c.lcr | 0x80));
    EXPECT_EQ(uart_read_reg(0), c.divisor_low);
    EXPECT_EQ(uart_read_reg(1), c.divisor_high);
    // Clears the latch bit again, so that registers 0 and 1 are back to data and interrupt enable.
    uart_write_reg(UART_LCR, c.lcr);
  }
}

TEST_F(Modem, AFullTransmitRingOverrunsOnceAndDropsTheByte) {
  // THRE is set by the first pump, and CTS follows it, so the check below needs this call.
  pump_com_port();
  ASSERT_EQ(uart_read_reg(UART_MSR) & MSR_CTS, MSR_CTS) << "CTS follows THRE";
  Bytes sent;
  // 1023 bytes fill the ring exactly. As 13 is odd, the values repeat only after 256 bytes, so a
  // lost or swapped byte shows in the comparison.
  for (unsigned i = 0; i < 1023; ++i) {
    sent.push_back(uint8_t(i * 13));
    uart_write_reg(UART_RBR, uint8_t(i * 13));
  }
  EXPECT_EQ(uart_read_reg(UART_LSR) & 0x62, 0) << "full: THRE clear, no overrun yet";
  EXPECT_EQ(uart_read_reg(UART_MSR) & MSR_CTS, 0) << "a pty reports no CTS: the MSR keeps the UART's own";
  EXPECT_EQ(uart_read_reg(UART_IIR), 1) << "nothing pending";
  uart_write_reg(UART_RBR, 0xEE);
  // The IIR is read before the LSR, because reading the LSR clears the overrun and with it this
  // interrupt source.
  EXPECT_EQ(uart_read_reg(UART_IIR), 6) << "line status";
  EXPECT_EQ(uart_read_reg(UART_LSR) & LSR_OVERRUN, LSR_OVERRUN);
  EXPECT_EQ(uart_read_reg(UART_LSR) & LSR_OVERRUN, 0) << "reported once";
  pump_com_port();
  EXPECT_EQ(uart_read_reg(UART_LSR) & 0x60, 0x60);
  EXPECT_EQ(uart_read_reg(UART_MSR) & MSR_CTS, MSR_CTS);
  EXPECT_EQ(pty.peer_receives(1023), sent);
  EXPECT_FALSE(wait_readable(pty.master, 50)) << "the byte sent into a full ring is dropped";
}

// The peer reads nothing: the device fills up, the pump keeps returning at
// once and what the device did not take waits in the ring; when the peer
// reads at last, every byte the UART accepted arrives, in order.
TEST_F(Modem, APeerThatNeverReadsNeverStallsTheFrame) {
  Bytes accepted;
  unsigned counter = 0;
  bool device_full = false;
  pump_com_port();  // THRE comes with the first pump
  // The frame limit ends the test with a failure, not a hang, should the pty go on taking bytes.
  for (int frame = 0; frame < 2000 && !device_full; ++frame) {
    while (uart_read_reg(UART_LSR) & LSR_THRE) {
      accepted.push_back(uint8_t(counter));
      uart_write_reg(UART_RBR, uint8_t(counter++));
    }
    // tx_tail moves on as the device takes bytes. If a pump leaves it where it was although the
    // ring is full, the device took nothing and is full itself.
    const uint32_t before = modem.tx_tail;
    pump_com_port();
    device_full = modem.tx_tail == before;
  }
  ASSERT_TRUE(device_full) << "the pty never filled up";
  EXPECT_NE(modem.tx_head, modem.tx_tail) << "the bytes not taken wait in the ring";
  Bytes received;
  // Reading makes room in the device and the pump refills it from the ring, so the two must
  // alternate until everything accepted has arrived.
  for (int frame = 0; frame < 2000 && received.size() < accepted.size(); ++frame) {
    const Bytes got = pty.peer_receives(accepted.size() - received.size(), 10);
    received.insert(received.end(), got.begin(), got.end());
    pump_com_port();
  }
  EXPECT_EQ(received.size(), accepted.size());
  // Compared inside EXPECT_TRUE so that a failure prints this message and not both byte lists.
  EXPECT_TRUE(received == accepted) << "lost or reordered bytes";
}

TEST_F(Modem, TheSamePortKeepsItsRingsAnotherDeviceStartsAfresh) {
  pty.peer_sends("ab");
  pump_com_port();
  // The received bytes are still unread at this point; reopening must not discard them. The 'b'
  // left over afterwards is what the switch to another device has to throw away.
  open_com_port(1);  // applying the same settings again
  EXPECT_EQ(uart_read_reg(UART_RBR), 'a') << "same port, same device: nothing changes";

  PtyPair other;
  ASSERT_TRUE(other.ok());
  attach(other);
  EXPECT_EQ(modem.rx_head, modem.rx_tail) << "the rings are emptied";
  send_text("to the other");
  pump_com_port();
  const Bytes got = other.peer_receives(12);
  EXPECT_EQ(std::string(got.begin(), got.end()), "to the other");
  EXPECT_FALSE(wait_readable(pty.master, 50)) << "the old device is closed";

  close_com_port();
  EXPECT_FALSE(modem_port_open());
  EXPECT_EQ(modem.port, 0);
}

TEST_F(Modem, ADeviceThatDoesNotOpenSwitchesTheModemOff) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("vantor-modem-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string plain = (folder / "plain.txt").string();
  std::ofstream(plain) << "not a terminal\n";
  const std::string missing = (folder / "missing").string();
  // Two ways to fail: the first path does not exist, while the second names an ordinary file that
  // exists but is no terminal.
  for (const std::string &path : {missing, plain}) {
    SCOPED_TRACE(path);
    close_com_port();
    std::snprintf(config.modem_path, sizeof config.modem_path, "%s", path.c_str());
    config.modem = 2;
    testing::internal::CaptureStdout();
    open_com_port(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("can't open modem on " + path + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("system error message: "), std::string::npos) << out;
    EXPECT_FALSE(modem_port_open());
    EXPECT_EQ(modem.port, 0);
    EXPECT_EQ(config.modem, 0u) << "[MISC] Modem is switched off";
  }
  // With an error code, a failed clean-up does not throw.
  std::error_code ec;
  fs::remove_all(folder, ec);
}

class ModemMachine : public storage_test::MachineTest {
 protected:
  PtyPair pty;

  void SetUp() override {
    if (!pty.ok()) GTEST_SKIP() << "no pty available";
    storage_test::MachineTest::SetUp();
  }
  void TearDown() override {
    clear_paste_text(input);
    free_tape();
    // The pty is a member and outlives TearDown, so the UART lets go of the slave while the pair
    // still exists.
    close_com_port();
    storage_test::MachineTest::TearDown();
  }
};

TEST_F(ModemMachine, TheEchoTapeSendsBackWhatThePeerTypes) {
  const std::string tap = std::string(VANTOR_MODEM_FIXTURE_DIR) + "/modem_echo.tap";
  if (!fs::exists(tap)) GTEST_SKIP() << "modem_echo.tap was not assembled (pasmo missing)";
  // The path has to be in the settings before apply_config, which opens the port.
  load_shipped_with("MISC", "Modem=COM1\nModemPath=" + pty.slave_path + "\n");
  apply_config();
  reset_to_default();
  ASSERT_TRUE(modem_port_open()) << "ModemPath in place of /dev/ttyS0";
  frames(300);  // to the editor
  ASSERT_EQ(load_any_file(tap.c_str()), 1);
  type_text("LOAD \"\"\n");
  // The program counter is looked at once per frame; a value in 0x8000-0x80FF means the loaded
  // program is running.
  int n = 0;
  while (n++ < 1500 && !(cpu.pc.w >= 0x8000 && cpu.pc.w < 0x8100)) emulate_frame();
  ASSERT_LT(n, 1500) << "the echo program did not start";
  // Gives the program time to set up the UART before the line settings are read back.
  frames(2);
  const termios2 t = pty.settings();
  EXPECT_EQ(t.c_ospeed, 9600u) << "the program's divisor 12";
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

  // The closing carriage return would come back as a line feed if the device translated its input.
  const std::string typed = "hello, vantor\r";
  pty.peer_sends(typed);
  Bytes echoed;
  // The machine runs only inside this loop: each turn gives the program one frame to receive and
  // send, then collects what came out within 5 ms.
  for (int frame = 0; frame < 500 && echoed.size() < typed.size(); ++frame) {
    emulate_frame();
    const Bytes got = pty.peer_receives(typed.size() - echoed.size(), 5);
    echoed.insert(echoed.end(), got.begin(), got.end());
  }
  EXPECT_EQ(std::string(echoed.begin(), echoed.end()), typed);
}

}  // namespace
