// WAV and VTX recording; see sound_record.h.
#include "sound/sound_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "config/settings.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "platform/temp_file.h"
#include "sound/ay_chip.h"
#include "sound/lh5_pack.h"
#include "storage/le_bytes.h"

// Takes one recording from the save dialog to a finished file, with the state shared in sound_rec.
// Toggling while mode is REC_OFF opens a temporary file. WAV frames then go to it as they come,
// while VTX frames collect in memory as register bytes until the next toggle. Finishing a WAV
// rewrites the header lengths in place; finishing a VTX asks for the texts, builds the whole file
// in memory and writes it at once. Both flush, sync and close the temporary file before renaming
// it to the chosen name.
SoundRecording sound_rec;

namespace {

constexpr const char* RECORD_CAPTION = "Save sound";
// The length fields a WAV file carries until its recording ends.
constexpr uint32_t WAV_RIFF_PLACEHOLDER = 4126412, WAV_DATA_PLACEHOLDER = 4126376;
// The RIFF length (data + 36) must fit 32 bits.
constexpr uint64_t WAV_DATA_LIMIT = 0xFFFFFFFFull - 36;

// The name after its last slash has no dot: the filter's extension goes on.
std::string with_extension(std::string name, bool vtx) {
  // Only a dot after the last separator counts: "my.dir/tune" becomes "my.dir/tune.wav", while
  // "tune.snd" stays as it is, whichever filter was chosen.
  const size_t slash = name.find_last_of("/\\");
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', base) == std::string::npos) name += vtx ? ".vtx" : ".wav";
  return name;
}

void start_recording() {
  SaveDialogRequest req;
  req.title = "Save Sound";
  req.filters = {{"All sound (WAV)", "*.wav"}, {"AY sound (VTX)", "*.vtx"}};
  req.filter_index = 1;
  uint32_t error = 0;
  if (!save_file_dialog(req, &error)) return;
  // The filter index counts from 1, so 2 is the second filter, VTX.
  const bool vtx = req.filter_index == 2;
  SoundRecording& r = sound_rec;
  r.path = with_extension(req.name, vtx);
  // The temporary file lies in the same directory so that the final rename stays within one file
  // system, which rename needs.
  r.file = create_file_beside(r.path, r.temp_path);
  if (!r.file) {
    message_box("Can't create file", "", Buttons::Ok, BoxIcon::Error);
    return;
  }
  if (vtx) {
    r.vtx_frames.clear();
    // The file stays empty during a VTX recording; it is only held open until finish_vtx has
    // something to write.
    r.mode = REC_VTX;
    return;
  }
  make_wav_header(r.wav_header, config.sound_fq, WAV_RIFF_PLACEHOLDER, WAV_DATA_PLACEHOLDER);
  r.wav_data_bytes = 0;
  r.wav_error = 0;
  r.wav_at_limit = false;
  // A failed header write does not stop the start: the mode still becomes REC_WAV,
  // append_wav_frame then returns false on the first frame, and finish_wav reports the stored
  // error.
  if (std::fwrite(r.wav_header, 1, 44, r.file) != 44) r.wav_error = errno ? errno : EIO;
  r.mode = REC_WAV;
}

void finish_wav() {
  SoundRecording& r = sound_rec;
  r.mode = REC_OFF;
  int error = r.wav_error;
  // Keeps the first failure only, since later ones are usually its consequence; EIO stands in when
  // errno holds nothing.
  auto failed = [&error] {
    if (!error) error = errno ? errno : EIO;
  };
  errno = 0;
  // The lengths come from what the file holds, so a short write still
  // leaves a valid file of the samples that reached it.
  long long length = -1;
  if (std::fflush(r.file) != 0) failed();
  if (std::fseek(r.file, 0, SEEK_END) == 0) length = ftello(r.file);
  // A length of -1 from a failed seek or a header cut short is raised to 44, so that the
  // subtractions below give an empty data part instead of wrapping.
  if (length < 44) {
    failed();
    length = 44;
  }
  // One second at 44100 Hz is 176400 data bytes in a file of 176444, so the two fields become
  // 176436 and 176400.
  put_le32(r.wav_header + 4, uint32_t(length - 8));
  put_le32(r.wav_header + 40, uint32_t(length - 44));
  if (std::fseek(r.file, 0, SEEK_SET) != 0 || std::fwrite(r.wav_header, 1, 44, r.file) != 44) failed();
  if (std::fflush(r.file) != 0 || fsync(fileno(r.file)) != 0) failed();
  if (std::fclose(r.file) != 0) failed();
  r.file = nullptr;
  // Done even after a write error, because the header now describes what was saved. If the rename
  // itself fails, the temporary file is kept and named in the message.
  if (std::rename(r.temp_path.c_str(), r.path.c_str()) != 0) {
    failed();
    char text[1200];
    std::snprintf(text, sizeof text, "WAV save failed: %s (the recording stays in %s)", std::strerror(error),
                  r.temp_path.c_str());
    message_box(text, RECORD_CAPTION, Buttons::Ok, BoxIcon::Error);
    return;
  }
  if (error) {
    char text[300];
    std::snprintf(text, sizeof text, "WAV save failed: %s (the file holds the sound up to the failure)",
                  std::strerror(error));
    message_box(text, RECORD_CAPTION, Buttons::Ok, BoxIcon::Error);
  } else if (r.wav_at_limit) {
    message_box("WAV save done (the file reached the 4 GiB limit of the format)", RECORD_CAPTION, Buttons::Ok,
                BoxIcon::Info);
  } else {
    message_box("WAV save done", RECORD_CAPTION, Buttons::Ok, BoxIcon::Info);
  }
}

struct VtxProperties {
  std::string texts[VTX_TEXTS];
  unsigned chip = VTX_ABC_AY;
  uint32_t year = 0;
};

// build_vtx_file writes the texts in this order, so it is part of the file format and not only of
// the dialog.
constexpr int vtx_text_ids[VTX_TEXTS] = {IDC_VTX_SONG, IDC_VTX_AUTHOR, IDC_VTX_SOFTWARE, IDC_VTX_TRACKER,
                                         IDC_VTX_COMMENT};

// The digits typed (at most 19 characters), as a number.
uint32_t year_of(const std::string& text) {
  // Nineteen digits fit 64 bits, so the sum cannot overflow. Reading stops at the first other
  // character: "1987a" gives 1987 and an empty field gives 0.
  uint64_t year = 0;
  for (size_t i = 0; i < text.size() && i < 19 && text[i] >= '0' && text[i] <= '9'; ++i)
    year = year * 10 + uint64_t(text[i] - '0');
  return uint32_t(year);
}

intptr_t vtx_properties_proc(VtxProperties& p, Dialog& d, const DialogEvent& e) {
  if (e.message == DialogMessage::Init) {
    // The position in this list is used directly as the chip number, so the entries must keep the
    // order of the VTX_ABC_AY enumeration.
    for (const char* entry : {"ABC AY", "ABC YM", "ACB AY", "ACB YM", "MONO AY", "MONO YM"})
      d.add_item(IDC_VTX_CHIP, entry);
    d.set_selection(IDC_VTX_CHIP, int(p.chip));
    d.set_focus(IDC_VTX_SONG);
    return 0;
  }
  // OK, and also closing the dialog, takes what was entered.
  if (e.message == DialogMessage::Command && e.code == BN_CLICKED && (e.id == IDOK || e.id == IDCANCEL)) {
    for (unsigned i = 0; i < VTX_TEXTS; ++i) p.texts[i] = d.text(vtx_text_ids[i]).substr(0, VTX_TEXT_MAX);
    const int sel = d.selection(IDC_VTX_CHIP);
    // With no valid selection the chip guessed by finish_vtx stays.
    if (sel >= 0 && sel <= int(VTX_MONO_YM)) p.chip = unsigned(sel);
    p.year = year_of(d.text(IDC_VTX_YEAR));
    d.end(IDOK);
  }
  return 0;
}

void report_vtx_failure(const char* what, int error) {
  char text[1200];
  std::snprintf(text, sizeof text, "VTX save failed: %s %s: %s", what, sound_rec.path.c_str(),
                std::strerror(error ? error : EIO));
  message_box(text, RECORD_CAPTION, Buttons::Ok, BoxIcon::Error);
}

void finish_vtx() {
  SoundRecording& r = sound_rec;
  r.mode = REC_OFF;
  std::vector<uint8_t> frames;
  // Takes the frames out of the shared state, so their memory is freed when this function returns,
  // however it ends.
  frames.swap(r.vtx_frames);

  // A 32-step volume table (entries 8 and 9 differ) suggests a YM.
  VtxProperties p;
  p.chip = config.volume_levels[8] != config.volume_levels[9] ? VTX_ABC_YM : VTX_ABC_AY;
  run_modal_dialog(vtx_properties_resource,
                   [&p](Dialog& d, const DialogEvent& e) { return vtx_properties_proc(p, d, e); });
  for (unsigned i = 0; i < VTX_TEXTS; ++i) r.vtx_texts[i] = p.texts[i];
  r.vtx_chip = p.chip;
  r.vtx_year = p.year;

  std::vector<uint8_t> file;
  try {
    file = build_vtx_file(frames, r.vtx_texts, r.vtx_chip, r.vtx_year, config.ay_fq);
  } catch (const std::bad_alloc&) {
    // Without a built file there is nothing worth keeping, so the empty temporary file goes and an
    // older file of the chosen name stays.
    std::fclose(r.file);
    r.file = nullptr;
    unlink(r.temp_path.c_str());
    report_vtx_failure("out of memory for", ENOMEM);
    return;
  }
  errno = 0;
  bool ok = std::fwrite(file.data(), 1, file.size(), r.file) == file.size();
  // The call stands before "&& ok" so that it runs even after an earlier failure; the error is
  // read before fclose, which can change errno.
  ok = std::fflush(r.file) == 0 && ok;
  ok = fsync(fileno(r.file)) == 0 && ok;
  int error = ok ? 0 : errno;
  ok = std::fclose(r.file) == 0 && ok;
  if (!ok && !error) error = errno;
  r.file = nullptr;
  // Unlike a WAV, a VTX takes its name only when every step succeeded, as a partly written packed
  // stream is of little use.
  if (ok && std::rename(r.temp_path.c_str(), r.path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(r.temp_path.c_str());
    report_vtx_failure("cannot write", error);
  }
}

}  // namespace

void make_wav_header(uint8_t h[44], uint32_t sample_rate, uint32_t riff_size, uint32_t data_size) {
  std::memcpy(h, "RIFF", 4);
  put_le32(h + 4, riff_size);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le32(h + 16, 16);
  put_le16(h + 20, 1);  // PCM
  put_le16(h + 22, 2);  // channels
  put_le32(h + 24, sample_rate);
  // Bytes per second: 2 channels of 2 bytes make 4 per sample, so 44100 Hz gives 176400.
  put_le32(h + 28, 4 * sample_rate);
  put_le16(h + 32, 4);   // block align
  put_le16(h + 34, 16);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  put_le32(h + 40, data_size);
}

bool append_wav_frame(const uint8_t* samples, uint32_t bytes) {
  SoundRecording& r = sound_rec;
  // With no WAV recording running the result is true, so the caller finds nothing to finish.
  if (r.mode != REC_WAV) return true;
  if (r.wav_error) return false;
  // The frame is refused whole. The sum is 64-bit and cannot wrap: 4294964000 bytes plus a frame
  // of 3528 exceed the limit of 4294967259.
  if (r.wav_data_bytes + bytes > WAV_DATA_LIMIT) {
    r.wav_at_limit = true;
    return false;
  }
  errno = 0;
  const size_t written = std::fwrite(samples, 1, bytes, r.file);
  r.wav_data_bytes += written;
  if (written < bytes) {
    r.wav_error = errno ? errno : EIO;
    return false;
  }
  return true;
}

void capture_vtx_frame() {
  const SoundChip& chip = ay_chips[0];
  try {
    sound_rec.vtx_frames.insert(sound_rec.vtx_frames.end(), chip.regs, chip.regs + VTX_FRAME_BYTES);
  } catch (const std::bad_alloc&) {
    return;  // the recording keeps the frames it has
  }
  // Register 13 is the last byte of the frame. Writing it restarts the envelope even with an
  // unchanged value, so a frame without a write must be marked or playback would restart it each
  // time.
  if (!chip.reg13_written) sound_rec.vtx_frames.back() = 255;
}

// A set bit in the low six of register 7 turns a tone or noise off. Volumes are compared as whole
// bytes, so a channel on envelope (16) does not count as silent.
bool is_silent_ay_frame(const uint8_t* f) { return (f[8] == 0 && f[9] == 0 && f[10] == 0) || (f[7] & 0x3F) == 0x3F; }

std::vector<uint8_t> build_vtx_file(const std::vector<uint8_t>& frames, const std::string (&texts)[VTX_TEXTS],
                                    unsigned chip, uint32_t year, uint32_t chip_clock) {
  // Both scans stop when the bounds meet, so an all-silent recording gives n = 0 and empty streams
  // rather than a negative count.
  size_t first = 0, last = frames.size() / VTX_FRAME_BYTES;
  while (first < last && is_silent_ay_frame(&frames[first * VTX_FRAME_BYTES])) first++;
  while (last > first && is_silent_ay_frame(&frames[(last - 1) * VTX_FRAME_BYTES])) last--;
  const size_t n = last - first;

  // Register r of frame k at r x n + k.
  std::vector<uint8_t> streams(VTX_FRAME_BYTES * n);
  // With n = 3, register 2 of frame 1 lands at 2 x 3 + 1 = 7. Keeping each register's values
  // together gives long runs of equal bytes, which pack far better than whole frames.
  for (size_t k = 0; k < n; ++k)
    for (unsigned reg = 0; reg < VTX_FRAME_BYTES; ++reg)
      streams[reg * n + k] = frames[(first + k) * VTX_FRAME_BYTES + reg];

  std::vector<uint8_t> file(16);
  // Odd entries are the YM variants, and each pair shares one layout: VTX_ACB_YM (3) gives "ym"
  // and 2, VTX_MONO_AY (4) gives "ay" and 0.
  const bool ym = chip & 1;
  file[0] = ym ? 'y' : 'a';
  file[1] = ym ? 'm' : 'y';
  file[2] = chip <= VTX_ABC_YM ? 1 : chip <= VTX_ACB_YM ? 2 : 0;  // ABC, ACB, mono
  put_le16(&file[3], 0);                                          // loop frame
  put_le32(&file[5], chip_clock);
  file[9] = 50;  // frames per second
  put_le16(&file[10], year & 0xFFFF);
  // This is the length before packing: 100 frames give 1400.
  put_le32(&file[12], uint32_t(streams.size()));
  for (const std::string& t : texts) {
    file.insert(file.end(), t.begin(), t.end());
    file.push_back(0);
  }
  const std::vector<uint8_t> packed = lh5_pack(streams.data(), streams.size());
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

void toggle_sound_recording() {
  under_modal_pattern([] {
    switch (sound_rec.mode) {
      case REC_OFF: start_recording(); break;
      case REC_WAV: finish_wav(); break;
      default: finish_vtx(); break;
    }
  });
}
