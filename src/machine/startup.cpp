#include "machine/startup.h"

#include <cstdio>

int vantor_main(int, char **)
{
    std::printf("vantor 0.37.6\n");
    return 0;
}
