// The eleven machine models: ids, titles, INI names and RAM sizes. The model
// in force is config's; this table is what the INI reader and the settings
// sheet use to parse names and offer RAM sizes.
#pragma once

#include <cstdint>

enum MachineModel : uint32_t {
  MODEL_PENTAGON = 0,
  MODEL_SCORPION = 1,
  MODEL_PROFSCORP = 2,
  MODEL_PROFI = 3,
  MODEL_ATM450 = 4,
  MODEL_ATM710 = 5,
  MODEL_ATM3 = 6,
  MODEL_KAY = 7,
  MODEL_PLUS3 = 8,
  MODEL_QUORUM = 9,
  MODEL_IGROSOFT = 10,
  MODEL_COUNT = 11,
};

struct ModelInfo {
  const char* title;     // shown to the user, e.g. "ZS SCORPION"
  const char* ini_name;  // [MISC] HIMEM value, e.g. "SCORPION"
  uint32_t id;           // MachineModel
  uint32_t default_ram;  // KB
  uint32_t allowed_ram;  // bit k set: 2^k KB is allowed
};

extern const ModelInfo machine_models[MODEL_COUNT];

// Row of machine_models for a model id (id must be below MODEL_COUNT).
const ModelInfo& model_info(uint32_t id);

// Model id for an INI name (case-insensitive), or -1 when unknown.
int find_model_by_ini_name(const char* name);

// True when ram_kb is one of the model's RAM sizes.
bool model_allows_ram(uint32_t id, uint32_t ram_kb);
