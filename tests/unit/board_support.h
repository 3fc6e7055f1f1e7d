#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/internal/api/client.h"
#include "cli/internal/cmd/board/model.h"
#include "cli/internal/config/config.h"
#include "cli/internal/ui/styles.h"
#include "tests/support/fakeservice.h"

// Drives the board's model without a terminal or a service: the scripted service of
// tests/support behind the client, and helpers that run the commands Update returns and feed their
// messages back.
namespace boardtest {

using json = nlohmann::json;

using testsupport::FakeService;
using testsupport::SentCall;

// A task record with the fields most tests need.
inline json task(const std::string& id, const std::string& title,
                 const std::string& status = "pending", json extra = json::object()) {
  json t = {{"id", id}, {"title", title}, {"status", status}};
  t.update(extra);
  return t;
}

inline std::vector<json> tasksIn(const std::string& status, int count) {
  std::vector<json> list;
  for (int i = 0; i < count; ++i) {
    list.push_back(task(status + std::to_string(i), "Task " + std::to_string(i), status));
  }
  return list;
}

inline tui::KeyMsg key(const std::string& name) {
  return tui::KeyMsg{name};
}

// Describes a command for checks: "tick" for the refresh timer, "work" for background work,
// "quit", and the members of a batch in brackets.
inline std::string describe(const cmd::board::BoardCmd& command) {
  using Kind = cmd::board::BoardCmd::Kind;
  switch (command.kind()) {
    case Kind::None:
      return "none";
    case Kind::Quit:
      return "quit";
    case Kind::After:
      return "tick";
    case Kind::Perform:
      return "work";
    case Kind::Batch: {
      std::string text = "[";
      for (const auto& member : command.commands()) {
        text += (text.size() > 1 ? " " : "") + describe(member);
      }
      return text + "]";
    }
  }
  return "?";
}

// Runs the background work of a command here and now (timers are left alone) and returns
// the messages it delivered, batch members in order.
inline std::vector<cmd::board::BoardMsg> runWork(const cmd::board::BoardCmd& command) {
  using Kind = cmd::board::BoardCmd::Kind;
  std::vector<cmd::board::BoardMsg> messages;
  if (command.kind() == Kind::Perform) {
    if (auto msg = command.run()) {
      messages.push_back(*msg);
    }
  }
  for (const auto& member : command.commands()) {
    for (auto& msg : runWork(member)) {
      messages.push_back(std::move(msg));
    }
  }
  return messages;
}

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : colourBefore(ui::colorEnabled()) {
    // The board reads today's real date; the user's record (email, aliases) is world.cfg.
    world.deps.today = [] { return dates::localToday(); };
    ui::setColorEnabled(true);
  }
  ~BoardTest() override { ui::setColorEnabled(colourBefore); }

  // Sends one message; returns the command Update gave back.
  cmd::board::BoardCmd send(const cmd::board::BoardMsg& msg) { return model.Update(msg); }
  cmd::board::BoardCmd press(const std::string& name) { return send(key(name)); }
  void type(const std::string& text) {
    for (char c : text) {
      press(std::string(1, c));
    }
  }
  // Runs the command's work and hands every resulting message back to Update, repeatedly,
  // until no more work is asked for.
  void settle(cmd::board::BoardCmd command) {
    for (int round = 0; round < 10; ++round) {
      std::vector<cmd::board::BoardMsg> messages = runWork(command);
      if (messages.empty()) {
        return;
      }
      std::vector<cmd::board::BoardCmd> next;
      for (const auto& msg : messages) {
        next.push_back(send(msg));
      }
      command = cmd::board::BoardCmd::batch(next);
    }
  }
  void load(std::vector<json> list, bool background = false) {
    send(cmd::board::tasksLoadedMsg{std::move(list), std::nullopt, background});
  }
  void resize(int width, int height) { send(tui::WindowSizeMsg{width, height}); }
  // Opens the detail view on the task the way Enter does.
  void openDetail(const json& t) {
    model.detail.detailRequest = t["id"];
    send(cmd::board::taskDetailMsg{t, std::nullopt, false, t["id"]});
  }
  std::string screen() const { return ui::stripEscapes(model.View()); }
  std::vector<SentCall> calls(const std::string& action) const { return world.calls(action); }

  testsupport::FakeWorld world;
  config::Config& cfg = world.cfg;
  std::shared_ptr<FakeService>& service = world.service;
  cmd::board::boardModel model = cmd::board::newBoardModel(world.deps, "");
  bool colourBefore;
};

}  // namespace boardtest
