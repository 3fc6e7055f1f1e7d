#include "cli/internal/cmd/prompt.h"

#include <iostream>

#include "cli/internal/cmd/cmd.h"
#include "cli/internal/text/trim.h"
#include "cli/internal/ui/styles.h"

namespace cmd {

std::optional<std::string> ask(std::string_view prompt) {
  std::cout << prompt << std::flush;
  auto line = readLine();
  if (!line)
    return std::nullopt;
  return text::trimSpace(*line);
}

std::string answer(std::string_view prompt) {
  return ask(prompt).value_or("");
}

std::string askMailedCode(const std::string& address) {
  std::cout << "Verification code sent to " << ui::BoldStyle.render(address) << "\n";
  std::string code = answer("Code: ");
  if (code.empty())
    fail("Code is required");
  return code;
}

}  // namespace cmd
