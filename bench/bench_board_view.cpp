#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "cli/internal/cmd/board/model.h"
#include "cli/internal/ui/styles.h"
#include "tests/support/fakeservice.h"

// Drawing the board: the screen is rebuilt from the task list after every message, so View
// must stay cheap even for a large list.
namespace {

const char* const kStatuses[] = {"pending", "in_progress", "on_hold", "done"};
const char* const kPriorities[] = {"high", "medium", "low"};

cmd::board::json sampleTask(int i) {
  return {{"id", "task-" + std::to_string(i)},
          {"title", "Task number " + std::to_string(i) + " with a fairly long title"},
          {"status", kStatuses[i % 4]},
          {"priority", kPriorities[i % 3]},
          {"project", i % 2 ? "work" : ""},
          {"due_date", i % 5 ? "2099-06-15" : ""},
          {"recurrence", i % 7 ? "" : "weekly"},
          {"tags", {"one", "two"}},
          {"description", "First line of the description\nSecond line"},
          {"created_at", "2026-03-01T10:00:00Z"},
          {"version", 1}};
}

// The board never calls the service here; it reads the real date, as it does when running.
struct Board {
  testsupport::FakeWorld world;
  cmd::board::boardModel model = cmd::board::newBoardModel(world.deps, "");

  Board() {
    world.deps.today = [] { return dates::localToday(); };
    ui::setColorEnabled(true);
    model.Update(tui::WindowSizeMsg{120, 40});
    std::vector<cmd::board::json> tasks;
    for (int i = 0; i < 1000; ++i) {
      tasks.push_back(sampleTask(i));
    }
    model.Update(cmd::board::tasksLoadedMsg{tasks, std::nullopt, false});
    model.board.rowCursors = {40, 10, 0};
    model.board.scrollOffset = {38, 8, 0};
  }
};

void BM_BoardView1000Tasks(benchmark::State& state) {
  Board board;
  for (auto _ : state) {
    benchmark::DoNotOptimize(board.model.View());
  }
}
BENCHMARK(BM_BoardView1000Tasks);

void BM_DetailView(benchmark::State& state) {
  Board board;
  board.model.detail.detailRequest = "task-0";
  board.model.Update(cmd::board::taskDetailMsg{sampleTask(0), std::nullopt, false, "task-0"});
  board.model.detail.detailCursor = 8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(board.model.View());
  }
}
BENCHMARK(BM_DetailView);

}  // namespace
