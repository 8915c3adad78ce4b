// Held keys, typematic repeat, release on focus loss and the Escape that ends the run.
#include "host/key_state.h"

#include <algorithm>

#include "host/scancodes.h"

namespace host {

KeyState::KeyState(Typematic typematic) : typematic_(typematic) {
  held_.reserve(kHeldRoom);
  bytes_.reserve(kBytesRoom);
}

void KeyState::Send(int usage, bool make) {
  const ScanBytes b = make ? MakeBytes(usage) : BreakBytes(usage);
  bytes_.insert(bytes_.end(), b.begin(), b.end());
}

bool KeyState::Held(int usage) const {
  return std::find(held_.begin(), held_.end(), usage) != held_.end();
}

void KeyState::Release(int usage) {
  Send(usage, false);
  held_.erase(std::remove(held_.begin(), held_.end(), usage), held_.end());
  if (repeating_ == usage) repeating_.reset();
}

HostAction KeyState::Handle(const KeyEvent& event, Nanoseconds now) {
  switch (event.kind) {
    case KeyEvent::Kind::kDown:
      // Repeats are the keyboard's business, timed here, not the window system's.
      if (event.repeat) return HostAction::kNone;
      if (event.usage == kUsageReturn && event.alt) {
        return_is_host_key_ = true;
        return HostAction::kToggleFullscreen;
      }
      if (event.usage == kUsagePause) return HostAction::kPause;
      if (Held(kUsageLeftControl) || Held(kUsageRightControl)) {
        if (event.usage == kUsageF5) return HostAction::kScreenshot;
        if (event.usage == kUsageF6) return HostAction::kSwitchLook;
      }
      if (Held(event.usage) || MakeBytes(event.usage).empty()) return HostAction::kNone;
      held_.push_back(event.usage);
      Send(event.usage, true);
      // Like a real keyboard, only the key pressed last repeats.
      repeating_.reset();
      if (Repeats(event.usage) && !quitting_) {
        repeating_ = event.usage;
        next_repeat_ = now + typematic_.delay;
      }
      return HostAction::kNone;
    case KeyEvent::Kind::kUp:
      if (event.usage == kUsageReturn && return_is_host_key_) {
        return_is_host_key_ = false;
        return HostAction::kNone;
      }
      if (!Held(event.usage)) return HostAction::kNone;
      if (quitting_ && event.usage == kUsageEscape) return HostAction::kNone;
      Release(event.usage);
      return HostAction::kNone;
    case KeyEvent::Kind::kFocusLost: {
      // Key releases that happen elsewhere never reach us: let go of everything now, in the
      // order the keys went down (a release takes its key out of held_).
      for (std::size_t i = 0; i < held_.size();) {
        if (quitting_ && held_[i] == kUsageEscape) {
          ++i;
        } else {
          Release(held_[i]);
        }
      }
      repeating_.reset();
      return_is_host_key_ = false;
      return HostAction::kNone;
    }
    case KeyEvent::Kind::kByte:
      bytes_.push_back(event.byte);
      return HostAction::kNone;
    case KeyEvent::Kind::kQuit:
      if (quitting_) return HostAction::kNone;
      // The program ends by its own path: Escape goes down and is never let go.
      quitting_ = true;
      repeating_.reset();
      if (!Held(kUsageEscape)) {
        held_.push_back(kUsageEscape);
        Send(kUsageEscape, true);
      }
      return HostAction::kQuit;
  }
  return HostAction::kNone;
}

void KeyState::Tick(Nanoseconds now) {
  if (!repeating_) return;
  // After a long stall the missed repeats are not all sent at once.
  if (now - next_repeat_ > 4 * typematic_.interval) next_repeat_ = now;
  while (next_repeat_ <= now) {
    Send(*repeating_, true);
    next_repeat_ += typematic_.interval;
  }
}

std::optional<Nanoseconds> KeyState::NextRepeat() const {
  if (!repeating_) return std::nullopt;
  return next_repeat_;
}

std::vector<std::uint8_t> KeyState::TakeBytes() {
  std::vector<std::uint8_t> out(bytes_.begin(), bytes_.end());
  bytes_.clear();
  return out;
}

}  // namespace host
