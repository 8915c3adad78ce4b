// libtelnet in proxy mode parses the line; the options this program agrees to are decided
// below, by a fixed table: it will echo (so the client does not) and suppress go-ahead
// (character at a time), it wants the window size and the terminal's type, and it answers
// every timing mark (a client
// that sent IAC IP with DO TIMING-MARK throws away what it receives until the mark comes back).
// Everything else is refused.
#include "host/term/telnet.h"

// libtelnet.h uses size_t without including its header.
#include <cstddef>
using std::size_t;
#include <libtelnet.h>

#include <algorithm>
#include <new>
#include <utility>

namespace host::term {
namespace {

// The Ctrl+C byte: what IAC IP (interrupt process) means to the key decoder.
constexpr char kInterrupt = 0x03;

}  // namespace

struct Telnet::State {
  telnet_t* telnet = nullptr;
  std::string* data = nullptr;  // where received data goes during Receive
  std::string* wire = nullptr;  // where sent bytes go during Encode; replies otherwise
  std::string replies;
  std::optional<NawsSize> window;
  std::optional<std::string> terminal_type;
  // Ours: we echo, we suppress go-ahead. Theirs: they report the window size.
  bool echo_on = false;
  bool sga_on = false;
  bool naws_on = false;
  bool echo_asked = false;
  bool sga_asked = false;
  bool naws_asked = false;
  bool ttype_on = false;
  bool ttype_asked = false;

  void Reply(unsigned char command, unsigned char option) {
    const unsigned char bytes[3] = {TELNET_IAC, command, option};
    Queue(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }

  void Queue(const char* bytes, std::size_t size) {
    if (wire != nullptr) {
      wire->append(bytes, size);
    } else if (replies.size() + size <= kMostReplies) {
      replies.append(bytes, size);
    }
  }

  // TERMINAL-TYPE IS name: taken when it is a plain name.
  void TerminalType(std::string_view answer) {
    if (answer.size() < 2 || answer.front() != TELNET_TTYPE_IS) return;
    const std::string_view name = answer.substr(1);
    if (name.size() > kLongestTerminalType) return;
    for (const char c : name) {
      if (c < 0x21 || c > 0x7E) return;
    }
    terminal_type = std::string(name);
  }

  void Data(const char* bytes, std::size_t size) {
    if (data == nullptr) return;
    const std::size_t room = kMostData - std::min(kMostData, data->size());
    data->append(bytes, std::min(size, room));
  }

  // Our side of an option the client asks us to turn on (DO) or off (DONT).
  void Ours(unsigned char option, bool on) {
    if (option == TELNET_TELOPT_TM) {
      if (on) Reply(TELNET_WILL, TELNET_TELOPT_TM);
      return;
    }
    bool* state = option == TELNET_TELOPT_ECHO  ? &echo_on
                  : option == TELNET_TELOPT_SGA ? &sga_on
                                                : nullptr;
    bool* asked = option == TELNET_TELOPT_ECHO  ? &echo_asked
                  : option == TELNET_TELOPT_SGA ? &sga_asked
                                                : nullptr;
    if (state == nullptr) {
      if (on) Reply(TELNET_WONT, option);
      return;
    }
    // An option already in the state asked for is not acknowledged again (no loops).
    if (*state != on) {
      *state = on;
      if (!*asked) Reply(on ? TELNET_WILL : TELNET_WONT, option);
    }
    *asked = false;
  }

  // The client's side of an option it offers (WILL) or withdraws (WONT).
  void Theirs(unsigned char option, bool on) {
    bool* state = option == TELNET_TELOPT_NAWS    ? &naws_on
                  : option == TELNET_TELOPT_TTYPE ? &ttype_on
                                                  : nullptr;
    bool* asked = option == TELNET_TELOPT_NAWS    ? &naws_asked
                  : option == TELNET_TELOPT_TTYPE ? &ttype_asked
                                                  : nullptr;
    if (state == nullptr) {
      if (on) Reply(TELNET_DONT, option);
      return;
    }
    if (*state != on) {
      *state = on;
      if (!*asked) Reply(on ? TELNET_DO : TELNET_DONT, option);
      if (on && option == TELNET_TELOPT_TTYPE) {
        static constexpr unsigned char kSend[] = {
            TELNET_IAC, TELNET_SB, TELNET_TELOPT_TTYPE, TELNET_TTYPE_SEND, TELNET_IAC, TELNET_SE};
        Queue(reinterpret_cast<const char*>(kSend), sizeof kSend);
      }
    }
    *asked = false;
  }

  void Subnegotiation(unsigned char option, const char* bytes, std::size_t size) {
    if (option == TELNET_TELOPT_TTYPE) {
      TerminalType(std::string_view(bytes, size));
      return;
    }
    if (option != TELNET_TELOPT_NAWS || size != 4) return;
    auto at = [bytes](int i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    const NawsSize reported{at(0) << 8 | at(1), at(2) << 8 | at(3)};
    // 0 means the client does not know that side.
    if (reported.cols > 0 && reported.rows > 0) window = reported;
  }
};

namespace {

void OnEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* user) {
  auto& s = *static_cast<Telnet::State*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      s.Data(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      s.Queue(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_IAC:
      if (event->iac.cmd == TELNET_IP) s.Data(&kInterrupt, 1);
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      s.Ours(event->neg.telopt, event->type == TELNET_EV_DO);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      s.Theirs(event->neg.telopt, event->type == TELNET_EV_WILL);
      break;
    case TELNET_EV_SUBNEGOTIATION:
      s.Subnegotiation(event->sub.telopt, event->sub.buffer, event->sub.size);
      break;
    default:
      // Warnings and errors are the caller's malformed commands, which libtelnet has already
      // stepped over; the other options' events concern nothing we agreed to.
      break;
  }
}

}  // namespace

Telnet::Telnet() : state_(new State) {
  state_->telnet = telnet_init(nullptr, OnEvent, TELNET_FLAG_PROXY, state_);
  if (state_->telnet == nullptr) {
    delete state_;
    throw std::bad_alloc();
  }
}

Telnet::~Telnet() {
  telnet_free(state_->telnet);
  delete state_;
}

void Telnet::Open() {
  State& s = *state_;
  s.echo_asked = s.sga_asked = s.naws_asked = s.ttype_asked = true;
  s.Reply(TELNET_WILL, TELNET_TELOPT_ECHO);
  s.Reply(TELNET_WILL, TELNET_TELOPT_SGA);
  s.Reply(TELNET_DO, TELNET_TELOPT_NAWS);
  s.Reply(TELNET_DO, TELNET_TELOPT_TTYPE);
}

void Telnet::Receive(std::span<const std::uint8_t> wire, std::string& data) {
  state_->data = &data;
  telnet_recv(state_->telnet, reinterpret_cast<const char*>(wire.data()), wire.size());
  state_->data = nullptr;
}

void Telnet::Encode(std::string_view data, std::string& wire) {
  state_->wire = &wire;
  telnet_send(state_->telnet, data.data(), data.size());
  state_->wire = nullptr;
}

std::string Telnet::TakeReplies() {
  std::string replies;
  replies.swap(state_->replies);
  return replies;
}

std::optional<NawsSize> Telnet::TakeWindowSize() {
  return std::exchange(state_->window, std::nullopt);
}

std::optional<std::string> Telnet::TakeTerminalType() {
  return std::exchange(state_->terminal_type, std::nullopt);
}

}  // namespace host::term
