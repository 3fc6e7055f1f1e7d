/*
 * Writes prompts to deps.out and reads answers from deps.in, flushing so the prompt shows before
 * input is awaited. Every prompt reads through readLine, so end of input is handled in one place.
 */
#include "cli/internal/cmd/prompt.h"

#include <istream>
#include <sstream>

#include "cli/internal/cmd/cmd.h"
#include "cli/internal/text/trim.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

std::optional<std::string> readLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) {
    return std::nullopt;
  }
  return line;
}

std::optional<std::string> ask(const Deps& deps, std::string_view prompt) {
  deps.out << prompt << std::flush;
  auto line = readLine(deps.in);
  if (!line) {
    return std::nullopt;
  }
  return text::trimSpace(*line);
}

std::string answer(const Deps& deps, std::string_view prompt) {
  return ask(deps, prompt).value_or("");
}

bool confirm(const Deps& deps, const std::string& prompt) {
  deps.out << prompt << " [y/N] " << std::flush;
  auto line = readLine(deps.in);
  if (!line) {
    return false;
  }
  // Only the first whitespace-separated word counts: "  y please" confirms, "yes" does not.
  std::istringstream words(*line);
  std::string first;
  words >> first;
  return first == "y" || first == "Y";
}

std::string askMailedCode(const Deps& deps, const std::string& address) {
  deps.out << "Verification code sent to " << ui::BoldStyle.render(address) << "\n";
  std::string code = answer(deps, "Code: ");
  // End of input also lands here, since answer reads it as empty.
  if (code.empty()) {
    fail("Code is required");
  }
  return code;
}

}  // namespace cmd
