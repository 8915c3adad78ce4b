// The stand-in PC: ports, DAC, interrupt vectors, video BIOS, BIOS keyboard services, DOS
// output, exit and heap, with an optional observer of everything the program asks of them.
#include "platform/pc.h"

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/rom_font.h"

namespace platform {
namespace {

constexpr std::uint32_t kParagraph = 16;      // heap blocks are whole paragraphs, as under DOS
constexpr std::size_t kMemoryAlignment = 64;  // a cache line

struct Machine {
  MachineConfig config{};
  host::Host* host = nullptr;

  alignas(kMemoryAlignment) std::array<std::uint8_t, kDisplayBytes> display{};
  DacTable dac{};
  std::uint8_t dac_index = 0;
  std::uint8_t dac_component = 0;  // 0 red, 1 green, 2 blue

  std::uint8_t mode = kModeText80x25;
  bool mode_no_clear = false;
  std::array<std::uint8_t, 256> bios_data{};

  std::array<InterruptHandler, 256> vectors{};
  std::uint8_t keyboard_latch = 0;
  std::uint8_t system_control = 0;
  std::array<std::uint8_t, kKeyboardQueueBytes> keyboard_queue{};  // a ring
  std::size_t keyboard_head = 0;
  std::size_t keyboard_count = 0;
  bool delivering = false;
  std::uint32_t typematic_requests = 0;

  ExitProcedure exit_procedure = nullptr;
  std::uint64_t frames = 0;
  std::string line;  // the line WriteLine writes, as a program's data segment would hold it

  // Heap: one arena of conventional memory, first fit over a free list. It starts on a cache
  // line (`memory`), as the real one starts on a page, so that whole-frame copies between its
  // blocks and display memory move whole lines.
  std::vector<std::uint8_t> arena;
  std::uint8_t* memory = nullptr;
  std::map<std::uint32_t, std::uint32_t> free_blocks;  // offset -> size
  std::map<std::uint32_t, std::uint32_t> used_blocks;  // offset -> size asked
};

Machine& M() {
  static Machine machine;
  return machine;
}

// Attached by tests; not part of the machine, so that it outlives Boot.
Observer* observer = nullptr;

void Record(const LogEntry& entry) {
  if (observer != nullptr) observer->Observe(entry);
}

// The BIOS's own keyboard interrupt handler: acknowledges the byte and keeps the shift flags.
void BiosKeyboardHandler() {
  const std::uint8_t code = PortIn(kPortKeyboardData);
  const std::uint8_t control = PortIn(kPortSystemControl);
  PortOut(kPortSystemControl, control | kKeyboardAckBit);
  PortOut(kPortSystemControl, control);
  PortOut(kPortPicCommand, kPicEndOfInterrupt);
  std::uint8_t bit = 0;
  switch (code & 0x7F) {
    case 0x36:
      bit = 0x01;
      break;  // right shift
    case 0x2A:
      bit = 0x02;
      break;  // left shift
    case 0x1D:
      bit = 0x04;
      break;  // ctrl
    case 0x38:
      bit = 0x08;
      break;  // alt
    default:
      break;
  }
  if (bit != 0) {
    std::uint8_t& flags = M().bios_data[kBdaShiftFlags];
    flags = (code & 0x80) ? (flags & ~bit) : (flags | bit);
  }
}

void VideoBios(Registers& r) {
  Machine& m = M();
  switch (r.ah()) {
    case kVideoSetMode: {
      m.mode = r.al() & 0x7F;
      m.mode_no_clear = (r.al() & kModeNoClearBit) != 0;
      if (!m.mode_no_clear) m.display.fill(0);
      if (m.host != nullptr) m.host->ModeSet(m.mode);
      break;
    }
    case kVideoGetMode:
      r.set_al(static_cast<std::uint8_t>(m.mode | (m.mode_no_clear ? kModeNoClearBit : 0)));
      r.set_ah(m.mode == kMode13h ? 40 : 80);
      r.set_bh(0);
      break;
    case kVideoPalette:
      if (r.al() == kVideoPaletteLoadDacBlock && r.far_data != nullptr) {
        for (std::uint32_t i = 0; i < r.cx; ++i) {
          auto& entry = m.dac[(r.bx + i) & 0xFF];
          for (int c = 0; c < 3; ++c) entry[c] = r.far_data[3 * i + c] & 0x3F;
        }
      }
      break;
    case kVideoCharGen:
      if (r.al() == kVideoCharGenInfo && r.bh() == kVideoFontGraphics8x8) {
        r.far_data = kRomFont8x8.data();
        r.bp = 0;
        r.cx = 8;
        r.dx = (r.dx & 0xFF00) | 24;
      }
      break;
    case kVideoAltSelect:
      if (r.bl() == kVideoAltRefreshControl && m.config.vga && m.host != nullptr &&
          m.host->OpenDisplay()) {
        r.set_al(kVgaProbeAnswer);
      }
      break;
    default:
      break;
  }
}

void BiosKeyboard(Registers& r) {
  Machine& m = M();
  switch (r.ah()) {
    case kKbdShiftFlags:
      r.set_al(m.bios_data[kBdaShiftFlags]);
      break;
    case kKbdExtShiftFlags:
      if (m.config.keyboard != KeyboardKind::kOldBios) {
        r.set_al(m.bios_data[kBdaShiftFlags]);
        r.set_ah(0);
      }
      break;
    case kKbdTypematic:
      // Recorded only: the keyboard of the machine we run on keeps its own repeat settings.
      ++m.typematic_requests;
      break;
    default:
      break;
  }
}

void Dos(Registers& r) {
  Machine& m = M();
  switch (r.ah()) {
    case kDosGetVector:
      r.vector = m.vectors[r.al()];
      break;
    case kDosSetVector:
      m.vectors[r.al()] = r.vector;
      break;
    case kDosWrite: {
      // Standard output is the host's; every byte counts as written.
      if (r.bx == 1 && m.host != nullptr && r.far_data != nullptr) {
        m.host->WriteOutput(std::string_view(reinterpret_cast<const char*>(r.far_data), r.cx));
      }
      r.ax = r.cx;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void Boot(const MachineConfig& config, host::Host& host) {
  Machine& m = M();
  m = Machine{};
  m.config = config;
  m.host = &host;
  m.mode = config.video_mode & 0x7F;
  m.mode_no_clear = (config.video_mode & kModeNoClearBit) != 0;
  if (config.keyboard == KeyboardKind::kEnhanced)
    m.bios_data[kBdaKeyboardStatus] = kBdaEnhancedKeyboard;
  m.vectors[kIntKeyboard] = BiosKeyboardHandler;
  m.arena.assign(config.conventional_memory + kMemoryAlignment - 1, config.memory_fill);
  m.memory = m.arena.data() + (kMemoryAlignment - reinterpret_cast<std::uintptr_t>(m.arena.data()) %
                                                      kMemoryAlignment) %
                                  kMemoryAlignment;
  if (config.conventional_memory > 0) m.free_blocks[0] = config.conventional_memory;
  if (observer != nullptr) observer->PoweredOn();
}

Observer* SetObserver(Observer* next) {
  return std::exchange(observer, next);
}

const MachineConfig& Config() {
  return M().config;
}

std::uint8_t PortIn(std::uint16_t port) {
  Machine& m = M();
  std::uint8_t value = 0xFF;
  switch (port) {
    case kPortKeyboardData:
      value = m.keyboard_latch;
      break;
    case kPortSystemControl:
      value = m.system_control;
      break;
    default:
      break;
  }
  if (observer != nullptr) Record({LogKind::kPortIn, port, value});
  return value;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  Machine& m = M();
  if (observer != nullptr) Record({LogKind::kPortOut, port, value});
  switch (port) {
    case kPortDacWriteIndex:
      m.dac_index = value;
      m.dac_component = 0;
      break;
    case kPortDacData:
      // The DAC keeps six bits of each component; after blue the index moves on.
      m.dac[m.dac_index][m.dac_component] = value & 0x3F;
      if (++m.dac_component == 3) {
        m.dac_component = 0;
        ++m.dac_index;
      }
      break;
    case kPortSystemControl:
      m.system_control = value;
      break;
    default:
      break;
  }
}

void Interrupt(std::uint8_t number, Registers& regs) {
  const Registers in = regs;
  switch (number) {
    case kIntVideo:
      VideoBios(regs);
      break;
    case kIntBiosKeyboard:
      BiosKeyboard(regs);
      break;
    case kIntDos:
      Dos(regs);
      break;
    default: {
      InterruptHandler handler = M().vectors[number];
      if (handler != nullptr) handler();
      break;
    }
  }
  if (observer == nullptr) return;
  LogEntry entry{LogKind::kInterrupt, number};
  entry.in = in;
  entry.out = regs;
  Record(entry);
}

std::uint8_t* DisplayMemory() {
  return M().display.data();
}
const DacTable& Dac() {
  return M().dac;
}
std::uint8_t VideoMode() {
  return M().mode;
}
std::uint8_t BiosDataByte(std::uint16_t offset) {
  return M().bios_data[offset & 0xFF];
}
void SetBiosDataByte(std::uint16_t offset, std::uint8_t value) {
  M().bios_data[offset & 0xFF] = value;
}

void FrameWritten() {
  Machine& m = M();
  ++m.frames;
  if (m.host != nullptr) m.host->ShowFrame();
  DeliverKeyboardBytes();
}

std::uint64_t FramesWritten() {
  return M().frames;
}

bool QueueKeyboardByte(std::uint8_t byte) {
  Machine& m = M();
  if (m.keyboard_count == m.keyboard_queue.size()) return false;
  m.keyboard_queue[(m.keyboard_head + m.keyboard_count) % m.keyboard_queue.size()] = byte;
  ++m.keyboard_count;
  return true;
}

void DeliverKeyboardBytes() {
  Machine& m = M();
  if (m.delivering) return;  // an interrupt does not enter itself
  m.delivering = true;
  while (m.keyboard_count > 0) {
    m.keyboard_latch = m.keyboard_queue[m.keyboard_head];
    m.keyboard_head = (m.keyboard_head + 1) % m.keyboard_queue.size();
    --m.keyboard_count;
    // IRQ 1: whatever vector 9 holds runs, as the hardware interrupt would call it.
    InterruptHandler handler = m.vectors[kIntKeyboard];
    if (handler != nullptr) handler();
  }
  m.delivering = false;
}

std::uint32_t TypematicRequests() {
  return M().typematic_requests;
}

std::uint8_t ProbeCpuClass() {
  Machine& m = M();
  Record({LogKind::kCpuProbe});
  if (m.config.cpu_class >= 0 && m.config.cpu_class <= 9) {
    return static_cast<std::uint8_t>(m.config.cpu_class);
  }
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The identification flag (EFLAGS bit 21) can be changed only on a 586 or later.
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  __asm__ volatile(
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000) != 0 ? 9 : 8;
#else
  // Any processor this builds for is at least as capable as a 586.
  return 9;
#endif
}

void WriteLine(std::string_view text) {
  Machine& m = M();
  m.line.assign(text);
  m.line += '\n';
  Registers r;
  r.ax = static_cast<std::uint16_t>(kDosWrite << 8);
  r.bx = 1;
  r.cx = static_cast<std::uint16_t>(m.line.size());
  r.far_data = reinterpret_cast<const std::uint8_t*>(m.line.data());
  Interrupt(kIntDos, r);
}

ExitProcedure SetExitProcedure(ExitProcedure procedure) {
  ExitProcedure previous = M().exit_procedure;
  M().exit_procedure = procedure;
  return previous;
}

void Exit(std::uint8_t code) {
  // Run once: an exit procedure that ends the program itself does not come back here.
  if (ExitProcedure procedure = std::exchange(M().exit_procedure, nullptr)) procedure();
  Registers r;
  r.ax = static_cast<std::uint16_t>((kDosExit << 8) | code);
  LogEntry entry{LogKind::kExit, kIntDos, code};
  entry.in = r;
  entry.out = r;
  Record(entry);
#if defined(__cpp_exceptions)
  throw ProgramExit{code};
#else
  // Built without exceptions (the web page): nothing unwinds to RunProgram, so the host hears
  // of the end here and the program stops where it stands.
  if (M().host != nullptr) M().host->ProgramEnded(code);
  std::exit(code);
#endif
}

std::uint8_t* Allocate(std::uint32_t bytes) {
  Machine& m = M();
  const std::uint32_t size = (bytes + kParagraph - 1) / kParagraph * kParagraph;
  for (auto it = m.free_blocks.begin(); it != m.free_blocks.end(); ++it) {
    if (it->second < size) continue;
    const std::uint32_t offset = it->first;
    const std::uint32_t rest = it->second - size;
    m.free_blocks.erase(it);
    if (rest > 0) m.free_blocks[offset + size] = rest;
    m.used_blocks[offset] = bytes;
    LogEntry entry{LogKind::kAllocate};
    entry.size = bytes;
    entry.block = m.memory + offset;
    Record(entry);
    return m.memory + offset;
  }
  WriteLine("Heap overflow");
  Exit(203);
}

void Release(std::uint8_t* block, std::uint32_t bytes) {
  Machine& m = M();
  const auto offset = static_cast<std::uint32_t>(block - m.memory);
  auto used = m.used_blocks.find(offset);
  if (block < m.memory || used == m.used_blocks.end() || used->second != bytes) {
#if defined(__cpp_exceptions)
    throw std::logic_error("release of a block that was not allocated with that size");
#else
    std::abort();
#endif
  }
  m.used_blocks.erase(used);
  LogEntry entry{LogKind::kRelease};
  entry.size = bytes;
  entry.block = block;
  Record(entry);
  std::uint32_t size = (bytes + kParagraph - 1) / kParagraph * kParagraph;
  std::uint32_t start = offset;
  // Join the free neighbours on both sides.
  auto next = m.free_blocks.lower_bound(start);
  if (next != m.free_blocks.end() && next->first == start + size) {
    size += next->second;
    next = m.free_blocks.erase(next);
  }
  if (next != m.free_blocks.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      size += prev->second;
      m.free_blocks.erase(prev);
    }
  }
  m.free_blocks[start] = size;
}

std::uint32_t LargestFreeBlock() {
  std::uint32_t largest = 0;
  for (const auto& [offset, size] : M().free_blocks) largest = std::max(largest, size);
  return largest;
}

int RunProgram(void (*main_procedure)()) {
  int code = 0;
#if defined(__cpp_exceptions)
  try {
    main_procedure();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
#else
  main_procedure();  // Exit ends the program itself
#endif
  if (M().host != nullptr) M().host->ProgramEnded(code);
  return code;
}

}  // namespace platform
