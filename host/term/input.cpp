// Terminal bytes -> key events. Legacy terminals send a key's bytes on each press and on each
// auto-repeat and nothing on release, so a key is taken to be up once its repeats stop; the
// kitty keyboard protocol reports press, repeat and release and needs no guessing.
#include "host/term/input.h"

#include <algorithm>
#include <array>

#include "host/scancodes.h"

namespace host::term {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::size_t kLongestSequence = 64;  // longer ones are no key and are dropped
// Events waiting for Poll: far more than any typist makes between two polls. Beyond them a
// flood's keys are dropped (a quit is still taken), so that no input can make the queue grow.
constexpr std::size_t kMostWaitingEvents = 1024;

// USB HID usages of the keyboard page.
constexpr int kUsageA = 0x04;
constexpr int kUsage1 = 0x1E;
constexpr int kUsage0 = 0x27;
constexpr int kUsageBackspace = 0x2A;
constexpr int kUsageTab = 0x2B;
constexpr int kUsageSpace = 0x2C;
constexpr int kUsageF1 = 0x3A;
constexpr int kUsageF11 = 0x44;
constexpr int kUsageF12 = 0x45;
constexpr int kUsageInsert = 0x49;
constexpr int kUsageHome = 0x4A;
constexpr int kUsagePageUp = 0x4B;
constexpr int kUsageDelete = 0x4C;
constexpr int kUsageEnd = 0x4D;
constexpr int kUsagePageDown = 0x4E;
constexpr int kUsageRight = 0x4F;
constexpr int kUsageLeft = 0x50;
constexpr int kUsageDown = 0x51;
constexpr int kUsageUp = 0x52;
constexpr int kUsageKeypad5 = 0x5D;
constexpr int kUsageMenu = 0x65;

// Modifier bits of the kitty protocol's modifier field (its value less one).
constexpr int kKittyCtrl = 4;

constexpr std::array<int, 128> BuildCharacterTable() {
  std::array<int, 128> t{};
  for (int i = 0; i < 26; ++i) {
    t['a' + i] = kUsageA + i;
    t['A' + i] = kUsageA + i;
  }
  for (int i = 0; i < 9; ++i) t['1' + i] = kUsage1 + i;
  t['0'] = kUsage0;
  // The shifted digits of a US keyboard.
  const char shifted[] = "!@#$%^&*(";
  for (int i = 0; i < 9; ++i) t[static_cast<unsigned char>(shifted[i])] = kUsage1 + i;
  t[')'] = kUsage0;
  t[' '] = kUsageSpace;
  t['-'] = t['_'] = 0x2D;
  t['='] = t['+'] = 0x2E;
  t['['] = t['{'] = 0x2F;
  t[']'] = t['}'] = 0x30;
  t['\\'] = t['|'] = 0x31;
  t[';'] = t[':'] = 0x33;
  t['\''] = t['"'] = 0x34;
  t['`'] = t['~'] = 0x35;
  t[','] = t['<'] = 0x36;
  t['.'] = t['>'] = 0x37;
  t['/'] = t['?'] = 0x38;
  // Control bytes: Enter (CR, and LF as a telnet or pipe may send it), Tab, Backspace (DEL
  // or ^H), and Ctrl with a letter or punctuation key.
  for (int i = 1; i <= 26; ++i) t[i] = kUsageA + i - 1;
  t['\r'] = t['\n'] = kUsageReturn;
  t['\t'] = kUsageTab;
  t[0x08] = t[0x7F] = kUsageBackspace;
  t[0x1C] = 0x31;         // Ctrl+backslash
  t[0x1D] = 0x30;         // Ctrl+]
  t[0x1E] = kUsage1 + 5;  // Ctrl+^ (the 6 key)
  t[0x1F] = 0x2D;         // Ctrl+_
  return t;
}

constexpr std::array<int, 128> kCharacterUsage = BuildCharacterTable();

// The final byte of CSI 1;mods X and SS3 X forms: cursor keys, Home/End, F1..F4.
int LetterUsage(char final) {
  switch (final) {
    case 'A':
      return kUsageUp;
    case 'B':
      return kUsageDown;
    case 'C':
      return kUsageRight;
    case 'D':
      return kUsageLeft;
    case 'H':
      return kUsageHome;
    case 'F':
      return kUsageEnd;
    case 'E':
      return kUsageKeypad5;  // keypad 5 with Num Lock off
    case 'P':
      return kUsageF1;
    case 'Q':
      return kUsageF1 + 1;
    case 'R':
      return kUsageF1 + 2;
    case 'S':
      return kUsageF1 + 3;
    case 'Z':
      return kUsageTab;  // Shift+Tab
    default:
      return 0;
  }
}

// The kitty protocol's codes for keys without a character, in the Private Use Area.
int KittyFunctionalUsage(int code) {
  // KP_0..KP_9 (57399..57408), then decimal, divide, multiply, subtract, add, enter.
  if (code >= 57399 && code <= 57408) return code == 57399 ? 0x62 : 0x59 + (code - 57400);
  switch (code) {
    case 57358:
      return 0x39;  // Caps Lock
    case 57359:
      return 0x47;  // Scroll Lock
    case 57360:
      return 0x53;  // Num Lock
    case 57361:
      return kUsagePrintScreen;
    case 57362:
      return kUsagePause;
    case 57363:
      return kUsageMenu;
    case 57409:
      return 0x63;  // keypad .
    case 57410:
      return 0x54;  // keypad /
    case 57411:
      return 0x55;  // keypad *
    case 57412:
      return 0x56;  // keypad -
    case 57413:
      return 0x57;  // keypad +
    case 57414:
      return 0x58;  // keypad Enter
    // The keypad's cursor keys (Num Lock off) are its digit keys.
    case 57417:
      return 0x5C;  // left: 4
    case 57418:
      return 0x5E;  // right: 6
    case 57419:
      return 0x60;  // up: 8
    case 57420:
      return 0x5A;  // down: 2
    case 57421:
      return 0x61;  // page up: 9
    case 57422:
      return 0x5B;  // page down: 3
    case 57423:
      return 0x5F;  // home: 7
    case 57424:
      return 0x59;  // end: 1
    case 57425:
      return 0x62;  // insert: 0
    case 57426:
      return 0x63;  // delete: .
    case 57427:
      return kUsageKeypad5;
    // Modifier keys themselves (reported only when asked for all keys).
    case 57441:
      return 0xE1;  // left Shift
    case 57442:
      return 0xE0;  // left Ctrl
    case 57443:
      return 0xE2;  // left Alt
    case 57444:
      return 0xE3;  // left Super
    case 57447:
      return 0xE5;  // right Shift
    case 57448:
      return 0xE4;  // right Ctrl
    case 57449:
      return 0xE6;  // right Alt
    case 57450:
      return 0xE7;  // right Super
    default:
      return 0;
  }
}

// CSI code u of the kitty protocol: a character's code (unshifted), or a functional key's.
int KittyUsage(int code) {
  switch (code) {
    case 27:
      return kUsageEscape;
    case 13:
      return kUsageReturn;
    case 9:
      return kUsageTab;
    case 127:
      return kUsageBackspace;
    default:
      break;
  }
  if (code > 32 && code < 127) return kCharacterUsage[static_cast<std::size_t>(code)];
  if (code == 32) return kUsageSpace;
  return KittyFunctionalUsage(code);
}

// CSI n ~ (VT220 style editing and function keys).
int TildeUsage(int n) {
  switch (n) {
    case 1:
    case 7:
      return kUsageHome;
    case 2:
      return kUsageInsert;
    case 3:
      return kUsageDelete;
    case 4:
    case 8:
      return kUsageEnd;
    case 5:
      return kUsagePageUp;
    case 6:
      return kUsagePageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kUsageF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kUsageF1 + 5 + (n - 17);
    case 23:
      return kUsageF11;
    case 24:
      return kUsageF12;
    case 29:
      return kUsageMenu;
    default:
      return n >= 57344 ? KittyFunctionalUsage(n) : 0;  // 200/201: paste brackets
  }
}

// The numbers of a CSI sequence's body: parameters split by ';', sub-parameters by ':'.
// An empty field is 0. False when the body holds anything else.
using Parameters = std::vector<std::vector<int>>;
bool ParseParameters(std::string_view body, Parameters& out) {
  out.assign(1, std::vector<int>(1, 0));
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      int& v = out.back().back();
      if (v > 1'000'000) return false;
      v = v * 10 + (c - '0');
    } else if (c == ';') {
      out.emplace_back(1, 0);
    } else if (c == ':') {
      out.back().push_back(0);
    } else {
      return false;
    }
  }
  return true;
}

int Field(const Parameters& p, std::size_t param, std::size_t sub, int fallback) {
  if (param >= p.size() || sub >= p[param].size() || p[param][sub] == 0) return fallback;
  return p[param][sub];
}

}  // namespace

int UsageOfCharacter(std::uint8_t c) {
  return c < kCharacterUsage.size() ? kCharacterUsage[c] : 0;
}

void InputDecoder::SetKittyProtocol(bool on) {
  kitty_ = on;
  if (on) return;
  // No release report will come for keys that were waiting for one.
  for (Held& h : held_) {
    if (!h.release_at) h.release_at = h.last + timing_.next_repeat;
  }
}

void InputDecoder::Feed(std::span<const std::uint8_t> bytes, Nanoseconds now) {
  for (std::uint8_t b : bytes) Byte(b, now);
}

void InputDecoder::Byte(std::uint8_t b, Nanoseconds now) {
  if (seq_.empty()) {
    // Keys whose repeats stopped before this byte came are up before it.
    ReleaseDue(now, false);
    if (b == kEsc) {
      seq_.assign(1, static_cast<char>(kEsc));
      seq_time_ = now;
    } else {
      Plain(b, now);
    }
    return;
  }
  seq_time_ = now;
  const char c = static_cast<char>(b);
  if (seq_.size() == 1) {
    if (c == '[' || c == 'O') {
      seq_ += c;
    } else if (b == kEsc) {
      // ESC ESC: the first was the Escape key (or Alt+Escape).
      Key(kUsageEscape, Event::kPress, false, now);
    } else {
      // ESC and a key: Alt with that key.
      seq_.clear();
      Plain(b, now);
    }
    return;
  }
  if (seq_[1] == 'O' || (seq_.size() == 3 && seq_[2] == '[')) {
    // SS3 and one byte; ESC [ [ and one byte (the Linux console's F1..F5).
    seq_ += c;
    Sequence(now);
    return;
  }
  if (seq_.size() == 2 && c == '[') {
    seq_ += c;
    return;
  }
  if (b >= 0x20 && b <= 0x3F) {  // parameter and intermediate bytes
    if (seq_.size() < kLongestSequence) seq_ += c;
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {  // the final byte
    if (seq_.size() < kLongestSequence) {
      seq_ += c;
      Sequence(now);
    } else {
      seq_.clear();
    }
    return;
  }
  // Not part of a sequence: what was begun is dropped and the byte read afresh.
  seq_.clear();
  Byte(b, now);
}

void InputDecoder::Plain(std::uint8_t b, Nanoseconds now) {
  if (b == kCtrlC) {
    Quit();
    return;
  }
  // NUL (Ctrl+Space, or the pad byte after a telnet CR) and bytes of UTF-8 characters type
  // nothing a PC keyboard has.
  if (const int usage = UsageOfCharacter(b); usage != 0) Key(usage, Event::kPress, false, now);
}

void InputDecoder::Sequence(Nanoseconds now) {
  std::string seq;
  seq.swap(seq_);
  const char final = seq.back();
  if (seq[1] == 'O') {
    Key(LetterUsage(final), Event::kPress, false, now);
    return;
  }
  if (seq.size() == 4 && seq[2] == '[') {
    if (final >= 'A' && final <= 'E') Key(kUsageF1 + (final - 'A'), Event::kPress, false, now);
    return;
  }
  std::string_view body(seq);
  body = body.substr(2, body.size() - 3);
  if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '<' || body[0] == '=')) {
    // Answers to queries, never keys.
    Parameters p;
    const bool numbers = ParseParameters(body.substr(1), p);
    if (body[0] == '?' && final == 'u' && numbers) {
      Answer({TerminalAnswer::Kind::kKittyFlags, {p[0][0]}});
    } else if (body[0] == '?' && final == 'c') {
      TerminalAnswer answer{TerminalAnswer::Kind::kDeviceAttributes, {}};
      if (numbers) {
        for (const auto& param : p) answer.values.push_back(param[0]);
      }
      Answer(std::move(answer));
    }
    return;
  }
  Parameters p;
  if (!ParseParameters(body, p)) return;  // intermediates: nothing we asked for
  if (final == 'R' && p.size() == 2 && p[0].size() == 1 && p[1].size() == 1) {
    // A cursor position report. (xterm's Shift/Ctrl+F3 looks the same; it is given up.)
    Answer({TerminalAnswer::Kind::kCursorPosition, {p[0][0], p[1][0]}});
    return;
  }
  const int mods = Field(p, 1, 0, 1) - 1;
  Event event = Event::kPress;
  switch (Field(p, 1, 1, 1)) {
    case 2:
      event = Event::kRepeat;
      break;
    case 3:
      event = Event::kRelease;
      break;
    default:
      break;
  }
  int usage = 0;
  if (final == 'u') {
    const int code = Field(p, 0, 0, 0);
    if ((code == 'c' || code == 'C') && (mods & kKittyCtrl) != 0) {
      if (event != Event::kRelease) Quit();
      return;
    }
    usage = KittyUsage(code);
  } else if (final == '~') {
    usage = TildeUsage(Field(p, 0, 0, 0));
  } else {
    usage = LetterUsage(final);
  }
  Key(usage, event, true, now);
}

void InputDecoder::SettleSequence() {
  std::string seq;
  seq.swap(seq_);
  if (seq.size() == 1) {
    Key(kUsageEscape, Event::kPress, false, seq_time_);
  } else if (seq.size() == 2) {
    // ESC [ or ESC O and nothing more: Alt with that key.
    Key(UsageOfCharacter(static_cast<std::uint8_t>(seq[1])), Event::kPress, false, seq_time_);
  }
  // Anything longer was a sequence cut short: no key can be told from it.
}

void InputDecoder::Answer(TerminalAnswer answer) {
  // Only the newest answer of a kind is worth keeping: the terminal (or a caller) may send
  // answers nobody asked for, and keeps them from piling up until the end of the run.
  std::erase_if(answers_, [&](const TerminalAnswer& a) { return a.kind == answer.kind; });
  answers_.push_back(std::move(answer));
}

void InputDecoder::Ready(KeyEvent event) {
  if (ready_.size() < kMostWaitingEvents) {
    ready_.push_back(event);
  } else if (event.kind == KeyEvent::Kind::kQuit && ready_.back().kind != KeyEvent::Kind::kQuit) {
    ready_.push_back(event);
  }
}

void InputDecoder::Key(int usage, Event event, bool reported, Nanoseconds now) {
  if (usage == 0) return;
  auto held =
      std::find_if(held_.begin(), held_.end(), [usage](const Held& h) { return h.usage == usage; });
  if (event == Event::kRelease) {
    if (held == held_.end()) return;
    held_.erase(held);
    Ready({KeyEvent::Kind::kUp, usage});
    return;
  }
  KeyEvent down{KeyEvent::Kind::kDown, usage};
  if (held == held_.end()) {
    held = held_.insert(held_.end(), Held{usage, now, std::nullopt, false});
  } else {
    held->repeated = true;
    held->last = now;
    down.repeat = true;
  }
  if (reported && kitty_) {
    held->release_at.reset();
  } else {
    held->release_at = now + (held->repeated ? timing_.next_repeat : timing_.first_repeat);
  }
  Ready(down);
}

void InputDecoder::Quit() {
  Ready({KeyEvent::Kind::kQuit});
}

void InputDecoder::ReleaseDue(Nanoseconds now, bool including_now) {
  // The earliest due first (of equal ones, the first held), taken out one at a time: the few
  // keys held need no room of their own.
  for (;;) {
    auto earliest = held_.end();
    for (auto h = held_.begin(); h != held_.end(); ++h) {
      const bool is_due =
          h->release_at && (*h->release_at < now || (including_now && *h->release_at == now));
      if (is_due && (earliest == held_.end() || *h->release_at < *earliest->release_at)) {
        earliest = h;
      }
    }
    if (earliest == held_.end()) return;
    Ready({KeyEvent::Kind::kUp, earliest->usage});
    held_.erase(earliest);
  }
}

void InputDecoder::Poll(Nanoseconds now, std::vector<KeyEvent>& out) {
  if (SequenceDue(now)) SettleSequence();
  // While a sequence is unfinished nothing is released: it may be the held key's repeat.
  if (seq_.empty()) ReleaseDue(now, true);
  out.insert(out.end(), ready_.begin(), ready_.end());
  ready_.clear();
}

bool InputDecoder::SequenceDue(Nanoseconds now) const {
  return !seq_.empty() && now >= seq_time_ + timing_.escape;
}

std::optional<Nanoseconds> InputDecoder::NextDeadline() const {
  if (!seq_.empty()) return seq_time_ + timing_.escape;
  std::optional<Nanoseconds> next;
  for (const Held& h : held_) {
    if (h.release_at && (!next || *h.release_at < *next)) next = h.release_at;
  }
  return next;
}

std::vector<TerminalAnswer> InputDecoder::TakeAnswers() {
  std::vector<TerminalAnswer> out;
  out.swap(answers_);
  return out;
}

}  // namespace host::term
