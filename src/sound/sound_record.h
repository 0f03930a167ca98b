// Sound recording: a WAV file of the mixed output, frame by frame, or a VTX
// file of the first AY chip's registers (14 per frame, packed with LH5 by
// lh5_pack, in process). One hot key starts a recording (save dialog) and
// finishes it; the exit path finishes a running one. A recording goes into
// a temporary file beside the chosen name and takes that name when it is
// finished, so an older file of that name stays until then.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum : uint8_t { REC_OFF = 0, REC_WAV = 1, REC_VTX = 2 };

// The chip-type entries of the VTX properties dialog.
enum : unsigned { VTX_ABC_AY, VTX_ABC_YM, VTX_ACB_AY, VTX_ACB_YM, VTX_MONO_AY, VTX_MONO_YM };
constexpr unsigned VTX_TEXTS = 5;  // song name, author, software, tracker, comment
constexpr size_t VTX_TEXT_MAX = 199;
constexpr unsigned VTX_FRAME_BYTES = 14;

struct SoundRecording {
  uint8_t mode = REC_OFF;  // REC_*
  FILE* file = nullptr;
  std::string path;       // the name chosen
  std::string temp_path;  // where the recording is written until it is finished
  uint8_t wav_header[44] = {};
  uint64_t wav_data_bytes = 0;
  int wav_error = 0;          // errno of the first failed write
  bool wav_at_limit = false;  // stopped before the RIFF size limit
  std::string vtx_texts[VTX_TEXTS];
  unsigned vtx_chip = VTX_ABC_AY;
  uint32_t vtx_year = 0;
  std::vector<uint8_t> vtx_frames;  // 14 register bytes per captured frame
};

extern SoundRecording sound_rec;

// Starts a recording when none runs, else finishes the running one; under
// the modal-dialog pattern.
void toggle_sound_recording();
// Appends the frame's samples to a WAV recording; false when the write
// fell short or the file would pass the format's 4 GiB limit (the caller
// then finishes the recording).
bool append_wav_frame(const uint8_t* samples, uint32_t bytes);
// Chip 0's registers 0-13 of the frame just ended; register 13 as 255 when
// the frame did not write it.
void capture_vtx_frame();

// All tones and noises off, or all three volumes 0.
bool is_silent_ay_frame(const uint8_t* frame);
// The whole VTX file: header, the five texts with their zero bytes, and the
// packed register streams of the frames left after trimming silent frames
// at both ends. Throws std::bad_alloc when memory runs out.
std::vector<uint8_t> build_vtx_file(const std::vector<uint8_t>& frames, const std::string (&texts)[VTX_TEXTS],
                                    unsigned chip, uint32_t year, uint32_t chip_clock);
// A 16-bit stereo PCM header with the two length fields as given.
void make_wav_header(uint8_t header[44], uint32_t sample_rate, uint32_t riff_size, uint32_t data_size);
