// The modem UART and its host serial device.
#include "storage/modem.h"

#include <cerrno>
#include <cstdio>

#include "config/settings.h"
#include "host/console.h"
#include "platform/serial_port.h"

// Passes bytes between the emulated program's register accesses and a host serial device through
// two rings. uart_write_reg and uart_read_reg are the program's side, pump_com_port is the host's
// side, and they meet in the rings and the LSR of the shared `modem`. Code here that changes the
// LSR calls uart_update_iir afterwards, because the IIR is derived from it. Nothing moves to or
// from the host until open_com_port has succeeded.
Uart modem;

namespace {

constexpr uint32_t RING_MASK = UART_RING_SIZE - 1;
constexpr uint8_t LSR_ERRORS = LSR_OVERRUN | LSR_PARITY | LSR_FRAMING;

// The unsigned difference is masked, so it stays right after the head wraps: head 2 and tail 1020
// give 6. This needs a ring size that is a power of two.
uint32_t ring_used(uint32_t head, uint32_t tail) { return (head - tail) & RING_MASK; }
// One slot stays unused, since head equal to tail already means empty.
bool ring_full(uint32_t head, uint32_t tail) { return ((head + 1) & RING_MASK) == tail; }

bool dlab() { return modem.regs[UART_LCR] & 0x80; }

void apply_speed() {
  if (modem.handle < 0) return;
  // A divisor of 0 counts as 1, which keeps the division defined. A divisor of 12 gives 9600 baud.
  const uint32_t divisor = modem.divisor ? modem.divisor : 1;
  serial_set_speed(modem.handle, 115200 / divisor);
}

void apply_line_control() {
  if (modem.handle >= 0) serial_set_format(modem.handle, uart_line_format());
}

void transmit(uint8_t value) {
  uint8_t &lsr = modem.regs[UART_LSR];
  if (ring_full(modem.tx_head, modem.tx_tail)) {
    // The byte is dropped and the queued ones stay. The overrun bit remains until the program
    // reads the LSR.
    lsr = uint8_t((lsr & ~(LSR_THRE | LSR_TEMT)) | LSR_OVERRUN);
  } else {
    modem.tx_ring[modem.tx_head] = value;
    modem.tx_head = (modem.tx_head + 1) & RING_MASK;
    if (ring_full(modem.tx_head, modem.tx_tail)) lsr &= uint8_t(~(LSR_THRE | LSR_TEMT));
    else lsr |= LSR_THRE | LSR_TEMT;
  }
  uart_update_iir();
}

uint8_t receive() {
  // With the ring empty the register keeps its value, so the program reads the last received byte
  // again.
  if (modem.rx_head != modem.rx_tail) {
    modem.regs[UART_RBR] = modem.rx_ring[modem.rx_tail];
    modem.rx_tail = (modem.rx_tail + 1) & RING_MASK;
  }
  uint8_t &lsr = modem.regs[UART_LSR];
  lsr = uint8_t((lsr & ~LSR_DATA_READY) | (modem.rx_head != modem.rx_tail ? LSR_DATA_READY : 0));
  uart_update_iir();
  return modem.regs[UART_RBR];
}

// A device without modem status (a pty) keeps the MSR as it is.
uint8_t read_modem_status() {
  uint8_t &msr = modem.regs[UART_MSR];
  bool cts = false;
  if (modem.handle >= 0 && serial_get_cts(modem.handle, cts)) {
    const uint8_t now = cts ? MSR_CTS : 0;
    // The change bit is worked out anew against the CTS bit held in the MSR, so it does not pile
    // up over several reads.
    const uint8_t delta = (msr & MSR_CTS) != now ? MSR_DELTA_CTS : 0;
    msr = uint8_t((msr & ~(MSR_CTS | MSR_DELTA_CTS)) | now | delta);
  }
  return msr;
}

std::string device_path(unsigned port) {
  if (config.modem_path[0]) return config.modem_path;
  char name[32];
  std::snprintf(name, sizeof name, "/dev/ttyS%u", port - 1);
  return name;
}

}  // namespace

SerialFormat uart_line_format() {
  const uint8_t lcr = modem.regs[UART_LCR];
  static const SerialParity parities[4] = {PARITY_ODD, PARITY_EVEN, PARITY_MARK, PARITY_SPACE};
  SerialFormat format;
  format.data_bits = (lcr & 3) + 5u;
  format.check_parity = (lcr & 0x08) != 0;
  format.parity = format.check_parity ? parities[(lcr >> 4) & 3] : PARITY_NONE;
  // One and a half stop bits exist just for 5-bit words. LCR 0x1B gives 8 data bits, even parity
  // and 1 stop bit; LCR 0x07 gives 8 data bits, no parity and 2 stop bits.
  format.stop_bits = !(lcr & 0x04) ? STOP_1 : (lcr & 3) == 0 ? STOP_1_5 : STOP_2;
  return format;
}

void uart_update_iir() {
  const uint8_t lsr = modem.regs[UART_LSR];
  uint8_t &msr = modem.regs[UART_MSR];
  msr = uint8_t((msr & ~MSR_CTS) | ((lsr & LSR_THRE) ? MSR_CTS : 0));
  uint8_t iir = 1;
  // The order is the priority: a line error hides waiting data, and waiting data hides an empty
  // transmitter. The value 1 means nothing is pending. The IER is not consulted.
  if (lsr & (LSR_ERRORS | LSR_BREAK)) iir = 6;
  else if (lsr & LSR_DATA_READY) iir = 4;
  else if (lsr & LSR_THRE) iir = 2;
  modem.regs[UART_IIR] = iir;
}

void uart_write_reg(unsigned reg, uint8_t value) {
  reg &= 7;
  if (reg == UART_IIR || reg == UART_LSR || reg == UART_MSR) return;
  // With LCR bit 7 set, registers 0 and 1 are the divisor's halves, so this test has to come
  // before the transmit case below. Each half is applied at once, without waiting for the other.
  if (reg <= UART_IER && dlab()) {
    if (reg == 0) modem.divisor = uint16_t((modem.divisor & 0xFF00) | value);
    else modem.divisor = uint16_t((modem.divisor & 0x00FF) | value << 8);
    apply_speed();
    return;
  }
  // A sent byte does not go into regs[0], which holds the last received one.
  if (reg == UART_RBR) {
    transmit(value);
    return;
  }
  modem.regs[reg] = value;
  if (reg == UART_LCR) apply_line_control();
  if (reg == UART_MCR && modem.handle >= 0) serial_set_lines(modem.handle, value & 1, value & 2);
}

uint8_t uart_read_reg(unsigned reg) {
  reg &= 7;
  if (reg <= UART_IER && dlab()) return uint8_t(reg == 0 ? modem.divisor : modem.divisor >> 8);
  switch (reg) {
    case UART_RBR: return receive();
    case UART_LSR: {
      const uint8_t lsr = modem.regs[UART_LSR];
      // Reading clears the overrun, parity and framing bits, but the caller still gets the value
      // from before the clearing.
      modem.regs[UART_LSR] = uint8_t(lsr & ~LSR_ERRORS);
      uart_update_iir();
      return lsr;
    }
    case UART_MSR: return read_modem_status();
    default: return modem.regs[reg];
  }
}

void open_com_port(unsigned port) {
  const std::string path = port ? device_path(port) : std::string();
  if (port == modem.port && path == modem.path) return;
  modem.rx_head = modem.rx_tail = modem.tx_head = modem.tx_tail = 0;
  serial_close(modem.handle);
  modem.handle = -1;
  modem.port = uint8_t(port);
  modem.path = path;
  if (!port) return;
  modem.handle = serial_open(path.c_str());
  if (modem.handle < 0) {
    // errno is saved first, because printing the message may change it.
    const int error = errno;
    print_errorf("can't open modem on %s", path.c_str());
    print_system_error(error);
    // With the port back at 0, a later call for the same port tries to open it again instead of
    // returning early as unchanged.
    modem.port = 0;
    modem.path.clear();
    config.modem = 0;
  }
}

void close_com_port() {
  serial_close(modem.handle);
  modem.handle = -1;
  modem.port = 0;
  modem.path.clear();
}

bool modem_port_open() { return modem.port != 0 && modem.handle >= 0; }

void pump_com_port() {
  if (!modem_port_open()) return;
  uint8_t block[UART_RING_SIZE];

  const uint32_t waiting = ring_used(modem.tx_head, modem.tx_tail);
  if (waiting) {
    // The bytes are laid out in a row because the waiting part of the ring may wrap past its end.
    for (uint32_t i = 0; i < waiting; ++i) block[i] = modem.tx_ring[(modem.tx_tail + i) & RING_MASK];
    // What the device does not take now stays in the ring for the next frame.
    const long written = serial_write(modem.handle, block, waiting);
    if (written > 0) modem.tx_tail = (modem.tx_tail + uint32_t(written)) & RING_MASK;
  }
  if (!ring_full(modem.tx_head, modem.tx_tail)) modem.regs[UART_LSR] |= LSR_THRE | LSR_TEMT;

  // The limit is 1023 minus the bytes held, so the head can never catch up with the tail and make
  // a full ring look empty.
  const uint32_t room = RING_MASK - ring_used(modem.rx_head, modem.rx_tail);
  if (room) {
    const long got = serial_read(modem.handle, block, room);
    // A negative result from a failed read skips the loop.
    for (long i = 0; i < got; ++i) {
      modem.rx_ring[modem.rx_head] = block[i];
      modem.rx_head = (modem.rx_head + 1) & RING_MASK;
    }
  }
  if (modem.rx_head != modem.rx_tail) modem.regs[UART_LSR] |= LSR_DATA_READY;
  uart_update_iir();
}
