// Program entry: start-up, the host frame loop and the way out.
#pragma once

int vantor_main(int argc, char **argv);
