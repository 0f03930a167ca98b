// UART entry points; the modem arrives with the modem issue.
#include "storage/modem.h"

void uart_write_reg(unsigned, uint8_t) {}
uint8_t uart_read_reg(unsigned) { return 0xFF; }
bool modem_port_open() { return false; }
void pump_com_port() {}
