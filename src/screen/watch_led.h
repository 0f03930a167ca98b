// The on-screen watches ([LEDS] OSW): with the debugger's page-trace
// switches, which ROM pages and RAM pages were mapped during the last
// frame; then the value of each enabled watch expression, evaluated for the
// machine's CPU.
#pragma once

void draw_watch_led();
