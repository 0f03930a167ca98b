// Shared by the fuzz targets: the shipped Pentagon booted once into OpenSE
// BASIC (headless, silent, the Beta 128 interface on, its program folder a
// scratch folder), put back into that state before every input so that an
// input that faults faults again on its own, and the few frames each input
// runs afterwards so that a loaded but inconsistent state shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/file_types.h"

// A fatal error of the program (exit_emulator) ends the input, not the
// fuzzer: the wrapped exit throws this, and the targets whose parser may
// refuse a file that way catch it.
struct FatalExit {
  int code;
};

// Boots the machine (the LLVMFuzzerInitialize of every target that links
// this calls it). False when OpenSE BASIC is not installed.
bool fuzz_boot();
// The start of each input: false when there is no machine (the target then
// does nothing), else fuzz_restore.
bool fuzz_begin();
// Back to the booted machine: the state just after fuzz_boot, no tape, no
// disks, the settings as booted, no dialog answers left.
void fuzz_restore();
// Emulated frames, as the host loop runs them.
void fuzz_frames(unsigned count);
// Puts `data` into snbuf as read_and_detect would (at most the buffer's
// size less one byte, as a file that large is refused before detection).
void fuzz_stage(const uint8_t *data, size_t size);
// Reads the first and the last cylinder of each side of `drive` through
// the WD1793's ports: restore, seek, read address, every sector the track
// shows, read track; then a read of a sector that is not there.
void fuzz_read_disk(unsigned drive);
// Writes the disk of `drive` to a discarding file in the format the drive
// saves it in (as the exit's "changed, save?" would).
void fuzz_write_disk(unsigned drive);
// The snbuf bytes as the file `name`: classified, loaded by
// load_detected_file and used: a snapshot runs, a tape plays into the ROM's
// loader (through the trap, then at normal speed), a disk is read and
// written by fuzz_read_disk and fuzz_write_disk.
void fuzz_load_and_use(const char *name);
// The second half of fuzz_load_and_use, for a file of kind `t` just loaded.
void fuzz_use_loaded(FileType t);

// The scratch folder (removed at exit) and a file in it.
const std::string &fuzz_folder();
std::string fuzz_file(const char *name);
// Writes `bytes` to the file `path`.
void fuzz_write_file(const std::string &path, std::string_view bytes);
