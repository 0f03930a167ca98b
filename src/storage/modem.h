// The modem: an 8250/16550-style UART on ports F8EF-FFEF (bits 8-10 pick
// the register) tied to a host serial device ([MISC] Modem "COMn" is
// /dev/ttyS(n-1); [MISC] ModemPath names any device, a pty say, in its
// place). Bytes sent go into a transmit ring and bytes from the host into a
// receive ring; once per frame the pump moves them without blocking. Speed,
// word format, DTR and RTS go on to the host device, CTS comes back from it.
// There is no interrupt line into the CPU: the IIR only reports what is
// pending. Host calls go through platform/serial_port.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial_port.h"

constexpr uint32_t UART_RING_SIZE = 1024;  // a ring holds one byte less

struct Uart {
  int handle = -1;       // the host device, -1 none
  uint8_t regs[8] = {};  // RBR, IER, IIR, LCR, MCR, LSR, MSR, scratch
  uint16_t divisor = 0;  // reached through registers 0 and 1 with LCR.7
  uint8_t port = 0;      // the COM port number, 0 = modem off
  uint32_t rx_head = 0, rx_tail = 0;
  uint32_t tx_head = 0, tx_tail = 0;
  uint8_t rx_ring[UART_RING_SIZE] = {};
  uint8_t tx_ring[UART_RING_SIZE] = {};
  std::string path;  // the host device the port resolved to
};

extern Uart modem;

enum : uint8_t {
  UART_RBR = 0,
  UART_IER = 1,
  UART_IIR = 2,
  UART_LCR = 3,
  UART_MCR = 4,
  UART_LSR = 5,
  UART_MSR = 6,
  UART_SCR = 7,
};
enum : uint8_t {
  LSR_DATA_READY = 0x01,
  LSR_OVERRUN = 0x02,
  LSR_PARITY = 0x04,
  LSR_FRAMING = 0x08,
  LSR_BREAK = 0x10,
  LSR_THRE = 0x20,
  LSR_TEMT = 0x40,
};
enum : uint8_t { MSR_DELTA_CTS = 0x01, MSR_CTS = 0x10 };

void uart_write_reg(unsigned reg, uint8_t value);
uint8_t uart_read_reg(unsigned reg);
// The IIR and the CTS bit from the LSR.
void uart_update_iir();
// The word format the LCR asks of the host device.
SerialFormat uart_line_format();

// Attaches the UART to COM port `port` (0 = off) on the device [MISC]
// ModemPath or /dev/ttyS(port-1). The same port on the same device changes
// nothing; otherwise the rings are emptied and the old device closed. A
// device that does not open (or is not a terminal) prints "can't open modem
// on %s" with the system's reason and switches the modem off, [MISC] Modem
// included.
void open_com_port(unsigned port);
void close_com_port();

// The host COM port is open ([MISC] Modem named one that could be opened).
bool modem_port_open();
// Moves bytes between the UART's rings and the host port; once per frame.
void pump_com_port();
