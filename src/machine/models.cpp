// The table of machine models and the small look-ups over it.
#include "machine/models.h"

#include <strings.h>

// Allowed sizes are a mask with bit k standing for 2^k KB, so a power-of-two
// size in KB is its own bit.
const ModelInfo machine_models[MODEL_COUNT] = {
    {"PENTAGON", "PENTAGON", MODEL_PENTAGON, 128, 128 | 256 | 512 | 1024},
    {"ZS SCORPION", "SCORPION", MODEL_SCORPION, 256, 256 | 1024},
    {"ZS SCORPION + PROF ROM", "PROFSCORP", MODEL_PROFSCORP, 256, 256 | 1024},
    {"PROFI", "PROFI", MODEL_PROFI, 1024, 1024},
    {"ATM-TURBO v4.50", "ATM450", MODEL_ATM450, 512, 512 | 1024},
    {"ATM-TURBO 2+ v7.10", "ATM710", MODEL_ATM710, 1024, 128 | 256 | 512 | 1024},
    {"ATM-TURBO 3", "ATM3", MODEL_ATM3, 4096, 4096},
    {"Tarn's KAY", "KAY", MODEL_KAY, 256, 256 | 1024},
    {"ZX-Spectrum +3", "PLUS3", MODEL_PLUS3, 128, 128},
    {"QUORUM", "QUORUM", MODEL_QUORUM, 1024, 128 | 1024},
    {"Igrosoft", "IGROSOFT", MODEL_IGROSOFT, 128, 128},
};

const ModelInfo& model_info(uint32_t id) { return machine_models[id < MODEL_COUNT ? id : 0]; }

int find_model_by_ini_name(const char* name) {
  if (!name) return -1;
  for (const ModelInfo& m : machine_models)
    if (strcasecmp(m.ini_name, name) == 0) return int(m.id);
  return -1;
}

bool model_allows_ram(uint32_t id, uint32_t ram_kb) {
  if (id >= MODEL_COUNT || ram_kb == 0 || (ram_kb & (ram_kb - 1)) != 0) return false;
  return (machine_models[id].allowed_ram & ram_kb) != 0;
}
