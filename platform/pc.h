// The PC the intro runs on, as our own small stand-in: I/O ports (DAC, keyboard controller,
// interrupt controller), the interrupt vector table with the video BIOS, BIOS keyboard and DOS
// services behind it, mode-13h display memory, and a conventional-memory heap.
//
// Every port access and every interrupt call can be watched, in order and with its values, by an
// observer that a test attaches; the machine itself keeps none of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {
class Host;
}

namespace platform {

// ---- I/O ports ---------------------------------------------------------------------------
inline constexpr std::uint16_t kPortPicCommand = 0x20;     // 8259 interrupt controller
inline constexpr std::uint16_t kPortKeyboardData = 0x60;   // keyboard controller data
inline constexpr std::uint16_t kPortSystemControl = 0x61;  // system control port B
inline constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kPortDacData = 0x3C9;

inline constexpr std::uint8_t kPicEndOfInterrupt = 0x20;  // non-specific EOI
inline constexpr std::uint8_t kKeyboardAckBit = 0x80;     // port 61h bit 7: keyboard clear pulse

// ---- Interrupts and their function numbers -----------------------------------------------
inline constexpr std::uint8_t kIntKeyboard = 0x09;  // IRQ 1
inline constexpr std::uint8_t kIntVideo = 0x10;
inline constexpr std::uint8_t kIntBiosKeyboard = 0x16;
inline constexpr std::uint8_t kIntDos = 0x21;

// int 10h, AH
inline constexpr std::uint8_t kVideoSetMode = 0x00;
inline constexpr std::uint8_t kVideoGetMode = 0x0F;
inline constexpr std::uint8_t kVideoPalette = 0x10;    // AL=12h: load a block of DAC entries
inline constexpr std::uint8_t kVideoCharGen = 0x11;    // AL=30h: font information
inline constexpr std::uint8_t kVideoAltSelect = 0x12;  // BL=36h: video refresh control
// int 10h subfunctions
inline constexpr std::uint8_t kVideoPaletteLoadDacBlock = 0x12;
inline constexpr std::uint8_t kVideoCharGenInfo = 0x30;
inline constexpr std::uint8_t kVideoFontGraphics8x8 = 0x01;  // BH: the table int 43h points to
inline constexpr std::uint8_t kVideoAltRefreshControl = 0x36;
inline constexpr std::uint8_t kVgaProbeAnswer = 0x12;  // AL after AH=12h BL=36h on a VGA

inline constexpr std::uint8_t kMode13h = 0x13;
inline constexpr std::uint8_t kModeText80x25 = 0x03;
inline constexpr std::uint8_t kModeNoClearBit = 0x80;

// int 16h, AH
inline constexpr std::uint8_t kKbdShiftFlags = 0x02;
inline constexpr std::uint8_t kKbdTypematic = 0x03;
inline constexpr std::uint8_t kKbdExtShiftFlags = 0x12;

// int 21h, AH
inline constexpr std::uint8_t kDosSetVector = 0x25;
inline constexpr std::uint8_t kDosGetVector = 0x35;
inline constexpr std::uint8_t kDosWrite = 0x40;  // BX=1 standard output, CX bytes at DS:DX
inline constexpr std::uint8_t kDosExit = 0x4C;   // AL exit code

// BIOS data area (segment 0040h) offsets
inline constexpr std::uint16_t kBdaShiftFlags = 0x17;
inline constexpr std::uint16_t kBdaKeyboardStatus = 0x96;
inline constexpr std::uint8_t kBdaEnhancedKeyboard = 0x10;  // bit 4 of 0040:0096

// ---- Display memory ----------------------------------------------------------------------
inline constexpr std::size_t kDisplayBytes = 64000;  // A000:0000, mode 13h

// ---- Registers and far pointers ----------------------------------------------------------
// An interrupt handler: in this machine a plain procedure (it returns as IRET would).
using InterruptHandler = void (*)();

// The registers an interrupt call takes and gives back. Far pointers (ES:BP, ES:DX, DS:DX,
// ES:BX) are flat pointers here; the interrupt vectors hold handlers.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t bp = 0;
  const std::uint8_t* far_data = nullptr;  // ES:BP, ES:DX or DS:DX as the service says
  InterruptHandler vector = nullptr;       // ES:BX (get vector) or DS:DX (set vector)

  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
  void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
};

// ---- The machine's answers, chosen before it boots ---------------------------------------
enum class KeyboardKind : std::uint8_t {
  kEnhanced,  // BIOS with the extended services, 101/102-key keyboard
  kBasic,     // BIOS with the extended services, 84-key keyboard (status bit 4 clear)
  kOldBios,   // BIOS without the extended services (AH=12h leaves AL alone)
};

struct MachineConfig {
  int cpu_class = -1;  // -1: probe this processor; 0..9 force the answer
  bool vga = true;     // answer to the VGA probe (the host may still say no)
  std::uint32_t conventional_memory = 573440;  // the heap's one free block at start
  KeyboardKind keyboard = KeyboardKind::kEnhanced;
  std::uint8_t video_mode = kModeText80x25;  // the mode the shell left, as AH=0Fh reports it
  std::uint8_t memory_fill = 0;  // what every byte of conventional memory holds at power on
};

// Power on: every part of the machine as new, the host attached. An attached observer stays
// attached and is told.
void Boot(const MachineConfig& config, host::Host& host);
const MachineConfig& Config();

// ---- Ports and interrupts ----------------------------------------------------------------
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);
void Interrupt(std::uint8_t number, Registers& regs);

// ---- Display memory, DAC and mode, as the host sees them ---------------------------------
std::uint8_t* DisplayMemory();
using DacTable = std::array<std::array<std::uint8_t, 3>, 256>;
const DacTable& Dac();     // 6-bit components
std::uint8_t VideoMode();  // without the no-clear bit
std::uint8_t BiosDataByte(std::uint16_t offset);
void SetBiosDataByte(std::uint16_t offset, std::uint8_t value);

// Called by the graphics library after a whole frame went to display memory: the host shows
// it and paces, then pending keyboard bytes reach vector 9.
void FrameWritten();
std::uint64_t FramesWritten();

// ---- Keyboard controller -----------------------------------------------------------------
// The host queues the set-1 bytes a keyboard sends; they are delivered, one interrupt each,
// at safe points (after a frame is shown, and when the host calls DeliverKeyboardBytes).
// The queue holds kKeyboardQueueBytes; a byte that finds it full is dropped and the call
// answers false (a host with more to send delivers first).
inline constexpr std::size_t kKeyboardQueueBytes = 512;
bool QueueKeyboardByte(std::uint8_t byte);
void DeliverKeyboardBytes();
std::uint32_t TypematicRequests();  // how often AH=03h reached the BIOS

// ---- Processor ---------------------------------------------------------------------------
// The processor class as the probes find it on this host (or as the configuration forces it).
std::uint8_t ProbeCpuClass();

// ---- DOS ---------------------------------------------------------------------------------
// One line on standard output: the text and a line end, in one DOS write. Standard output
// (handle 1) is the host's: it decides where the program's output goes.
void WriteLine(std::string_view text);
// Ends the program with an exit code: runs the exit procedure first (if one is set), then
// unwinds to RunProgram.
[[noreturn]] void Exit(std::uint8_t code);
// The procedure Exit runs before the program ends; gives the one it replaces.
using ExitProcedure = void (*)();
ExitProcedure SetExitProcedure(ExitProcedure procedure);
std::uint8_t* Allocate(std::uint32_t bytes);  // a heap overflow ends the program
void Release(std::uint8_t* block, std::uint32_t bytes);
std::uint32_t LargestFreeBlock();

// What Exit throws; RunProgram catches it.
struct ProgramExit {
  std::uint8_t code;
};
// Runs a program's main procedure on the booted machine and gives its exit code.
int RunProgram(void (*main_procedure)());

// ---- Observing the machine ---------------------------------------------------------------
enum class LogKind : std::uint8_t {
  kPortIn,
  kPortOut,
  kInterrupt,
  kCpuProbe,
  kExit,
  kAllocate,  // size in `size`, the block in `block`
  kRelease,
};
struct LogEntry {
  LogKind kind;
  std::uint16_t number = 0;             // port or interrupt number
  std::uint8_t value = 0;               // port value or exit code
  Registers in{};                       // interrupt registers on entry
  Registers out{};                      // and on return
  std::uint32_t size = 0;               // heap block size
  const std::uint8_t* block = nullptr;  // heap block
};

// Sees everything the program asks of the machine as it happens: port accesses, interrupt
// calls, processor probes, heap calls and the exit. The machine keeps nothing of it; what is
// kept is the observer's business. (What the program writes goes to the host, which decides
// where it goes.)
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void PoweredOn() {}  // Boot: the machine is new again
  virtual void Observe(const LogEntry& entry) = 0;
};
// Attaches an observer (nullptr: none, as at program start); gives the one it replaces.
Observer* SetObserver(Observer* observer);

}  // namespace platform
