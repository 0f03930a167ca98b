// Older name of host/dialogs.h, still included by some units.
#pragma once
#include "host/dialogs.h"
