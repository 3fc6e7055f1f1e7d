#include "cli/internal/cmd/attach/progress.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/internal/ui/progress.h"

namespace cmd::attach {

namespace {

using Clock = ui::TransferMeter::Clock;

constexpr std::chrono::milliseconds kRedrawInterval{100};

// What the line shows so far; the meter starts with the first bytes, so that the time the
// connection took does not count against the rate.
struct LineState {
  std::optional<ui::TransferMeter> meter;
  int64_t done = 0;
  int64_t total = -1;
  bool drawn = false;
};

void draw(LineState& state, std::ostream& out, bool last) {
  if (!state.meter) {
    return;
  }
  if (auto reading = state.meter->sample(state.done, Clock::now(), last)) {
    out << ui::transferLine(reading->done, state.total, reading->bytesPerSecond) << std::flush;
    state.drawn = true;
  }
}

}  // namespace

TransferWatch terminalProgress(const Deps& deps) {
  if (!deps.outIsTerminal()) {
    return {};
  }
  auto state = std::make_shared<LineState>();
  std::ostream& out = deps.out;
  TransferWatch watch;
  watch.moved = [state, &out](int64_t done, int64_t total) {
    if (!state->meter) {
      state->meter.emplace(Clock::now(), kRedrawInterval);
    }
    state->done = done;
    state->total = total;
    draw(*state, out, false);
  };
  watch.ended = [state, &out] {
    draw(*state, out, true);
    if (state->drawn) {
      out << "\n" << std::flush;
    }
  };
  return watch;
}

}  // namespace cmd::attach
