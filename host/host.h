// The seam between the stand-in PC and the machine it really runs on. A host shows display
// memory through the DAC, paces frames, turns its own input into keyboard bytes and decides
// where the program's standard output goes. The core never sees which host it has.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

class Host {
 public:
  virtual ~Host() = default;
  // The answer behind the VGA probe: opens the display if one can be had (a window stays
  // hidden until mode 13h shows it) and says whether it could. Asked again, gives the same.
  virtual bool OpenDisplay() = 0;
  // The video BIOS set a mode (mode 13h entered, or the earlier mode restored).
  virtual void ModeSet(std::uint8_t /*mode*/) {}
  // A whole frame went to display memory (platform::FrameWritten): show it when it is due and
  // queue any keyboard bytes.
  virtual void ShowFrame() = 0;
  // The program wrote to its standard output (DOS write to handle 1): this process's standard
  // output, kept until a terminal the picture took is given back, a page's console, a test's
  // record, or nowhere.
  virtual void WriteOutput(std::string_view text) = 0;
  // The program's main procedure has returned or ended.
  virtual void ProgramEnded(int /*exit_code*/) {}
};

}  // namespace host
