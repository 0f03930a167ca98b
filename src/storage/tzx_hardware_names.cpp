// Names of the TZX hardware-type block: the sixteen hardware types and the
// ids listed for each, in the order of the TZX format.
#include <cstddef>

#include "storage/tape_image.h"

namespace {

struct HardwareType {
  const char *name;
  const char *const *ids;
  unsigned count;
};

// The position is the id, so entries must not be sorted, removed or inserted in the middle. Id 8
// is "Pentagon 128", and the last valid id is 29.
const char *const computers[] = {"ZX Spectrum 16k",
                                 "ZX Spectrum 48k, Plus",
                                 "ZX Spectrum 48k ISSUE 1",
                                 "ZX Spectrum 128k +(Sinclair)",
                                 "ZX Spectrum 128k +2 (grey case)",
                                 "ZX Spectrum 128k +2A, +3",
                                 "Timex Sinclair TC-2048",
                                 "Timex Sinclair TS-2068",
                                 "Pentagon 128",
                                 "Sam Coupe",
                                 "Didaktik M",
                                 "Didaktik Gama",
                                 "ZX-80",
                                 "ZX-81",
                                 "ZX Spectrum 128k, Spanish version",
                                 "ZX Spectrum, Arabic version",
                                 "Microdigital TK 90-X",
                                 "Microdigital TK 95",
                                 "Byte",
                                 "Elwro 800-3",
                                 "ZS Scorpion 256",
                                 "Amstrad CPC 464",
                                 "Amstrad CPC 664",
                                 "Amstrad CPC 6128",
                                 "Amstrad CPC 464+",
                                 "Amstrad CPC 6128+",
                                 "Jupiter ACE",
                                 "Enterprise",
                                 "Commodore 64",
                                 "Commodore 128"};
// Ids run from 0 to 17; id 5 gives "TR-DOS (BetaDisk)".
const char *const storage[] = {"ZX Microdrive",
                               "Opus Discovery",
                               "MGT Disciple",
                               "MGT Plus-D",
                               "Rotronics Wafadrive",
                               "TR-DOS (BetaDisk)",
                               "Byte Drive",
                               "Watsford",
                               "FIZ",
                               "Radofin",
                               "Didaktik disk drives",
                               "BS-DOS (MB-02)",
                               "ZX Spectrum +3 disk drive",
                               "JLO (Oliger) disk interface",
                               "FDD3000",
                               "Zebra disk drive",
                               "Ramex Millenia",
                               "Larken"};
// A device can appear under several types with different ids: "MultiPrint" is id 4 here and id 8
// among the parallel ports.
const char *const rom_ram[] = {"Sam Ram",      "Multiface",  "Multiface 128k",
                               "Multiface +3", "MultiPrint", "MB-02 ROM/RAM expansion"};
const char *const sound[] = {"Classic AY hardware (compatible with 128k ZXs)",
                             "Fuller Box AY sound hardware",
                             "Currah microSpeech",
                             "SpecDrum",
                             "AY ACB stereo (A+C=left, B+C=right); Melodik",
                             "AY ABC stereo (A+B=left, B+C=right)"};
const char *const joysticks[] = {"Kempston", "Cursor, Protek, AGF", "Sinclair 2 Left (12345)",
                                 "Sinclair 1 Right (67890)", "Fuller"};
const char *const mice[] = {"AMX mouse", "Kempston mouse"};
const char *const controllers[] = {"Trickstick", "ZX Light Gun", "Zebra Graphics Tablet"};
// "ZX Interface 1" is listed here and again under network, since one device can serve both types.
const char *const serial[] = {"ZX Interface 1", "ZX Spectrum 128k"};
// "Opus Discovery" is id 9 here but id 1 in storage, so an id means nothing without its type.
const char *const parallel[] = {"Kempston S",
                                "Kempston E",
                                "ZX Spectrum +3",
                                "Tasman",
                                "DK'Tronics",
                                "Hilderbay",
                                "INES Printerface",
                                "ZX LPrint Interface 3",
                                "MultiPrint",
                                "Opus Discovery",
                                "Standard 8255 chip with ports 31,63,95"};
const char *const printers[] = {"ZX Printer, Alphacom 32 & compatibles", "Generic printer", "EPSON compatible"};
const char *const modems[] = {"Prism VTX 5000", "T/S 2050 or Westridge 2050"};
const char *const digitisers[] = {"RD Digital Tracer", "DK'Tronics Light Pen", "British MicroGraph Pad"};
const char *const network[] = {"ZX Interface 1"};
const char *const keyboards[] = {"Keypad for ZX Spectrum 128k"};
const char *const converters[] = {"Harley Systems ADC 8.2", "Blackboard Electronics"};
const char *const eprom[] = {"Orme Electronics"};

// Taking the array by reference keeps its length N, which would be lost if it decayed to a
// pointer. A table can therefore grow at its end without a count to update by hand.
template <size_t N>
constexpr HardwareType row(const char *name, const char *const (&ids)[N]) {
  // The row stores only pointers, so the tables and names must outlive it; here they are static
  // arrays and string literals.
  return {name, ids, unsigned(N)};
}

// The row position is the type number: 0 is computer, 3 is sound device and 15 is EPROM
// Programmer. Moving a row would rename the types and also pair ids with the wrong table.
const HardwareType types[] = {
    row("computer", computers),
    row("ext. storage", storage),
    row("ROM/RAM type add-on", rom_ram),
    row("sound device", sound),
    row("joystick", joysticks),
    row("mice", mice),
    row("other controller", controllers),
    row("serial port", serial),
    row("parallel port", parallel),
    row("printer", printers),
    row("modem", modems),
    row("digitaiser", digitisers),
    row("network adapter", network),
    row("keyboard / keypad", keyboards),
    row("AD/DA converter", converters),
    row("EPROM Programmer", eprom),
};

}  // namespace

const char *tzx_hardware_type_name(unsigned type) { return type < std::size(types) ? types[type].name : "??"; }

const char *tzx_hardware_id_name(unsigned type, unsigned id) {
  if (type >= std::size(types) || id >= types[type].count) return "??";
  // Type 3 with id 3 reaches the sound table and returns "SpecDrum".
  return types[type].ids[id];
}
