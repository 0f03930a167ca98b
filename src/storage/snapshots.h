// Snapshot formats: SNA (48K and 128K, read and written), Z80 (versions 1
// to 3) and SP. The loaders read the file in snbuf (snapsize bytes). Each
// checks the whole file before it touches the machine, so a refused file
// leaves the machine exactly as it was.
#pragma once

#include <cstdint>
#include <cstdio>

// False (with a message on the console) when the file is not a complete
// snapshot of its kind; the machine is then unchanged.
bool load_sna48();
bool load_sna128();
bool load_sp();
bool load_z80();

// Clears dest_size bytes at dest and expands the ED ED stream of src_size
// bytes into them; never writes past dest_size.
void unpack_z80_block(uint8_t *dest, uint32_t dest_size, const uint8_t *src, uint32_t src_size);

// Writes the machine as an SNA (48K form when 7FFD is exactly 0x30, else the
// 128K form). Builds the image in snbuf. False on a short write.
bool save_sna(std::FILE *file);
