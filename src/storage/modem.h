// The modem UART's eight registers as the port decoders reach them (ports
// F8EF-FFEF). The UART and its host COM port are not built yet: writes are
// dropped and reads give 0xFF.
#pragma once

#include <cstdint>

void uart_write_reg(unsigned reg, uint8_t value);
uint8_t uart_read_reg(unsigned reg);

// The host COM port is open ([MISC] Modem named one that could be opened).
bool modem_port_open();
// Moves bytes between the UART's rings and the host port; once per frame.
void pump_com_port();
